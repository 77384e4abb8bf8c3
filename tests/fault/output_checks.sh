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

# The awk that reads a trace of openat, fsync, linkat, renameat and close:
# for each output named (a link or rename to a name that is no temporary
# one), whether its file was made durable before it, and its folder after it
# (before the folder was closed); then the counts of each kind of fsync.
durability() {
  awk -F'(' '
    function result(line) { sub(/.*= /, "", line); sub(/ .*/, "", line); return line }
    function quoted(line, n,   parts) { split(line, parts, "\""); return parts[2 * n] }
    function arg(line, n,   rest, parts) { rest = line; sub(/^[a-z0-9_]+\(/, "", rest); split(rest, parts, ", "); return parts[n] }
    function named(name, fd, folder) {
      print name, (filesynced[fd] ? "file-synced" : "file-not-synced") > "/dev/stderr"
      pending[folder] = pending[folder] " " name
    }
    $1 == "openat" {
      fd = result($0)
      if ($0 ~ /O_DIRECTORY/) kind[fd] = "folder"
      if ($0 ~ /O_TMPFILE/ || $0 ~ /"\.d88put-/) kind[fd] = "file"
      if ($0 ~ /"\.d88put-/) temporary[quoted($0, 1)] = fd
      filesynced[fd] = 0
    }
    $1 == "fsync" {
      fd = arg($0, 1); sub(/\).*/, "", fd)
      if (kind[fd] == "file") { filesynced[fd] = 1; files++ }
      if (kind[fd] == "folder") {
        folders++
        n = split(pending[fd], names, " ")
        for (k = 1; k <= n; k++) print names[k], "folder-synced"
        pending[fd] = ""
      }
    }
    $1 == "linkat" || $1 ~ /^renameat/ {
      if ($0 !~ /= 0$/) next
      if ($0 ~ /"\/proc\/self\/fd\//) { from = quoted($0, 1); sub(/.*\//, "", from) } else from = temporary[quoted($0, 1)]
      to = quoted($0, 2); folder = arg($0, 3)
      if (to ~ /^\.d88put-/) { temporary[to] = from; next }
      named(to, from, folder)
    }
    $1 == "close" {
      fd = arg($0, 1); sub(/\).*/, "", fd)
      if (kind[fd] == "folder" && pending[fd] != "") {
        n = split(pending[fd], names, " ")
        for (k = 1; k <= n; k++) print names[k], "folder-not-synced"
      }
      delete kind[fd]
    }
    END { print "fsyncs", files + 0, folders + 0 }' "$1" 2>&1 | sort
}

# fsync: rows of what, the folder's maker, the command and its arguments,
# and the outputs' names in their folders.
check_fsync() {
  local rows_of=(
    "NEW|edited_folder|put|../image.d88 new.d88|new.d88"
    "NEW over an older one|edited_folder older|put|--force ../image.d88 new.d88|new.d88"
    "a patch and three IPS files|edited_folder ips|put|--make-patch p.json --export-ips ips ../image.d88|DEMO.ips M5.ips P1.ips p.json"
    "a patch and three IPS files over older ones|edited_folder ips older|put|--force --make-patch p.json --export-ips ips ../image.d88|DEMO.ips M5.ips P1.ips p.json"
    "d88diff's PATCH|empty_folder|diff|--patch d.json ../image.d88 ../b.d88|d.json"
  )
  make_b
  local entry what maker command args names dir tool expected name count
  for entry in "${rows_of[@]}"; do
    IFS='|' read -r what maker command args names <<<"$entry"
    row="the fsyncs of $what"
    rows=$((rows + 1))
    dir="$scratch/fsync-$rows"
    prepare_row "$dir" "$maker"
    tool=$put
    [ "$command" = diff ] && tool=$diff
    # shellcheck disable=SC2086  # the arguments are words
    (cd "$dir" && strace -qq -o ../fsync.trace -e trace=openat,fsync,linkat,renameat,renameat2,close \
      "$tool" $args >/dev/null 2>&1)
    count=0
    expected=
    for name in $names; do
      count=$((count + 1))
      expected+="$name file-synced"$'\n'"$name folder-synced"$'\n'
    done
    expected+="fsyncs $count $count"
    expected=$(echo "$expected" | sort)
    if [ "$(durability "$scratch/fsync.trace")" != "$expected" ]; then
      fail "the trace gives $(durability "$scratch/fsync.trace" | tr '\n' ';'), not $(echo "$expected" | tr '\n' ';')"
    fi
    image_unchanged
  done
}

# A folder for a row, from its makers' words: edited_folder (the edited
# files), ips (an empty ips folder), older (an older file at each output),
# empty_folder (nothing).
prepare_row() {
  local dir=$1 word
  mkdir -p "$dir"
  for word in $2; do
    case $word in
      edited_folder) edited_folder "$dir" ;;
      ips) mkdir -p "$dir/ips" ;;
      older)
        for name in new.d88 p.json ips/DEMO.ips ips/P1.ips ips/M5.ips; do
          [ -d "$(dirname "$dir/$name")" ] && echo "older $name" >"$dir/$name"
        done
        ;;
      empty_folder) ;;
    esac
  done
}

# litter: three outputs (ips/DEMO.ips, ips/M5.ips, p.json), with the access
# to /proc/self/fd failed for one of them (which then takes a named
# temporary file) and the link that names one of them failed, in every
# combination: no temporary file is left, the outputs before the failed
# link are the clean run's and the others absent, with status 0 (no link
# failed), 1 (the first) or 2 (a later one).
check_litter() {
  local outputs=(ips/DEMO.ips ips/M5.ips p.json)
  local args=(--make-patch p.json --export-ips ips ../image.d88)
  local clean="$scratch/litter-clean"
  litter_folder "$clean"
  (cd "$clean" && strace -qq -o ../litter.trace -e trace=access,linkat "$put" "${args[@]}" >/dev/null 2>&1) ||
    { fail "the clean run failed"; return; }
  local accesses
  accesses=$(awk -F'(' '$1 == "access" { seen++; if (index($0, "\"/proc/self/fd\"")) printf "%d ", seen }' \
    "$scratch/litter.trace")
  read -r -a accesses <<<"$accesses"
  [ "${#accesses[@]}" -eq 3 ] || { fail "the clean run looks at /proc/self/fd ${#accesses[@]} times, not 3"; return; }
  local a l dir status k injects expected_status
  for a in 0 1 2 3; do
    for l in 0 1 2 3; do
      [ "$a" -eq 0 ] && [ "$l" -eq 0 ] && continue
      row="access failed for output $a, the link of output $l failed"
      rows=$((rows + 1))
      dir="$scratch/litter-$rows"
      litter_folder "$dir"
      injects=()
      [ "$a" -gt 0 ] && injects+=(-e inject=access:error=ENOENT:when="${accesses[$((a - 1))]}")
      [ "$l" -gt 0 ] && injects+=(-e inject=linkat:error=EIO:when="$l")
      (cd "$dir" && timeout 20 strace -qq -o /dev/null -e trace=access,linkat "${injects[@]}" \
        "$put" "${args[@]}" >../out 2>../err)
      status=$?
      expected_status=0
      [ "$l" -eq 1 ] && expected_status=1
      [ "$l" -gt 1 ] && expected_status=2
      [ "$status" -eq "$expected_status" ] || fail "status $status, not $expected_status"
      no_litter "$dir"
      for k in 1 2 3; do
        local out=${outputs[$((k - 1))]}
        if [ "$l" -eq 0 ] || [ "$k" -lt "$l" ]; then
          cmp -s "$dir/$out" "$clean/$out" || fail "$out is not the clean run's"
        elif [ -e "$dir/$out" ]; then
          fail "$out is there, though its link or one before it failed"
        fi
      done
      image_unchanged
    done
  done
}

litter_folder() {
  mkdir -p "$1/ips"
  head -c 4096 /dev/zero | tr '\0' 'D' >"$1/DEMO"
  head -c 1792 /dev/zero | tr '\0' 'M' >"$1/M5"
}

# naming: the naming of the third of four outputs fails (its rename over an
# older file, or in a fresh folder the link of the second): the exact lines,
# the first outputs the clean run's, the others as before.
check_naming() {
  local outputs=(ips/DEMO.ips ips/P1.ips ips/M5.ips p.json)
  local rows_of=(
    "the rename of the third output over older ones|ips older|--force|renameat:error=ENOSPC:when=3|2|No space left on device"
    "the link of the second output in a fresh folder|ips||linkat:error=EIO:when=2|1|Input/output error"
  )
  local clean="$scratch/naming-clean"
  prepare_row "$clean" "edited_folder ips"
  (cd "$clean" && "$put" --make-patch p.json --export-ips ips ../image.d88 >../naming-clean.out 2>&1) ||
    { fail "the clean run failed"; return; }
  local entry what maker force inject named reason dir status expected_out expected_err k out
  for entry in "${rows_of[@]}"; do
    IFS='|' read -r what maker force inject named reason <<<"$entry"
    row=$what
    rows=$((rows + 1))
    dir="$scratch/naming-$rows"
    prepare_row "$dir" "edited_folder $maker"
    mkdir -p "$scratch/naming-before-$rows"
    cp -r "$dir/." "$scratch/naming-before-$rows"
    # shellcheck disable=SC2086  # force is a word or none
    (cd "$dir" && strace -qq -o /dev/null -e trace="${inject%%:*}" -e inject="$inject" \
      "$put" $force --make-patch p.json --export-ips ips ../image.d88 >../out 2>../err)
    status=$?
    # The twelve files' lines, then a line for each IPS file named.
    expected_out=$(head -n $((12 + named)) "$scratch/naming-clean.out")
    expected_err="d88put: cannot write ${outputs[$named]}: $reason"
    for k in $(seq "$named" 3); do
      expected_err+=$'\n'"d88put: ${outputs[$k]} not written: it is as it was before the run"
    done
    [ "$status" -eq 2 ] || fail "status $status, not 2"
    [ "$(cat "$scratch/out")" = "$expected_out" ] || fail "standard output: $(tail -n 3 "$scratch/out")"
    [ "$(cat "$scratch/err")" = "$expected_err" ] || fail "standard error: $(cat "$scratch/err")"
    for k in 0 1 2 3; do
      out=${outputs[$k]}
      if [ "$k" -lt "$named" ]; then
        cmp -s "$dir/$out" "$clean/$out" || fail "$out is not the clean run's"
      elif [ -e "$scratch/naming-before-$rows/$out" ]; then
        cmp -s "$dir/$out" "$scratch/naming-before-$rows/$out" || fail "$out is not as before"
      elif [ -e "$dir/$out" ]; then
        fail "$out is there, though it was not named"
      fi
    done
    no_litter "$dir"
    image_unchanged
  done
}

# folder_sync: the fsync of the output's folder fails: status 2 and the
# line, the output written whole. Rows: what, the command, its arguments,
# the output, the line, and how many of the clean run's lines of standard
# output go (d88diff's line that the patch is written).
check_folder_sync() {
  local rows_of=(
    "NEW|put|../image.d88 new.d88|new.d88|d88put: new.d88 is written, but its folder could not be synced: Input/output error|0"
    "PATCH|put|--make-patch p.json ../image.d88|p.json|d88put: p.json is written, but its folder could not be synced: Input/output error|0"
    "d88diff's PATCH|diff|--patch d.json ../image.d88 ../b.d88|d.json|d88diff: d.json written, but its folder could not be made durable: Input/output error|1"
  )
  make_b
  local entry what command args output line gone dir tool ordinal status
  for entry in "${rows_of[@]}"; do
    IFS='|' read -r what command args output line gone <<<"$entry"
    row="the folder of $what not synced"
    rows=$((rows + 1))
    dir="$scratch/sync-$rows"
    edited_folder "$dir"
    tool=$put
    [ "$command" = diff ] && tool=$diff
    # shellcheck disable=SC2086  # the arguments are words
    (cd "$dir" && strace -qq -o ../sync.trace -e trace=openat,fsync "$tool" $args >../clean.out 2>/dev/null)
    cp "$dir/$output" "$scratch/sync-clean-$output"
    rm -f "$dir/$output"
    ordinal=$(awk -F'(' '
      $1 == "openat" && /O_DIRECTORY/ { fd = $0; sub(/.*= /, "", fd); folder[fd] = 1 }
      $1 == "fsync" { seen++; fd = $2; sub(/\).*/, "", fd); if (fd in folder) { print seen; exit } }' \
      "$scratch/sync.trace")
    [ -n "$ordinal" ] || { fail "no fsync of a folder in the trace"; continue; }
    # shellcheck disable=SC2086
    (cd "$dir" && strace -qq -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when="$ordinal" \
      "$tool" $args >../out 2>../err)
    status=$?
    [ "$status" -eq 2 ] || fail "status $status, not 2"
    grep -qxF "$line" "$scratch/err" || fail "no line '$line': $(cat "$scratch/err")"
    cmp -s "$dir/$output" "$scratch/sync-clean-$output" || fail "$output is not written whole"
    [ "$(cat "$scratch/out")" = "$(head -n "-$gone" "$scratch/clean.out")" ] ||
      fail "standard output is not the clean run's, less $gone lines"
    no_litter "$dir"
    image_unchanged
  done
}

case $check in
  fifo) check_fifo ;;
  fsync) check_fsync ;;
  litter) check_litter ;;
  naming) check_naming ;;
  folder_sync) check_folder_sync ;;
  *) echo "output checks: no check '$check'"; exit 1 ;;
esac

echo "output checks ($check): $rows rows, $failures failed"
if [ "$failures" -ne 0 ]; then
  echo "scratch folder kept: $scratch"
  exit 1
fi
rm -rf "$scratch"
