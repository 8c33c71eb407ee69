#!/usr/bin/env bash
# The test commands.
#
# scripts/test.sh [ctest arguments]            the quick run, the README's test command:
#   checks that only src/platform/ includes third-party headers, installs what
#   is missing (scripts/install-deps.sh test), builds the program, the tools and
#   the unit tests in build/ (no benchmarks) and runs the unit tests and the
#   functional end-to-end tests side by side (ctest -LE slow).
#
# scripts/test.sh --full [ctest arguments]     what CI runs: the quick run, then
#   1. the slow end-to-end tests, one at a time (ctest -L slow: the soak, the
#      quit time and the idle processor use),
#   2. every benchmark built and run once (scripts/bench.sh --smoke),
#   3. the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
#      (scripts/sanitize.sh, in build-asan/),
#   4. the tests labelled "threads" under ThreadSanitizer (scripts/tsan.sh, in
#      build-tsan/),
#   5. a bounded run of each fuzz target (scripts/fuzz.sh --quick, in build-fuzz/).
#
# ctest arguments go to the ctest runs of build/ and skip steps 2 to 5, e.g.
#   scripts/test.sh -R config     scripts/test.sh -L e2e     scripts/test.sh --full -L slow
# Ends with the time each step took.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

full=0
if [ "${1:-}" = --full ]; then
  full=1
  shift
fi

steps=()
run_step() { # NAME COMMAND...: runs the command and notes how long it took
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  steps+=("$(printf '%-28s %4d s' "$name" $((SECONDS - start)))")
}
summary() {
  local status=$?
  if [ ${#steps[@]} -gt 0 ]; then
    echo
    echo "Steps ($(nproc) cores):"
    printf '  %s\n' "${steps[@]}"
  fi
  [ $status -eq 0 ] || echo "test.sh: failed (exit $status)" >&2
}
trap summary EXIT

run_step "check-includes" scripts/check-includes.sh
if [ $full = 1 ]; then
  run_step "packages" scripts/install-deps.sh full
else
  run_step "packages" scripts/install-deps.sh test
fi
bench=OFF
[ $full = 1 ] && bench=ON
run_step "configure" cmake -S . -B build -DTRACKREVIEW_TESTS=ON -DTRACKREVIEW_BENCH=$bench
run_step "build" cmake --build build -j"$(nproc)"
run_step "unit and end-to-end tests" ctest --test-dir build --output-on-failure -j"$(nproc)" -LE slow "$@"
[ $full = 1 ] || exit 0

run_step "slow end-to-end tests" ctest --test-dir build --output-on-failure -L slow "$@"
[ $# -eq 0 ] || exit 0
run_step "benchmarks once" scripts/bench.sh --smoke
run_step "AddressSanitizer, UBSan" scripts/sanitize.sh
run_step "ThreadSanitizer" scripts/tsan.sh
run_step "fuzz targets" scripts/fuzz.sh --quick
