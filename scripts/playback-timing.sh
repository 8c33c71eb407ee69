#!/usr/bin/env bash
# Where the time of playback goes, per thread, against the bare decode of the
# same frames in the same run. Plays DATA_DIR's sequence at max speed for
# SECONDS in a private Xvfb with the program's timing log on
# (TRACKREVIEW_TIMING), quits with Escape and prints the log: one line per
# thread and stage (decode, convert, resize, upload, draw, wait, ...) with
# count, seconds and mean milliseconds, and the frames shown per second.
# Then times the bare decode of as many frames with ffmpeg: a video on line 1
# with `ffmpeg -threads N` (N = cores), JPEG/PNG folders on lines 1 and 2
# decoded on one thread. The ratio of the two rates is the figure (the
# machine's speed drifts; run it a few times).
#
# Usage: scripts/playback-timing.sh DATA_DIR SECONDS [PROGRAM]   (DATA_DIR named data)
#   e.g. bin/make-demo-data --video --frames 600 --width 1920 --height 1080 footage/data
#        scripts/make-data.sh --assets-only footage/data
#        scripts/playback-timing.sh footage/data 10
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 2 ] || { sed -n '2,16p' "$0"; exit 2; }
data=$(cd "$1" && pwd)
seconds=$2
program=${3:-$root/bin/trackreview}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
log=$(mktemp)
fdfile=$(mktemp)

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$fdfile" "$log"' EXIT
for _ in $(seq 50); do [ -s "$fdfile" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$fdfile")"

(cd "$(dirname "$data")" && TRACKREVIEW_TIMING=$log exec "$program" >/dev/null 2>&1) &
app=$!
wid=""
for _ in $(seq 100); do
  wid=$(xwininfo -root -children | awk '/ 1300x800[+-]/ {print $1; exit}')
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "playback-timing.sh: no window" >&2; exit 1; }
sleep 2
xdotool windowmove "$wid" 0 0 mousemove --window "$wid" 650 300 2>/dev/null
xdotool key space 2>/dev/null
sleep "$seconds"
xdotool key Escape 2>/dev/null
wait "$app" || true

shown=$(awk -F'\t' '$2 == "shown" { n += $3 } END { print n + 0 }' "$log")
played=$(awk -F'\t' '$1 == "seconds" { print $2 }' "$log")
echo "thread	stage	count	seconds	mean ms"
sed 1d "$log"
rate=$(awk -v n="$shown" -v s="$seconds" 'BEGIN { printf "%.1f", n / s }')
echo "program: $shown frames shown in about $seconds s of playing ($rate fps; log covers $played s)"

# The bare decode of as many frames (at least 50).
frames=$((shown > 50 ? shown : 50))
line1=$(sed -n 1p "$data/CONFIG.txt")
line2=$(sed -n 2p "$data/CONFIG.txt")
bare() { # ARGS...: seconds ffmpeg takes
  local start end
  start=$(date +%s.%N)
  ffmpeg -nostdin -v error "$@" -f null - || return 1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
if [ -f "$data/$line1" ]; then
  t=$(bare -threads "$(nproc)" -i "$data/$line1" -frames:v "$frames")
  what="ffmpeg -threads $(nproc) on $line1"
else
  t1=$(bare -threads 1 -start_number 0 -i "$data/$line1/%07d.jpg" -frames:v "$frames")
  t2=0
  [ "$line2" = "-" ] || t2=$(bare -threads 1 -start_number 0 -i "$data/$line2/%07d.png" -frames:v "$frames")
  t=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.3f", a + b }')
  what="one thread decoding $line1 and $line2 (ffmpeg -threads 1)"
fi
bare_rate=$(awk -v n="$frames" -v s="$t" 'BEGIN { printf "%.1f", n / s }')
echo "bare: $frames frames in $t s ($bare_rate fps): $what"
awk -v a="$rate" -v b="$bare_rate" 'BEGIN { printf "ratio: %.2fx the bare decode\n", a / b }'
