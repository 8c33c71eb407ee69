#!/usr/bin/env bash
# Checks that only src/platform/ includes third-party headers, installs what
# is missing, builds everything (program, tools, unit tests, benchmarks) and
# runs every test:
#   1. the unit and end-to-end tests (ctest in build/),
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer
#      (scripts/sanitize.sh, in build-asan/),
#   3. the tests of the code that runs on several threads under ThreadSanitizer
#      (scripts/tsan.sh, in build-tsan/),
#   4. a short bounded run of each fuzz target (scripts/fuzz.sh --quick, in build-fuzz/).
# Arguments go to the first ctest only and skip steps 2 to 4,
# e.g. scripts/test.sh -L e2e  or  scripts/test.sh -R config
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/check-includes.sh
scripts/install-deps.sh test
cmake -S . -B build -DTRACKREVIEW_TESTS=ON -DTRACKREVIEW_BENCH=ON
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
[ $# -eq 0 ] || exit 0

scripts/sanitize.sh
scripts/tsan.sh
scripts/fuzz.sh --quick
