#!/usr/bin/env bash
# Builds the libFuzzer target and fuzzes for a bounded time, starting from the
# committed seed corpus. Any crash, sanitizer report, leak, out-of-memory or
# input slower than the timeout fails the run and prints the input.
#
#   scripts/fuzz.sh [SECONDS] [JOBS]        (default 120 s, 8 jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/quietly.sh
need_packages build fuzz
seconds=${1:-120}
jobs=${2:-8}
quietly cmake --preset fuzz
quietly cmake --build --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Output files are cut into a scratch folder per process; tmpfs keeps that cheap.
scratch=/dev/shm
[ -d "$scratch" ] && [ -w "$scratch" ] || scratch=$work

# fuzz TARGET SEEDS SECONDS: one target from its committed seeds.
fuzz() {
  local target=$1 seeds=$2 time=$3 status=0
  rm -rf "$work/corpus" "$work/artifacts"
  mkdir -p "$work/corpus" "$work/artifacts"
  TMPDIR=$scratch "$PWD/build-fuzz/fuzz/$target" \
    -fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -timeout=5 -rss_limit_mb=2048 -max_len=262144 -close_fd_mask=3 \
    -max_total_time="$time" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "$PWD/$seeds" \
    >"$work/log" 2>&1 || status=$?

  grep -E "^#[0-9]+" "$work/log" | tail -1 || true
  found=$(find "$work/artifacts" -type f | head -5)
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    echo "fuzzing $target found a problem (exit $status):"
    tail -40 "$work/log"
    for input in $found; do
      echo "input $(basename "$input"), $(stat -c %s "$input") bytes; first bytes:"
      xxd "$input" | head -8
      echo "base64: $(base64 -w0 "$input" | head -c 4000)"
    done
    echo "replay one with: build-asan/fuzz/fuzz_replay FILE (patch_fuzz_replay for JSON patches," \
      "file_patch_fuzz_replay for IPS and BPS)"
    exit 1
  fi
}

# The image target takes most of the time; the patch readers are small and
# share the rest: the JSON patch's, then the IPS and BPS readers'.
fuzz d88_fuzz fuzz/corpus $((seconds * 3 / 4))
fuzz patch_fuzz fuzz/patch_corpus $((seconds / 8))
fuzz file_patch_fuzz fuzz/file_patch_corpus $((seconds - seconds * 3 / 4 - seconds / 8))
echo "fuzz: no finding in $seconds s"
