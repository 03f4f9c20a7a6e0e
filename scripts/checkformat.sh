#!/usr/bin/env bash
# Fails when a tracked C++ file of src/, tests/, bench/ or fuzz/ departs from .clang-format,
# naming each place; `clang-format -i <file>` mends a file.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- {src,tests,bench,fuzz}/'*.cpp' {src,tests,bench,fuzz}/'*.h' |
  xargs -0 clang-format --dry-run -Werror
