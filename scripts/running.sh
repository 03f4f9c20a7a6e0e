#!/usr/bin/env bash
# Tells whether a Quillory runs for this user in this desktop session:
#   bash scripts/running.sh PORTABLE_FOLDER
# One Quillory runs at a time for a user: a start hands over to the running one, whatever folder
# either runs from, and ends. So a new build started now would never show, and installing it
# would replace the program under the running one. Exits with 0 when none runs; otherwise says
# which one runs and how to close it, and exits with 1.
#
# The running instance is the one a start would reach: a process of this user whose program is
# named Quillory and that shares this shell's runtime folder (XDG_RUNTIME_DIR), where the
# program keeps its hand-over channel.
set -euo pipefail
portable=$(realpath -m "$1")
uid=$(id -u)

runtime_folder_of() {
  tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | sed -n 's/^XDG_RUNTIME_DIR=//p'
}

for link in /proc/[0-9]*/exe; do
  pid=${link#/proc/}
  pid=${pid%/exe}
  [[ $(stat -c %u "/proc/$pid" 2>/dev/null) == "$uid" ]] || continue
  program=$(readlink "$link" 2>/dev/null) || continue
  # A program replaced on disk while it runs is shown as "... (deleted)".
  program=${program% (deleted)}
  [[ $(basename "$program") == Quillory ]] || continue
  [[ $(runtime_folder_of "$pid") == "${XDG_RUNTIME_DIR:-}" ]] || continue
  folder=$(dirname "$program")
  if [[ "$folder" == "$portable" ]]; then
    echo "Quillory is running from $portable (process $pid). Close it first (File > Exit, or" \
      "Exit in its tray menu), then run this again: a running program is not replaced." >&2
  else
    echo "Another Quillory is running, from $folder (process $pid). One Quillory runs at a" \
      "time for a user, and a start from $portable would only bring that one forward. Close it" \
      "first (File > Exit, or Exit in its tray menu), then run this again." >&2
  fi
  exit 1
done
exit 0
