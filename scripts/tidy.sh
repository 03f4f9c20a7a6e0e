#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source of src/ that a build compiles,
# with that build's compile_commands.json; any warning fails the run. The build folder is the
# first argument (build/ by default), and it must have been built once: the sources include
# the files the build generates.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "No $build/compile_commands.json: configure and build first (scripts/build.sh)" >&2
  exit 1
fi
python3 - "$build/compile_commands.json" "$PWD/src/" <<'PY' |
import json, os, sys
commands, root = sys.argv[1], sys.argv[2]
files = {os.path.normpath(os.path.join(entry["directory"], entry["file"]))
         for entry in json.load(open(commands))}
print("\n".join(sorted(path for path in files if path.startswith(root))))
PY
  xargs -d '\n' -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*'
