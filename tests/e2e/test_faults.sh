#!/usr/bin/env bash
# Bad input in the real window, one data folder per fault: the program keeps
# running, shows what it can, reports each problem once in one line naming
# the file, and never loses gt.xml. Also a missing CONFIG.txt, which ends the
# program before any window.
. "$(dirname "$0")/lib.sh"

# One small sequence, copied into a fresh run folder for each fault. The region
# of interest lies off screen so the images must match their files exactly.
e2e_new_run base
e2e_make_data --frames 30 --width 320 --height 240 --roi "-500, -500, 10, 10"
base=$DATA_DIR
e2e_expect_eq "$FIRST_FRAME $LAST_FRAME $FRAME_W $FRAME_H" "0 29 320 240" "generated sequence"
bg=(50 50 50) # the window background

# fault NAME: a fresh copy of the sequence to break.
fault() {
  e2e_new_run "$1" "$base"
  e2e_log "---- $1"
}

# expect_errors N PATTERN WHAT: standard error holds exactly N lines, each
# naming a file that matches PATTERN, no two alike.
expect_errors() {
  local n lines
  n=$(wc -l <"$APP_ERR")
  [ "$n" = "$1" ] || e2e_fail "$3: $n lines on standard error, expected $1: $(cat "$APP_ERR")"
  lines=$(grep -cE -- "$2" "$APP_ERR" || true)
  [ "$lines" = "$1" ] || e2e_fail "$3: not every line names a file matching '$2': $(cat "$APP_ERR")"
  [ "$(sort -u "$APP_ERR" | wc -l)" = "$1" ] || e2e_fail "$3: a problem reported twice: $(cat "$APP_ERR")"
}

# expect_counted_missing PATTERN WHAT: standard error has two lines matching
# PATTERN (the first missing file of each folder) and otherwise only summary
# lines ("N more frames without a ...").
expect_counted_missing() {
  local named others
  named=$(grep -cE -- "$1" "$APP_ERR" || true)
  [ "$named" = 2 ] || e2e_fail "$2: $named lines naming a first missing file, expected 2: $(cat "$APP_ERR")"
  others=$({ grep -vE -- "$1| more frames? without a " "$APP_ERR" || true; } | wc -l)
  [ "$others" = 0 ] || e2e_fail "$2: lines other than the first missing files and summaries: $(cat "$APP_ERR")"
}

# wait_errors N: waits until standard error has N lines (then a moment for more).
wait_errors() {
  local end=$((SECONDS + ${2:-10}))
  until [ "$(wc -l <"$APP_ERR")" -ge "$1" ]; do
    [ $SECONDS -lt $end ] || e2e_fail "expected $1 lines on standard error, got: $(cat "$APP_ERR")"
    sleep 0.1
  done
  sleep 0.3
}

# bare X Y W H: true when that rectangle of $SHOT is window background only.
bare() { [ "$(e2e_count "$SHOT" "$1" "$2" "$3" "$4" "${bg[@]}")" = $(($3 * $4)) ]; }

# alive_then_escape: the program survived the inputs and ends cleanly.
alive_then_escape() {
  e2e_app_running || e2e_fail "trackreview is no longer running"
  e2e_stop_app
  e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
}

# step_to N: arrow keys from frame CUR to frame N (CUR follows).
CUR=0
step_to() {
  local keys=() key=Right i
  [ "$1" -lt "$CUR" ] && key=Left
  for i in $(seq $((${1} > CUR ? $1 - CUR : CUR - $1))); do keys+=("$key"); done
  [ ${#keys[@]} -eq 0 ] || e2e_key "${keys[@]}"
  CUR=$1
}

# A frame without its JPEG leaves its place bare: the view keeps the frame
# size the run declares, so the companion stays at x = W + 40.
companion_alone() { bare 20 10 "$FRAME_W" "$FRAME_H" && e2e_regions_match $((FRAME_W + 40)) 10 "$(e2e_companion_file "$1")"; }
# A frame without its companion: the JPEG in place, bare background to its right.
frame_alone() { e2e_regions_match 20 10 "$(e2e_frame_file "$1")" && bare $((FRAME_W + 40)) 10 "$FRAME_W" "$FRAME_H"; }
nothing_shown() { bare 20 10 $((2 * FRAME_W + 20)) "$FRAME_H"; }

# frame_5_warns_once WHAT PATTERN [CHECK]: with frame 5 broken, the program
# starts, steps to 5, on to 6, down to 4 and back to 5; CHECK 5 must hold both
# times frame 5 is shown (without CHECK, frame 5 need only be reached), and
# standard error holds one line, naming a file that matches PATTERN.
frame_5_warns_once() {
  local what=$1 pattern=$2 check=${3:-}
  e2e_start_app
  e2e_wait_frame 0
  CUR=0
  step_to 5
  if [ -n "$check" ]; then
    e2e_wait_until frame-5 10 "$check" 5 || e2e_fail "frame 5 ($what): ${E2E_MISMATCH:-$check does not hold}"
  else
    e2e_wait_frame 5
  fi
  step_to 6
  e2e_wait_frame 6
  step_to 4
  e2e_wait_frame 4
  step_to 5
  if [ -n "$check" ]; then
    e2e_wait_until frame-5-again 10 "$check" 5 || e2e_fail "frame 5 again ($what): ${E2E_MISMATCH:-$check does not hold}"
  else
    e2e_wait_frame 5
  fi
  expect_errors 1 "$pattern" "$what"
  alive_then_escape
}

# ---------------------------------------------------------------- images
fault missing-frames
# A gap in the middle: JPEGs 10-12 and PNGs 12-14 are missing.
rm "$(e2e_frame_file 10)" "$(e2e_frame_file 11)" "$(e2e_frame_file 12)"
rm "$(e2e_companion_file 12)" "$(e2e_companion_file 13)" "$(e2e_companion_file 14)"
e2e_start_app
e2e_wait_frame 0
# Played through twice (paused at the end, back to the start with the slider),
# then stepped through: six files, six lines.
e2e_layout "TIME: #bar"
for _ in 1 2; do
  e2e_key space
  e2e_wait_frame "$LAST_FRAME" 30
  e2e_key space
  e2e_drag $((LX + LW / 2)) $((LY + LH / 2)) $((LX - 30)) $((LY + LH / 2))
  e2e_wait_frame 0
done
CUR=0
step_to 11
e2e_wait_until frame-11 10 companion_alone 11 || e2e_fail "frame 11 (no JPEG): not the companion alone in its place: ${E2E_MISMATCH:-the frame area is not bare}"
step_to 12
e2e_wait_until frame-12 10 nothing_shown || e2e_fail "frame 12 (no files): the image area is not bare"
step_to 13
e2e_wait_until frame-13 10 frame_alone 13 || e2e_fail "frame 13 (no PNG): not the JPEG alone: ${E2E_MISMATCH:-something right of it}"
step_to 15
e2e_wait_frame 15
# Missing files are counted, not listed: one line per folder naming its first
# missing file; later ones only in a summary line, at most one per 10 s.
expect_counted_missing "/(frames/0000010\.jpg|masks/0000012\.png) is missing" "missing files"
alive_then_escape

fault empty-jpeg
: >"$(e2e_frame_file 5)"
# Drawn as an empty image: the companion moves to x = 40.
frame_5_warns_once "0-byte JPEG" "frames/0000005\.jpg" companion_alone

fault truncated-png
png=$(e2e_companion_file 5)
head -c $(($(stat -c %s "$png") / 2)) "$png" >"$png.half"
mv "$png.half" "$png"
frame_5_warns_once "truncated PNG" "masks/0000005\.png" frame_alone

fault truncated-jpeg
# Half a JPEG decodes in part: what it gives is shown, and one line names it.
jpg=$(e2e_frame_file 5)
head -c $(($(stat -c %s "$jpg") / 2)) "$jpg" >"$jpg.half"
mv "$jpg.half" "$jpg"
frame_5_warns_once "truncated JPEG" "frames/0000005\.jpg"

fault size-change
# Frames 10 on are 400 x 300: the companion moves to 400 + 40.
e2e_new_run larger
e2e_make_data --frames 30 --width 400 --height 300 --roi "-500, -500, 10, 10"
larger=$DATA_DIR
e2e_new_run size-change "$base"
e2e_read_config
for f in $(seq 10 29); do
  cp "$larger/$FRAME_FOLDER/$(printf %07d "$f").jpg" "$(e2e_frame_file "$f")"
  cp "$larger/$COMPANION_FOLDER/$(printf %07d "$f").png" "$(e2e_companion_file "$f")"
done
e2e_start_app
e2e_wait_frame 0
CUR=0
step_to 9
e2e_wait_frame 9
step_to 10
e2e_wait_screen frame-10-larger 10 20 10 "$(e2e_frame_file 10)" 440 10 "$(e2e_companion_file 10)"
step_to 9
e2e_wait_frame 9
e2e_key space
e2e_wait_screen last-larger 30 20 10 "$(e2e_frame_file 29)" 440 10 "$(e2e_companion_file 29)"
[ ! -s "$APP_ERR" ] || e2e_fail "a size change is not a fault, yet: $(cat "$APP_ERR")"
alive_then_escape

# ---------------------------------------------------------------- detection list
fault garbage-list
list=$DATA_DIR/$(sed -n 3p "$DATA_DIR/CONFIG.txt")
# Frame 8: binary garbage without line breaks or zero bytes; frame 12: a
# megabyte of text without separators; frame 15: a megabyte of objects of two
# fields each; frame 20: 17 MB without a line break, over the line limit;
# frame 27: garbage with a zero byte, which spoils that line only.
garbage=$E2E_TMP/garbage
head -c 4096 /dev/urandom | tr -d '\n\0' >"$garbage"
{
  sed -n 1,8p "$list"
  cat "$garbage"
  echo
  sed -n 10,12p "$list"
  printf '12 : '
  awk 'BEGIN { for (i = 0; i < 16384; i++) printf "%064d", 0 }' | tr 0 x
  echo
  sed -n 14,15p "$list"
  printf '15 : '
  awk 'BEGIN { for (i = 0; i < 150000; i++) printf "7 car, " }'
  echo
  sed -n 17,20p "$list"
  head -c $((17 << 20)) /dev/zero | tr '\0' 'y'
  echo
  sed -n 22,27p "$list"
  printf '27 : \001\002\000\003 1 car 2 3 4 5, \n'
  sed -n '29,$p' "$list"
} >"$list.new"
mv "$list.new" "$list"
e2e_expect_eq "$(wc -l <"$list")" 30 "lines of the broken list"
e2e_start_app
e2e_wait_frame 0
[ ! -s "$APP_ERR" ] || e2e_fail "complaints before PROCESS DATA: $(cat "$APP_ERR")"
e2e_layout "PROCESS DATA"
e2e_click $((LX + LW / 2)) $((LY + LH / 2))
e2e_wait_output " done loading. " 20
wait_errors 1
[ "$(cat "$APP_OUT"; echo .)" = $'Loading trajectories: 0, \n done loading. \n.' ] ||
  e2e_fail "progress text: $(od -c "$APP_OUT" | head -n 4)"
warning=$(cat "$APP_ERR")
expect_errors 1 "detections\.txt" "broken detection list"
e2e_log "$warning"
# Each bad line for its own reason, and the lines after the zero byte are read.
for reason in '1 line with a zero byte' '1 line over 16 MB' '150000 objects with fewer than six fields'; do
  grep -qF "$reason" <<<"$warning" || e2e_fail "the warning does not say '$reason': $warning"
done
grep -q 'missing after the end' <<<"$warning" && e2e_fail "lines after the zero byte counted as missing: $warning"
# Still running and still drawing: step on.
e2e_key Right
# (The companion image: the frame image now carries labels.)
e2e_wait_until frame-1 10 e2e_regions_match $((FRAME_W + 40)) 10 "$(e2e_companion_file 1)" ||
  e2e_fail "frame 1 after processing: $E2E_MISMATCH"
alive_then_escape

# ---------------------------------------------------------------- CONFIG.txt
fault missing-folders
sed -i -e '1s/.*/no_such_frames/' -e '2s/.*/no_such_masks/' "$DATA_DIR/CONFIG.txt"
e2e_start_app
e2e_wait_until empty-images 10 nothing_shown || e2e_fail "images shown from folders that do not exist?"
wait_errors 2
CUR=0
step_to 2
step_to 0
e2e_key_at 300 200 Left Right # frame -1: two files more
sleep 0.5
e2e_shot after-steps
nothing_shown || e2e_fail "the image area is not bare"
expect_counted_missing "(no_such_frames/0000000\.jpg|no_such_masks/0000000\.png) is missing" "missing folders, frames -1 to 2"
alive_then_escape

fault missing-config
rm "$DATA_DIR/CONFIG.txt"
# Without a display: if it tried to open a window, freeglut would say so.
(cd "$RUN_DIR" && exec env -u DISPLAY "$BIN_DIR/trackreview") >"$APP_OUT" 2>"$APP_ERR" &
APP_PID=$!
e2e_wait_exit 10
[ "$APP_STATUS" != 0 ] || e2e_fail "exit status 0 without CONFIG.txt"
expect_errors 1 "CONFIG\.txt" "missing CONFIG.txt"
e2e_log "status $APP_STATUS: $(cat "$APP_ERR")"

# ---------------------------------------------------------------- gt.xml
fault gt-directory
mkdir "$DATA_DIR/gt.xml"
e2e_start_app
e2e_wait_frame 0
e2e_key s
wait_errors 1
expect_errors 1 "gt\.xml" "save onto a directory"
e2e_log "$(cat "$APP_ERR")"
[ -d "$DATA_DIR/gt.xml" ] || e2e_fail "the directory at gt.xml was replaced"
e2e_key l
wait_errors 2
e2e_expect_eq "$(sed -n 2p "$APP_ERR")" \
  "[error] Setting file did not load correctly. data/gt.xml: it is a folder, not a regular file" "load from a directory"
alive_then_escape

fault gt-tmp-blocked
e2e_start_app
e2e_wait_frame 0
e2e_key 1
e2e_click 100 60
e2e_click 200 100
e2e_key 1 s
e2e_wait_file "$DATA_DIR/gt.xml"
sleep 0.3
cp "$DATA_DIR/gt.xml" "$E2E_TMP/gt.good"
grep -q "<X>100.000000000</X>" "$E2E_TMP/gt.good" || e2e_fail "the first save did not write slot 0"
mkdir "$DATA_DIR/gt.xml.tmp"
e2e_key 2
e2e_click 300 60
e2e_key 2 s
wait_errors 1
expect_errors 1 "gt\.xml" "save with gt.xml.tmp blocked"
e2e_log "$(cat "$APP_ERR")"
cmp -s "$DATA_DIR/gt.xml" "$E2E_TMP/gt.good" || e2e_fail "gt.xml changed by a failed save"
alive_then_escape

e2e_pass
