#!/usr/bin/env bash
# Cross-builds the Windows .exe files with mingw-w64 and runs the end-to-end
# suites against them under wine, each in shards. The suites' programs are
# those of the default build (build/), told where the .exe files are; the
# README's test command leaves these suites out.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/quietly.sh
need_packages build test windows
quietly cmake --preset mingw
quietly cmake --build --preset mingw
echo "windows: built $(ls build-mingw/*.exe | tr '\n' ' ')"

# A wine prefix of our own, so that CI starts from nothing. Making it takes
# a while: that happens while the suites' programs build.
export WINEPREFIX=${WINEPREFIX:-$PWD/build-mingw/wine-prefix}
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wine wineboot --init </dev/null >/dev/null 2>&1 &
booting=$!
quietly cmake --preset default -DD88PICK_WINDOWS_EXE_DIR="$PWD/build-mingw"
quietly cmake --build --preset default
wait "$booting" || true
wineserver -w
# Then one wine server for the whole run: a server that is shutting down as
# the next test starts can make that start fail.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
ctest --preset wine
