#!/usr/bin/env bash
# The paused window: it does not change on its own (a screenshot 5 s after the
# last input equals one right after it) and uses no processor time meanwhile
# (at most 1 % of a core: 5 clock ticks in 5 s, user and system, all threads).
# It measures processor time, so it runs alone and only in the full test run.
. "$(dirname "$0")/lib.sh"

e2e_make_data --frames 40 --width 320 --height 240 --roi "-500, -500, 10, 10"
companion_x=$((FRAME_W + 40))

e2e_start_app
e2e_wait_screen first-frame 10 "$companion_x" 10 "$(e2e_companion_file 0)"
e2e_key Right
e2e_wait_screen second-frame 10 "$companion_x" 10 "$(e2e_companion_file 1)"
e2e_shot right-after
early=$SHOT
# utime + stime of the whole process, in clock ticks (fields 14 and 15).
ticks() { awk '{ print $14 + $15 }' "/proc/$APP_PID/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 5
after=$(ticks)
e2e_shot five-seconds-later
changed=$(e2e_diff "$SHOT" 0 0 "$early")
e2e_expect_eq "${changed:-0}" 0 "pixels changed between a screenshot right after the last input and one 5 s later"
used=$((after - before))
e2e_log "processor time while paused: $used ticks of 1/$hz s in 5 s"
[ $((used * 100)) -le $((5 * hz)) ] || e2e_fail "the paused program used $used ticks (1/$hz s) in 5 s, over 1 % of a core"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
