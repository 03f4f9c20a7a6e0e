#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/. Arguments go to the build,
# such as `--target Quillory` to build the program alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" "$@"
