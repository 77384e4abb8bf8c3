#!/usr/bin/env bash
# Fault-injection sweep of d88put: runs it once cleanly under strace, putting
# three edited files and a missing one back into an image, then once for
# every system call that the clean run makes from the image's open on, with
# that one call made to fail (ENOSPC for writes, EIO for the others).
#
# A run passes when the image is unchanged, no temporary file is left in the
# folder, and it ends in one of three ways: status 0 with the clean run's
# standard output and NEW; status 1 with a line on standard error, the last
# one saying that nothing was written, and NEW as it was before the run
# (none, or the older file); or status 2 with a line on standard error and
# the clean run's NEW (standard output lost). Never a signal or a hang.
#
# Where the failed call is the image's description after its open, the run
# ends with status 1 and OPEN_LINE as its first line on standard error. Where
# it is a read of the image (for the copy that the put is planned on), with
# status 1 and READ_LINE among its lines. Where it is a call on the temporary
# file that becomes NEW until it has NEW's name (its creation, permission
# bits, the copy, the reader's reads of it, a write, its fsync, the link or
# rename), with status 1: a NEW that may not hold what it should is never
# left. The fsync of the folder after the name is given may fail with status
# 2 and the clean run's NEW.
#
#   put_fault_sweep.sh COMMAND MAKE_IMAGE OPEN_LINE READ_LINE MODE
#
# MODE: fresh (no NEW before the run) or existing (an older NEW, replaced
# with --force, which a failed run must leave as it was); ips-fresh and
# ips-existing the same for a patch and its IPS files in place of NEW
# (--make-patch p.json --export-ips ips: four outputs, written all or none).
# A run of those passes when each output is as it was before the run or the
# clean run's, byte for byte, and: status 0 with the clean run's output; 1
# with every output as before and "nothing written" last; 2 with every one
# new (a folder not synced, standard output lost), or the first ones new and
# the others as before, each of those said not written and each new IPS file
# said written, and no "nothing written". A failed read of the image ends
# with status 1 and a line that names it. MAKE_IMAGE PATH writes the image (a
# program disk and a user disk); a failing sweep keeps its scratch folder
# and prints where it is.
set -uo pipefail
tool=$(realpath "$1")
make_image=$(realpath "$2")
open_line=$3
read_line=$4
mode=$5

# shellcheck source-path=SCRIPTDIR source=sweep_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/sweep_lib.sh"
put_sweep_setup "fault sweep" "$mode" "$make_image"

# The outputs of the ips modes, in the order they are named.
outputs=(ips/DEMO.ips ips/P1.ips ips/M5.ips p.json)
multi=
case $mode in ips-*) multi=1 ;; esac
older_outputs

# A run folder as the mode has it before the command runs: DEMO, P1 and M5
# edited (each one byte throughout), the other files missing.
prepare() {
  mkdir "$1"
  head -c 4096 /dev/zero | tr '\0' 'D' >"$1/DEMO"
  head -c 2048 /dev/zero | tr '\0' 'P' >"$1/P1"
  head -c 1792 /dev/zero | tr '\0' 'M' >"$1/M5"
  if [ "$mode" = existing ]; then cp "$scratch/older.d88" "$1/new.d88"; fi
  if [ -n "$multi" ]; then mkdir "$1/ips"; fi
  if [ "$mode" = ips-existing ]; then place_older "$1"; fi
}

args=(../image.d88 new.d88)
case $mode in
  existing) args=(--force ../image.d88 new.d88) ;;
  ips-fresh) args=(--make-patch p.json --export-ips ips ../image.d88) ;;
  ips-existing) args=(--force --make-patch p.json --export-ips ips ../image.d88) ;;
esac
run() {  # folder, then strace's options
  local dir=$1
  shift
  (cd "$dir" && timeout 20 strace -qq "$@" "$tool" "${args[@]}" >../out 2>../err)
}

sweep_clean_run
clean_output=$scratch/clean/new.d88
[ -n "$multi" ] && clean_output=$scratch/clean/p.json
if [ "$clean_status" -ne 0 ] || [ -s "$scratch/clean.err" ] || ! [ -f "$clean_output" ]; then
  echo "fault sweep: the clean run of d88put ended with $clean_status; see $scratch"
  exit 1
fi

# Each call from the image's open on, as "name ordinal kind"; strace's when=
# counts the calls of one name from the start of the process. kind is:
#   open    the image's description after its open;
#   read    the reads of the image, for the copy;
#   output  the calls on the temporary file (and on the reader's descriptor
#           of it) until it is named NEW, and the link or rename that names it;
#   other   everything else (the edited files, seeks, the folder's fsync,
#           standard output).
awk -v multi="$multi" -F'(' '
  function result(line) { sub(/.*= /, "", line); sub(/ .*/, "", line); return line }
  /^[a-z_0-9]+\(/ {
    call = $1; seen[call]++
    if (!started && call ~ /^open/ && index($0, "\"../image.d88\"")) {
      started = 1; image[result($0)] = 1; print call, seen[call], "other"; next
    }
    if (!started) next
    # The kernel never fails brk with an error (it returns the old break).
    if (call == "brk") next
    fd = $2; sub(/[,)].*/, "", fd)
    kind = "other"
    # A file without a name that cannot be made gives way to a named one.
    if (call ~ /^open/ && $0 ~ /O_TMPFILE/) {
      output[result($0)] = 1
    } else if (call ~ /^open/ && $0 ~ /"[^"]*\.d88put-[^"]*"/) {
      output[result($0)] = 1; kind = "output"
    } else if (call ~ /^(rename|link)/ && !named) {
      kind = "output"
      if ($0 ~ /"new\.d88"/) named = 1
    } else if (fd in image) {
      if (call ~ /^(newfstatat|fstat)/) kind = "open"
      if (call ~ /^p?read/) kind = "read"
      if (call == "close") delete image[fd]
    } else if (fd in output) {
      if (!named) kind = "output"
      if (call == "fcntl" && $0 ~ /F_DUPFD/) reader[result($0)] = 1
      if (call == "close") delete output[fd]
    } else if (fd in reader) {
      # The reader reads the copy through it; closing a descriptor that only read
      # loses nothing.
      if (call != "close") kind = "output"
      if (call == "close") delete reader[fd]
    }
    # Of several outputs, what a failed call leaves is judged by the
    # outputs themselves.
    if (multi && kind == "output") kind = "other"
    print call, seen[call], kind
  }' "$scratch/trace" >"$scratch/calls"
[ -s "$scratch/calls" ] || { echo "fault sweep: the trace shows no open of the image; see $scratch"; exit 1; }

# NEW as it must be after a run that wrote nothing.
new_untouched() {
  if [ "$mode" = existing ]; then cmp -s "$1/new.d88" "$scratch/older.d88"; else ! [ -e "$1/new.d88" ]; fi
}

# The ips modes: the four outputs, each as before or the clean run's.
judge_outputs() {  # kind status folder
  local kind=$1 status=$2 dir=$3 out k=0 over=
  [ "$mode" = ips-existing ] && over=1
  output_states "$dir" "$over"
  [ -n "$verdict" ] && return
  case "$states" in
    "new new new new ")
      if [ "$status" -eq 0 ]; then
        if cmp -s "$scratch/out" "$scratch/clean.out" && diff -r "$dir" "$scratch/clean" >/dev/null; then
          same=$((same + 1))
        else
          verdict="status 0, but output or files differ from the clean run"
        fi
      elif [ "$status" -eq 2 ] && [ -s "$scratch/err" ]; then
        reported=$((reported + 1))
      else
        verdict="every output written, but status $status"
      fi
      return
      ;;
    "old old old old ")
      if [ "$status" -ne 1 ] || [ "$(tail -n 1 "$scratch/err")" != "d88put: nothing written" ]; then
        verdict="nothing written, but status $status or no line that says so"
      elif [ "$kind" = read ] && ! grep -qF "../image.d88" "$scratch/err"; then
        verdict="a failed read of the image, but no line that names it"
      else
        reported=$((reported + 1))
      fi
      return
      ;;
  esac
  # Some written, the others not: each said so, and status 2.
  [ "$status" -eq 2 ] || { verdict="some outputs written ($states), but status $status"; return; }
  if grep -qxF "d88put: nothing written" "$scratch/err"; then
    verdict="some outputs written ($states), but a line says that nothing was"
    return
  fi
  for out in "${outputs[@]}"; do
    k=$((k + 1))
    if [ "$(echo "$states" | cut -d' ' -f$k)" = old ]; then
      grep -qxF "d88put: $out not written: it is as it was before the run" "$scratch/err" ||
        { verdict="$out is as before, and no line says so"; return; }
    elif [ "$out" != p.json ]; then
      grep -qxF "$out written" "$scratch/out" || { verdict="$out is written, and no line says so"; return; }
    fi
  done
  partly=$((partly + 1))
  reported=$((reported + 1))
}

partly=0
judge() {  # call kind status folder
  local kind=$2 status=$3 dir=$4
  if [ -n "$multi" ]; then
    if ! cmp -s "$scratch/image.d88" "$scratch/pristine.d88"; then
      verdict="the image changed"
    elif [ -n "$(find "$dir" -name '.d88put-*')" ]; then
      verdict="a temporary file was left behind"
    elif [ "$kind" = open ] && { [ "$status" -ne 1 ] || [ "$(head -n 1 "$scratch/err")" != "$open_line" ]; }; then
      verdict="a failed open of the image gave status $status, not 1 with the open message"
    elif [ "$status" -gt 2 ]; then
      verdict="status $status (a signal, or no end within 20 s)"
    else
      judge_outputs "$kind" "$status" "$dir"
    fi
    return
  fi
  if ! cmp -s "$scratch/image.d88" "$scratch/pristine.d88"; then
    verdict="the image changed"
  elif [ -n "$(find "$dir" -name '.d88put-*')" ]; then
    verdict="a temporary file was left behind"
  elif [ "$kind" = open ] && { [ "$status" -ne 1 ] || [ "$(head -n 1 "$scratch/err")" != "$open_line" ]; }; then
    verdict="a failed open of the image gave status $status, not 1 with the open message"
  elif [ "$kind" = read ] && { [ "$status" -ne 1 ] || ! grep -qxF "$read_line" "$scratch/err"; }; then
    verdict="a failed read of the image gave status $status, not 1 with the read message"
  elif [ "$kind" = output ] && [ "$status" -ne 1 ]; then
    verdict="a failed call on the new image gave status $status, not 1"
  elif [ "$status" -eq 0 ]; then
    if cmp -s "$scratch/out" "$scratch/clean.out" && diff -r "$dir" "$scratch/clean" >/dev/null; then
      same=$((same + 1))
    else
      verdict="status 0, but output or files differ from the clean run"
    fi
  elif [ "$status" -eq 1 ]; then
    if [ "$(tail -n 1 "$scratch/err")" != "d88put: nothing written" ]; then
      verdict="status 1 without saying that nothing was written"
    elif ! new_untouched "$dir"; then
      verdict="status 1, but NEW is not as it was before the run"
    else
      reported=$((reported + 1))
    fi
  elif [ "$status" -eq 2 ]; then
    if [ -s "$scratch/err" ] && cmp -s "$dir/new.d88" "$scratch/clean/new.d88"; then
      reported=$((reported + 1))
    else
      verdict="status 2 without a line on standard error or with another NEW"
    fi
  else
    verdict="status $status (a signal, or no end within 20 s)"
  fi
}

sweep_inject

if [ -n "$multi" ]; then
  echo "fault sweep of d88put ($mode): $partly runs left the first outputs written and the" \
    "others as they were, each said"
fi
sweep_summary "fault sweep" d88put "$mode"
