#!/usr/bin/env bash
# Whole runs of d88pick and d88info on the benchmark images, each next to the
# same run of a baseline commit that is built beside this tree in a scratch
# folder, with the ratio and the target it is held to; and the system calls of
# an ordinary run, in all, beyond an empty program built the same way, and
# split into what the reader makes (the image's open, reads and close) and
# what the output files take; and the instructions an ordinary run executes.
#
#   bench/run_cli_bench.sh        (needs git, hyperfine and strace; valgrind
#                                  for the instruction counts)
#
# BASELINE=COMMIT  what the figures are set against (default 8c8877c, the
#                  reader as it was before it kept a memo of its walks)
# RUNS=N           timed runs per command on the crafted images (default 3)
# FAST_ROUNDS=N    rounds on the ordinary image (default 15), alternating
# FAST_RUNS=N      between this tree and the baseline, of N runs each (default 40)
set -euo pipefail
cd "$(dirname "$0")/.."
# In the C locale the messages go into the pipes as their bytes, with no
# locale files read and no converter loaded, as the baseline writes them in
# every locale: the figures are the reader's and the files', whatever the
# machine's locale.
export LC_ALL=C
missing=()
for tool in hyperfine strace; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "run_cli_bench.sh needs ${missing[*]} (scripts/packages.sh bench installs what it needs)" >&2
  exit 1
fi
baseline=${BASELINE:-8c8877c}
runs=${RUNS:-3}
fastRounds=${FAST_ROUNDS:-15}
fastRuns=${FAST_RUNS:-40}
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
tree=$PWD/build
empty=$PWD/build/bench/empty_main

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source-path=SCRIPTDIR source=bench_lib.sh
. bench/bench_lib.sh
base=
if build_baseline "$baseline" "$work/base" RelWithDebInfo d88pick d88info; then
  base=$work/base/build
else
  echo "this tree's figures only"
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

# ---- Instructions --------------------------------------------------------

# An ordinary run takes a few milliseconds, most of them process start, and a
# shared machine moves that by more than the reader's part of it; the
# instructions a run executes (callgrind) do not vary, and say whether it is
# slower.
# (instructions, from bench_lib.sh)

if command -v valgrind >/dev/null; then
  echo
  echo "instructions of a run on ordinary.d88 (valgrind --tool=callgrind):"
  printf '  %-8s %14s %14s   %7s\n' command "this tree" "$baseline" ratio
  for command in d88pick d88info; do
    new=$(instructions "$tree/$command" "$images/ordinary.d88")
    if [ -n "$base" ]; then
      old=$(instructions "$base/$command" "$images/ordinary.d88")
      awk -v c="$command" -v new="$new" -v old="$old" 'BEGIN {
        printf "  %-8s %14d %14d   %6.3fx   at most 1x: %s\n", c, new, old, new / old, new <= old ? "met" : "MISSED"
      }'
    else
      printf '  %-8s %14d\n' "$command" "$new"
    fi
  done
fi

# ---- Whole runs ------------------------------------------------------------

seconds() {  # a time in seconds, shown in a unit that suits it
  awk -v s="$1" 'BEGIN { if (s < 1) printf "%.2f ms", s * 1000; else printf "%.2f s", s }'
}

# The median of each command's round medians. Each round times this tree and
# the baseline one after the other, the first of them in turn, so that a
# machine that is busier for a while, or the order, slows both alike.
compare() {  # command image target rounds runs-per-round warmup
  local command=$1 image=$2 target=$3 rounds=$4 n=$5 warmup=$6 csv=$work/times.csv
  local commands=("$tree/$command $images/$image")
  [ -n "$base" ] && commands+=("$base/$command $images/$image")
  mkdir -p "$work/run"
  : >"$work/medians"
  for ((round = 0; round < rounds; ++round)); do
    local order=("${commands[@]}")
    ((round % 2 == 1 && ${#commands[@]} == 2)) && order=("${commands[1]}" "${commands[0]}")
    (cd "$work/run" && hyperfine -N --warmup "$warmup" --runs "$n" --export-csv "$csv" \
      "${order[@]}" >/dev/null 2>&1)
    awk -F, -v tree="$tree/" 'NR > 1 { print index($1, tree) == 1 ? 1 : 2, $4 }' "$csv" \
      >>"$work/medians"
  done
  local new old
  new=$(awk '$1 == 1 { print $2 }' "$work/medians" | median)
  printf '  %-8s %-22s %10s' "$command" "$image" "$(seconds "$new")"
  if [ -n "$base" ]; then
    old=$(awk '$1 == 2 { print $2 }' "$work/medians" | median)
    awk -v new="$new" -v old="$old" -v target="$target" -v was="$(seconds "$old")" 'BEGIN {
      ratio = new / old
      printf "   %10s   %6.3fx", was, ratio
      if (target == "-") printf "\n"
      else printf "   at most %sx: %s\n", target, ratio <= target ? "met" : "MISSED"
    }'
  else
    echo
  fi
}

echo
echo "whole runs, medians of $fastRounds rounds of $fastRuns runs (ordinary) or of $runs runs (crafted), hyperfine:"
printf '  %-8s %-22s %10s   %10s   %7s\n' command image "this tree" "$baseline" ratio
compare d88pick ordinary.d88 - "$fastRounds" "$fastRuns" 5
compare d88info ordinary.d88 - "$fastRounds" "$fastRuns" 5
compare d88pick crafted-16M.d88 0.05 1 "$runs" 0
compare d88info crafted-16M.d88 0.1 1 "$runs" 0
compare d88pick crafted-starts-16M.d88 0.25 1 "$runs" 0
compare d88info crafted-starts-16M.d88 0.25 1 "$runs" 0
