#!/usr/bin/env bash
# Cross-builds the Windows .exe files with mingw-w64 and runs the end-to-end
# suites against them under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset mingw >/dev/null
cmake --build --preset mingw >/dev/null
echo "windows: built $(ls build-mingw/*.exe | tr '\n' ' ')"
# A wine prefix of our own, made once, so that CI starts from nothing.
export WINEPREFIX=${WINEPREFIX:-$PWD/build-wine/prefix}
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# The first start makes the prefix; wait until that is done.
wine build-mingw/d88pick.exe </dev/null >/dev/null 2>&1 || true
wineserver -w
# Then keep one wine server for the whole suite: a server that is shutting
# down as the next test starts can make that start fail.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
cmake -S . -B build-wine -G Ninja -DD88PICK_WINDOWS_EXE_DIR="$PWD/build-mingw" >/dev/null
cmake --build build-wine >/dev/null
(cd build-wine && ctest -L wine -j3 --output-on-failure)
