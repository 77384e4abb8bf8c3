#!/usr/bin/env bash
# What d88put and d88diff do with their inputs and outputs at the level of
# their system calls, which a run's end alone does not show: each check a
# table of rows, each row a run under strace (a call delayed, made to fail,
# or only traced) and what it must leave.
#
#   output_checks.sh D88PUT D88DIFF MAKE_IMAGE CHECK
#
# CHECK is one of:
#   fifo         the patch, or an edited file, swapped for a FIFO without a
#                writer while the open of it is held back: refused at once,
#                never waited on (every run under timeout);
#   fsync        each output's temporary file made durable before it is
#                named, and its folder after, counted from the trace;
#   litter       a run of three outputs with access("/proc/self/fd") failed
#                for one file (which then takes a named temporary file) and
#                the link of one file failed: no temporary file is left, and
#                exactly the outputs named before the failure are there;
#   naming       a rename failed during the naming over older files: the
#                exact lines, and which files are new and which old;
#   folder_sync  the fsync of an output's folder failed: status 2 and the
#                line, never 0.
#
# MAKE_IMAGE PATH writes the image (a program disk and a user disk). A
# failing check keeps its scratch folder and prints where it is.
set -uo pipefail
put=$(realpath "$1")
diff=$(realpath "$2")
make_image=$(realpath "$3")
check=$4

command -v strace >/dev/null || { echo "output checks: needs strace (apt-get install strace)"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/d88-output-$check-XXXXXX")
"$make_image" "$scratch/image.d88" || { echo "output checks: cannot write the image"; exit 1; }
cp "$scratch/image.d88" "$scratch/pristine.d88"

failures=0
rows=0
row=
fail() {
  echo "FAIL: $row: $*"
  failures=$((failures + 1))
}

# A run folder with DEMO, P1 and M5 edited (each one byte throughout).
edited_folder() {
  mkdir -p "$1"
  head -c 4096 /dev/zero | tr '\0' 'D' >"$1/DEMO"
  head -c 2048 /dev/zero | tr '\0' 'P' >"$1/P1"
  head -c 1792 /dev/zero | tr '\0' 'M' >"$1/M5"
}

# The patch of those edits, as p.json in folder $1, which then holds no
# edited file.
patch_folder() {
  edited_folder "$1"
  (cd "$1" && "$put" --make-patch p.json ../image.d88 >/dev/null 2>&1) || fail "cannot make the patch"
  rm -f "$1/DEMO" "$1/P1" "$1/M5"
}

# B for d88diff: the image with the edits put back.
make_b() {
  edited_folder "$scratch/b-files"
  (cd "$scratch/b-files" && "$put" ../image.d88 ../b.d88 >/dev/null 2>&1) || fail "cannot make B"
}

# The ordinal among the calls named $2 in trace $1 of the first whose line
# holds $3, for strace's when=.
ordinal_of() {
  awk -v call="$2" -v text="$3" -F'(' '
    $1 == call { seen++; if (index($0, text)) { print seen; exit } }' "$1"
}

image_unchanged() {
  cmp -s "$scratch/image.d88" "$scratch/pristine.d88" || fail "the image changed"
}

no_litter() {
  local left
  left=$(find "$1" -name '.d88put-*')
  [ -z "$left" ] || fail "temporary files left: $left"
}

# fifo: the open of the swapped file held back a second; in that second the
# file becomes a FIFO that nobody writes. Rows: what, the file swapped, the
# folder's maker, then d88put's arguments.
check_fifo() {
  local rows_of=(
    "the patch|p.json|patch_folder|--patch p.json ../image.d88 new.d88"
    "an edited file|M5|edited_folder|../image.d88 new.d88"
  )
  local entry what file maker args dir ordinal status
  for entry in "${rows_of[@]}"; do
    IFS='|' read -r what file maker args <<<"$entry"
    row="$what swapped for a FIFO"
    rows=$((rows + 1))
    dir="$scratch/fifo-$rows"
    "$maker" "$dir"
    # shellcheck disable=SC2086  # the arguments are words
    (cd "$dir" && strace -qq -o ../clean.trace -e trace=openat "$put" $args >/dev/null 2>&1)
    rm -f "$dir/new.d88"
    ordinal=$(ordinal_of "$scratch/clean.trace" openat "\"$file\"")
    [ -n "$ordinal" ] || { fail "no open of $file in the trace"; continue; }
    rm -f "$scratch/held.trace"
    # shellcheck disable=SC2086
    (cd "$dir" && timeout 20 strace -qq -o ../held.trace -e trace=openat \
      -e inject=openat:delay_enter=1000000:when="$ordinal" "$put" $args >../out 2>../err) &
    local waited=0
    until grep -q "\"$file\"" "$scratch/held.trace" 2>/dev/null || [ "$waited" -ge 200 ]; do
      sleep 0.05
      waited=$((waited + 1))
    done
    rm -f "$dir/$file"
    mkfifo "$dir/$file"
    wait $!
    status=$?
    if [ "$status" -ne 1 ]; then
      fail "status $status (124: it waited on the FIFO), not 1"
    elif ! grep -qxF "d88put: $file is not a regular file" "$scratch/err"; then
      fail "no line that $file is not a regular file: $(cat "$scratch/err")"
    elif [ "$(tail -n 1 "$scratch/err")" != "d88put: nothing written" ]; then
      fail "the last line is not that nothing was written"
    elif [ -e "$dir/new.d88" ]; then
      fail "NEW was written"
    fi
    image_unchanged
    no_litter "$dir"
  done
}

case $check in
  fifo) check_fifo ;;
  *) echo "output checks: no check '$check'"; exit 1 ;;
esac

echo "output checks ($check): $rows rows, $failures failed"
if [ "$failures" -ne 0 ]; then
  echo "scratch folder kept: $scratch"
  exit 1
fi
rm -rf "$scratch"
