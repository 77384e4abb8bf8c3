#!/usr/bin/env bash
# Fault-injection sweep: runs a command once cleanly under strace, then once
# for every system call that the clean run makes from the image's open on,
# with that one call made to fail (ENOSPC for writes, EIO for the others).
# Each run passes when it ends with status 0 and leaves the clean run's
# standard output and files, or ends with status 1 or 2 and says why on
# standard error; never a signal or a hang. The image is never changed.
#
# Where the failed call is a read of the image itself, the message is exact:
# OPEN_LINE when the first read or the description of the file fails, and
# READ_LINE as the last line when a later read or seek fails (status 2).
#
#   fault_sweep.sh COMMAND MAKE_IMAGE OPEN_LINE READ_LINE
#
# MAKE_IMAGE PATH writes the image; the lines are printf %b text. A failing
# sweep keeps its scratch folder and prints where it is.
set -uo pipefail
tool=$(realpath "$1")
make_image=$(realpath "$2")
open_line=$(printf '%b' "$3")
read_line=$(printf '%b' "$4")
name=$(basename "$tool")

command -v strace >/dev/null || { echo "fault sweep: needs strace (apt-get install strace)"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/d88-fault-$name-XXXXXX")
"$make_image" "$scratch/image.d88" || { echo "fault sweep: cannot write the image"; exit 1; }
cp "$scratch/image.d88" "$scratch/pristine.d88"

mkdir "$scratch/clean"
(cd "$scratch/clean" && strace -qq -o ../trace "$tool" ../image.d88 >../clean.out 2>../clean.err)
clean_status=$?
if [ "$clean_status" -ne 0 ] || [ -s "$scratch/clean.err" ]; then
  echo "fault sweep: the clean run of $name ended with $clean_status; see $scratch"
  exit 1
fi

# Each call from the image's open on, as "name ordinal kind": strace's when=
# counts the calls of one name from the start of the process. kind is "open"
# for the calls on the image that Open needs (its description and first
# read), "read" for the later reads and seeks of the image, "other" else.
awk -F'(' '
  /^[a-z_0-9]+\(/ {
    call = $1; seen[call]++
    if (!started && call ~ /^open/ && index($0, "\"../image.d88\"")) {
      started = 1; image = $0; sub(/.*= /, "", image); print call, seen[call], "other"; next
    }
    if (!started) next
    # The kernel never fails brk with an error (it returns the old break), so
    # the C library takes any value as the new break: no fault to model.
    if (call == "brk") next
    fd = $2; sub(/[,)].*/, "", fd)
    kind = "other"
    if (fd == image && call ~ /stat/ && !read_seen) kind = "open"
    if (fd == image && call ~ /^p?read/) kind = read_seen++ ? "read" : "open"
    if (fd == image && call ~ /^lseek/) kind = "read"
    print call, seen[call], kind
  }' "$scratch/trace" >"$scratch/calls"
[ -s "$scratch/calls" ] || { echo "fault sweep: the trace shows no open of the image; see $scratch"; exit 1; }

failures=0
same=0
reported=0
run=0
while read -r call ordinal kind; do
  run=$((run + 1))
  error=EIO
  case $call in write | writev | pwrite64 | pwritev) error=ENOSPC ;; esac
  dir="$scratch/run-$run"
  mkdir "$dir"
  (cd "$dir" && timeout 20 strace -qq -o /dev/null -e trace="$call" \
    -e inject="$call:error=$error:when=$ordinal" "$tool" ../image.d88 >../out 2>../err)
  status=$?
  verdict=
  if ! cmp -s "$scratch/image.d88" "$scratch/pristine.d88"; then
    verdict="the image changed"
  elif [ "$kind" = open ] && { [ "$status" -ne 1 ] || [ "$(cat "$scratch/err")" != "$open_line" ]; }; then
    verdict="a failed open of the image gave status $status, not 1 with the open message"
  elif [ "$kind" = read ] && { [ "$status" -ne 2 ] || [ "$(tail -n 1 "$scratch/err")" != "$read_line" ]; }; then
    verdict="a failed read of the image gave status $status, not 2 ending with the read message"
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
  if [ -n "$verdict" ]; then
    failures=$((failures + 1))
    echo "FAIL: $call #$ordinal made to fail with $error: $verdict (run folder $dir)"
    cp "$scratch/out" "$dir.out"
    cp "$scratch/err" "$dir.err"
  else
    rm -rf "$dir"
  fi
done <"$scratch/calls"

echo "fault sweep of $name: $run calls injected, $((same + reported)) runs passed" \
  "($same as the clean run, $reported reported with status 1 or 2), $failures failed"
if [ "$failures" -ne 0 ]; then
  echo "scratch folder kept: $scratch"
  exit 1
fi
rm -rf "$scratch"
