# End-to-end test harness, sourced by every tests/e2e/test_*.sh.
#
# Runs the real trackreview in a private Xvfb server and drives it with XTEST
# input through xdotool, which is what a person's keyboard and mouse produce.
# Each test gets a temporary run folder with a data/ folder in it.
#
# Environment (CTest sets BIN_DIR and E2E_BUILD_DIR):
#   BIN_DIR        folder holding trackreview, make-demo-data, trackreview-layout,
#                  trackreview-imgdiff and trackreview-imgprobe
#   E2E_BUILD_DIR  a failing test keeps its screenshots, console output and
#                  input log in $E2E_BUILD_DIR/e2e-artifacts/<test name>/
#   E2E_KEEP=1     keep them for passing tests too
#
# A test reads like this:
#   . "$(dirname "$0")/lib.sh"
#   e2e_make_data --frames 40 --roi "-500, -500, 10, 10"
#   e2e_start_app
#   e2e_key Right
#   e2e_wait_frame $((FIRST_FRAME + 1))
#   e2e_stop_app
#   e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
#   e2e_pass
#
# Coordinates are window pixels (origin at the window's top-left corner).
# Keys use xdotool's names: space, Right, Left, Up, Down, Escape, p, period...

set -euo pipefail

E2E_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${BIN_DIR:=$E2E_SOURCE_DIR/bin}"
: "${E2E_BUILD_DIR:=$E2E_SOURCE_DIR/build}"
E2E_TEST_NAME=$(basename "$0" .sh)
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/trackreview-e2e.XXXXXX")
RUN_DIR=$E2E_TMP/run
DATA_DIR=$RUN_DIR/data
E2E_SHOTS=$E2E_TMP/shots
APP_OUT=$E2E_TMP/console.out
APP_ERR=$E2E_TMP/console.err
E2E_INPUT_LOG=$E2E_TMP/input.log
mkdir -p "$DATA_DIR" "$E2E_SHOTS"
: >"$APP_OUT"
: >"$APP_ERR"
: >"$E2E_INPUT_LOG"

XVFB_PID=""
APP_PID=""
APP_STATUS=""
WID=""
SHOT=""
E2E_SHOT_SEQ=0
E2E_START=$EPOCHREALTIME

# Where the pointer rests while keys are sent: over the frame image, clear of
# every widget (arrow keys also act on a slider under the pointer).
E2E_REST_X=300
E2E_REST_Y=200

# ---------------------------------------------------------------- reporting

e2e_log() {
  local us=$((${EPOCHREALTIME/./} - ${E2E_START/./}))
  printf '[%s +%d.%01ds] %s\n' "$E2E_TEST_NAME" $((us / 1000000)) $((us / 100000 % 10)) "$*"
}

e2e_fail() {
  e2e_log "FAIL: $*"
  exit 1
}

e2e_pass() {
  e2e_log "PASS"
  exit 0
}

e2e_expect_eq() { # ACTUAL EXPECTED WHAT
  [ "$1" = "$2" ] || e2e_fail "$3: expected '$2', got '$1'"
}

e2e_cleanup() {
  local status=$?
  set +e
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    # The screen as it was when the test failed (not e2e_shot: nothing here may exit).
    [ "$status" -ne 0 ] && [ -n "$WID" ] && import -window "$WID" "png:$E2E_SHOTS/at-failure.png" 2>/dev/null
    kill "$APP_PID" 2>/dev/null
    for _ in $(seq 20); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  if [ "$status" -ne 0 ] || [ "${E2E_KEEP:-0}" = 1 ]; then
    local keep=$E2E_BUILD_DIR/e2e-artifacts/$E2E_TEST_NAME
    rm -rf "$keep"
    mkdir -p "$keep"
    cp -r "$E2E_SHOTS/." "$keep/" 2>/dev/null
    cp "$APP_OUT" "$keep/console.out" 2>/dev/null
    cp "$APP_ERR" "$keep/console.err" 2>/dev/null
    cp "$E2E_INPUT_LOG" "$keep/input.log" 2>/dev/null
    cp "$DATA_DIR/CONFIG.txt" "$keep/CONFIG.txt" 2>/dev/null
    if [ "$status" -ne 0 ]; then
      echo "--- program standard output (last lines)"; tail -n 20 "$APP_OUT"
      echo "--- program standard error (last lines)"; tail -n 20 "$APP_ERR"
      echo "--- screenshots and console kept in $keep"
    fi
  fi
  rm -rf "$E2E_TMP"
  exit "$status"
}
trap e2e_cleanup EXIT
trap 'exit 1' INT TERM

for tool in Xvfb xdotool xwininfo import; do
  command -v "$tool" >/dev/null ||
    e2e_fail "$tool is not installed (scripts/install-deps.sh test installs it)"
done
for tool in trackreview make-demo-data trackreview-imgdiff trackreview-imgprobe; do
  [ -x "$BIN_DIR/$tool" ] || e2e_fail "$BIN_DIR/$tool is not built"
done

# ---------------------------------------------------------------- data

# e2e_make_data [make-demo-data options]: the demo sequence and the fonts in
# $DATA_DIR, then e2e_read_config. TRUTH_FILE lists the objects as drawn:
# "id car|bike|noise firstFrame lastFrame", in order of first appearance
# (the classes hold for the default 600 x 420 frames).
e2e_make_data() {
  TRUTH_FILE=$E2E_TMP/truth.txt
  MAKE_DEMO_DATA=$BIN_DIR/make-demo-data "$E2E_SOURCE_DIR/scripts/make-data.sh" "$DATA_DIR" \
    --truth "$TRUTH_FILE" "$@" >/dev/null ||
    e2e_fail "could not make the demo data"
  rm -f "$E2E_TMP/layout.tsv"
  e2e_read_config
}

# e2e_new_run NAME [FROM_DATA_DIR]: from now on RUN_DIR is $E2E_TMP/NAME and
# DATA_DIR its data/ folder, a copy of FROM_DATA_DIR or empty; for tests that
# try several data folders under one X server.
e2e_new_run() {
  RUN_DIR=$E2E_TMP/$1
  DATA_DIR=$RUN_DIR/data
  rm -rf "$RUN_DIR"
  rm -f "$E2E_TMP/layout.tsv"
  mkdir -p "$DATA_DIR"
  [ -z "${2:-}" ] || cp -r "$2/." "$DATA_DIR/"
}

# Sets FRAME_FOLDER, COMPANION_FOLDER, DETECTION_LIST, FIRST_FRAME, LAST_FRAME,
# FRAME_W and FRAME_H from the data folder, the way the program derives them.
e2e_read_config() {
  local cfg=$DATA_DIR/CONFIG.txt list
  FRAME_FOLDER=$(sed -n 1p "$cfg")
  COMPANION_FOLDER=$(sed -n 2p "$cfg")
  list=$DATA_DIR/$(sed -n 3p "$cfg")
  DETECTION_LIST=$list
  LAST_FRAME=$(($(sed -n 4p "$cfg") - 1))
  FIRST_FRAME=$(head -n 1 "$list" | sed 's/ : .*//')
  read -r FRAME_W FRAME_H < <("$BIN_DIR/trackreview-imgprobe" size "$(e2e_frame_file "$FIRST_FRAME")")
}

# e2e_truth CLASS: the objects of that class (car, bike or noise) in TRUTH_FILE,
# one "id firstFrame lastFrame" line each, in order of first appearance.
e2e_truth() { awk -v class="$1" '$2 == class { print $1, $3, $4 }' "$TRUTH_FILE"; }

# e2e_centres ID FROM TO: where the detection list puts the object's box
# centre in the frames FROM to TO, one "FRAME X Y" line per frame that names
# it, in window pixels (image pixels shifted by the frame image's place, 20, 10).
e2e_centres() {
  awk -v id="$1" -v from="$2" -v to="$3" -v first="$FIRST_FRAME" '
    { f = first + NR - 1 }
    f < from || f > to { next }
    split($0, head, " : ") >= 2 {
      n = split(head[2], objects, ", ")
      for (i = 1; i < n; i++)
        if (split(objects[i], v, " ") >= 6 && v[1] == id)
          printf "%d %g %g\n", f, v[3] + v[5] * 0.5 + 20, v[4] + v[6] * 0.5 + 10
    }' "$DETECTION_LIST"
}

# e2e_box ID FRAME: the object's box at that frame as "LEFT TOP RIGHT BOTTOM"
# in window pixels; nothing when the frame does not name it or names the
# all-zero box (no box is drawn for that).
e2e_box() {
  awk -v id="$1" -v at="$2" -v first="$FIRST_FRAME" '
    first + NR - 1 != at { next }
    split($0, head, " : ") >= 2 {
      n = split(head[2], objects, ", ")
      for (i = 1; i < n; i++)
        if (split(objects[i], v, " ") >= 6 && v[1] == id && (v[3] != 0 || v[4] != 0 || v[5] != 0 || v[6] != 0))
          printf "%g %g %g %g\n", v[3] + 20, v[4] + 10, v[3] + v[5] + 20, v[4] + v[6] + 10
    }' "$DETECTION_LIST"
}

e2e_frame_file() { printf '%s/%s/%07d.jpg' "$DATA_DIR" "$FRAME_FOLDER" "$1"; }
e2e_companion_file() { printf '%s/%s/%07d.png' "$DATA_DIR" "$COMPANION_FOLDER" "$1"; }

# e2e_layout NAME: sets LX LY LW LH to the widget's rectangle in window
# pixels, as trackreview-layout reports it for this data folder (asked once
# per test; e2e_make_data asks again).
e2e_layout() {
  local cache=$E2E_TMP/layout.tsv line
  if [ ! -s "$cache" ]; then
    [ -x "$BIN_DIR/trackreview-layout" ] || e2e_fail "$BIN_DIR/trackreview-layout is not built"
    (cd "$RUN_DIR" && "$BIN_DIR/trackreview-layout" "$DATA_DIR") >"$cache" 2>/dev/null ||
      e2e_fail "trackreview-layout failed on $DATA_DIR"
  fi
  line=$(awk -F'\t' -v name="$1" '$1 == name { print $2, $3, $4, $5; exit }' "$cache")
  [ -n "$line" ] || e2e_fail "trackreview-layout reports no widget named '$1'"
  read -r LX LY LW LH <<<"$line"
}

# ---------------------------------------------------------------- X server

e2e_start_xvfb() {
  local fdfile=$E2E_TMP/display
  # -displayfd picks a free display number and reports it once the server is ready.
  # -noreset: a program that ends must not make the server reset under the next one.
  Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$fdfile" 2>"$E2E_TMP/xvfb.err" &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$fdfile" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.err")"
    sleep 0.1
  done
  [ -s "$fdfile" ] || e2e_fail "Xvfb reported no display within 10 s"
  export DISPLAY=":$(head -n 1 "$fdfile")"
  e2e_log "Xvfb on $DISPLAY"
}

# ---------------------------------------------------------------- the program

# e2e_start_app [ARGUMENTS...]: runs trackreview (with these arguments) with
# $RUN_DIR as its working directory, finds its 1300 x 800 window (WID) and
# moves it on screen.
e2e_start_app() {
  [ -n "$XVFB_PID" ] || e2e_start_xvfb
  : >"$APP_OUT"
  : >"$APP_ERR"
  APP_STATUS=""
  # E2E_ULIMIT_V (kB), when set, limits the program's address space.
  (cd "$RUN_DIR" && { [ -z "${E2E_ULIMIT_V:-}" ] || ulimit -v "$E2E_ULIMIT_V"; } &&
    exec "$BIN_DIR/trackreview" "$@") >"$APP_OUT" 2>"$APP_ERR" &
  APP_PID=$!
  WID=""
  local i
  for i in $(seq 200); do
    kill -0 "$APP_PID" 2>/dev/null || {
      wait "$APP_PID" && APP_STATUS=0 || APP_STATUS=$?
      APP_PID=""
      e2e_fail "trackreview ended with status $APP_STATUS before its window appeared"
    }
    # No window manager: the top-level window is a child of the root, found by its size.
    WID=$(xwininfo -root -children 2>/dev/null | awk '/ 1300x800[+-]/ { print $1; exit }')
    [ -n "$WID" ] && break
    sleep 0.1
  done
  [ -n "$WID" ] || e2e_fail "no 1300x800 window within 20 s"
  # Without a window manager the window starts at (-1, -1), partly off screen.
  xdotool windowmove "$WID" 20 20 2>>"$E2E_INPUT_LOG"
  for i in $(seq 50); do
    [ "$(e2e_window_geometry)" = "1300x800+20+20" ] && break
    sleep 0.1
  done
  e2e_log "trackreview (pid $APP_PID) window $WID at $(e2e_window_geometry)"
}

# The window's WIDTHxHEIGHT+X+Y on the screen.
e2e_window_geometry() {
  xwininfo -id "$WID" 2>/dev/null | awk '
    /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
    END { printf "%sx%s+%s+%s\n", w, h, x, y }'
}

# e2e_wait_window_size WIDTHxHEIGHT [TIMEOUT]
e2e_wait_window_size() {
  local end=$((SECONDS + ${2:-5})) size
  while :; do
    size=$(e2e_window_geometry | cut -d+ -f1)
    [ "$size" = "$1" ] && return 0
    [ $SECONDS -lt $end ] || e2e_fail "window is $size, not $1"
    sleep 0.1
  done
}

e2e_app_running() { [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; }

# e2e_wait_exit [TIMEOUT]: waits for the program to end; APP_STATUS is its
# exit status.
e2e_wait_exit() {
  local timeout=${1:-10} i
  for i in $(seq $((timeout * 10))); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$APP_PID" 2>/dev/null && e2e_fail "trackreview still runs $timeout s later"
  wait "$APP_PID" && APP_STATUS=0 || APP_STATUS=$?
  APP_PID=""
  WID=""
  e2e_log "trackreview ended with status $APP_STATUS"
}

# e2e_stop_app: Escape, as a person ends the program; sets APP_STATUS.
e2e_stop_app() {
  e2e_key Escape
  e2e_wait_exit 10
}

# ---------------------------------------------------------------- input

e2e_xdo() {
  echo "xdotool $*" >>"$E2E_INPUT_LOG"
  # xdotool warns about XGetInputFocus without a window manager; keep that out of the test output.
  xdotool "$@" 2>>"$E2E_INPUT_LOG" || e2e_fail "xdotool $* failed"
}

# e2e_pointer X Y: moves the pointer over the window.
e2e_pointer() { e2e_xdo mousemove --window "$WID" "$1" "$2"; }

# e2e_key KEY...: real key presses with the pointer resting over the frame.
e2e_key() { e2e_key_at "$E2E_REST_X" "$E2E_REST_Y" "$@"; }

# e2e_key_at X Y KEY...: the same with the pointer resting at (X, Y).
e2e_key_at() {
  local x=$1 y=$2
  shift 2
  e2e_pointer "$x" "$y"
  sleep 0.05
  e2e_xdo key --delay 60 "$@"
}

# e2e_click X Y [BUTTON]
e2e_click() {
  e2e_pointer "$1" "$2"
  sleep 0.05
  e2e_xdo click "${3:-1}"
}

# e2e_drag X1 Y1 X2 Y2: press at the first point, move in steps, release at
# the second.
e2e_drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 steps=8 i
  e2e_pointer "$x1" "$y1"
  sleep 0.05
  e2e_xdo mousedown 1
  for i in $(seq 1 $steps); do
    sleep 0.03
    e2e_pointer $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
  done
  sleep 0.05
  e2e_xdo mouseup 1
}

# ---------------------------------------------------------------- screen

# e2e_shot NAME: screenshot of the window's content (1300 x 800); SHOT is its path.
e2e_shot() {
  E2E_SHOT_SEQ=$((E2E_SHOT_SEQ + 1))
  SHOT=$(printf '%s/%02d-%s.png' "$E2E_SHOTS" "$E2E_SHOT_SEQ" "$1")
  import -window "$WID" "png:$SHOT" 2>>"$E2E_INPUT_LOG" || e2e_fail "screenshot '$1' failed"
}

# e2e_diff SHOT X Y IMAGE_FILE: prints the number of pixels of the region at
# (X, Y) that differ from the decoded image.
e2e_diff() { "$BIN_DIR/trackreview-imgdiff" "$@" 2>/dev/null || true; }

# e2e_wait_until NAME TIMEOUT COMMAND...: takes screenshots until COMMAND,
# which looks at $SHOT, succeeds; returns 1 after TIMEOUT seconds. Only the
# last screenshot of the wait is kept.
e2e_wait_until() {
  local name=$1 timeout=$2
  shift 2
  local end=$((SECONDS + timeout)) tries=0
  while :; do
    if [ "$tries" -gt 0 ]; then
      rm -f "$SHOT"
      E2E_SHOT_SEQ=$((E2E_SHOT_SEQ - 1))
    fi
    tries=$((tries + 1))
    e2e_shot "$name"
    "$@" && return 0
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# e2e_regions_match X Y FILE [X Y FILE]...: true when $SHOT shows every image
# file at its place; otherwise E2E_MISMATCH says where it does not.
e2e_regions_match() {
  E2E_MISMATCH=$("$BIN_DIR/trackreview-imgdiff" "$SHOT" "$@" 2>&1 >/dev/null) && return 0
  E2E_MISMATCH=${E2E_MISMATCH//"$DATA_DIR"\//}
  return 1
}

# e2e_wait_screen NAME TIMEOUT X Y FILE [X Y FILE]...: waits until every
# region shows its image file exactly.
e2e_wait_screen() {
  local name=$1 timeout=$2
  shift 2
  e2e_wait_until "$name" "$timeout" e2e_regions_match "$@" || e2e_fail "$name: not on screen after $timeout s: $E2E_MISMATCH"
}

# e2e_count SHOT X Y W H R G B [TOL]: pixels of the rectangle of that colour.
e2e_count() { "$BIN_DIR/trackreview-imgprobe" count "$@"; }

# e2e_pixels SHOT X Y [X Y]...: the colour of each pixel as "R G B", one line
# each (one ImageMagick call, much cheaper than a probe per pixel).
e2e_pixels() {
  local shot=$1 format="" c
  shift
  while [ $# -ge 2 ]; do
    for c in r g b; do format+="%[fx:int(255*p{$1,$2}.$c+0.5)] "; done
    format="${format% }\n"
    shift 2
  done
  convert "$shot" -format "$format" info: 2>/dev/null || e2e_fail "cannot read pixels of $shot"
}

# e2e_frame_regions N: the arguments of e2e_wait_screen for frame N: its JPEG
# at (20, 10) and its companion PNG at (W + 40, 10).
e2e_frame_regions() {
  echo 20 10 "$(e2e_frame_file "$1")" $((FRAME_W + 40)) 10 "$(e2e_companion_file "$1")"
}

# e2e_wait_frame N [TIMEOUT]: waits until the window shows frame N and its companion.
e2e_wait_frame() {
  local regions
  read -r -a regions <<<"$(e2e_frame_regions "$1")"
  e2e_wait_screen "frame-$1" "${2:-10}" "${regions[@]}"
}

# e2e_shows_frame N: true when $SHOT shows frame N and its companion.
e2e_shows_frame() {
  local regions
  read -r -a regions <<<"$(e2e_frame_regions "$1")"
  e2e_regions_match "${regions[@]}"
}

# ---------------------------------------------------------------- console

# e2e_wait_output TEXT [TIMEOUT] [FILE]: waits until the program's standard
# output (or FILE, e.g. "$APP_ERR") holds TEXT.
e2e_wait_output() {
  local text=$1 timeout=${2:-10} file=${3:-$APP_OUT}
  local end=$((SECONDS + timeout))
  until grep -qF -- "$text" "$file"; do
    [ $SECONDS -lt $end ] || e2e_fail "no '$text' in $(basename "$file") after $timeout s"
    sleep 0.1
  done
}

# e2e_wait_file PATH [TIMEOUT]
e2e_wait_file() {
  local end=$((SECONDS + ${2:-10}))
  until [ -e "$1" ]; do
    [ $SECONDS -lt $end ] || e2e_fail "$1 did not appear within ${2:-10} s"
    sleep 0.1
  done
}

# The end of a soak: after playback reached the last frame (the loop that waits
# for it ends just before), checks the program is still running and quiet,
# quits it, and checks the resident memory sampled by "$sampler" into
# "$samples" grew by at most $bound_kb kB between frame 500 and the end.
# Uses t_play (when playback started), frames and rss_processed of the caller.
e2e_soak_memory_check() {
  local t_end fps rss_500 rss_end rss_peak n growth
  t_end=$EPOCHREALTIME
  # A few samples with the last frame on screen.
  sleep 3
  e2e_app_running || e2e_fail "trackreview ended after playback"
  [ ! -s "$APP_ERR" ] || e2e_fail "unexpected standard error: $(head -n 3 "$APP_ERR")"
  e2e_stop_app
  e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
  wait "$sampler" 2>/dev/null || true

  # The frame reached at each sample follows from the playback rate, which the
  # time to the last frame gives (the program paces itself; Xvfb has no vsync).
  read -r fps rss_500 rss_end rss_peak n < <(awk -v t0="$t_play" -v t1="$t_end" -v frames="$frames" '
    BEGIN { fps = (frames - 1) / (t1 - t0); t500 = t0 + 500 / fps }
    $2 == "" { next }
    { n++; if ($2 > peak) peak = $2; last = $2 }
    rss500 == "" && $1 >= t500 { rss500 = $2 }
    END { printf "%.1f %s %s %s %d\n", fps, rss500, last, peak, n }' "$samples")
  { [ -n "$rss_500" ] && [ "$n" -ge 10 ]; } || e2e_fail "too few memory samples ($n): $(tail -n 3 "$samples")"
  growth=$((rss_end - rss_500))
  e2e_log "$frames frames at $fps frames/s; VmRSS after processing ${rss_processed} kB, after 500 frames ${rss_500} kB, at the end ${rss_end} kB, peak ${rss_peak} kB; growth ${growth} kB (bound ${bound_kb} kB, $n samples)"
  [ "$growth" -le "$bound_kb" ] || e2e_fail "VmRSS grew by $growth kB between frame 500 and the end (bound $bound_kb kB)"
  [ "$growth" -ge "-$bound_kb" ] || e2e_fail "VmRSS fell by $((-growth)) kB between frame 500 and the end: the samples are off"
}
