#!/usr/bin/env bash
# Remakes the README's screenshots from the demo data: runs the real program
# under a private Xvfb server, drives it with real key presses and clicks
# (PROCESS DATA, a jump to a busy frame, a selected track, a counting line)
# and saves the window.
#
# Usage: scripts/make-screenshots.sh [OUT_DIR]      (default: docs)
#   writes OUT_DIR/screenshot.png (the 600x420 demo sequence) and
#   OUT_DIR/screenshot-720p.png (a 1280x720 copy of it, scaled to fit).
# The programs are taken from $BIN_DIR (default: bin/ of this checkout; build
# them first, e.g. with scripts/run.sh). Needs Xvfb, xdotool, xwininfo and
# ImageMagick's import (scripts/install-deps.sh test installs them).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs}
: "${BIN_DIR:=$root/bin}"
mkdir -p "$out"
out=$(cd "$out" && pwd)

for tool in Xvfb xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "make-screenshots.sh: $tool is not installed (scripts/install-deps.sh test)" >&2; exit 1; }
done
for tool in trackreview make-demo-data trackreview-layout; do
  [ -x "$BIN_DIR/$tool" ] || { echo "make-screenshots.sh: $BIN_DIR/$tool is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/trackreview-shots.XXXXXX")
xvfb_pid=""
app_pid=""
finish() {
  local status=$?
  set +e
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  [ "$status" -eq 0 ] || { echo "--- program output"; tail -n 20 "$work"/*/console.* 2>/dev/null; } >&2
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 1' INT TERM

fail() {
  echo "make-screenshots.sh: $*" >&2
  exit 1
}

# A private X server; -displayfd picks a free display number.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb reported no display within 10 s"
export DISPLAY=":$(head -n 1 "$work/display")"

xdo() { xdotool "$@" 2>>"$work/xdotool.log" || fail "xdotool $* failed"; }
# Keys go to the window under the pointer; it rests over the frame, clear of the sliders.
keys() {
  xdo mousemove --window "$wid" 300 200
  sleep 0.05
  xdo key --delay 80 "$@"
}
click() {
  xdo mousemove --window "$wid" "$1" "$2"
  sleep 0.05
  xdo click 1
}
wait_output() { # TEXT TIMEOUT
  local end=$((SECONDS + $2))
  until grep -qF -- "$1" "$run/console.out"; do
    [ $SECONDS -lt $end ] || fail "no \"$1\" from trackreview within $2 s"
    kill -0 "$app_pid" 2>/dev/null || fail "trackreview ended early"
    sleep 0.1
  done
}

# shoot NAME FRAME [make-demo-data options]: the demo data made with the
# options, PROCESS DATA, frame FRAME, the next track selected, a counting line
# (slot 1) across the lanes at frame x 0.35 of the width, then the window
# saved as OUT_DIR/NAME.
shoot() {
  local name=$1 frame=$2
  shift 2
  run=$work/${name%.png}
  mkdir -p "$run/data"
  MAKE_DEMO_DATA=$BIN_DIR/make-demo-data "$root/scripts/make-data.sh" "$run/data" "$@" >/dev/null ||
    fail "could not make the demo data ($*)"
  : >"$run/console.out"
  (cd "$run" && exec "$BIN_DIR/trackreview") >"$run/console.out" 2>"$run/console.err" &
  app_pid=$!
  wid=""
  for _ in $(seq 200); do
    kill -0 "$app_pid" 2>/dev/null || fail "trackreview ended before its window appeared"
    # No window manager: the top-level window is a child of the root, found by its size.
    wid=$(xwininfo -root -children 2>/dev/null | awk '/ 1300x800[+-]/ { print $1; exit }')
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no 1300x800 window within 20 s"
  # Without a window manager the window starts at (-1, -1), partly off screen.
  xdo windowmove "$wid" 20 20
  sleep 0.5

  # Where the frame is drawn: window = frame pixel * scale + origin.
  local fx fy fw fh
  read -r fx fy fw fh < <(cd "$run" && "$BIN_DIR/trackreview-layout" data 2>/dev/null |
    awk -F'\t' '$1 == "#frame" { print $2, $3, $4, $5 }')
  [ -n "$fh" ] || fail "trackreview-layout reports no frame rectangle"
  at() { awk -v o="$1" -v size="$2" -v f="$3" 'BEGIN { printf "%d", o + size * f }'; }

  keys p
  wait_output " done loading. " 60
  keys g
  # shellcheck disable=SC2046
  keys $(echo "$frame" | sed 's/./& /g') Return
  sleep 0.3
  keys k
  # A line from the top lane down across the bike lane.
  keys 1
  click "$(at "$fx" "$fw" 0.35)" "$(at "$fy" "$fh" 0.30)"
  click "$(at "$fx" "$fw" 0.35)" "$(at "$fy" "$fh" 0.75)"
  keys 1
  # The pointer away from the panels and the frame, so nothing is hovered.
  xdo mousemove --window "$wid" 1290 5
  sleep 0.5
  import -window "$wid" "png:$out/$name" 2>>"$work/xdotool.log" || fail "screenshot $name failed"
  echo "make-screenshots.sh: wrote $out/$name"

  xdo mousemove --window "$wid" 300 200
  xdo key Escape
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

shoot screenshot.png 130
shoot screenshot-720p.png 130 --width 1280 --height 720
