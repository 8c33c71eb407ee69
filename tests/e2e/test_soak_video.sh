#!/usr/bin/env bash
# Soak of a video: plays 5,000 frames of an H.264 video (and its grey mask
# video) in the real window, with the trajectories processed, and samples the
# resident memory (VmRSS) once a second. Memory once the first 500 frames
# have played and at the end must differ by no more than the decode cache
# (set to 16 MB) plus 4 MB: the decoder, its index and the frames decoded
# ahead hold no more as the video goes on. An hour of video is this many
# frames again and again; a leak per frame shows in 4,500 of them.
. "$(dirname "$0")/lib.sh"

frames=${SOAK_FRAMES:-5000}
cache_mb=16
bound_kb=${SOAK_BOUND_KB:-$((cache_mb * 1024 + 4096))}

MAKE_DEMO_DATA=$BIN_DIR/make-demo-data "$E2E_SOURCE_DIR/scripts/make-data.sh" "$DATA_DIR" \
  --video --stripe --frames "$frames" --width 160 --height 120 >/dev/null || e2e_fail "could not make the video"
LAST_FRAME=$((frames - 1))
printf '{ "playback": { "cacheMegabytes": %d } }\n' "$cache_mb" >"$DATA_DIR/review.json"
# The frame's stripe tells the frame on screen.
shows() { [ "$("$BIN_DIR/trackreview-imgprobe" stripe "$SHOT" 20 10 160 120 2>/dev/null)" = "$1" ]; }
e2e_start_app
e2e_wait_until first-frame 20 shows 0 || e2e_fail "frame 0 not on screen"
e2e_key p
e2e_wait_output " done loading. " 30

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status" 2>/dev/null; }
# Kept with the screenshots when the test fails.
samples=$E2E_SHOTS/vmrss.txt
# Ends by itself with the program.
(
  pid=$APP_PID
  while kill -0 "$pid" 2>/dev/null; do
    echo "$EPOCHREALTIME $(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"
    sleep 1
  done
) >"$samples" &
sampler=$!
sleep 2
rss_processed=$(rss)

t_play=$EPOCHREALTIME
e2e_key space
# Screenshots only every 2 s: they cost CPU that the playback shares.
end=$((SECONDS + 240))
while :; do
  sleep 2
  e2e_app_running || e2e_fail "trackreview ended during playback"
  e2e_shot playing
  shows "$LAST_FRAME" && break
  [ $SECONDS -lt $end ] || e2e_fail "frame $LAST_FRAME not reached within 240 s"
  rm -f "$SHOT"
  E2E_SHOT_SEQ=$((E2E_SHOT_SEQ - 1))
done
e2e_soak_memory_check
e2e_pass
