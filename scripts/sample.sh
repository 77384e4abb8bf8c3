#!/usr/bin/env bash
# The README's first command: installs what the build needs, builds the
# commands, writes a sample image (a program disk, then a user disk) and cuts
# it in build/sample/; then edits M5 there, puts it back with d88put into
# build/sample/sample-new.d88, cuts that into build/sample/again/ to show
# the edit come back out, and shows with d88diff what differs. d88pick's messages come in the locale's charset,
# into a pipe or a log as on a terminal (which gets UTF-8 in the C locale);
# LC_ALL=C scripts/sample.sh > sample.log keeps their original Shift_JIS
# bytes in the log.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages build

echo "configuring and building the commands (build/)"
cmake --preset default >/dev/null
cmake --build --preset default --target d88pick d88info d88put d88diff make_sample
echo "cutting build/sample/sample.d88:"
cmake --build --preset sample -- --quiet
echo "files: $(cd build/sample && ls -m)"

cd build/sample
echo "editing M5 (6 bytes at offset 16) and putting it back: d88put sample.d88 sample-new.d88"
printf 'EDITED' | dd of=M5 bs=1 seek=16 conv=notrunc status=none
../d88put sample.d88 sample-new.d88
mkdir again
(cd again && ../../d88pick ../sample-new.d88 >/dev/null)
cmp again/M5 M5
echo "d88pick cuts the edited M5 from sample-new.d88 (build/sample/again/)"
echo "what differs, by file and by sector: d88diff sample.d88 sample-new.d88"
compared=0
../d88diff sample.d88 sample-new.d88 || compared=$?
[ "$compared" -eq 1 ]
