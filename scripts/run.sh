#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds and starts Quillory. Its settings and notes live beside
# the executable, in build/src/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [[ -x build/src/Quillory ]]; then
  exec build/src/Quillory
fi
echo "Built; the program itself is not part of this build yet."
