#!/usr/bin/env bash
# Soak: plays a long generated sequence through in the real window and watches
# the program's resident memory (VmRSS) once a second. Prints the size after
# start-up, after PROCESS DATA (just before playback), at its peak and at the
# end, and the growth over the playback. Without DISPLAY a private Xvfb is
# started.
#
# Usage: scripts/soak.sh [FRAMES]              (default 5000; about 85 s at 60 fps)
# Environment:
#   SOAK_BUILD_DIR      build directory (default build-bench/, Release)
#   SOAK_MAX_GROWTH_KB  fail (exit 1) when the playback grows VmRSS by more than this
#   SOAK_SAMPLES        also write the samples here (CSV: seconds, VmRSS in kB)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
frames=${1:-5000}
build=${SOAK_BUILD_DIR:-$root/build-bench}

scripts/install-deps.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_TESTS=OFF -DTRACKREVIEW_BIN_DIR="$build/bin" >/dev/null
cmake --build "$build" --target trackreview make-demo-data -j"$(nproc)" >/dev/null

tmp=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "soak.sh: $*" >&2
  exit 1
}

# Small frames keep the data quick to make; memory per frame does not depend
# on the images staying, only on what the program keeps.
MAKE_DEMO_DATA=$build/bin/make-demo-data scripts/make-data.sh "$tmp/data" --frames "$frames" --width 320 \
  --height 200 >/dev/null

if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.err" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$tmp/xvfb.err")"
    sleep 0.1
  done
  [ -s "$tmp/display" ] || fail "Xvfb reported no display within 10 s"
  export DISPLAY=":$(head -n 1 "$tmp/display")"
fi

(cd "$tmp" && exec "$build/bin/trackreview") >"$tmp/app.out" 2>"$tmp/app.err" &
app_pid=$!
wid=""
for _ in $(seq 200); do
  kill -0 "$app_pid" 2>/dev/null || fail "trackreview ended before its window appeared: $(cat "$tmp/app.err")"
  # No window manager: the top-level window is a child of the root, found by its size.
  wid=$(xwininfo -root -children 2>/dev/null | awk '/ 1300x800[+-]/ { print $1; exit }')
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no 1300x800 window within 20 s"
xdo() { xdotool "$@" 2>>"$tmp/xdotool.err"; }
# On screen, and the pointer over an empty part of the window (keys go to the
# window under it; over the slider the arrow keys would move it).
xdo windowmove "$wid" 20 20
sleep 0.5
xdo mousemove --window "$wid" 1100 300

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status"; }
window_sum() { import -window "$wid" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }

sleep 1
rss_start=$(rss)
# Trails and labels are drawn during playback, as in a review session.
xdo key p
sleep 2
rss_before=$(rss)
xdo key space
started=$SECONDS

# One sample a second until the picture stops changing (playback has reached
# the last frame and the counter no longer moves), looked at every 5 s.
peak=$rss_before
samples=$tmp/samples.csv
echo "seconds,vmrss_kb" >"$samples"
last_sum=""
next_check=$((started + 5))
limit=$((frames / 20 + 120))  # far more than 60 fps needs
while :; do
  sleep 1
  kill -0 "$app_pid" 2>/dev/null || fail "trackreview ended during playback: $(cat "$tmp/app.err")"
  now=$(rss)
  elapsed=$((SECONDS - started))
  echo "$elapsed,$now" >>"$samples"
  [ "$now" -gt "$peak" ] && peak=$now
  if [ "$SECONDS" -ge "$next_check" ]; then
    next_check=$((SECONDS + 5))
    sum=$(window_sum)
    [ "$sum" = "$last_sum" ] && break
    last_sum=$sum
  fi
  [ "$elapsed" -lt "$limit" ] || fail "the picture still changes after $limit s"
done
rss_end=$(rss)
duration=$((SECONDS - started))

xdo key Escape
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
  fail "trackreview still runs 10 s after Escape"
fi
wait "$app_pid" || fail "trackreview ended with status $?"
app_pid=""

[ -n "${SOAK_SAMPLES:-}" ] && cp "$samples" "$SOAK_SAMPLES"
growth=$((rss_end - rss_before))
echo "soak: $frames frames of 320x200 played in about $duration s ($(($(wc -l <"$samples") - 1)) samples)"
echo "soak: VmRSS after start-up    ${rss_start} kB"
echo "soak: VmRSS before playback   ${rss_before} kB  (after PROCESS DATA)"
echo "soak: VmRSS peak              ${peak} kB"
echo "soak: VmRSS at the end        ${rss_end} kB"
echo "soak: growth over playback    ${growth} kB (end - before playback), peak - before $((peak - rss_before)) kB"
if [ -n "${SOAK_MAX_GROWTH_KB:-}" ] && [ "$growth" -gt "$SOAK_MAX_GROWTH_KB" ]; then
  fail "VmRSS grew by ${growth} kB, more than ${SOAK_MAX_GROWTH_KB} kB"
fi
