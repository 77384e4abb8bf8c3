#!/usr/bin/env bash
# Kill sweep of d88put: runs it once cleanly under strace, putting three
# edited files back into an image, then once for every system call that the
# clean run makes from the image's open on and every signal that ends a run
# (SIGKILL, SIGINT, SIGTERM, SIGHUP), with that signal sent as that call is
# entered (strace's inject=CALL:signal=SIG:when=N).
#
# A run passes when the image is unchanged, no temporary file is left beside
# NEW, and NEW is absent, the older one, or the clean run's whole. Over an
# existing NEW (replaced with --force) the one moment at which a file can be
# left is a SIGKILL as the rename enters that follows the link of the file
# under a temporary name; such a file is counted apart and passes.
#
# With TEMPORARY=named every run is made as where the system makes no file
# without a name (access to /proc/self/fd fails), so that d88put makes a
# named one: a SIGKILL may leave that, the catchable signals must not.
#
#   put_kill_sweep.sh COMMAND MAKE_IMAGE MODE [measure]
#
# MODE: fresh (no NEW before the run) or existing (an older NEW); ips-fresh
# and ips-existing the same for a patch and its IPS files in place of NEW
# (--make-patch p.json --export-ips ips), whose four outputs must each be as
# before the run or whole, the new ones first in the order they are named,
# with the same windows for a SIGKILL on each of them. measure
# reports the files left by each signal without failing for them, for a
# build of another version; FORCE_OPTION replaces --force (empty for a
# version without it). A failing sweep keeps its scratch folder.
set -uo pipefail
tool=$(realpath "$1")
make_image=$(realpath "$2")
mode=$3
measure=${4:-}
signals=(KILL INT TERM HUP)

# shellcheck source-path=SCRIPTDIR source=sweep_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/sweep_lib.sh"
put_sweep_setup "kill sweep" "$mode" "$make_image"
named=()
trace_also=
if [ "${TEMPORARY:-}" = named ]; then
  named=(-e inject=access:error=ENOENT)
  trace_also=,access
fi
force=()
case $mode in
  existing | ips-existing) read -r -a force <<<"${FORCE_OPTION---force}" ;;
esac
outputs=(new.d88)
args=(../image.d88 new.d88)
case $mode in
  ips-*)
    outputs=(ips/DEMO.ips ips/P1.ips ips/M5.ips p.json)
    args=(--make-patch p.json --export-ips ips ../image.d88)
    ;;
esac
older_outputs

prepare() {
  mkdir "$1"
  head -c 4096 /dev/zero | tr '\0' 'D' >"$1/DEMO"
  head -c 2048 /dev/zero | tr '\0' 'P' >"$1/P1"
  head -c 1792 /dev/zero | tr '\0' 'M' >"$1/M5"
  case $mode in
    existing) cp "$scratch/older.d88" "$1/new.d88" ;;
    ips-fresh) mkdir "$1/ips" ;;
    ips-existing) mkdir "$1/ips" && place_older "$1" ;;
  esac
}

run() {  # folder, then strace's options
  local dir=$1
  shift
  # The shell's word on a child ended by a signal goes with the rest.
  (cd "$dir" && timeout 20 strace -qq "$@" "$tool" "${force[@]}" "${args[@]}" \
    >/dev/null 2>&1) 2>/dev/null
}

prepare "$scratch/clean"
run "$scratch/clean" -o ../trace "${named[@]}"
if [ $? -ne 0 ] || ! [ -f "$scratch/clean/${outputs[-1]}" ]; then
  echo "kill sweep: the clean run of d88put failed; see $scratch"
  exit 1
fi

# Each call from the image's open on, as "name ordinal window"; the calls
# after a link to a temporary name up to the rename that ends it are marked
# "window", as the ones allowed to leave that name behind when killed.
awk -F'(' '
  /^[a-z_0-9]+\(/ {
    call = $1; seen[call]++
    if (!started && call ~ /^open/ && index($0, "\"../image.d88\"")) started = 1
    if (!started || call == "brk") next
    if (call ~ /^link/ && $0 ~ /\.d88put-/) { linked = 1; print call, seen[call], "-"; next }
    window = linked ? "window" : "-"
    if (call ~ /^rename/) linked = 0
    print call, seen[call], window
  }' "$scratch/trace" >"$scratch/calls"
[ -s "$scratch/calls" ] || { echo "kill sweep: the trace shows no open of the image; see $scratch"; exit 1; }

new_as_allowed() {
  local dir=$1
  case $mode in
    ips-*)
      local over='' kept=$verdict bad
      [ "$mode" = ips-existing ] && over=1
      verdict=
      output_states "$dir" "$over"
      bad=$verdict
      verdict=$kept
      [ -z "$bad" ]
      return
      ;;
  esac
  if ! [ -e "$dir/new.d88" ]; then return 0; fi
  cmp -s "$dir/new.d88" "$scratch/clean/new.d88" && return 0
  [ "$mode" = existing ] && cmp -s "$dir/new.d88" "$scratch/older.d88"
}

declare -A left runs
failures=0
windowed=0
trial=0
while read -r call ordinal window; do
  # The failing access is the named mode's own.
  [ -n "$trace_also" ] && [ "$call" = access ] && continue
  for signal in "${signals[@]}"; do
    trial=$((trial + 1))
    runs[$signal]=$((${runs[$signal]:-0} + 1))
    dir="$scratch/run-$trial"
    prepare "$dir"
    run "$dir" -o /dev/null -e trace="$call$trace_also" "${named[@]}" \
      -e inject="$call:signal=$signal:when=$ordinal"
    verdict=
    temporaries=$(find "$dir" -name '.d88put-*' | wc -l)
    if [ "$temporaries" -gt 0 ]; then
      left[$signal]=$((${left[$signal]:-0} + 1))
      if [ "$signal" = KILL ] && { [ "$window" = window ] || [ -n "$trace_also" ]; }; then
        windowed=$((windowed + 1))
      elif [ -z "$measure" ]; then
        verdict="a temporary file was left behind"
      fi
    fi
    if ! cmp -s "$scratch/image.d88" "$scratch/pristine.d88"; then
      verdict="the image changed"
    elif ! new_as_allowed "$dir"; then
      verdict="NEW is neither absent, the older one, nor whole"
    fi
    if [ -n "$verdict" ]; then
      failures=$((failures + 1))
      echo "FAIL: SIG$signal at $call #$ordinal: $verdict (run folder $dir)"
    else
      rm -rf "$dir"
    fi
  done
done <"$scratch/calls"

summary=
for signal in "${signals[@]}"; do
  summary+=" SIG$signal ${left[$signal]:-0}/${runs[$signal]:-0},"
done
kind="files without a name"
[ -n "$trace_also" ] && kind="named files"
echo "kill sweep of d88put ($mode, $kind): $trial runs; a temporary file left by${summary%,}" \
  "($windowed of them by a SIGKILL where one may be, allowed); $failures failed"
if [ "$failures" -ne 0 ]; then
  echo "scratch folder kept: $scratch"
  exit 1
fi
rm -rf "$scratch"
