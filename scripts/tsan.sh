#!/usr/bin/env bash
# Builds the tests labelled "threads" in CMake (the tests of the code that runs
# on several threads: the image codec, the decoded-frame cache, the
# decode-ahead workers, the report's folders in parallel, frame sources shared
# by threads, a video source included) with ThreadSanitizer in build-tsan/ and
# runs them with ctest. Any data race fails the test it is in.
#
# Usage: scripts/tsan.sh [ctest arguments]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build="$root/build-tsan"
# -O1 and line tables only: the checks are the same, and the build takes a
# third of the time it takes at -O2 with full debug information.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DTRACKREVIEW_SANITIZE=thread -DTRACKREVIEW_GUI=OFF \
  -DTRACKREVIEW_TESTS=ON -DTRACKREVIEW_BENCH=OFF -DTRACKREVIEW_FUZZ=OFF \
  -DTRACKREVIEW_BIN_DIR="$build/bin" >/dev/null
cmake --build "$build" -j"$(nproc)" --target thread_tests

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan-suppressions.txt:${TSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -L threads "$@"
