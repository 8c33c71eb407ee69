#!/usr/bin/env bash
# CPU taken by the paused program: a 1280 x 720 sequence under Xvfb, paused on
# its first frame, CPU time over 10 s read from /proc/PID/stat (user + system
# ticks). With OLD_BINARY set (e.g. a build of the previous version), the old
# program is measured on the same data right before, side by side.
#
#   scripts/idle-cpu.sh [SECONDS]        e.g. OLD_BINARY=/path/to/old/trackreview scripts/idle-cpu.sh
#
# Prints one line per binary: "<label> <percent of one core>". Target: the new
# program at most 1 % of one core.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-10}
bin=${BIN_DIR:-$root/bin}
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "idle-cpu: $tool is not installed (scripts/install-deps.sh test)" >&2; exit 1; }
done
[ -x "$bin/trackreview" ] && [ -x "$bin/make-demo-data" ] || { echo "idle-cpu: build trackreview and make-demo-data first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trackreview-idle.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

MAKE_DEMO_DATA=$bin/make-demo-data "$root/scripts/make-data.sh" "$work/data" --frames 50 --width 1280 --height 720 >/dev/null

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

measure() {  # LABEL BINARY
  (cd "$work" && exec "$2") >/dev/null 2>&1 &
  app_pid=$!
  local wid="" i
  for i in $(seq 200); do
    wid=$(xwininfo -root -children 2>/dev/null | awk '/ 1300x800[+-]/ { print $1; exit }')
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "idle-cpu: no window from $2" >&2; exit 1; }
  # Settle: start-up work and the first frames are not idle time.
  sleep 3
  local before after
  before=$(cpu_ticks "$app_pid")
  sleep "$seconds"
  after=$(cpu_ticks "$app_pid")
  awk -v label="$1" -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf "%s %.2f %% of one core (%d ticks in %d s)\n", label, 100 * t / hz / s, t, s }'
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

[ -z "${OLD_BINARY:-}" ] || measure before "$OLD_BINARY"
measure after "$bin/trackreview"
