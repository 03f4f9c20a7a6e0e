#!/usr/bin/env bash
# Adds Quillory to the desktop's application menu for the current user, or takes it out again:
#   bash scripts/menu-entry.sh install|remove
# The entry starts the program in the portable folder: ~/Quillory, or the folder named by
# QUILLORY_HOME, as `bash scripts/run.sh` or an unpacked release archive laid it out. The icon
# goes into the user's icon theme as a link to the folder's icon. `remove` deletes the entry and
# that link, never the portable folder, its settings or its notes.
set -euo pipefail
app=io.github.quillory.Quillory
portable=$(realpath -m "${QUILLORY_HOME:-$HOME/Quillory}")
data=${XDG_DATA_HOME:-$HOME/.local/share}
entry=$data/applications/$app.desktop
icon=$data/icons/hicolor/scalable/apps/$app.svg

# A value of type string in a desktop entry: a backslash is written as two.
string_value() {
  printf '%s' "${1//\\/\\\\}"
}

# A program path as the Exec key takes it: quoted, with ", `, $ and \ escaped inside the quotes,
# then escaped again as a string.
exec_value() {
  local path=$1
  path=${path//\\/\\\\}
  path=${path//\"/\\\"}
  path=${path//\`/\\\`}
  path=${path//\$/\\\$}
  printf '"%s"' "$(string_value "$path")"
}

install_entry() {
  local program=$portable/Quillory
  if [[ ! -x "$program" || ! -f "$portable/$app.desktop" ]]; then
    echo "error: no Quillory in $portable: run bash scripts/run.sh first, or name the" \
      "folder of an unpacked release archive in QUILLORY_HOME." >&2
    exit 1
  fi
  # Exec writes % as %%, which some launchers look for on disk as it stands; a line break
  # cannot be written at all.
  if [[ "$portable" == *[%[:cntrl:]]* ]]; then
    echo "error: a menu entry cannot start a program in a folder whose path holds a % sign," \
      "a line break or another control character: $portable" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$entry")" "$(dirname "$icon")"
  # TryExec hides the entry should the folder go without `remove`.
  local line
  while IFS= read -r line; do
    case $line in
      Exec=*) printf 'TryExec=%s\nExec=%s\n' "$(string_value "$program")" "$(exec_value "$program")" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <"$portable/$app.desktop" >"$entry.new"
  mv -f "$entry.new" "$entry"
  ln -sfn "$portable/quillory.svg" "$icon"
  echo "Added Quillory to the application menu: $entry starts $program."
}

remove_entry() {
  rm -f "$entry" "$icon"
  echo "Removed Quillory's menu entry and icon. The portable folder $portable is untouched."
}

case ${1:-} in
  install) install_entry ;;
  remove) remove_entry ;;
  *)
    echo "usage: bash scripts/menu-entry.sh install|remove" >&2
    exit 2
    ;;
esac
