#!/usr/bin/env bash
# Whole runs of d88put next to cp making the same copy, and next to cp
# followed by sync -f, which makes the copy as durable as d88put makes NEW
# (d88put fsyncs the file before it names it, and the folder after): on
# ordinary.d88 (a program and a user disk) and set-5.6M.d88 (eight such
# pairs), with the files that d88pick cuts from the image in a folder of
# their own and one byte of M5 changed, so that each run reads the image,
# copies it, plans the put on the copy and writes one sector's part into it.
# All write into the same folder: over the NEW of their previous run, which
# is what the ratio is held to (the goal: at most 2x the time of cp and sync
# -f, the same durability), and into a folder without one (NEW removed
# before each run), which sets the copy apart from what replacing a file
# costs.
#
#   bench/run_put_bench.sh        (needs hyperfine)
#
# ROUNDS=N   rounds per image (default 15), alternating which command runs
# RUNS=N     first, of N timed runs of each (default 40)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || {
  echo "run_put_bench.sh needs hyperfine (scripts/packages.sh bench installs what it needs)" >&2
  exit 1
}
rounds=${ROUNDS:-15}
runs=${RUNS:-40}
cmake --preset default >/dev/null
cmake --build --preset default --target d88pick d88put make_bench_images >/dev/null
tree=$PWD/build
cp=$(command -v cp)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tree/bench/make_bench_images" "$work"

seconds() {  # a time in seconds, shown in a unit that suits it
  awk -v s="$1" 'BEGIN { if (s < 1) printf "%.2f ms", s * 1000; else printf "%.2f s", s }'
}

# The median of each command's round medians: each round times both, the
# first of them in turn, so that a machine that is busier for a while, or
# the order, slows both alike.
compare() {  # image, over or fresh
  local image=$1 mode=$2 dir=$work/${1%.d88} csv=$work/times.csv
  if [ ! -d "$dir/files" ]; then
    mkdir -p "$dir/files"
    (cd "$dir/files" && "$tree/d88pick" "$work/$image" >/dev/null)
    local byte
    byte=$(od -An -tu1 -j100 -N1 "$dir/files/M5" | tr -d ' ')
    printf '%b' "\\0$(printf %o $((byte ^ 255)))" |
      dd of="$dir/files/M5" bs=1 seek=100 conv=notrunc status=none
  fi
  local prepare=()
  [ "$mode" = fresh ] && prepare=(--prepare "rm -f $dir/put.d88 $dir/cp.d88 $dir/sync.d88")
  local put="$tree/d88put --force --from $dir/files $work/$image $dir/put.d88"
  local copy="$cp $work/$image $dir/cp.d88"
  local synced="sh -c '$cp $work/$image $dir/sync.d88 && sync -f $dir/sync.d88'"
  # The put must do what is timed: one byte of the image changed, status 0.
  local said
  said=$($put | tail -n 1)
  [ "$said" = "$dir/put.d88 written: 1 byte differs from $work/$image" ] ||
    { echo "d88put said: $said" >&2; exit 1; }
  : >"$work/medians"
  for ((round = 0; round < rounds; ++round)); do
    local order=("$put" "$copy" "$synced")
    ((round % 2 == 1)) && order=("$synced" "$copy" "$put")
    hyperfine -N --warmup 5 --runs "$runs" "${prepare[@]}" --export-csv "$csv" "${order[@]}" \
      >/dev/null 2>&1
    awk -F, -v put="$tree/d88put" 'NR > 1 {
      print index($1, put) == 1 ? 1 : (index($1, "sh -c") > 0 ? 3 : 2), $4
    }' "$csv" >>"$work/medians"
  done
  median() { awk -v k="$1" '$1 == k { print $2 }' "$work/medians" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  local new old durable
  new=$(median 1)
  old=$(median 2)
  durable=$(median 3)
  awk -v image="$image" -v mode="$mode" -v new="$new" -v old="$old" -v durable="$durable" \
    -v put="$(seconds "$new")" -v copy="$(seconds "$old")" -v synced="$(seconds "$durable")" 'BEGIN {
    ratio = new / durable
    printf "  %-14s %-14s %10s %10s %12s   %5.2fx %6.2fx", image, mode == "over" ? "over NEW" : "no NEW before", put, copy, synced, new / old, ratio
    if (mode == "over") printf "   at most 2x of cp+sync: %s", ratio <= 2 ? "met" : "MISSED"
    printf "\n"
  }'
}

echo "d88put with one byte of M5 changed against cp of the image, and cp then sync -f," \
  "medians of $rounds rounds of $runs runs, hyperfine:"
printf '  %-14s %-14s %10s %10s %12s   %6s %7s\n' image NEW d88put cp "cp+sync -f" "/cp" "/cp+sync"
for image in ordinary.d88 set-5.6M.d88; do
  compare "$image" over
  compare "$image" fresh
done
