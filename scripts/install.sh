#!/usr/bin/env bash
# Installs the program built in a build folder (build/ unless named) into a portable folder,
# stripped of its debugging information: the folder is for using the program, not for
# debugging it, and the stripped program is a thirtieth of the size.
#   bash scripts/install.sh PORTABLE_FOLDER [BUILD_FOLDER]
# The program's own files are replaced; Quillory.ini and Notes/ in the folder are left alone.
set -euo pipefail
portable=$(realpath -m "$1")
cd "$(dirname "$0")/.."
cmake --install "${2:-build}" --prefix "$portable" --strip
