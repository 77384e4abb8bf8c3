#!/usr/bin/env bash
# Static analysis of the reader and the commands: clang-tidy with the checks of
# .clang-tidy and cppcheck, both with warnings as errors; and the layout of
# every C++ file against .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages build lint
cmake --preset default >/dev/null
sources=(image/*.cpp core/*.cpp host/*.cpp patch/*.cpp cut/*.cpp info/*.cpp put/*.cpp diff/*.cpp programs/*.cpp)
# The Windows files build only in the cross-build, which has no compile
# commands for clang-tidy; cppcheck reads them all.
posix_sources=()
for source in "${sources[@]}"; do
  [[ $source == *_windows.cpp ]] || posix_sources+=("$source")
done
sources=("${posix_sources[@]}")
echo "clang-tidy: ${sources[*]}"
if ! report=$(clang-tidy -p build --quiet "${sources[@]}" 2>&1); then
  echo "$report" | grep -v "warnings generated"
  exit 1
fi
echo "cppcheck: image core host patch cut info put diff programs"
cppcheck --enable=warning,style,performance,portability --std=c++17 --error-exitcode=1 \
  --inline-suppr --quiet -I. image core host patch cut info put diff programs
echo "clang-format: every C++ file"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "lint: clean"
