#!/usr/bin/env bash
# The commands' cost in counts that do not move with the machine's load,
# each next to the same figure of a baseline commit built beside this tree
# and measured in the same run, with the ratio and the target it is held to:
#
#   - the bytes and reads that d88info takes of the ordinary image and of the
#     64-disk set, and that --summary takes of 100 images;
#   - the instructions (callgrind) of d88info --summary for each image beyond
#     the first, of d88diff on two identical 64-disk sets, on two whose every
#     sector differs and on the shared-track image against a copy, and of
#     d88info --summary on the shared-track image;
#   - the bytes and reads that d88pick takes of the 64-disk set;
#   - the instructions of d88put --patch per record walked, on crafted
#     images of 4,000 and 10,000 records a track;
#   - the earlier floor: the instructions of d88pick, d88info and d88info
#     --json on the ordinary image and of d88pick on the crafted 16 MB one,
#     d88pick's calls from the image's open to its exit, d88info's reads;
#   - then d88put's time against cp followed by sync -f (the same
#     durability), in alternating rounds.
#
#   bench/run_floor_bench.sh [BASELINE]   (default e546f8d; needs valgrind,
#                                          strace, hyperfine: scripts/packages.sh bench)
#
# Both trees are built with CMAKE_BUILD_TYPE=Release and run under LC_ALL=C.
# ROUNDS=N, RUNS=N: d88put's rounds and runs per round (default 10 and 20);
# ROUNDS=0 leaves the timed rounds out.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
baseline=${1:-e546f8d}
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
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
. bench/bench_lib.sh

tools=(d88pick d88info d88put d88diff)
build_tree . "$work/tree" Release "${tools[@]}" make_bench_images
build_baseline "$baseline" "$work/base" Release "${tools[@]}"
"$work/tree/bench/make_bench_images" "$work"
images=$work
cp "$images/set-64-22M.d88" "$images/same-64.d88"
cp "$images/shared-track.d88" "$images/shared-copy.d88"
mkdir "$images/many"
for i in $(seq -w 1 100); do ln "$images/ordinary.d88" "$images/many/image-$i.d88"; done

# Calls from the image's open to the exit, as strace lists them.
calls() {  # folder-state command...
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  if [ "$1" = full ]; then (cd "$dir" && touch DEMO P1 P2 M1 M2 M3 M4 M5 M6 M7 M8 M9); fi
  shift
  (cd "$dir" && strace -o "$dir.log" "$@" >/dev/null 2>&1 || true)
  awk -v image="$images/ordinary.d88" 'index($0, image) && /^openat/ { on = 1 }
    on && !/^(\+\+\+|exit_group)/ { n++ } END { print n + 0 }' "$dir.log"
}

# The reads (read, pread64) of the files whose paths start with prefix, on
# the descriptors their opens gave, and the bytes they delivered: "reads
# bytes".
reads() {  # prefix command...
  local dir prefix=$1
  shift
  dir=$(mktemp -d "$work/run.XXXXXX")
  (cd "$dir" && strace -e trace=openat,close,read,pread64 -o "$dir.log" "$@" >/dev/null 2>&1 || true)
  awk -v prefix="$prefix" '
    /^openat\(/ {
      if (index($0, "\"" prefix)) { n = split($0, p, "= "); if (p[n] + 0 >= 0) open[p[n] + 0] = 1 }
      next
    }
    /^close\(/ { delete open[substr($0, 7) + 0]; next }
    /^p?read(64)?\(/ {
      s = substr($0, index($0, "(") + 1)
      if ((substr(s, 1, index(s, ",") - 1) + 0) in open) {
        n = split($0, q, "= "); reads++; if (q[n] + 0 > 0) bytes += q[n]
      }
    }
    END { print reads + 0, bytes + 0 }' "$dir.log"
}

# The instructions of d88info --summary for each image after the first, of
# twenty paths to the same bytes: the start of the command counted once.
summary_each() {  # d88info
  local one twenty paths=()
  for i in $(seq -w 1 20); do paths+=("$images/many/image-0$i.d88"); done
  one=$(instructions "$1" --summary "${paths[0]}")
  twenty=$(instructions "$1" --summary "${paths[@]}")
  echo $(((twenty - one) / 19))
}

# d88put --patch on the crafted image of that many records before each
# sector run, with a patch of one byte of DEMO and one of M5, made by this
# tree's tools from d88pick's files: its instructions for each record of the
# image's tracks that the walks read (4 tracks of that many).
patch_per_record() {  # d88put records
  local folder=$work/patch-$2 image=$images/long-tracks-$2.d88 all
  if [ ! -e "$folder/patch.json" ]; then
    mkdir -p "$folder/files"
    (cd "$folder/files" && "$work/tree/d88pick" "$image" >/dev/null)
    printf '\x01' | dd of="$folder/files/M5" bs=1 seek=100 conv=notrunc status=none
    printf '\x01' | dd of="$folder/files/DEMO" bs=1 seek=0 conv=notrunc status=none
    "$work/tree/d88put" --from "$folder/files" --make-patch "$folder/patch.json" "$image" >/dev/null
  fi
  all=$(instructions "$1" --force "$image" "$folder/new.d88" --patch "$folder/patch.json")
  echo $((all / (4 * $2)))
}

# label new old target: the figure of each tree, the ratio, and whether the
# target (a ratio to the baseline, NNx, or a count; - for none) is met.
row() {
  awk -v label="$1" -v new="$2" -v old="$3" -v target="$4" 'BEGIN {
    ratio = new / old
    printf "  %-54s %14d %14d   %7.3fx", label, new, old, ratio
    if (target == "-") { printf "\n"; exit }
    printf "   at most %s: %s\n", target,
      (target ~ /x$/ ? ratio <= target + 0 : new <= target + 0) ? "met" : "MISSED"
  }'
}

# label new old size target: bytes read, held to a ratio of the file's size.
bytes_row() {
  awk -v label="$1" -v new="$2" -v old="$3" -v size="$4" -v target="$5" 'BEGIN {
    printf "  %-54s %14d %14d   %7.3fx   at most %sx the file (%.2fx before): %s\n", label, new,
      old, new / size, target, old / size, new / size <= target ? "met" : "MISSED"
  }'
}

size_of() { stat -c %s "$1"; }

# Every figure of both trees, as fig[WHO.NAME].
declare -A fig
for who in tree base; do
  dir=$work/tree
  [ "$who" = base ] && dir=$work/base/build
  read -r fig[$who.info_reads] fig[$who.info_bytes] \
    < <(reads "$images/ordinary.d88" "$dir/d88info" "$images/ordinary.d88")
  read -r _ fig[$who.info64_bytes] \
    < <(reads "$images/set-64-22M.d88" "$dir/d88info" "$images/set-64-22M.d88")
  read -r fig[$who.many_reads] fig[$who.many_bytes] \
    < <(reads "$images/many/" "$dir/d88info" --summary "$images"/many/*.d88)
  read -r fig[$who.pick64_reads] fig[$who.pick64_bytes] \
    < <(reads "$images/set-64-22M.d88" "$dir/d88pick" "$images/set-64-22M.d88")
  fig[$who.summary]=$(summary_each "$dir/d88info")
  fig[$who.summary_shared]=$(instructions "$dir/d88info" --summary "$images/shared-track.d88")
  fig[$who.diff_same]=$(instructions "$dir/d88diff" "$images/set-64-22M.d88" "$images/same-64.d88")
  fig[$who.diff_changed]=$(instructions "$dir/d88diff" "$images/set-64-22M.d88" \
    "$images/set-64-22M-changed.d88")
  fig[$who.diff_shared]=$(instructions "$dir/d88diff" "$images/shared-track.d88" \
    "$images/shared-copy.d88")
  fig[$who.patch4000]=$(patch_per_record "$dir/d88put" 4000)
  fig[$who.patch10000]=$(patch_per_record "$dir/d88put" 10000)
  fig[$who.pick]=$(instructions "$dir/d88pick" "$images/ordinary.d88")
  fig[$who.crafted]=$(instructions "$dir/d88pick" "$images/crafted-16M.d88")
  fig[$who.info]=$(instructions "$dir/d88info" "$images/ordinary.d88")
  fig[$who.json]=$(instructions "$dir/d88info" --json "$images/ordinary.d88")
  fig[$who.empty]=$(calls empty "$dir/d88pick" "$images/ordinary.d88")
  fig[$who.full]=$(calls full "$dir/d88pick" "$images/ordinary.d88")
done
# label name target: row, or bytes_row with the file's size before the
# target, of figure name.
figure() { row "$1" "${fig[tree.$2]}" "${fig[base.$2]}" "$3"; }
bytes_figure() { bytes_row "$1" "${fig[tree.$2]}" "${fig[base.$2]}" "$3" "$4"; }

printf '  %-54s %14s %14s   %8s\n' figure "this tree" "$baseline" ratio
ordinary=$(size_of "$images/ordinary.d88")
bytes_figure "d88info, bytes read of the ordinary image" info_bytes "$ordinary" 1.05
bytes_figure "d88info, bytes read of the 64-disk set" info64_bytes \
  "$(size_of "$images/set-64-22M.d88")" 1.5
bytes_figure "d88info --summary, bytes read of 100 images" many_bytes $((100 * ordinary)) 1.0
figure "d88info --summary, reads of 100 images" many_reads 100
figure "d88info --summary, instructions an image" summary 0.40x
figure "d88info --summary, shared-track image, instructions" summary_shared 1x
figure "d88diff, identical 64-disk sets, instructions" diff_same 0.50x
figure "d88diff, every sector differing, instructions" diff_changed 0.50x
figure "d88diff, shared-track image and a copy, instructions" diff_shared 1x
figure "d88pick, 64-disk set, bytes read" pick64_bytes 1500000
figure "d88pick, 64-disk set, reads" pick64_reads 100
figure "d88put --patch, 4,000 records a track, per record" patch4000 -
figure "d88put --patch, 10,000 records a track, per record" patch10000 -
awk -v a="${fig[tree.patch4000]}" -v b="${fig[tree.patch10000]}" -v c="${fig[base.patch4000]}" \
  -v d="${fig[base.patch10000]}" \
  'BEGIN { printf "  %-54s %14.3f %14.3f   at most 1.2: %s\n",
    "d88put --patch, per record at 10,000 over 4,000", b / a, d / c, b / a <= 1.2 ? "met" : "MISSED" }'
figure "d88pick, ordinary image, instructions" pick 1x
figure "d88pick, crafted 16 MB image, instructions" crafted 1x
figure "d88info, ordinary image, instructions" info 1x
figure "d88info --json, ordinary image, instructions" json 1x
figure "d88pick, calls from open to exit, empty folder" empty 44
figure "d88pick, the same, the 12 files there" full 60
figure "d88info, reads of the ordinary image" info_reads 12

((rounds > 0)) || exit 0
# d88put with one edited M file, NEW made anew each run, against cp of the
# image and sync -f of its folder; rounds alternate the order.
echo
echo "d88put against cp then sync -f, medians of $rounds rounds of $runs runs (hyperfine):"
for image in ordinary.d88 set-64-22M.d88; do
  folder=$work/put-$image
  mkdir -p "$folder"
  (cd "$folder" && "$work/tree/d88pick" "$images/$image" >/dev/null 2>&1 || true)
  printf '\x01' | dd of="$folder/M3" bs=1 seek=5 conv=notrunc status=none
  put="cd $folder && $work/tree/d88put --force $images/$image new.d88"
  copy="cd $folder && cp $images/$image copy.d88 && sync -f copy.d88"
  : >"$work/medians"
  for ((round = 0; round < rounds; ++round)); do
    order=("$put" "$copy")
    ((round % 2 == 1)) && order=("$copy" "$put")
    hyperfine -N --warmup 2 --runs "$runs" --export-csv "$work/times.csv" \
      "bash -c '${order[0]}'" "bash -c '${order[1]}'" >/dev/null 2>&1
    awk -F, 'NR > 1 { print (index($1, "d88put") ? 1 : 2), $4 }' "$work/times.csv" >>"$work/medians"
  done
  awk -v image="$image" -v put="$(awk '$1 == 1 { print $2 }' "$work/medians" | median)" \
    -v copy="$(awk '$1 == 2 { print $2 }' "$work/medians" | median)" 'BEGIN {
    printf "  %-16s d88put %8.2f ms   cp, sync -f %8.2f ms   %6.3fx   at most 1x: %s\n", image,
      put * 1000, copy * 1000, put / copy, put <= copy ? "met" : "MISSED"
  }'
done
