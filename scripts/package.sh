#!/usr/bin/env bash
# Builds the .tar.gz and .deb packages, installs the .deb on this machine,
# runs the installed d88pick on a built image, checks its manual page, and
# removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
(cd build && rm -f ./*.deb ./*.tar.gz && cpack -G "TGZ;DEB" >/dev/null 2>&1)
deb=$(ls build/d88pick_*.deb)
echo "packages: $(cd build && ls ./*.deb ./*.tar.gz | tr '\n' ' ')"

dpkg -i "$deb" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"; dpkg -r d88pick >/dev/null' EXIT
build/make_sample "$work/sample.d88"
mkdir "$work/installed" "$work/built"
(cd "$work/installed" && /usr/bin/d88pick ../sample.d88 >../stdout)
(cd "$work/built" && "$OLDPWD/build/d88pick" ../sample.d88 >/dev/null)
diff -r "$work/installed" "$work/built"
[ "$(wc -l <"$work/stdout")" -eq 14 ] || { echo "installed d88pick printed:"; cat "$work/stdout"; exit 1; }
report=$(/usr/bin/d88info "$work/sample.d88")
[ "${report%%$'\n'*}" = "2 disks" ] || { echo "installed d88info printed: $report"; exit 1; }
if command -v man >/dev/null; then
  man -w d88pick | grep -q "/usr/share/man/man1/d88pick.1"
  man d88pick 2>/dev/null | grep -q "EXIT STATUS"
fi
echo "package: installed d88pick and d88info ran, manual pages found"
