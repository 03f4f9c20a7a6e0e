#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds and runs every test. Then the unit and fuzz tests run
# again on a build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), so that
# a memory fault or undefined behaviour fails the run. Last, the Windows build (scripts/windows.sh,
# build-windows/) runs its tests under Wine: the unit and fuzz tests, and the release archive's
# program on a private display. Arguments go to every ctest run.
# The code is checked too: its layout against .clang-format (scripts/checkformat.sh) and src/
# with clang-tidy (scripts/tidy.sh); a finding fails the run once every test has run. With
# CI=true every build treats compiler warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
failed_checks=()
bash scripts/checkformat.sh || failed_checks+=("the format check (scripts/checkformat.sh)")
bash scripts/tidy.sh build || failed_checks+=("clang-tidy (scripts/tidy.sh)")
(cd build && ctest --output-on-failure "$@")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORY_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
(cd build-asan && ctest --output-on-failure -L "unit|fuzz" "$@")

bash scripts/windows.sh
(
  cd build-windows
  # Wine is not Windows, and a test whose timing it upsets under load (a draft deleted while the
  # watcher holds it, seen in tst_draft) is run again, up to three times in all; a hang is ended
  # after five minutes.
  ctest --output-on-failure -L windows --repeat until-pass:3 --timeout 300 "$@"
)

if ((${#failed_checks[@]} > 0)); then
  printf 'Failed: %s\n' "${failed_checks[@]}" >&2
  exit 1
fi
