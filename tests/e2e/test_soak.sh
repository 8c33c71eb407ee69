#!/usr/bin/env bash
# Soak: plays 5,000 frames in the real window, with the trajectories processed
# so trails and labels are drawn all the way, and samples the resident memory
# (VmRSS) once a second. Memory once the first 500 frames have played and at
# the end must differ by no more than a small bound, which a leak of about a
# kilobyte per frame would pass over the 4,500 frames between.
# 10,000 image files: on a tmpfs they are written and removed in a moment
# (removing them from the disk took up to half a minute here).
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
. "$(dirname "$0")/lib.sh"

frames=${SOAK_FRAMES:-5000}
# The bound, in kB. Over the playback VmRSS steps up and down by about 1 MB
# with the scene (the trails drawn change with the frame); the measured
# difference between frame 500 and the end was 0.4 to 1.4 MB over several runs.
# 4,096 kB leaves room for that and still catches a leak of 1 kB per frame; an
# image of 160 x 120 kept per frame would be 57.6 kB per frame, 259 MB in all.
# The decode cache is set small (16 MB) so it cannot hide a leak; it may fill
# between the two samples, so the bound is the cache plus those 4,096 kB.
cache_mb=16
bound_kb=${SOAK_BOUND_KB:-$((cache_mb * 1024 + 4096))}

# Small frames keep the data quick to make (about 8 s for 5,000 of them).
e2e_make_data --frames "$frames" --width 160 --height 120
e2e_expect_eq "$FIRST_FRAME $LAST_FRAME" "0 $((frames - 1))" "frame range of the generated data"
printf '{ "playback": { "cacheMegabytes": %d } }\n' "$cache_mb" >"$DATA_DIR/review.json"
companion_x=$((FRAME_W + 40))
e2e_start_app
# The companion image carries no overlay: it tells the frame on screen.
e2e_wait_screen first-frame 10 "$companion_x" 10 "$(e2e_companion_file 0)"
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
  e2e_regions_match "$companion_x" 10 "$(e2e_companion_file "$LAST_FRAME")" && break
  [ $SECONDS -lt $end ] || e2e_fail "frame $LAST_FRAME not reached within 240 s"
  rm -f "$SHOT"
  E2E_SHOT_SEQ=$((E2E_SHOT_SEQ - 1))
done
e2e_soak_memory_check
e2e_pass
