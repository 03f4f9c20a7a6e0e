#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure "$@"
