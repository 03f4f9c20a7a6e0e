#!/usr/bin/env bash
# Builds Qt for 64-bit Windows once, from Debian's own source package, with Debian's MinGW-w64
# compilers and this machine's Qt host tools, and installs it into a cache folder outside the
# clone named for the Qt version. Later runs find it there and build nothing. Prints the folder.
# Only the modules Quillory links are built, so that a fresh two-core machine is done in about
# twenty minutes.
set -euo pipefail

qt_version=6.4.2
debian_version=6.4.2+dfsg-10
cache=${QUILLORY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillory}
prefix=$cache/qt-$qt_version-mingw64
jobs=${QUILLORY_QT_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}

if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

work=$cache/qt-$qt_version-mingw64.work
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/source"

# `apt-get source` reads its own sources list, package lists and cache here: the machine's apt
# configuration stays as it is.
echo "deb-src http://deb.debian.org/debian bookworm main" >"$work/apt/sources.list"
private_apt=(
  -o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
)
apt-get "${private_apt[@]}" update -qq >&2
(cd "$work/source" && apt-get "${private_apt[@]}" source -qq "qt6-base=$debian_version" >&2)
source_dir=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')

# Qt's own toolchain file chain-loads this one by its path, so it lives in the installed tree.
mkdir -p "$prefix/lib/cmake"
toolchain=$prefix/lib/cmake/mingw64-toolchain.cmake
cat >"$toolchain" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

# The source package leaves out the tablet library, hence no tablet events.
mkdir -p "$work/build"
cd "$work/build"
"$source_dir/configure" -prefix "$prefix" -xplatform win32-g++ -qt-host-path /usr \
  -release -shared -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -no-openssl -no-feature-sql -no-feature-printsupport \
  -no-feature-tabletevent -no-zstd \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz \
  -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2
cmake --build . --parallel "$jobs" >&2
cmake --install . >&2
touch "$prefix/.complete"
cd /
rm -rf "$work"
echo "$prefix"
