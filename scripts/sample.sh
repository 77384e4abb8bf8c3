#!/usr/bin/env bash
# The README's first command: installs what the build needs, builds d88pick,
# writes a sample image (a program disk, then a user disk) and cuts it in
# build/sample/. On a terminal d88pick shows its messages in the terminal's
# charset; into a pipe or a file they are its Shift_JIS bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages build

echo "configuring and building the commands (build/)"
cmake --preset default >/dev/null
cmake --build --preset default --target d88pick d88info make_sample
echo "cutting build/sample/sample.d88:"
cmake --build --preset sample -- --quiet
echo "files: $(cd build/sample && ls -m)"
