# shellcheck shell=bash
# Sourced by the sweeps: their scratch folder, the clean run they hold every
# other run to, and the loop that fails one call at a time.
#
# A sweep defines prepare DIR (a run folder as its mode has it) and run DIR
# STRACE-OPTIONS... (the command in DIR under strace, standard output in
# $scratch/out and standard error in $scratch/err), and, for the fault loop,
# judge CALL KIND STATUS DIR, which sets verdict (empty when the run passed)
# and adds to same or reported.

# The checks of the sweep's tools and its scratch folder with the image and
# a pristine copy to compare it with. WHAT names the sweep in its lines
# ("fault sweep", "kill sweep"); NAME is the command's. Sets scratch; ends
# the script with status 1 when strace is missing or the image cannot be
# written.
sweep_scratch() {
  local what=$1 name=$2 mode=$3 make_image=$4
  command -v strace >/dev/null || { echo "$what: needs strace (apt-get install strace)"; exit 1; }
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/d88-${what%% *}-$name-$mode-XXXXXX")
  "$make_image" "$scratch/image.d88" || { echo "$what: cannot write the image"; exit 1; }
  cp "$scratch/image.d88" "$scratch/pristine.d88"
}

# d88put's sweeps: the modes fresh and existing, and an older NEW for the
# existing mode.
put_sweep_setup() {
  local what=$1 mode=$2 make_image=$3
  case $mode in
    fresh | existing | ips-fresh | ips-existing) ;;
    *) echo "$what: no mode '$mode'"; exit 1 ;;
  esac
  sweep_scratch "$what" d88put "$mode" "$make_image"
  head -c 3000 /dev/zero | tr '\0' 'o' >"$scratch/older.d88"
}

# Runs that write several outputs: the sweep sets outputs to their paths in
# a run folder, in the order they are named. older_outputs writes an older
# file for each into $scratch/older (each of its own bytes), and
# place_older DIR copies them into a run folder.
older_outputs() {
  local out k=0
  # shellcheck disable=SC2154  # the sweep sets outputs
  for out in "${outputs[@]}"; do
    k=$((k + 1))
    mkdir -p "$(dirname "$scratch/older/$out")"
    head -c $((1000 + k)) /dev/zero | tr '\0' "$k" >"$scratch/older/$out"
  done
}
place_older() {
  local out
  for out in "${outputs[@]}"; do cp "$scratch/older/$out" "$1/$out"; done
}

# How each output of run folder DIR stands after a run, in naming order:
# "new" (the clean run's, byte for byte) or "old" (as before the run: none,
# or the older file where OVER is set). Sets states to the words, or
# verdict when an output is neither, or a new one follows an old one (the
# outputs are named in order, so a failure leaves a run of new ones and
# then old ones).
output_states() {
  local dir=$1 over=$2 out state seen_old=
  states=
  for out in "${outputs[@]}"; do
    if [ -e "$dir/$out" ] && cmp -s "$dir/$out" "$scratch/clean/$out"; then
      state=new
    elif { [ -n "$over" ] && cmp -s "$dir/$out" "$scratch/older/$out"; } ||
      { [ -z "$over" ] && ! [ -e "$dir/$out" ]; }; then
      state=old
    else
      verdict="$out is neither as it was before the run nor the clean run's"
      return
    fi
    if [ "$state" = new ] && [ -n "$seen_old" ]; then
      verdict="$out is new after an older output"
      return
    fi
    [ "$state" = old ] && seen_old=1
    states+="$state "
  done
}

# The run that every other is held to, traced into $scratch/trace; its
# output and folder kept as clean.out, clean.err and clean/. Sets
# clean_status.
sweep_clean_run() {
  prepare "$scratch/clean"
  run "$scratch/clean" -o ../trace
  # shellcheck disable=SC2034  # the sweep that sourced this reads it
  clean_status=$?
  mv "$scratch/out" "$scratch/clean.out"
  mv "$scratch/err" "$scratch/clean.err"
}

# Runs the command once for each line "call ordinal kind" of $scratch/calls,
# with that call made to fail: ENOSPC for writes, EIO for the others. Each
# run is judged; a failed one keeps its folder and output beside it. Sets
# run, failures, same and reported.
sweep_inject() {
  local call ordinal kind error dir status
  failures=0 same=0 reported=0 run=0
  while read -r call ordinal kind; do
    run=$((run + 1))
    error=EIO
    case $call in write | writev | pwrite64 | pwritev) error=ENOSPC ;; esac
    dir="$scratch/run-$run"
    prepare "$dir"
    run "$dir" -o /dev/null -e trace="$call" -e inject="$call:error=$error:when=$ordinal"
    status=$?
    verdict=
    judge "$call" "$kind" "$status" "$dir"
    if [ -n "$verdict" ]; then
      failures=$((failures + 1))
      echo "FAIL: $call #$ordinal ($kind) made to fail with $error: $verdict (run folder $dir)"
      cp "$scratch/out" "$dir.out"
      cp "$scratch/err" "$dir.err"
    else
      rm -rf "$dir"
    fi
  done <"$scratch/calls"
}

# The sweep's last line; the scratch folder is kept when a run failed, and
# the script ends with the sweep's status.
sweep_summary() {
  local what=$1 name=$2 mode=$3
  echo "$what of $name ($mode): $run calls injected, $((same + reported)) runs passed" \
    "($same as the clean run, $reported reported with status 1 or 2), $failures failed"
  if [ "$failures" -ne 0 ]; then
    echo "scratch folder kept: $scratch"
    exit 1
  fi
  rm -rf "$scratch"
  exit 0
}
