#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang, address and undefined-
# behaviour sanitizers) and runs each one for a while on its seed corpus.
#
# Usage: scripts/fuzz.sh [--quick] [SECONDS]
#   --quick    about 20 s per target (the bounded run of the test command)
#   SECONDS    time per target (default 300)
#
# The seeds (tests/fuzz/corpus/<target>/ and the matching fixtures) are copied
# to a scratch directory first, so a run never changes the repository; the
# video target's seeds (tiny MP4, MOV, MKV and AVI files) are written there by
# make-video-fixture, the image target's hostile images by make_image_seeds.
# Exits non-zero on any crash, leak, undefined behaviour,
# timeout or broken invariant, and prints the path of the input that caused it
# (kept under build-fuzz/artifacts/). Ends with one line of figures per target.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

seconds=300
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) seconds=20 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *[!0-9]*|'') echo "fuzz.sh: unknown argument '$1' (usage: scripts/fuzz.sh [--quick] [SECONDS])" >&2; exit 2 ;;
    *) seconds=$1 ;;
  esac
  shift
done

scripts/install-deps.sh full
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRACKREVIEW_FUZZ=ON -DTRACKREVIEW_GUI=OFF -DTRACKREVIEW_TESTS=OFF -DTRACKREVIEW_BENCH=OFF \
  -DTRACKREVIEW_BIN_DIR="$build/bin" >/dev/null
cmake --build "$build" --target fuzz -j"$(nproc)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/trackreview-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# One folder per run, so earlier findings are never overwritten; removed again
# when the run found nothing.
artifacts="$build/artifacts/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$artifacts"

# target | longest input | seed fixtures (find -path patterns under tests/fixtures)
# The lengths fit each format with room to spare: a CONFIG.txt is five short
# lines, a few dozen detection lines exercise every rule of the builder, and
# eleven shapes with some points each fill a few kilobytes of XML. The
# crossings target reads binary numbers (no fixtures, no dictionary): two
# paths of up to a few hundred points. The images target starts from small
# JPEGs and PNGs, the header bombs (tests/fuzz/corpus/images) and the hostile
# images of tests/fuzz/ImageSeeds.h. The manual counts target starts from two
# small CSV files (tests/fuzz/corpus/manual_counts). The video target reads a
# container from memory: tiny files of 8 frames, 64 x 48. A tracker-benchmark
# list of a few dozen rows reaches every rule of its reading, and a
# seqinfo.ini is a dozen short lines. A review.json with every section and a
# few dozen log entries fits in 4 KB (tests/fuzz/corpus/review). No single
# allocation may pass 512 MB, so a bomb decoded or a declared length trusted
# shows as a failure.
targets=(
  "config|1024|*/CONFIG*.txt"
  "detections|4096|*/detection*.txt"
  "drawings|8192|*.xml"
  "crossings|4096|"
  "images|65536|"
  "manual_counts|2048|"
  "video|65536|"
  "tracker_list|4096|"
  "seqinfo|2048|"
  "review|4096|"
)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

failed=()
summary=()
for entry in "${targets[@]}"; do
  IFS='|' read -r name maxlen pattern <<<"$entry"
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  if [ -d tests/fuzz/corpus/"$name" ]; then cp tests/fuzz/corpus/"$name"/* "$corpus"/; fi
  if [ "$name" = video ]; then
    fixture="$build/bin/make-video-fixture"
    small=(--frames 8 --width 64 --height 48 --gop 4)
    "$fixture" "${small[@]}" --bframes 2 "$corpus/h264-bframes.mp4"
    "$fixture" "${small[@]}" --bframes 2 --open-gop --fast-start "$corpus/h264-open-gop.mp4"
    "$fixture" "${small[@]}" --bframes 1 --rotate 90 "$corpus/h264-rotated.mkv"
    "$fixture" "${small[@]}" --codec mpeg4 --bframes 2 "$corpus/mpeg4.avi"
    "$fixture" "${small[@]}" --codec mpeg4 --bframes 0 --grey "$corpus/mpeg4-grey.mov"
  fi
  while IFS= read -r f; do
    rel=${f#tests/fixtures/}
    cp "$f" "$corpus/fixture-${rel//\//_}"
  done < <([ -n "$pattern" ] && find tests/fixtures -type f -path "tests/fixtures/$pattern")
  # Images that declare 2 GB chunks, huge sizes or oversized tiles, made by code.
  if [ "$name" = images ]; then
    "$build/tests/fuzz/make_image_seeds" tests/fuzz/corpus/images/small.jpg "$corpus"
  fi
  dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  log="$build/fuzz_$name.log"
  prefix="$artifacts/$name-"

  echo "== fuzz_$name: ${seconds}s, inputs up to $maxlen bytes, $(ls "$corpus" | wc -l) seeds"
  set +e
  "$build/tests/fuzz/fuzz_$name" "$corpus" \
    "${dict[@]}" -max_len="$maxlen" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2560 -malloc_limit_mb=512 -detect_leaks=1 -print_final_stats=1 \
    -artifact_prefix="$prefix" >"$log" 2>&1
  rc=$?
  set -e

  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+) .*/\1/p' <<<"$done_line")
  ft=$(sed -nE 's/.* ft: ([0-9]+) .*/\1/p' <<<"$done_line")
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log")
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+)/\1/p' "$log")
  corp=$(ls "$corpus" | wc -l)
  summary+=("$(printf '%-16s %6ss %12s runs %8s exec/s  cov %5s  ft %6s  corpus %5s' \
    "fuzz_$name" "$seconds" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$corp")")

  if [ $rc -ne 0 ]; then
    failed+=("fuzz_$name")
    echo "!! fuzz_$name failed (exit $rc); log: $log" >&2
    grep -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|invariant broken|SUMMARY:' "$log" | head -5 >&2 || true
    for f in "$prefix"*; do
      [ -e "$f" ] && echo "   input: $f  (reproduce: $build/tests/fuzz/fuzz_$name $f)" >&2
    done
  fi
done

rmdir "$artifacts" 2>/dev/null || true

echo
echo "Fuzz figures (sanitizers: address, undefined; cov = instrumented edges of our code):"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "No crash, leak or undefined behaviour found."
