#!/usr/bin/env bash
# wine.sh LIBRARY-FOLDERS WINE-PREFIX PROGRAM ARGUMENT...: runs a program of the Windows build
# under Wine, in the build's own Wine prefix, with the folders of Qt's and the compiler's
# libraries (separated by ":") on its path and no display.
# Wine hands no QT_ variables to the program; it passes WINEQT_ ones on without their prefix.
set -euo pipefail
libraries=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=${WINEDEBUG:--all}
# No download offers for .NET or the HTML engine: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's drive Z: is the root folder.
path=""
IFS=: read -ra folders <<<"$libraries"
for folder in "${folders[@]}"; do
  path+="${path:+;}Z:${folder//\//\\}"
done
export WINEPATH=$path
export WINEQT_QPA_PLATFORM=${WINEQT_QPA_PLATFORM:-offscreen}
# Qt's offscreen platform on Windows reads fonts from a folder of its own, the same DejaVu fonts
# the Linux tests get: without any, text has no width and the windows lay out wrongly.
export WINEQT_QPA_FONTDIR="Z:\\usr\\share\\fonts\\truetype\\dejavu"
export WINEQT_FORCE_STDERR_LOGGING=1
exec wine "$@"
