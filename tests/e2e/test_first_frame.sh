#!/usr/bin/env bash
# A sequence that starts at frame 57: the first detection line sets the first
# frame, the frame count the last one, and the slider spans the two. Arrows,
# slider and playback stay within that range; after play and pause the status
# row names the frame on screen. Also the arrow keys over the slider, and the
# play button.
. "$(dirname "$0")/lib.sh"

e2e_make_data --frames 30 --first 57 --width 320 --height 240 --roi "-500, -500, 10, 10"
e2e_expect_eq "$FIRST_FRAME $LAST_FRAME" "57 86" "frame range of the generated data"
e2e_start_app

e2e_wait_frame 57
# Left at the first frame stays there: the right arrow after it shows 58.
e2e_key Left Right
e2e_wait_frame 58
e2e_layout "TIME: #bar"
mid_y=$((LY + LH / 2))
e2e_drag $((LX + LW / 2)) "$mid_y" $((LX + LW + 40)) "$mid_y"
e2e_wait_frame 86
# Right at the last frame stays there: the left arrow after it shows 85.
e2e_key Right Left
e2e_wait_frame 85
e2e_drag $((LX + LW / 2)) "$mid_y" $((LX - 30)) "$mid_y"
e2e_wait_frame 57

# Play, then pause: the image shown and "Current frame: N" name the same
# frame. The status row is compared with the one the go-to prompt gives for
# the frame on screen (the prompt lands exactly on its frame).
status_region=(15 430 190 28)
e2e_key space
sleep 0.2
e2e_key space
sleep 0.3
e2e_shot paused
paused=$SHOT
shown=""
for ((n = 57; n <= 86; n++)); do
  if e2e_shows_frame "$n"; then shown=$n; break; fi
done
[ -n "$shown" ] || e2e_fail "after play and pause no frame of 57-86 is on screen"
keys=(g)
for ((i = 0; i < ${#shown}; i++)); do keys+=("${shown:i:1}"); done
e2e_key "${keys[@]}" Return
e2e_wait_frame "$shown"
sleep 0.3
e2e_shot went-to
[ "$("$BIN_DIR/trackreview-imgprobe" same "$paused" "$SHOT" "${status_region[@]}")" = 0 ] ||
  e2e_fail "after play and pause frame $shown is shown, but the status row names another frame"
e2e_log "paused on frame $shown: the status row names it"
e2e_key g 5 7 Return
e2e_wait_frame 57

# With the pointer resting on the slider, the slider takes the arrow keys too:
# right moves two frames (the key table's step, then the slider's), up one.
e2e_key_at $((LX + LW / 2)) "$mid_y" Right
e2e_wait_frame 59
e2e_key_at $((LX + LW / 2)) "$mid_y" Up
e2e_wait_frame 60

# The play button plays to the end like the space bar.
e2e_layout PLAY_MAIN_BT
e2e_click $((LX + LW / 2)) $((LY + LH / 2))
e2e_wait_frame 86 30

e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
