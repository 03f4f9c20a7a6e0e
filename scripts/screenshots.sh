#!/usr/bin/env bash
# Takes the README's screenshots: the main window, the editor and the preferences, from a demo
# store, in a virtual X display. Needs a built program (bash scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

need=(xvfb xdotool imagemagick)
missing=()
for package in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=(); [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p docs
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp build/src/Quillory "$work/"
mkdir -p "$work/Notes/Default" "$work/Notes/Work" "$work/Notes/Recipes" "$work/runtime"
chmod 700 "$work/runtime"
printf 'Default\r\nWork\r\nRecipes\r\n' > "$work/Notes/Index.txt"
titles=("Shopping list" "Ideas: later" "Call the plumber about the kitchen tap"
        "Books to read this winter" "Birthday presents" "Straße names for the map"
        "Meeting notes: release 1.3" "Garden: what to plant in spring" "Passwords? Never here."
        "Trip to the coast")
index=""
for i in "${!titles[@]}"; do
  id=$((i + 1))
  index+="$id:${titles[$i]}"$'\r\n'
  printf '\xEF\xBB\xBF%s\r\n\r\nA few lines of text for note %d.' "${titles[$i]}" "$id" > "$work/Notes/Default/$id"
done
printf '%s' "$index" > "$work/Notes/Default/Index.txt"

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1100x800x24 -nolisten tcp 3>"$work/display" &
for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb

"$work/Quillory" &
wait_for() { for _ in $(seq 100); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
shot() { sleep 0.5; import -window root -crop "$2" "docs/$1.png"; }

wait_for "Quillory v1.3"
main=$(xdotool search --onlyvisible --name "Quillory v1.3" | head -1)
xdotool windowmove "$main" 0 0
shot main-window 984x660+0+0

xdotool windowfocus --sync "$main" key Down Return
wait_for "Edit - Quillory"
editor=$(xdotool search --onlyvisible --name "Edit - Quillory" | head -1)
xdotool windowmove "$editor" 0 0
shot editor 884x601+0+0
xdotool windowfocus --sync "$editor" key Escape

sleep 0.5
xdotool windowfocus --sync "$main" key alt+s p
wait_for "Preferences - Quillory"
preferences=$(xdotool search --onlyvisible --name "Preferences - Quillory" | head -1)
xdotool windowmove "$preferences" 0 0
shot preferences 385x313+0+0
echo "Screenshots written to docs/."
