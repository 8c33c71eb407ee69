#!/usr/bin/env bash
# A sequence that starts at frame 57: the first detection line sets the first
# frame, the frame count the last one, and the slider spans the two. Also the
# arrow keys over the slider, and the play button.
. "$(dirname "$0")/lib.sh"

e2e_make_data --frames 30 --first 57 --width 320 --height 240 --roi "-500, -500, 10, 10"
e2e_expect_eq "$FIRST_FRAME $LAST_FRAME" "57 86" "frame range of the generated data"
e2e_start_app

e2e_wait_frame 57
e2e_layout "TIME: #bar"
mid_y=$((LY + LH / 2))
e2e_drag $((LX + LW / 2)) "$mid_y" $((LX + LW + 40)) "$mid_y"
e2e_wait_frame 86
# Right arrow past the last frame: no files there, both images go, the slider stays.
e2e_key Right
images_w=$((2 * FRAME_W + 20))
background_only() { [ "$(e2e_count "$SHOT" 20 10 "$images_w" "$FRAME_H" 50 50 50)" = $((images_w * FRAME_H)) ]; }
e2e_wait_until past-end 10 background_only || e2e_fail "frame 87 has no files, yet the image area is not bare background"
e2e_key Left
e2e_wait_frame 86
e2e_drag $((LX + LW / 2)) "$mid_y" $((LX - 30)) "$mid_y"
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
