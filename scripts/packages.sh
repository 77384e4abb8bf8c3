#!/usr/bin/env bash
# The Debian packages each job of the project needs, kept here and nowhere
# else. Every script sources this file and asks for its purposes; run on its
# own it installs the lists it is given:
#
#   scripts/packages.sh PURPOSE...     e.g. scripts/packages.sh clang
#
# Only what is missing is installed (as root, or through sudo), and the
# packages are named before they are.

# configure and build the default preset: the commands, the image builder and
# the test programs (nettle-dev: d88info's SHA-256, linked statically)
packages_build=(cmake ninja-build g++ libgtest-dev nlohmann-json3-dev nettle-dev)
# run the test suite (the fault-injection sweep runs the command under strace;
# the charset tests build Latin-1 and EUC-JP locales from the sources that
# locales holds; the CRC-32 is held against zlib's, and that test is built
# only where zlib1g-dev is)
packages_test=(strace locales zlib1g-dev)
# cpack's .deb (dependencies by dpkg-shlibdeps, which needs file), lintian on
# it, and the installed manual pages read with man
packages_package=(dpkg-dev file lintian man-db)
# the mingw-w64 cross-build and its suites under wine
packages_windows=(g++-mingw-w64-x86-64-posix wine wine64)
# the clang preset
packages_clang=(clang)
# the sanitizer preset
packages_asan=(clang libclang-rt-14-dev)
# scripts/lint.sh
packages_lint=(clang-tidy clang-format cppcheck)
# scripts/fuzz.sh
packages_fuzz=(clang libclang-rt-14-dev xxd)
# build/bench/reader_bench (built when the library is there) and
# bench/run_cli_bench.sh (valgrind for its instruction counts)
packages_bench=(libbenchmark-dev hyperfine strace valgrind)
# scripts/web.sh: the page through Debian's emscripten (its node and
# binaryen come with it), npm for the zip library and the browser driver, the
# browser that the page's test runs in, and a Japanese font for its
# screenshots
packages_web=(emscripten npm chromium fonts-ipafont-gothic)

package_purposes=(build test package windows clang asan lint fuzz bench web)

# Whether a package is installed, or provided by one that is (npm comes
# inside some vendors' nodejs package, which conflicts with Debian's npm).
# grep reads to the end rather than quit at the first match (-q): under
# pipefail, dpkg-query cut off by a closed pipe would fail the test.
package_installed() {
  dpkg-query -W -f='${db:Status-Status}\n' "$1" 2>/dev/null | grep -x installed >/dev/null ||
    dpkg-query -W -f='${db:Status-Status} ${Provides}\n' 2>/dev/null |
    grep -E "^installed (.*, )?$1( |,|\$)" >/dev/null
}

# The packages of the given purposes that are not installed, one a line.
missing_packages() {
  local purpose package
  for purpose in "$@"; do
    local -n list="packages_$purpose"
    for package in "${list[@]}"; do
      package_installed "$package" || echo "$package"
    done
  done | sort -u
}

# Installs what the given purposes need and is not there yet.
need_packages() {
  local purpose
  for purpose in "$@"; do
    if ! declare -p "packages_$purpose" >/dev/null 2>&1; then
      echo "packages.sh: no purpose '$purpose' (purposes: ${package_purposes[*]})" >&2
      return 2
    fi
  done
  local missing
  mapfile -t missing < <(missing_packages "$@")
  if [ ${#missing[@]} -eq 0 ]; then
    echo "packages for $*: all installed"
    return 0
  fi
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "packages for $* are missing: ${missing[*]}" >&2
      echo "install them as root (apt-get install --no-install-recommends ${missing[*]})," \
        "or run this as root or as a user who may use sudo" >&2
      return 1
    fi
    as_root=(sudo)
  fi
  echo "installing the Debian packages for $*: ${missing[*]} (and what they depend on;" \
    "apt-get works quietly; the first time on a new machine this takes a minute or so, the web page's list (emscripten, chromium) about 400 MB and a few minutes)"
  local log started=$SECONDS
  log=$(mktemp)
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >"$log" 2>&1 ||
    ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -q --no-install-recommends "${missing[@]}" >>"$log" 2>&1 </dev/null; then
    tail -30 "$log" >&2
    echo "the packages could not be installed; the whole output is in $log" >&2
    return 1
  fi
  echo "installed $(grep -c '^Setting up ' "$log") packages in $((SECONDS - started)) s"
  rm -f "$log"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ $# -eq 0 ]; then
    echo "usage: scripts/packages.sh PURPOSE...   (purposes: ${package_purposes[*]})" >&2
    exit 2
  fi
  need_packages "$@"
fi
