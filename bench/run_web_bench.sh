#!/usr/bin/env bash
# The web page's figures: its size, and the time from choosing an image to
# the page's state "done", in headless Chromium, beside d88pick.cut on the
# same bytes, for the benchmark's ordinary image (a program and a user disk),
# a set of 16 full disks, a set of 64 and the crafted 16 MB image (64 disks,
# most of them zero padding). Builds the page (scripts/web.sh --build) and
# the default build's image builders first.
#
#   bench/run_web_bench.sh        RUNS=N: choices of each image after the first (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh --build
cmake --preset default >/dev/null
cmake --build --preset default --target make_bench_images make_web_images >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/make_bench_images "$work"
build/web/make_web_images "$work"
node web/page_bench.mjs build-web/d88pick.html \
  "$work/ordinary.d88" "$work/set-of-16.d88" "$work/set-64-22M.d88" "$work/crafted-16M.d88"
