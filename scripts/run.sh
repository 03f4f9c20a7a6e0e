#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Quillory, installs it into the portable folder and
# starts it from there. The portable folder is ~/Quillory, or the folder named by QUILLORY_HOME;
# the program keeps its settings (Quillory.ini) and its notes (Notes/) beside itself in it, so a
# new build, a clean build folder or a fresh clone never touches them: installing again replaces
# the program's own files only.
set -euo pipefail
portable=$(realpath -m "${QUILLORY_HOME:-$HOME/Quillory}")
cd "$(dirname "$0")/.."
bash scripts/build.sh
cmake --install build --prefix "$portable"
# Earlier, this command started the program inside the build folder, where it kept its notes.
bash scripts/carry-notes.sh "$PWD/build/src" "$portable"
exec "$portable/Quillory"
