#!/usr/bin/env bash
# Playback rate in the real window: plays DATA_DIR's sequence for SECONDS at
# the default speed (max) with each program given, in turn, in a private Xvfb,
# and prints how many frames each read (the JPEGs whose access time moved past
# their modification time). Run two programs back to back (an older build and
# this one) several times: the ratio is the figure, the machine's speed drifts.
#
# Usage: scripts/playback-rate.sh DATA_DIR SECONDS PROGRAM [PROGRAM...]   (DATA_DIR named data)
#   e.g. bin/make-demo-data --frames 400 --width 1920 --height 1080 footage/data
#        scripts/make-data.sh --assets-only footage/data
#        scripts/playback-rate.sh footage/data 8 old/trackreview bin/trackreview
set -euo pipefail

[ $# -ge 3 ] || { sed -n '2,12p' "$0"; exit 2; }
data=$(cd "$1" && pwd)
seconds=$2
shift 2

fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$fdfile"' EXIT
for _ in $(seq 50); do [ -s "$fdfile" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$fdfile")"

read_frames() { stat -c '%X %Y' "$data"/frames/* | awk '$1 >= $2' | wc -l; }

for program in "$@"; do
  program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
  # Access times behind modification times: a read moves the access time on.
  touch -a -d 2020-01-01 "$data"/frames/* "$data"/masks/*
  touch -m "$data"/frames/* "$data"/masks/*
  (cd "$(dirname "$data")" && exec "$program" >/dev/null 2>&1) &
  app=$!
  sleep 3
  wid=$(xwininfo -root -children | awk '/1300x800\+/ {print $1; exit}')
  xdotool windowmove "$wid" 0 0 mousemove --window "$wid" 650 300 2>/dev/null
  before=$(read_frames)
  xdotool key space 2>/dev/null
  sleep "$seconds"
  xdotool key space 2>/dev/null
  sleep 0.3
  after=$(read_frames)
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  echo "$program: $((after - before)) frames in ${seconds} s"
done
