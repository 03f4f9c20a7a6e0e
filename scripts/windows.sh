#!/usr/bin/env bash
# Builds the Windows release on this Debian machine: installs the Debian packages it needs,
# builds Qt for Windows once (scripts/windows-qt.sh keeps it outside the clone), renders the
# icons, cross-builds Quillory.exe and its tests into build-windows/ and packs the portable
# folder as build-windows/Quillory-<version>-Windows-x86_64.zip. Arguments go to the build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${QUILLORY_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}

bash scripts/deps.sh windows
qt=$(bash scripts/windows-qt.sh)

# The Windows Qt has no SVG support: the icons become Windows icon files, rendered by a tool
# built on this machine's Qt.
host=build-windows/host
cmake -S packaging/windows/icons -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" >/dev/null
rm -rf "$host/icons"
mkdir -p "$host/icons"
"$host/quillory_icons" "$host/icons" src/resources/icons/*.svg

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_STRIP="$(command -v x86_64-w64-mingw32-strip)" \
  -DQUILLORY_ICON_FOLDER="$root/$host/icons" >/dev/null
cmake --build build-windows -j"$jobs" "$@"

# The Wine prefix the tests run in, made once. The tests have no display: windows go to Wine's
# null driver, since the single instance's window needs one.
if [[ ! -f build-windows/wine/.ready ]]; then
  rm -rf build-windows/wine
  export WINEPREFIX=$root/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  env -u DISPLAY wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wineserver -w
  touch build-windows/wine/.ready
  unset WINEPREFIX
fi

version=$(sed -n 's/^project(Quillory VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=Quillory-$version-Windows-x86_64
package=build-windows/package
rm -rf "$package" "build-windows/$name.zip"
cmake --install build-windows --prefix "$package/$name" --strip >/dev/null
find "$package/$name" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
(cd "$package" && zip -qr -X "../$name.zip" "$name")
echo "build-windows/$name.zip"
