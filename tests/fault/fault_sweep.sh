#!/usr/bin/env bash
# Fault-injection sweep: runs a command once cleanly under strace, then once
# for every system call that the clean run makes from the image's open on,
# with that one call made to fail (ENOSPC for writes, EIO for the others).
# Each run passes when it ends with status 0 and leaves the clean run's
# standard output and files, or ends with status 1 or 2 and says why on
# standard error; never a signal or a hang. The image is never changed.
#
# Where the failed call is one the image's open needs (its description, the
# temporary copy of a pipe, the first read), the run ends with status 1 and
# OPEN_LINE exactly. Where it is a later read of the image, the run ends with
# status 2 and READ_LINE as the last line. Where it is a call on an output
# file (its creation, a write, its description, a truncation, its close), the
# run ends with status 2 and a line on standard error: a file that may not
# hold what it should is never a silent 0.
#
#   fault_sweep.sh COMMAND MAKE_IMAGE OPEN_LINE READ_LINE MODE
#
# MODE: file (the image by its path), pipe (the image through a pipe, as
# /dev/stdin), existing (by its path, into a folder that already holds longer
# files of the output names), json (by its path, with --json: the document's
# read_error and status must agree with the exit status).
#
# MAKE_IMAGE PATH writes the image; the lines are printf %b text. A failing
# sweep keeps its scratch folder and prints where it is.
set -uo pipefail
tool=$(realpath "$1")
make_image=$(realpath "$2")
open_line=$(printf '%b' "$3")
read_line=$(printf '%b' "$4")
mode=$5
name=$(basename "$tool")

# shellcheck source-path=SCRIPTDIR source=sweep_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/sweep_lib.sh"
sweep_scratch "fault sweep" "$name" "$mode" "$make_image"
# The pipe's copy goes into a folder of the sweep's own, which must be empty
# after every run.
mkdir "$scratch/tmp"
export TMPDIR=$scratch/tmp
# The lines are the Shift_JIS bytes, which a pipe gets in the C locale.
export LC_ALL=C

args=(../image.d88)
image_path=../image.d88
case $mode in
  file | existing) ;;
  pipe) args=(/dev/stdin) image_path=/dev/stdin ;;
  json) args=(--json ../image.d88) ;;
  *) echo "fault sweep: no mode '$mode'"; exit 1 ;;
esac

# A run folder as the mode has it before the command runs.
prepare() {
  mkdir "$1"
  if [ "$mode" = existing ]; then
    local file
    for file in DEMO P1 P2 M1 M2 M3 M4 M5 M6 M7 M8 M9; do head -c 5000 /dev/zero >"$1/$file"; done
  fi
}

# Runs the command in folder $1 with the strace options that follow.
run() {
  local dir=$1
  shift
  if [ "$mode" = pipe ]; then
    (cd "$dir" && cat ../image.d88 | timeout 20 strace -qq "$@" "$tool" "${args[@]}" >../out 2>../err)
  else
    (cd "$dir" && timeout 20 strace -qq "$@" "$tool" "${args[@]}" >../out 2>../err)
  fi
}

sweep_clean_run
if [ "$clean_status" -ne 0 ] || [ -s "$scratch/clean.err" ]; then
  echo "fault sweep: the clean run of $name ended with $clean_status; see $scratch"
  exit 1
fi

# Each call from the image's open on, as "name ordinal kind": strace's when=
# counts the calls of one name from the start of the process. kind is:
#   open    the calls on the image that Open needs: its description, the
#           reads of a pipe and the writes of its copy, the first read of the
#           image (or of the copy) through the read window;
#   read    the later reads and seeks of the image or of its copy;
#   output  the calls on an output file;
#   other   everything else.
awk -F'(' -v image_path="\"$image_path\"" '
  function result(line) { sub(/.*= /, "", line); sub(/ .*/, "", line); return line }
  /^[a-z_0-9]+\(/ {
    call = $1; seen[call]++
    if (!started && call ~ /^open/ && index($0, image_path)) {
      started = 1; image[result($0)] = 1; print call, seen[call], "other"; next
    }
    if (!started) next
    # The kernel never fails brk with an error (it returns the old break), so
    # the C library takes any value as the new break: no fault to model.
    if (call == "brk") next
    fd = $2; sub(/[,)].*/, "", fd)
    kind = "other"
    if (call ~ /^open/ && $0 ~ /"[^"]*\/d88pick-[^"]*"/) {
      image[result($0)] = 1; kind = opened ? "other" : "open"
    } else if (call ~ /^open/ && $0 ~ /"(DEMO|P1|P2|M[1-9])"/) {
      output[result($0)] = 1; kind = "output"
    } else if (fd in image) {
      if (!opened && call ~ /^(p?read|write|newfstatat|fstat)/) kind = "open"
      if (opened && call ~ /^(p?read|lseek)/) kind = "read"
      if (call == "pread64") opened = 1
      if (call == "close") delete image[fd]
    } else if (fd in output) {
      if (call ~ /^(write|ftruncate|newfstatat|fstat|close|fcntl)/) kind = "output"
      if (call == "close") delete output[fd]
    }
    print call, seen[call], kind
  }' "$scratch/trace" >"$scratch/calls"
[ -s "$scratch/calls" ] || { echo "fault sweep: the trace shows no open of the image; see $scratch"; exit 1; }

# With --json, the document's own account of the run: read_error, and the
# status d88pick would end with (0 on the clean image, 2 when a read failed).
json_agrees() {
  [ "$mode" = json ] || return 0
  [ "$(tail -n 1 "$scratch/out")" = "}" ] || return 0  # the document itself was lost
  local read_error status
  read_error=$(grep -E '^    "read_error": ' "$scratch/out" | tail -n 1 | sed -E 's/.*: (true|false).*/\1/')
  status=$(grep -E '^    "status": ' "$scratch/out" | tail -n 1 | sed -E 's/.*: ([0-9]+).*/\1/')
  local said=false expected=0
  if grep -qxF "$read_line" "$scratch/err"; then said=true expected=2; fi
  [ "$read_error" = "$said" ] && [ "$status" = "$expected" ]
}

judge() {  # call kind status folder
  local call=$1 kind=$2 status=$3 dir=$4
  if ! cmp -s "$scratch/image.d88" "$scratch/pristine.d88"; then
    verdict="the image changed"
  elif [ "$call" != unlink ] && [ -n "$(ls -A "$TMPDIR")" ]; then
    verdict="a temporary file was left behind"
  elif [ "$kind" = open ] && { [ "$status" -ne 1 ] || [ "$(cat "$scratch/err")" != "$open_line" ]; }; then
    verdict="a failed open of the image gave status $status, not 1 with the open message"
  elif [ "$kind" = read ] && { [ "$status" -ne 2 ] || [ "$(tail -n 1 "$scratch/err")" != "$read_line" ]; }; then
    verdict="a failed read of the image gave status $status, not 2 ending with the read message"
  elif [ "$kind" = output ] && { [ "$status" -ne 2 ] || [ ! -s "$scratch/err" ]; }; then
    verdict="a failed call on an output file gave status $status, not 2 with a line on standard error"
  elif ! json_agrees; then
    verdict="the JSON document's read_error and status disagree with the run (status $status)"
  elif [ "$status" -eq 0 ]; then
    if cmp -s "$scratch/out" "$scratch/clean.out" && diff -r "$dir" "$scratch/clean" >/dev/null; then
      same=$((same + 1))
    else
      verdict="status 0, but output or files differ from the clean run"
    fi
  elif [ "$status" -eq 1 ] || [ "$status" -eq 2 ]; then
    if [ -s "$scratch/err" ] && [ "$(tail -c 1 "$scratch/err" | od -An -c | tr -d ' ')" = '\n' ]; then
      reported=$((reported + 1))
    else
      verdict="status $status without a line on standard error"
    fi
  else
    verdict="status $status (a signal, or no end within 20 s)"
  fi
  rm -f "$TMPDIR"/*
}

sweep_inject

sweep_summary "fault sweep" "$name" "$mode"
