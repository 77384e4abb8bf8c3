#!/usr/bin/env bash
# The memory that d88info's report takes: the largest resident set (getrusage,
# through build/bench/max_rss) of d88info --json, of the text view and of the
# fuzz target's replay on heavy-report.d88 (53,632 bytes whose JSON report
# runs to over 130 MB, builder/heavy_report_image.h) and on ordinary.d88,
# each next to the same run of a baseline commit built beside this tree in a
# scratch folder; whether the two JSON documents are the same bytes; and how
# d88info --json ends under ulimit -v 500000 (500 MB of address space).
#
#   bench/run_info_memory_bench.sh    (needs git for the baseline)
#
# BASELINE=COMMIT  what the figures are set against (default 6413575, where
#                  the JSON document was built whole in memory)
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=${BASELINE:-6413575}
cmake --preset default >/dev/null
cmake --build --preset default --target d88info fuzz_replay make_bench_images max_rss >/dev/null
tree=$PWD/build
meter=$PWD/build/bench/max_rss

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
. bench/bench_lib.sh
base=
if build_baseline "$baseline" "$work/base" RelWithDebInfo d88info fuzz_replay; then
  base=$work/base/build
else
  echo "this tree's figures only"
fi
"$tree/bench/make_bench_images" "$work"
for image in heavy-report ordinary; do
  mkdir "$work/replay-$image"
  cp "$work/$image.d88" "$work/replay-$image/"
done

# The largest resident set of one run, in kB, its standard output into $1.
rss() {
  local out=$1
  shift
  (cd "$work" && "$meter" "$@" >"$out" 2>"$work/meter.err") || true
  sed -n -E 's/^max_rss_kb=([0-9]+) .*/\1/p' "$work/meter.err"
}

megabytes() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb / 1024 }'; }

# run label target-kB command...: one row, this tree next to the baseline.
row() {
  local label=$1 target=$2
  shift 2
  local new old=
  new=$(rss "$work/new.out" "$tree/$1" "${@:2}")
  [ -n "$base" ] && old=$(rss "$work/old.out" "$base/$1" "${@:2}")
  printf '  %-36s %10s' "$label" "$(megabytes "$new")"
  if [ -n "$old" ]; then
    printf '   %10s   %6.3fx' "$(megabytes "$old")" "$(awk -v n="$new" -v o="$old" 'BEGIN { print n / o }')"
  fi
  if [ "$target" != - ]; then
    printf '   under %s: %s' "$(megabytes "$target")" "$([ "$new" -lt "$target" ] && echo met || echo MISSED)"
  fi
  echo
}

echo "largest resident set of a run (getrusage):"
printf '  %-36s %10s   %10s   %7s\n' run "this tree" "$baseline" ratio
row "d88info --json heavy-report.d88" 65536 d88info --json heavy-report.d88
json_size=$(stat -c %s "$work/new.out")
same=-
[ -n "$base" ] && { cmp -s "$work/new.out" "$work/old.out" && same=yes || same=NO; }
row "d88info heavy-report.d88" - d88info heavy-report.d88
row "fuzz_replay on heavy-report.d88" - fuzz/fuzz_replay replay-heavy-report
row "d88info --json ordinary.d88" - d88info --json ordinary.d88
row "d88info ordinary.d88" - d88info ordinary.d88
row "fuzz_replay on ordinary.d88" - fuzz/fuzz_replay replay-ordinary

echo
echo "the JSON report of heavy-report.d88: $json_size bytes; the same bytes as $baseline's: $same"
limited() {  # build: the exit status of d88info --json under ulimit -v 500000
  (cd "$work" && ulimit -v 500000 && "$1/d88info" --json heavy-report.d88 >/dev/null 2>&1) 2>/dev/null &&
    echo 0 || echo $?
}
if (ulimit -v 500000) 2>/dev/null; then
  printf 'd88info --json heavy-report.d88 under ulimit -v 500000: status %s' "$(limited "$tree")"
  [ -n "$base" ] && printf ' (%s: status %s)' "$baseline" "$(limited "$base")"
  echo
fi
