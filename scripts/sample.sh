#!/usr/bin/env bash
# The README's first command: installs what the build needs, builds d88pick,
# writes a sample image (a program disk, then a user disk) and cuts it in
# build/sample/. d88pick writes its messages as Shift_JIS bytes; here they
# are shown in this terminal's encoding.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages build

# The locale's character set; a C or POSIX locale tells nothing of the
# terminal, and UTF-8 is what terminals use today.
terminal_charset() {
  local charset
  charset=$(locale charmap 2>/dev/null) || charset=
  case "$charset" in
    "" | ANSI_X3.4-1968) echo UTF-8 ;;
    *) echo "$charset" ;;
  esac
}

to_terminal() {
  local charset
  charset=$(terminal_charset)
  case "${charset^^}" in
    SHIFT_JIS | SHIFT-JIS | SJIS | CP932 | WINDOWS-31J) cat ;;
    *) iconv -f CP932 -t "$charset" ;;
  esac
}

echo "configuring and building d88pick (build/)"
cmake --preset default >/dev/null
cmake --build --preset default --target d88pick make_sample
charset=$(terminal_charset)
echo "cutting build/sample/sample.d88 (d88pick's Shift_JIS messages shown as $charset):"
# Standard error joins standard output so that each line stays in its place.
cmake --build --preset sample -- --quiet 2>&1 | to_terminal
echo "files: $(cd build/sample && ls -m)"
