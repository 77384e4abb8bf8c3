#!/usr/bin/env bash
# The README's second command: installs what the build and the tests need,
# builds, and runs every test of the default build. Its last lines are
# ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages build test
cmake --workflow --preset test
