#!/usr/bin/env bash
# Whole runs of d88pick and d88info on the benchmark images, each next to the
# same run of a baseline commit that is built beside this tree in a scratch
# folder, with the ratio and the target it is held to; and the system calls of
# an ordinary run, in all, beyond an empty program built the same way, and
# split into what the reader makes (the image's open, reads and close) and
# what the output files take.
#
#   bench/run_cli_bench.sh        (needs git, hyperfine and strace)
#
# BASELINE=COMMIT  what the figures are set against (default 8c8877c, the
#                  reader as it was before it kept a memo of its walks)
# RUNS=N           timed runs per command on the crafted images (default 3)
# FAST_RUNS=N      timed runs per command on the ordinary image (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=${BASELINE:-8c8877c}
runs=${RUNS:-3}
fastRuns=${FAST_RUNS:-300}
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
tree=$PWD/build
empty=$PWD/build/bench/empty_main

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=
if git cat-file -e "$baseline^{commit}" 2>/dev/null; then
  mkdir "$work/base"
  git archive "$baseline" | tar -x -C "$work/base"
  cmake -S "$work/base" -B "$work/base/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DD88PICK_TESTS=OFF >/dev/null
  cmake --build "$work/base/build" --target d88pick d88info >/dev/null
  base=$work/base/build
else
  echo "baseline $baseline is not in this clone: this tree's figures only"
fi
build/bench/make_bench_images "$work"
images=$work

# ---- System calls --------------------------------------------------------

# strace's lines of one run in a new empty folder, one a system call; the
# process's exit and strace's own notes are not calls.
trace() {
  local dir
  dir=$(mktemp -d "$work/trace.XXXXXX")
  (cd "$dir" && strace -f -y -o "$dir.log" "$@" >/dev/null 2>&1 || true)
  grep -v -E '^([0-9]+ +)?(\+\+\+|---|exit_group)' "$dir.log"
}
count() { grep -c -E "$1" || true; }
outputs='"(DEMO|P1|P2|M[1-9])"|/(DEMO|P1|P2|M[1-9])>'

syscallReport() {  # build label
  local all reader files emptyCalls
  all=$(trace "$1/d88pick" "$images/ordinary.d88")
  emptyCalls=$(trace "$empty" | wc -l)
  reader=$(grep -v '^\([0-9]* *\)\?execve' <<<"$all" | count 'ordinary\.d88')
  files=$(count "$outputs" <<<"$all")
  local total
  total=$(wc -l <<<"$all")
  printf '  %-10s %4d in all, %4d beyond the empty program; the image %2d, the output files %2d, the rest %2d\n' \
    "$2" "$total" $((total - emptyCalls)) "$reader" "$files" $((total - reader - files))
  printf '  %-10s %4d in all for d88info\n' "" "$(trace "$1/d88info" "$images/ordinary.d88" | wc -l)"
}

echo "system calls of a d88pick run on ordinary.d88 (strace -f), the empty program's $(trace "$empty" | wc -l) included:"
syscallReport "$tree" "this tree"
[ -n "$base" ] && syscallReport "$base" "$baseline"

# ---- Whole runs ------------------------------------------------------------

seconds() {  # a time in seconds, shown in a unit that suits it
  awk -v s="$1" 'BEGIN { if (s < 1) printf "%.2f ms", s * 1000; else printf "%.2f s", s }'
}

compare() {  # command image target runs warmup
  local command=$1 image=$2 target=$3 n=$4 warmup=$5 csv=$work/times.csv
  local commands=("$tree/$command $images/$image")
  [ -n "$base" ] && commands+=("$base/$command $images/$image")
  mkdir -p "$work/run"
  (cd "$work/run" && hyperfine -N --warmup "$warmup" --runs "$n" --export-csv "$csv" \
    "${commands[@]}" >/dev/null 2>&1)
  local new old
  new=$(awk -F, 'NR == 2 { print $4 }' "$csv")
  printf '  %-8s %-22s %10s' "$command" "$image" "$(seconds "$new")"
  if [ -n "$base" ]; then
    old=$(awk -F, 'NR == 3 { print $4 }' "$csv")
    awk -v new="$new" -v old="$old" -v target="$target" -v was="$(seconds "$old")" 'BEGIN {
      ratio = new / old
      printf "   %10s   %6.3fx   at most %sx: %s\n", was, ratio, target, ratio <= target ? "met" : "MISSED"
    }'
  else
    echo
  fi
}

echo
echo "whole runs, median of $fastRuns (ordinary) or $runs (crafted) runs (hyperfine):"
printf '  %-8s %-22s %10s   %10s   %7s\n' command image "this tree" "$baseline" ratio
compare d88pick ordinary.d88 1 "$fastRuns" 20
compare d88info ordinary.d88 1 "$fastRuns" 20
compare d88pick crafted-16M.d88 0.05 "$runs" 0
compare d88info crafted-16M.d88 0.1 "$runs" 0
compare d88pick crafted-starts-16M.d88 0.25 "$runs" 0
compare d88info crafted-starts-16M.d88 0.25 "$runs" 0
