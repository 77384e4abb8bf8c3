# shellcheck shell=bash
# The helpers that the benchmark scripts share, sourced by each of them:
# building this tree or an earlier commit beside it, counting a run's
# instructions under callgrind, and the median of a column of figures.
#
#   . "$(dirname "$0")/bench_lib.sh"

# build_tree SOURCE BUILD TYPE TARGET...: configures SOURCE into BUILD with
# CMAKE_BUILD_TYPE=TYPE, without the tests unless a target other than the
# commands needs them (the bench and fuzz programs are built with them), and
# builds the targets; the build's output goes nowhere unless it fails.
build_tree() {
  local source=$1 build=$2 type=$3
  shift 3
  local tests=OFF target
  for target in "$@"; do
    case $target in d88pick | d88info | d88put | d88diff) ;; *) tests=ON ;; esac
  done
  if ! cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DD88PICK_TESTS="$tests" >"$build.log" 2>&1 ||
    ! cmake --build "$build" -j8 --target "$@" >>"$build.log" 2>&1; then
    cat "$build.log" >&2
    return 1
  fi
}

# build_baseline COMMIT DIR TYPE TARGET...: the commit's tree, taken out of
# this clone with git archive into DIR/src, built into DIR/build as
# build_tree builds it. Fails, saying so, when the clone lacks the commit.
build_baseline() {
  local commit=$1 dir=$2
  shift 2
  if ! git cat-file -e "$commit^{commit}" 2>/dev/null; then
    echo "baseline $commit is not in this clone" >&2
    return 1
  fi
  mkdir -p "$dir/src"
  git archive "$commit" | tar -x -C "$dir/src"
  build_tree "$dir/src" "$dir/build" "$@"
}

# instructions COMMAND...: the instructions that one run executes, as
# callgrind counts them, run in a new empty folder under $work (the
# script's scratch folder).
instructions() {
  local dir
  dir=$(mktemp -d "$work/instructions.XXXXXX")
  # A command that ends with a status of its own (d88diff's 1) is counted
  # all the same.
  (cd "$dir" && { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null ||
    true; } | awk '/refs:/ { gsub(",", "", $NF); print $NF }')
}

# median: the median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
