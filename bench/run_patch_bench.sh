#!/usr/bin/env bash
# A patch applied by d88put next to cmp of the same files: on set-64-22M.d88
# (64 disks, 22 MB), the patch made by d88put --make-patch of d88pick's files
# with one byte of M5 and one of DEMO changed, applied with --patch into a
# NEW over the one of the run before (--force), which reads the image,
# copies it, checks the patch's bytes and writes two sectors' parts, made
# durable; cmp compares the image with a copy of it, reading both whole.
# The goal: at most 2x the time of cmp. The same with --dry-run, which
# checks and plans the patch without making NEW, and cp of the image, which
# makes the copy alone, show where the time goes.
#
#   bench/run_patch_bench.sh        (needs hyperfine)
#
# ROUNDS=N   rounds (default 9), alternating which command runs first, of
# RUNS=N     N timed runs of each (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || {
  echo "run_patch_bench.sh needs hyperfine (scripts/packages.sh bench installs what it needs)" >&2
  exit 1
}
rounds=${ROUNDS:-9}
runs=${RUNS:-20}
cmake --preset default >/dev/null
cmake --build --preset default --target d88pick d88put make_bench_images >/dev/null
tree=$PWD/build
cmp=$(command -v cmp)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tree/bench/make_bench_images" "$work"
image=$work/set-64-22M.d88
cp "$image" "$work/copy.d88"

flip() {  # file, offset: the byte there inverted
  local byte
  byte=$(od -An -tu1 -j"$2" -N1 "$1" | tr -d ' ')
  printf '%b' "\\0$(printf %o $((byte ^ 255)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
mkdir "$work/files"
(cd "$work/files" && "$tree/d88pick" "$image" >/dev/null)
flip "$work/files/M5" 100
flip "$work/files/DEMO" 0
"$tree/d88put" --from "$work/files" --make-patch "$work/patch.json" "$image" >/dev/null

apply="$tree/d88put --force $image $work/new.d88 --patch $work/patch.json"
compare="$cmp $image $work/copy.d88"
planned="$tree/d88put --force --dry-run $image $work/new.d88 --patch $work/patch.json"
copied="$(command -v cp) $image $work/cp.d88"
said=$($apply | tail -n 1)
[ "$said" = "$work/new.d88 written: 2 bytes differ from $image" ] ||
  { echo "d88put said: $said" >&2; exit 1; }

seconds() {
  awk -v s="$1" 'BEGIN { if (s < 1) printf "%.2f ms", s * 1000; else printf "%.2f s", s }'
}
: >"$work/medians"
for ((round = 0; round < rounds; ++round)); do
  order=("$apply" "$planned" "$compare" "$copied")
  ((round % 2 == 1)) && order=("$copied" "$compare" "$planned" "$apply")
  hyperfine -N --warmup 3 --runs "$runs" --export-csv "$work/times.csv" "${order[@]}" \
    >/dev/null 2>&1
  awk -F, 'NR > 1 {
    kind = index($1, "--dry-run") ? 3 : index($1, "d88put") ? 1 : index($1, "cmp") ? 2 : 4
    print kind, $4
  }' "$work/times.csv" >>"$work/medians"
done
median() { awk -v k="$1" '$1 == k { print $2 }' "$work/medians" | sort -g |
  awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
patched=$(median 1)
compared=$(median 2)
dry=$(median 3)
copying=$(median 4)
echo "d88put --patch on set-64-22M.d88 against cmp of it and its copy," \
  "medians of $rounds rounds of $runs runs, hyperfine:"
awk -v a="$patched" -v b="$compared" -v pa="$(seconds "$patched")" -v pb="$(seconds "$compared")" \
  -v d="$dry" -v pd="$(seconds "$dry")" -v pc="$(seconds "$copying")" 'BEGIN {
    r = a / b
    printf "  d88put --patch %s, cmp %s: %.2fx   at most 2x of cmp: %s\n", pa, pb, r, r <= 2 ? "met" : "MISSED"
    printf "  of which the check and plan (--dry-run) %s: %.2fx of cmp; cp of the image alone %s\n", pd, d / b, pc
  }'
