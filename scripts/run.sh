#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Quillory, installs it into the portable folder and
# starts it from there. The portable folder is ~/Quillory, or the folder named by QUILLORY_HOME;
# the program keeps its settings (Quillory.ini) and its notes (Notes/) beside itself in it, so a
# new build, a clean build folder or a fresh clone never touches them: installing again replaces
# the program's own files only. The command stays in the foreground until Quillory ends.
set -euo pipefail
portable=$(realpath -m "${QUILLORY_HOME:-$HOME/Quillory}")
cd "$(dirname "$0")/.."
# A running Quillory would take the start over and keep the user on the old build: asked
# before the build, so that nobody waits for it in vain, and again before the install, in case
# one was started meanwhile.
bash scripts/running.sh "$portable"
bash scripts/build.sh --target Quillory
bash scripts/running.sh "$portable"
bash scripts/install.sh "$portable"
# Earlier, this command started the program inside the build folder, where it kept its notes.
bash scripts/carry-notes.sh "$PWD/build/src" "$portable"
exec "$portable/Quillory"
