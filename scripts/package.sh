#!/usr/bin/env bash
# Builds the .tar.gz and .deb packages and checks the .deb: lintian must
# report no error, and the packaged d88pick, d88info, d88put and d88diff must
# run on a built image (d88put putting an edited file back, which d88pick then
# cuts from the new image, and d88diff finding that one byte), with their
# compressed manual pages read by man.
#
# The packages carry the page, under share/d88pick/ for d88put --patcher,
# when PAGE names a built one (scripts/web.sh --build makes
# build-web/d88pick.html): PAGE=build-web/d88pick.html scripts/package.sh.
# The packaged d88put then makes a patcher page of it.
#
# The .deb is installed for that, and removed again, only when this machine
# has no d88pick package yet and the script runs as root. Otherwise it is
# unpacked into a scratch folder, and an installed package is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/quietly.sh
need_packages build package
quietly cmake --preset default -DD88PICK_PAGE="$(if [ -n "${PAGE:-}" ]; then realpath "$PAGE"; fi)"
quietly cmake --build --preset default
rm -f build/*.deb build/*.tar.gz
if ! log=$(cd build && cpack -G "TGZ;DEB" 2>&1); then
  echo "$log"
  echo "package: cpack failed"
  exit 1
fi
deb=$(ls build/d88pick_*.deb)
echo "packages: $(cd build && ls ./*.deb ./*.tar.gz | tr '\n' ' ')"
echo "depends: $(dpkg-deb -f "$deb" Depends)"

# lintian warns when it runs as root; that says nothing of the package.
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
report=$(grep -v "running with root privileges" <<<"$report" || true)
echo "lintian: ${report:-no error, no warning}"
[ "$status" -eq 0 ] || { echo "package: lintian found an error"; exit 1; }

work=$(mktemp -d)
installed_here=false
cleanup() {
  if $installed_here; then dpkg -r d88pick >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Any state but not-installed means a d88pick package that is not ours.
state=$(dpkg-query -W -f='${db:Status-Status}' d88pick 2>/dev/null || true)
if [ "$(id -u)" -eq 0 ] && { [ -z "$state" ] || [ "$state" = not-installed ]; }; then
  dpkg -i "$deb" >/dev/null
  installed_here=true
  root=
else
  echo "package: d88pick is ${state:-not installed, and this is not root}: the .deb is checked unpacked (dpkg -x)"
  dpkg -x "$deb" "$work/unpacked"
  root=$work/unpacked
fi

build/make_sample "$work/sample.d88"
mkdir "$work/packaged" "$work/built"
(cd "$work/packaged" && "$root/usr/bin/d88pick" ../sample.d88 >../stdout)
(cd "$work/built" && "$OLDPWD/build/d88pick" ../sample.d88 >/dev/null)
diff -r "$work/packaged" "$work/built"
[ "$(wc -l <"$work/stdout")" -eq 14 ] || { echo "packaged d88pick printed:"; cat "$work/stdout"; exit 1; }
report=$("$root/usr/bin/d88info" "$work/sample.d88")
size=$(wc -c <"$work/sample.d88")
[ "${report%%$'\n'*}" = "$work/sample.d88: $size bytes, 2 disks" ] ||
  { echo "packaged d88info printed: $report"; exit 1; }

# One byte of M3 turned into another, put back by the packaged d88put; the
# packaged d88pick cuts the edited M3 from the new image, and the built
# d88put writes the same image.
old=$(od -An -tu1 -j100 -N1 "$work/packaged/M3" | tr -d ' ')
printf '%b' "\\0$(printf %o $((old ^ 255)))" | dd of="$work/packaged/M3" bs=1 seek=100 conv=notrunc status=none
put=$("$root/usr/bin/d88put" --from "$work/packaged" "$work/sample.d88" "$work/new.d88" 2>&1) ||
  { echo "packaged d88put failed: $put"; exit 1; }
[ "${put##*$'\n'}" = "$work/new.d88 written: 1 byte differs from $work/sample.d88" ] ||
  { echo "packaged d88put printed: $put"; exit 1; }
mkdir "$work/again"
(cd "$work/again" && "$root/usr/bin/d88pick" ../new.d88 >/dev/null)
cmp "$work/again/M3" "$work/packaged/M3"
build/d88put --from "$work/packaged" "$work/sample.d88" "$work/built.d88" >/dev/null
cmp "$work/new.d88" "$work/built.d88"

# The packaged d88diff finds that byte of M3, and nothing between an image
# and itself.
status=0
diffed=$("$root/usr/bin/d88diff" --files "$work/sample.d88" "$work/new.d88") || status=$?
[ "$status" -eq 1 ] && [ "$diffed" = $'content differs: 1 of 12 files\nfile M3: 1 byte differs in 1 range: 0x0064+1' ] ||
  { echo "packaged d88diff printed (status $status): $diffed"; exit 1; }
"$root/usr/bin/d88diff" "$work/sample.d88" "$work/sample.d88" >/dev/null ||
  { echo "packaged d88diff finds a difference between an image and itself"; exit 1; }

# With the page packaged, the packaged d88put finds it and makes a patcher
# page of it; without, it says where to get one.
status=0
made=$("$root/usr/bin/d88put" --from "$work/packaged" --make-patch "$work/p.json" \
  --patcher "$work/patcher.html" "$work/sample.d88" 2>&1) || status=$?
if [ -n "${PAGE:-}" ]; then
  [ "$status" -eq 0 ] && grep -q "patcher.html written: page sha256 $(sha256sum <"$PAGE" | cut -c1-64)" <<<"$made" ||
    { echo "packaged d88put made no patcher page of the packaged page: $made"; exit 1; }
  echo "package: the packaged d88put made a patcher page of the packaged page"
else
  [ "$status" -eq 1 ] && grep -q "no page to make" <<<"$made" ||
    { echo "packaged d88put without a page printed (status $status): $made"; exit 1; }
fi

for page in d88pick d88info d88put d88diff; do
  file=$root/usr/share/man/man1/$page.1.gz
  if $installed_here; then
    found=$(man -w "$page")
    [ "$found" = "$file" ] || { echo "man -w $page finds '$found', not $file"; exit 1; }
  fi
  man -l "$file" 2>/dev/null | grep -q "EXIT STATUS" || { echo "man cannot read $file"; exit 1; }
done
echo "package: packaged d88pick, d88info, d88put and d88diff ran, manual pages read by man"
