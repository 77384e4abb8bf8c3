#!/usr/bin/env bash
# Whole runs of d88diff next to cmp on the same two files: set-64-22M.d88
# (64 disks, the ordinary image 32 times over) against a copy of it, once
# the same bytes and once with one byte of the last disk's last track
# changed, so that cmp too reads both files to their end. d88diff walks
# every track of every disk of both, compares each sector's bytes and
# marks, and cuts d88pick's files from both in memory. The ratio is held to
# at most 2x the time of cmp.
#
#   bench/run_diff_bench.sh       (needs hyperfine)
#
# ROUNDS=N   rounds per pair (default 15), alternating which command runs
# RUNS=N     first, of N timed runs of each (default 20)
# CALLGRIND=1 also counts the instructions of one run of each under
#            valgrind --tool=callgrind (slow)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || {
  echo "run_diff_bench.sh needs hyperfine (scripts/packages.sh bench installs what it needs)" >&2
  exit 1
}
rounds=${ROUNDS:-15}
runs=${RUNS:-20}
cmake --preset default >/dev/null
cmake --build --preset default --target d88diff make_bench_images >/dev/null
tree=$PWD/build
cmp=$(command -v cmp)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tree/bench/make_bench_images" "$work"
set=$work/set-64-22M.d88
cp "$set" "$work/same.d88"
cp "$set" "$work/changed.d88"
# A data byte of the last record of the file: the last disk's last track.
size=$(stat -c %s "$set")
byte=$(od -An -tu1 -j$((size - 2)) -N1 "$set" | tr -d ' ')
printf '%b' "\\0$(printf %o $((byte ^ 255)))" |
  dd of="$work/changed.d88" bs=1 seek=$((size - 2)) conv=notrunc status=none

seconds() {  # a time in seconds, shown in a unit that suits it
  awk -v s="$1" 'BEGIN { if (s < 1) printf "%.2f ms", s * 1000; else printf "%.2f s", s }'
}

# Each command must do what is timed: d88diff and cmp with the status of
# the pair (0 the same, 1 one byte differs), d88diff naming that one sector.
check() {  # other, status
  local other=$1 want=$2 status=0
  "$tree/d88diff" "$set" "$work/$other" >"$work/said" || status=$?
  [ "$status" -eq "$want" ] || { echo "d88diff gave $status on $other:" >&2; cat "$work/said" >&2; exit 1; }
  if [ "$want" -eq 1 ]; then
    grep -q '^content differs: 0 of 12 files and 1 of 81920 sectors$' "$work/said" ||
      { echo "d88diff said:" >&2; cat "$work/said" >&2; exit 1; }
  fi
  status=0
  "$cmp" -s "$set" "$work/$other" || status=$?
  [ "$status" -eq "$want" ] || { echo "cmp gave $status on $other" >&2; exit 1; }
}

# The median of each command's round medians: each round times both, the
# first of them in turn, so that a machine that is busier for a while, or
# the order, slows both alike.
compare() {  # other file, its status
  local other=$1 csv=$work/times.csv
  check "$other" "$2"
  local diff="$tree/d88diff $set $work/$other"
  local plain="$cmp -s $set $work/$other"
  : >"$work/medians"
  for ((round = 0; round < rounds; ++round)); do
    local order=("$diff" "$plain")
    ((round % 2 == 1)) && order=("$plain" "$diff")
    hyperfine -N -i --warmup 3 --runs "$runs" --export-csv "$csv" "${order[@]}" >/dev/null 2>&1
    awk -F, -v diff="$tree/d88diff" 'NR > 1 { print index($1, diff) == 1 ? 1 : 2, $4 }' \
      "$csv" >>"$work/medians"
  done
  median() { awk -v k="$1" '$1 == k { print $2 }' "$work/medians" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  local ours theirs
  ours=$(median 1)
  theirs=$(median 2)
  awk -v other="$other" -v ours="$ours" -v theirs="$theirs" \
    -v d="$(seconds "$ours")" -v c="$(seconds "$theirs")" 'BEGIN {
    ratio = ours / theirs
    printf "  %-14s %10s %10s   %5.2fx   at most 2x of cmp: %s\n", other, d, c, ratio, ratio <= 2 ? "met" : "MISSED"
  }'
}

echo "d88diff against cmp -s on set-64-22M.d88 and a copy, medians of $rounds rounds of $runs runs, hyperfine:"
printf '  %-14s %10s %10s   %6s\n' "B" d88diff cmp "/cmp"
compare same.d88 0
compare changed.d88 1

if [ "${CALLGRIND:-0}" = 1 ]; then
  # shellcheck source-path=SCRIPTDIR source=bench_lib.sh
  . bench/bench_lib.sh
  # (instructions counts a run that ends with status 1, as these do)
  ours=$(instructions "$tree/d88diff" "$set" "$work/changed.d88")
  theirs=$(instructions "$cmp" -s "$set" "$work/changed.d88")
  awk -v ours="$ours" -v theirs="$theirs" 'BEGIN {
    printf "instructions, callgrind: d88diff %d, cmp %d: %.2fx\n", ours, theirs, ours / theirs
  }'
fi
