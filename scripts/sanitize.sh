#!/usr/bin/env bash
# Builds the unit tests, and the tools some of them run, with AddressSanitizer
# and UndefinedBehaviorSanitizer in build-asan/, and runs them with ctest.
# Any memory error, leak or undefined behaviour fails the test it happens in.
#
# Usage: scripts/sanitize.sh [ctest arguments]   e.g. scripts/sanitize.sh -R analysis
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build="$root/build-asan"
# The programs go to build-asan/bin, not bin/: the tests that run a tool find
# it there, and the normal build's programs stay uninstrumented.
# -O1 and line tables only: the checks are the same, and the build takes a
# third of the time it takes at -O2 with full debug information.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DTRACKREVIEW_SANITIZE=address,undefined -DTRACKREVIEW_GUI=OFF \
  -DTRACKREVIEW_TESTS=ON -DTRACKREVIEW_BENCH=OFF -DTRACKREVIEW_FUZZ=OFF \
  -DTRACKREVIEW_BIN_DIR="$build/bin" >/dev/null
cmake --build "$build" -j"$(nproc)" --target unit_tests

export LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt:${LSAN_OPTIONS:-}"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
