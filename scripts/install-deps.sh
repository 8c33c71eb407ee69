#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing trackreview need.
# Usage: scripts/install-deps.sh [run|test]   (default: test, which is a superset)
set -euo pipefail

what=${1:-test}
run_pkgs=(build-essential cmake pkg-config freeglut3-dev libopencv-core-dev
  libopencv-imgcodecs-dev libopencv-imgproc-dev libjpeg-dev libpng-dev libtinyxml-dev libfreetype-dev
  nlohmann-json3-dev fonts-liberation libfontconfig-dev libcairo2-dev libgtest-dev libgmock-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)
test_pkgs=(libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick
  clang libclang-rt-14-dev ffmpeg)

pkgs=("${run_pkgs[@]}")
[ "$what" = test ] && pkgs+=("${test_pkgs[@]}")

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
