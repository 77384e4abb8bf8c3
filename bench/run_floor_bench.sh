#!/usr/bin/env bash
# The commands' cost in counts that do not move with the machine's load,
# each next to the same figure of a baseline commit built beside this tree,
# with the ratio and the target it is held to: instructions (callgrind) of
# d88pick, d88info and d88info --json; the system calls of d88pick from the
# image's open to its exit, in an empty folder and in one that holds its 12
# files; d88info's reads of the image. Then d88put's time against cp
# followed by sync -f (the same durability), in alternating rounds.
#
#   bench/run_floor_bench.sh [BASELINE]   (default 6413575; needs valgrind,
#                                          strace, hyperfine: scripts/packages.sh bench)
#
# Both trees are built with CMAKE_BUILD_TYPE=Release and run under LC_ALL=C.
# ROUNDS=N, RUNS=N: d88put's rounds and runs per round (default 10 and 20).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
baseline=${1:-6413575}
rounds=${ROUNDS:-10}
runs=${RUNS:-20}
for tool in valgrind strace hyperfine; do
  command -v "$tool" >/dev/null || {
    echo "run_floor_bench.sh needs $tool (scripts/packages.sh bench)" >&2
    exit 1
  }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {  # source-dir build-dir
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DD88PICK_TESTS=OFF >/dev/null
  cmake --build "$2" --target d88pick d88info d88put >/dev/null
}
build . "$work/tree"
git archive "$baseline" | (mkdir "$work/base-src" && tar -x -C "$work/base-src")
build "$work/base-src" "$work/base"
cmake --preset default >/dev/null
cmake --build build --target make_bench_images >/dev/null
build/bench/make_bench_images "$work"

instructions() {
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/refs:/ { gsub(",", "", $NF); print $NF }')
}

# Calls from the image's open to the exit, as strace lists them.
calls() {  # folder-state command...
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  if [ "$1" = full ]; then (cd "$dir" && touch DEMO P1 P2 M1 M2 M3 M4 M5 M6 M7 M8 M9); fi
  shift
  (cd "$dir" && strace -o "$dir.log" "$@" >/dev/null 2>&1 || true)
  awk -v image="$work/ordinary.d88" 'index($0, image) && /^openat/ { on = 1 }
    on && !/^(\+\+\+|exit_group)/ { n++ } END { print n + 0 }' "$dir.log"
}

# Reads of the image: on the descriptor its open gave.
reads() {  # command...
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  (cd "$dir" && strace -e trace=openat,read,pread64 -o "$dir.log" "$@" >/dev/null 2>&1 || true)
  awk -v image="$work/ordinary.d88" '
    index($0, image) && /^openat/ { split($0, parts, "= "); fd = parts[2] }
    fd != "" && ($0 ~ "^p?read(64)?\\(" fd ",") { n++ } END { print n + 0 }' "$dir.log"
}

row() {  # label new old target
  awk -v label="$1" -v new="$2" -v old="$3" -v target="$4" 'BEGIN {
    ratio = new / old
    printf "  %-46s %14d %14d   %6.3fx   at most %s: %s\n", label, new, old, ratio, target,
      (target ~ /x$/ ? ratio <= target + 0 : new <= target + 0) ? "met" : "MISSED"
  }'
}

printf '  %-46s %14s %14s   %7s\n' figure "this tree" "$baseline" ratio
for who in tree base; do
  dir=$work/$who
  eval "${who}_pick=\$(instructions $dir/d88pick $work/ordinary.d88)"
  eval "${who}_crafted=\$(instructions $dir/d88pick $work/crafted-16M.d88)"
  eval "${who}_info=\$(instructions $dir/d88info $work/ordinary.d88)"
  eval "${who}_json=\$(instructions $dir/d88info --json $work/ordinary.d88)"
  eval "${who}_empty=\$(calls empty $dir/d88pick $work/ordinary.d88)"
  eval "${who}_full=\$(calls full $dir/d88pick $work/ordinary.d88)"
  eval "${who}_reads=\$(reads $dir/d88info $work/ordinary.d88)"
done
row "d88pick, ordinary image, instructions" "$tree_pick" "$base_pick" 0.80x
row "d88pick, crafted 16 MB image, instructions" "$tree_crafted" "$base_crafted" 0.45x
row "d88info, ordinary image, instructions" "$tree_info" "$base_info" 0.75x
row "d88info --json, ordinary image, instructions" "$tree_json" "$base_json" 0.80x
row "d88pick, calls from open to exit, empty folder" "$tree_empty" "$base_empty" 44
row "d88pick, the same, the 12 files there" "$tree_full" "$base_full" 60
row "d88info, reads of the ordinary image" "$tree_reads" "$base_reads" 12

# d88put with one edited M file, NEW made anew each run, against cp of the
# image and sync -f of its folder; rounds alternate the order.
echo
echo "d88put against cp then sync -f, medians of $rounds rounds of $runs runs (hyperfine):"
for image in ordinary.d88 set-64-22M.d88; do
  folder=$work/put-$image
  mkdir -p "$folder"
  (cd "$folder" && "$work/tree/d88pick" "$work/$image" >/dev/null 2>&1 || true)
  printf '\x01' | dd of="$folder/M3" bs=1 seek=5 conv=notrunc status=none
  put="cd $folder && $work/tree/d88put --force $work/$image new.d88"
  copy="cd $folder && cp $work/$image copy.d88 && sync -f copy.d88"
  : >"$work/medians"
  for ((round = 0; round < rounds; ++round)); do
    order=("$put" "$copy")
    ((round % 2 == 1)) && order=("$copy" "$put")
    hyperfine -N --warmup 2 --runs "$runs" --export-csv "$work/times.csv" \
      "bash -c '${order[0]}'" "bash -c '${order[1]}'" >/dev/null 2>&1
    awk -F, 'NR > 1 { print (index($1, "d88put") ? 1 : 2), $4 }' "$work/times.csv" >>"$work/medians"
  done
  median() { awk -v k="$1" '$1 == k { print $2 }' "$work/medians" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  awk -v image="$image" -v put="$(median 1)" -v copy="$(median 2)" 'BEGIN {
    printf "  %-16s d88put %8.2f ms   cp, sync -f %8.2f ms   %6.3fx   at most 1x: %s\n", image,
      put * 1000, copy * 1000, put / copy, put <= copy ? "met" : "MISSED"
  }'
done
