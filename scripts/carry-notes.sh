#!/usr/bin/env bash
# Carries the settings and notes that the earlier run command kept beside build/src/Quillory
# into the portable folder, once: only while the portable folder holds neither.
#   bash scripts/carry-notes.sh OLD_FOLDER PORTABLE_FOLDER
# The copy is made in a folder of its own inside the portable folder, compared with the
# originals byte for byte and only then renamed into place, so that a failed or cut-short copy
# never looks like the user's notes. The originals are never changed or deleted.
set -euo pipefail
old=$1
new=$2

exists() { [[ -e "$1" || -L "$1" ]]; }

found=()
for item in Notes Quillory.ini; do
  if exists "$old/$item"; then
    found+=("$item")
  fi
done
[[ ${#found[@]} -gt 0 ]] || exit 0
if exists "$new/Notes" || exists "$new/Quillory.ini"; then
  exit 0
fi

mkdir -p "$new"
staging=$(mktemp -d "$new/.carrying-notes.XXXXXX")
trap 'rm -rf "$staging"' EXIT
for item in "${found[@]}"; do
  cp -a "$old/$item" "$staging/$item"
  if ! diff -r --no-dereference "$old/$item" "$staging/$item" >/dev/null; then
    echo "error: the copy of $old/$item does not match it byte for byte. Nothing was put" \
      "into $new; the originals in $old are untouched." >&2
    exit 1
  fi
done
for item in "${found[@]}"; do
  mv -T "$staging/$item" "$new/$item"
done
echo "Copied ${found[*]} from $old into $new and checked the copy byte for byte. The" \
  "originals are still in $old: delete them yourself once you no longer need them."
