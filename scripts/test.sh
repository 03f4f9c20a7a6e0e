#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds and runs every test. Then the unit and fuzz tests run
# again on a build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), so that
# a memory fault or undefined behaviour fails the run. Arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd build && ctest --output-on-failure "$@")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
cd build-asan
ctest --output-on-failure -L "unit|fuzz" "$@"
