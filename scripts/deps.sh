#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those that are missing.
# `deps.sh windows` installs those of the Windows build instead (scripts/windows.sh).
set -euo pipefail

packages=(
  build-essential cmake git clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev libxcb1-dev
  fiu-utils e2fsprogs gdb exfatprogs exfat-fuse strace bindfs fuse3 libfuse3-dev
  python3 xvfb xdotool x11-utils openbox trayer xclip
  dbus-daemon at-spi2-core python3-pyatspi
  libsm-dev libice-dev
  desktop-file-utils appstream libglib2.0-bin
  syncthing
)
if [[ "${1:-}" == windows ]]; then
  # The MinGW-w64 compilers with POSIX threads (Qt needs std::thread), Wine to run the tests,
  # and what building Qt from Debian's source package takes.
  packages=(
    build-essential cmake ninja-build dpkg-dev perl python3 xz-utils zip
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 fonts-dejavu-core xvfb xdotool x11-utils openbox
  )
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
# Another package manager (an upgrade running, another build) may hold apt's locks for a while.
wait_seconds=600
apt_get() {
  "${sudo[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=$wait_seconds "$@"
}

# apt-get waits for the lock of the package system (DPkg::Lock::Timeout), but `apt-get update`
# gives up at once on the lock of the package lists: it is tried again for as long.
update_lists() {
  local deadline=$((SECONDS + wait_seconds)) output said=""
  until output=$(apt_get update -qq 2>&1); do
    if [[ "$output" != *"Could not get lock"* ]] || ((SECONDS >= deadline)); then
      printf '%s\n' "$output" >&2
      return 1
    fi
    [[ -n "$said" ]] || echo "Waiting for another package manager to finish..."
    said=yes
    sleep 5
  done
  [[ -z "$output" ]] || printf '%s\n' "$output"
}

echo "Installing: ${missing[*]}"
update_lists
apt_get install -y -qq --no-install-recommends "${missing[@]}"
