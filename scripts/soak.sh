#!/usr/bin/env bash
# Memory over a long playback in the real window: builds the program and runs
# the end-to-end soak test against bin/, which prints its VmRSS figures.
#
# Usage: scripts/soak.sh [FRAMES]     (default 5000)
#   SOAK_BOUND_KB  largest allowed growth from frame 500 to the end (default 4096)
#   E2E_KEEP=1     keep the samples (vmrss.txt) and screenshots under build/e2e-artifacts/
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

[ -f build/CMakeCache.txt ] || cmake -S . -B build
cmake --build build -j"$(nproc)" --target trackreview make-demo-data trackreview-imgdiff \
  trackreview-imgprobe trackreview-layout
SOAK_FRAMES=${1:-5000} BIN_DIR="$root/bin" E2E_BUILD_DIR="$root/build" exec bash tests/e2e/test_soak.sh
