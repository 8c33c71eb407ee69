#!/usr/bin/env bash
# Builds the benchmarks (bench/*_bench.cpp) in Release and runs them, each
# printing its own figures, then repeats the headline lines together. The
# drawing benchmark needs an X display: without DISPLAY a private Xvfb is
# started for the run and ended afterwards.
#
# Usage: scripts/bench.sh [--smoke] [NAME...]      e.g. scripts/bench.sh startup draw
#   NAME     a benchmark without the _bench suffix (default: all of them)
#   --smoke  every benchmark once, a single iteration each (BENCH_SMOKE=1, see
#            bench/RunLength.h), built in the tests' build folder (build/,
#            as scripts/test.sh configures it, with the benchmarks added), so
#            that each one still builds and runs; its figures mean nothing.
#            scripts/test.sh --full runs this.
# Environment: BENCH_BUILD_DIR (default build-bench/, with --smoke build/),
# BENCH_ARGS (extra arguments for every benchmark, e.g.
# --benchmark_repetitions=3).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

smoke=0
if [ "${1:-}" = --smoke ]; then
  smoke=1
  shift
fi
if [ $smoke = 1 ]; then
  build=${BENCH_BUILD_DIR:-$root/build}
else
  build=${BENCH_BUILD_DIR:-$root/build-bench}
fi

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in bench/*_bench.cpp; do
    name=$(basename "$src" .cpp)
    names+=("${name%_bench}")
  done
fi
targets=()
for name in "${names[@]}"; do
  [ -f "bench/${name}_bench.cpp" ] || { echo "bench.sh: no bench/${name}_bench.cpp" >&2; exit 2; }
  targets+=("${name}_bench")
done

scripts/install-deps.sh full
if [ $smoke = 1 ]; then
  # The tests' own build, its settings kept: only the benchmarks are added.
  cmake -S . -B "$build" -DTRACKREVIEW_BENCH=ON >/dev/null
  export BENCH_SMOKE=1
  : "${BENCH_ARGS:=--benchmark_min_time=0.000001}"
else
  # Programs of this build stay in it, so bin/ keeps whatever build put it there.
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON -DTRACKREVIEW_TESTS=OFF \
    -DTRACKREVIEW_BIN_DIR="$build/bin" >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

if [[ " ${names[*]} " == *" draw "* ]] && [ -z "${DISPLAY:-}" ]; then
  # -displayfd picks a free display number and reports it once the server is ready.
  Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.err" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "bench.sh: Xvfb did not start: $(cat "$tmp/xvfb.err")" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$tmp/display" ] || { echo "bench.sh: Xvfb reported no display within 10 s" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$tmp/display")"
fi

echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
failed=()
for name in "${names[@]}"; do
  echo
  echo "== ${name}_bench"
  # shellcheck disable=SC2086  # BENCH_ARGS is a list of words
  if [ $smoke = 1 ]; then
    # Only a failure is worth reading here.
    if ! "$build/${name}_bench" ${BENCH_ARGS:-} >"$tmp/$name.out" 2>&1; then
      failed+=("$name")
      tail -n 20 "$tmp/$name.out"
    fi
  elif ! "$build/${name}_bench" ${BENCH_ARGS:-} 2>&1 | tee "$tmp/$name.out"; then
    failed+=("$name")
  fi
done

if [ $smoke = 1 ]; then
  [ ${#failed[@]} -eq 0 ] || { echo "bench.sh: failed: ${failed[*]}" >&2; exit 1; }
  echo "bench.sh --smoke: ${#names[@]} benchmarks built and run once"
  exit 0
fi

# The lines that carry the figures the README quotes.
echo
echo "== headline figures"
grep -hE '^(BM_CodecAgainstImread|BM_PoolAgainstSingleThread/|BM_ProcessData|BM_BuildLinearScan/|BM_(BuildDrawingsDocument|LoadDrawingsFromString)_BigO|BM_StartupReadDetectionList/|BM_WholeTextThenSplit/0|BM_LoadFrameAgainstImread|BM_DrawFrame/scene:[01]/finish:1/smooth:1/w1:0|BM_DrawSceneWithoutGl|BM_(Edit|Replay|Candidates)VsProcess|BM_MapAgainstProcessData|BM_MedianAgainstDecoding|picture check: (same picture|PICTURES DIFFER)|random seeks: |step back into an uncached GOP|one hour \(|sequential 1080p decode)' \
  "$tmp"/*.out || true

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench.sh: failed: ${failed[*]}" >&2
  exit 1
fi
