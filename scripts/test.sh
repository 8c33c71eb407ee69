#!/usr/bin/env bash
# Installs what is missing, builds everything (program, tools, unit tests,
# benchmarks) and runs the unit and end-to-end tests.
# Arguments go to ctest, e.g. scripts/test.sh -L e2e  or  -R config
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh test
cmake -S . -B build -DTRACKREVIEW_TESTS=ON -DTRACKREVIEW_BENCH=ON
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
