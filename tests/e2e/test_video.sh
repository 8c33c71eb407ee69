#!/usr/bin/env bash
# A video as the frames (an H.264 MP4 whose frames carry their number in a
# stripe, read off the screen by trackreview-imgprobe stripe): the frame on
# screen is the frame asked for after steps, go-to and the slider, and after
# play and pause it is the frame the status row names; the boxes of the list
# are drawn in the video's pixels; without a companion ("-") the frame takes
# the whole view; a video cut short plays to the end with one summary line.
. "$(dirname "$0")/lib.sh"

FRAMES=60
MAKE_DEMO_DATA=$BIN_DIR/make-demo-data "$E2E_SOURCE_DIR/scripts/make-data.sh" "$DATA_DIR" \
  --video --stripe --frames "$FRAMES" --roi "-500, -500, 10, 10" >/dev/null || e2e_fail "could not make the video demo"
e2e_expect_eq "$(sed -n 1,2p "$DATA_DIR/CONFIG.txt" | tr '\n' ' ')" "frames.mp4 masks.mp4 " "CONFIG.txt lines 1 and 2"
DETECTION_LIST=$DATA_DIR/$(sed -n 3p "$DATA_DIR/CONFIG.txt")
FIRST_FRAME=0
LAST_FRAME=$((FRAMES - 1))
# The frame (600 x 420) at its own size at (20, 10), the companion right of it.
frame_rect=(20 10 600 420)

# on_screen: the number the frame on screen carries (nothing when unreadable).
on_screen() { "$BIN_DIR/trackreview-imgprobe" stripe "$SHOT" "${frame_rect[@]}" 2>/dev/null; }
shows() { [ "$(on_screen)" = "$1" ]; }
# e2e_wait_stripe N [TIMEOUT]: waits until the frame on screen carries N.
wait_stripe() {
  e2e_wait_until "stripe-$1" "${2:-10}" shows "$1" || e2e_fail "frame $1 not on screen after ${2:-10} s (shows '$(on_screen)')"
}
go_to() {
  local keys=(g) i
  for ((i = 0; i < ${#1}; i++)); do keys+=("${1:i:1}"); done
  e2e_key "${keys[@]}" Return
}

e2e_start_app
wait_stripe 0 20
e2e_key Right Right Right
wait_stripe 3
e2e_key Left
wait_stripe 2
# Far away and back: exact frames after seeks into other groups of pictures.
go_to 47
wait_stripe 47
e2e_key Left Left
wait_stripe 45
go_to 11
wait_stripe 11
e2e_layout "TIME: #bar"
mid_y=$((LY + LH / 2))
e2e_drag $((LX + LW / 2)) "$mid_y" $((LX + LW + 40)) "$mid_y"
wait_stripe "$LAST_FRAME"
e2e_drag $((LX + LW / 2)) "$mid_y" $((LX - 30)) "$mid_y"
wait_stripe 0

# Play, then pause: the status row names the frame on screen. It is compared
# with the status row the go-to prompt gives for that frame.
status_region=(15 430 190 28)
e2e_key space
sleep 0.4
e2e_key space
sleep 0.3
e2e_shot paused
paused=$SHOT
shown=$(on_screen)
[ -n "$shown" ] || e2e_fail "after play and pause no frame number is readable on screen"
[ "$shown" -gt 0 ] || e2e_fail "playback did not move"
go_to "$shown"
wait_stripe "$shown"
sleep 0.3
e2e_shot went-to
[ "$("$BIN_DIR/trackreview-imgprobe" same "$paused" "$SHOT" "${status_region[@]}")" = 0 ] ||
  e2e_fail "after play and pause frame $shown is shown, but the status row names another frame"
e2e_log "paused on frame $shown: the status row names it"

# The overlay lines up with the video's pixels: after PROCESS DATA the box of
# object 1 at frame 8 is outlined where the list puts it. Compared with the
# same frame before processing: the box's left edge changed on every row
# (between the label above and the trail through the centre), a column five
# pixels further left did not.
at=8
read -r left top right bottom < <(e2e_box 1 "$at")
[ -n "${bottom:-}" ] || e2e_fail "the list names no box for object 1 at frame $at"
go_to "$at"
wait_stripe "$at"
sleep 0.3
e2e_shot before
before=$SHOT
e2e_key p
e2e_wait_output "done loading" 20
go_to "$at"
sleep 0.5
e2e_shot processed
rows=$(((bottom - top) / 2 - 4))
edge=$("$BIN_DIR/trackreview-imgprobe" same "$before" "$SHOT" $((left - 1)) $((top + 1)) 3 "$rows" || true)
aside=$("$BIN_DIR/trackreview-imgprobe" same "$before" "$SHOT" $((left - 7)) $((top + 1)) 3 "$rows" || true)
e2e_log "box of object 1 at frame $at: $edge of $rows rows changed at its left edge, $aside beside it"
[ "$edge" -ge "$rows" ] || e2e_fail "box edge of object 1 at x $left: $edge changed pixels in $rows rows"
e2e_expect_eq "$aside" 0 "changed pixels left of the box"
edge=$("$BIN_DIR/trackreview-imgprobe" same "$before" "$SHOT" $((right - 1)) $((top + 1)) 3 "$rows" || true)
aside=$("$BIN_DIR/trackreview-imgprobe" same "$before" "$SHOT" $((right + 5)) $((top + 1)) 3 "$rows" || true)
[ "$edge" -ge "$rows" ] || e2e_fail "box edge of object 1 at x $right: $edge changed pixels in $rows rows"
e2e_expect_eq "$aside" 0 "changed pixels right of the box"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"

# No companion: a frame twice as wide as the view's half is shown at its own
# size over the whole view (with a companion it would be halved).
e2e_new_run nocompanion
MAKE_DEMO_DATA=$BIN_DIR/make-demo-data "$E2E_SOURCE_DIR/scripts/make-data.sh" "$DATA_DIR" \
  --video --stripe --frames 20 --width 1200 --height 400 --roi "-500, -500, 10, 10" >/dev/null ||
  e2e_fail "could not make the wide video"
sed -i '2s/.*/-/' "$DATA_DIR/CONFIG.txt"
frame_rect=(20 10 1200 400)
e2e_start_app
wait_stripe 0 20
e2e_key Right Right
wait_stripe 2
# m has no companion to lay over: the frame stays as it is.
e2e_key m
sleep 0.3
e2e_shot after-m
shows 2 || e2e_fail "m changed the frame without a companion"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"

# A video cut short: the frames up to the cut play, then the range plays on to
# its end, with one line saying where the video is cut.
e2e_new_run cut
MAKE_DEMO_DATA=$BIN_DIR/make-demo-data "$E2E_SOURCE_DIR/scripts/make-data.sh" "$DATA_DIR" \
  --video --stripe --frames "$FRAMES" --roi "-500, -500, 10, 10" >/dev/null || e2e_fail "could not make the video demo"
# Its index at the start (fast start), so that what is left of it opens.
[ -x "$BIN_DIR/make-video-fixture" ] || e2e_fail "$BIN_DIR/make-video-fixture is not built"
"$BIN_DIR/make-video-fixture" --width 600 --height 420 --frames "$FRAMES" --gop 12 --fast-start \
  "$DATA_DIR/frames.mp4" >/dev/null || e2e_fail "could not make the fast-start video"
frame_rect=(20 10 600 420)
size=$(stat -c %s "$DATA_DIR/frames.mp4")
truncate -s $((size * 6 / 10)) "$DATA_DIR/frames.mp4"
e2e_start_app
wait_stripe 0 20
e2e_wait_output "is cut short" 10 "$APP_ERR"
cut=$(sed -n 's/.*is cut short at byte .* from frame \([0-9]*\) on$/\1/p' "$APP_ERR")
[ -n "$cut" ] && [ "$cut" -gt 12 ] && [ "$cut" -lt "$FRAMES" ] || e2e_fail "no cut frame in: $(cat "$APP_ERR")"
go_to $((cut - 12))
wait_stripe $((cut - 12))
# Playing from there reaches the end of the range: the status row then names
# the last frame, as the go-to prompt gives it.
e2e_key space
sleep 5
e2e_app_running || e2e_fail "the program ended while playing a cut video"
e2e_shot played
played=$SHOT
go_to "$LAST_FRAME"
sleep 0.5
e2e_shot last
[ "$("$BIN_DIR/trackreview-imgprobe" same "$played" "$SHOT" "${status_region[@]}")" = 0 ] ||
  e2e_fail "playing the cut video did not reach frame $LAST_FRAME"
e2e_expect_eq "$(grep -c 'is cut short' "$APP_ERR")" 1 "lines saying the video is cut short"
# The frames past the cut are not named one by one.
past=$(grep -o 'frame [0-9]* is missing' "$APP_ERR" | awk -v cut="$cut" '$2 >= cut' | head -n 1)
e2e_expect_eq "$past" "" "a frame past the cut named on its own"
e2e_log "cut at frame $cut: $(grep -c . "$APP_ERR") console lines"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
