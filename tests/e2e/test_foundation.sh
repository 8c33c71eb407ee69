#!/usr/bin/env bash
# The window and its two images, stepping with the arrow keys, seeking with
# the time slider, playback to the end, full screen, and a clean exit on Escape.
. "$(dirname "$0")/lib.sh"

# A region of interest outside the window keeps its outline off the images,
# so the screen must match the image files pixel for pixel.
e2e_make_data --frames 40 --roi "-500, -500, 10, 10"
e2e_start_app

e2e_expect_eq "$(e2e_window_geometry | cut -d+ -f1)" 1300x800 "window size"

# The first frame at (20, 10) and its companion at (W + 40, 10).
e2e_wait_frame "$FIRST_FRAME"
e2e_log "first frame and companion drawn in place"

# Arrow keys step one frame, with the pointer over the frame, not the slider.
e2e_key Right
e2e_wait_frame $((FIRST_FRAME + 1))
e2e_key Right
e2e_wait_frame $((FIRST_FRAME + 2))
e2e_key Left
e2e_wait_frame $((FIRST_FRAME + 1))
e2e_log "arrow keys step one frame"

# Dragging the time slider past its right end shows the last frame; past its
# left end, the first.
e2e_layout "TIME: #bar"
mid_y=$((LY + LH / 2))
e2e_drag $((LX + LW / 2)) "$mid_y" $((LX + LW + 40)) "$mid_y"
e2e_wait_frame "$LAST_FRAME"
e2e_drag $((LX + LW / 2)) "$mid_y" $((LX - 30)) "$mid_y"
e2e_wait_frame "$FIRST_FRAME"
e2e_log "slider ends show the last and the first frame"

# Space plays through to the last frame and stays there: nothing past the
# end is loaded, so the last frame remains on screen.
e2e_key space
e2e_wait_frame "$LAST_FRAME" 30
sleep 1
e2e_shot after-end
e2e_shows_frame "$LAST_FRAME" || e2e_fail "playback went on past the last frame: $E2E_MISMATCH"
e2e_log "playback stops at the last frame"

# f fills the screen (1400 x 900 here) and a second f gives the window back.
e2e_key f
e2e_wait_window_size 1400x900
e2e_key f
e2e_wait_window_size 1300x800
e2e_log "f switches full screen on and off"

e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
