#!/usr/bin/env bash
# Times whole d88pick runs on the benchmark images and counts their system
# calls against an empty program built and linked the same way.
#
#   bench/run_cli_bench.sh        (needs hyperfine and strace)
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for tool in hyperfine strace; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "run_cli_bench.sh needs ${missing[*]} (scripts/packages.sh bench installs what it needs)" >&2
  exit 1
fi
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
tool=$PWD/build/d88pick
empty=$PWD/build/bench/empty_main

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/make_bench_images "$work"
cd "$work"

syscalls() { strace -c -f "$@" 2>&1 >/dev/null | awk '$NF == "total" { print $(NF-2) }'; }
baseline=$(syscalls "$empty")
echo "system calls (strace -c -f), beyond the empty program's $baseline:"
for image in ordinary.d88 crafted-1.6M.d88; do
  echo "  $image: $(( $(syscalls "$tool" "$image") - baseline ))"
done

echo
hyperfine --warmup 1 --runs "${RUNS:-5}" --style basic \
  "$tool ordinary.d88" "$tool crafted-1.6M.d88" "$tool crafted-16M.d88" 2>&1 |
  grep -E "Benchmark|Time"
