#!/usr/bin/env bash
# Fault-injection sweep of d88diff --patch: runs it once cleanly under
# strace, comparing an image with a copy whose DEMO, P1 and M5 are edited
# and writing the patch of A's files into B's, then once for every system
# call that the clean run makes from A's open on, with that one call made to
# fail (ENOSPC for writes, EIO for the others).
#
# A run passes when neither image changed, no temporary file is left, and
# PATCH is as it was before the run (none, or the older file) or the clean
# run's, byte for byte: with status 1 (the images differ) the clean run's
# standard output and PATCH; with status 2 a line on standard error, and a
# PATCH as before the run with no line that says it was written, or the
# clean run's with a line that says its folder could not be made durable
# or standard output was lost. Never status 0, a signal or a hang.
#
#   diff_fault_sweep.sh COMMAND D88PUT MAKE_IMAGE MODE
#
# MODE: fresh (no PATCH before the run) or existing (an older PATCH,
# replaced with --force); exports the same as fresh with an IPS and a BPS
# patch of each changed file (--export-ips ips --export-bps bps, folders the
# command makes), seven outputs written all or none: a run that leaves the
# first ones new and the others as before passes with status 2, each of
# those said not written and each new one said written. D88PUT makes B; MAKE_IMAGE PATH writes A (a program
# disk and a user disk). A failing sweep keeps its scratch folder and prints
# where it is.
set -uo pipefail
tool=$(realpath "$1")
put=$(realpath "$2")
make_image=$(realpath "$3")
mode=$4

# shellcheck source-path=SCRIPTDIR source=sweep_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/sweep_lib.sh"
case $mode in
  fresh | existing | exports) ;;
  *) echo "fault sweep: no mode '$mode'"; exit 1 ;;
esac
sweep_scratch "fault sweep" d88diff "$mode" "$make_image"
mkdir "$scratch/b-files"
head -c 4096 /dev/zero | tr '\0' 'D' >"$scratch/b-files/DEMO"
head -c 2048 /dev/zero | tr '\0' 'P' >"$scratch/b-files/P1"
head -c 1792 /dev/zero | tr '\0' 'M' >"$scratch/b-files/M5"
(cd "$scratch/b-files" && "$put" ../image.d88 ../b.d88 >/dev/null) ||
  { echo "fault sweep: cannot make B; see $scratch"; exit 1; }
cp "$scratch/b.d88" "$scratch/pristine-b.d88"

outputs=(d.json)
args=(--patch d.json ../image.d88 ../b.d88)
if [ "$mode" = exports ]; then
  outputs=(ips/DEMO.ips ips/P1.ips ips/M5.ips bps/DEMO.bps bps/P1.bps bps/M5.bps d.json)
  args=(--patch d.json --export-ips ips --export-bps bps ../image.d88 ../b.d88)
fi
older_outputs
over=
if [ "$mode" = existing ]; then
  over=1
  args=(--force "${args[@]}")
fi

prepare() {
  mkdir "$1"
  if [ -n "$over" ]; then place_older "$1"; fi
}

run() {  # folder, then strace's options
  local dir=$1
  shift
  (cd "$dir" && timeout 20 strace -qq "$@" "$tool" "${args[@]}" >../out 2>../err)
}

sweep_clean_run
if [ "$clean_status" -ne 1 ] || [ -s "$scratch/clean.err" ] || ! [ -f "$scratch/clean/d.json" ]; then
  echo "fault sweep: the clean run of d88diff ended with $clean_status; see $scratch"
  exit 1
fi

# Each call from A's open on, as "name ordinal other": what a failed call
# leaves is judged by PATCH and the lines alone.
awk -F'(' '
  /^[a-z_0-9]+\(/ {
    call = $1; seen[call]++
    if (!started && call ~ /^open/ && index($0, "\"../image.d88\"")) started = 1
    # The kernel never fails brk with an error (it returns the old break),
    # nor the C library'"'"'s futex wake of a one-time start (of the charset
    # converter), which the C library takes for a broken process and aborts.
    if (!started || call == "brk" || call == "futex") next
    print call, seen[call], "other"
  }' "$scratch/trace" >"$scratch/calls"
[ -s "$scratch/calls" ] || { echo "fault sweep: the trace shows no open of A; see $scratch"; exit 1; }

judge() {  # call kind status folder
  local status=$3 dir=$4
  if ! cmp -s "$scratch/image.d88" "$scratch/pristine.d88" ||
    ! cmp -s "$scratch/b.d88" "$scratch/pristine-b.d88"; then
    verdict="an image changed"
    return
  fi
  if [ -n "$(find "$dir" -name '.d88put-*')" ]; then
    verdict="a temporary file was left behind"
    return
  fi
  output_states "$dir" "$over"
  [ -n "$verdict" ] && return
  local all_new=${states//old /} all_old=${states//new /} out k=0
  if [ "$states" != "$all_new" ] && [ "$states" != "$all_old" ]; then
    # Some written, the others not: each said so, and status 2.
    [ "$status" -eq 2 ] || { verdict="some outputs written ($states), but status $status"; return; }
    for out in "${outputs[@]}"; do
      k=$((k + 1))
      if [ "$(echo "$states" | cut -d' ' -f$k)" = old ]; then
        grep -qxF "d88diff: $out not written: it is as it was before the run" "$scratch/err" ||
          { verdict="$out is as before, and no line says so"; return; }
      elif [ "$out" != d.json ]; then
        grep -qxF "$out written" "$scratch/out" || { verdict="$out is written, and no line says so"; return; }
      fi
    done
    reported=$((reported + 1))
    return
  fi
  states=${states%% *}" "
  if [ "$status" -eq 1 ] && [ "$states" = "new " ]; then
    if cmp -s "$scratch/out" "$scratch/clean.out"; then
      same=$((same + 1))
    else
      verdict="status 1, but standard output differs from the clean run's"
    fi
  elif [ "$status" -eq 2 ] && [ "$states" = "new " ]; then
    if grep -qE "^d88diff: ([^ ]+ written, but its folder could not be made durable|cannot write standard output)" \
      "$scratch/err"; then
      reported=$((reported + 1))
    else
      verdict="status 2 with PATCH written, and no line that says why"
    fi
  elif [ "$status" -eq 2 ] && [ "$states" = "old " ]; then
    if ! [ -s "$scratch/err" ]; then
      verdict="status 2 without a line on standard error"
    elif grep -qF "patch d.json written" "$scratch/out"; then
      verdict="PATCH is as before the run, but a line says it was written"
    else
      reported=$((reported + 1))
    fi
  else
    verdict="status $status with PATCH ${states% } (a signal, no end within 20 s, or the wrong word)"
  fi
}

sweep_inject

sweep_summary "fault sweep" d88diff "$mode"
