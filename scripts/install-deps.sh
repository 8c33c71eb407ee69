#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing trackreview need.
# Usage: scripts/install-deps.sh [run|test|full]   (default: test)
#   run   build and run the program (and its unit tests)
#   test  also the end-to-end tests: the quick test run (scripts/test.sh)
#   full  also the benchmarks and clang for the fuzz targets (scripts/test.sh
#         --full, scripts/bench.sh, scripts/fuzz.sh)
set -euo pipefail

what=${1:-test}
run_pkgs=(build-essential cmake pkg-config freeglut3-dev libopencv-core-dev
  libopencv-imgcodecs-dev libopencv-imgproc-dev libjpeg-dev libpng-dev libtinyxml-dev libfreetype-dev
  nlohmann-json3-dev fonts-liberation libfontconfig-dev libcairo2-dev zlib1g-dev libgtest-dev libgmock-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
test_pkgs=(xvfb xauth xdotool x11-utils imagemagick)
full_pkgs=(libbenchmark-dev clang libclang-rt-14-dev ffmpeg)

pkgs=("${run_pkgs[@]}")
case "$what" in
  run) ;;
  test) pkgs+=("${test_pkgs[@]}") ;;
  full) pkgs+=("${test_pkgs[@]}" "${full_pkgs[@]}") ;;
  *) echo "install-deps.sh: unknown set '$what' (run, test or full)" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
