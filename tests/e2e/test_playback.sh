#!/usr/bin/env bash
# Playback engine in the real window: a folder without companions plays 300
# frames with at most 3 warning lines; header bombs as frame and companion
# under a 2 GB address-space limit leave the program up, named on the
# console, and the memory where it was. (The paused window and the quit time
# are measured in test_idle.sh and test_quit_time.sh.)
. "$(dirname "$0")/lib.sh"

e2e_make_data --frames 320 --width 320 --height 240 --roi "-500, -500, 10, 10"
companion_x=$((FRAME_W + 40))
# The decode cache small, so it does not hide memory kept from a bomb.
printf '{ "playback": { "cacheMegabytes": 16 } }\n' >"$DATA_DIR/review.json"
good_data=$E2E_TMP/good-data
cp -r "$DATA_DIR" "$good_data"

# ---- no companion folder: all 320 frames played, at most 3 warning lines
e2e_new_run no-masks "$good_data"
rm -rf "${DATA_DIR:?}/$COMPANION_FOLDER"
e2e_start_app
e2e_key space
e2e_wait_screen last-frame 60 20 10 "$(e2e_frame_file "$LAST_FRAME")"
e2e_stop_app
warnings=$(cat "$APP_OUT" "$APP_ERR" | grep -c '^\[warning\]' || true)
e2e_log "warning lines after 300 frames without masks: $warnings"
[ "$warnings" -le 3 ] || e2e_fail "$warnings warning lines for a missing companion folder: $(grep '^\[warning\]' "$APP_ERR" | head -n 5)"
grep -q "$COMPANION_FOLDER: .*0000000.png is missing" "$APP_ERR" || e2e_fail "the missing companion folder is not named"

# ---- header bombs under ulimit -v 2 GB
e2e_new_run bombs "$good_data"
png_bomb() {
  printf '\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x9c\x40\x00\x00\x9c\x40\x08\x02\x00\x00\x00\xde\x6e\x99\x52\x00\x00\x00\x11\x49\x44\x41\x54\x78\x01\x01\x06\x00\xf9\xff\x00\x00\x00\x00\x00\x00\x00\x06\x00\x01\xac\xd4\x55\xfa\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' >"$1"
}
jpeg_bomb() {  # a real JPEG whose frame header says 65500 x 65500
  local sof
  sof=$(LC_ALL=C grep -obUaP '\xff\xc0' "$1" | head -n 1 | cut -d: -f1)
  [ -n "$sof" ] || e2e_fail "no frame header in $1"
  printf '\xff\xdc\xff\xdc' | dd of="$1" bs=1 seek=$((sof + 5)) conv=notrunc status=none
}
jpeg_bomb "$(e2e_frame_file 5)"
png_bomb "$(e2e_companion_file 5)"
png_bomb "$(e2e_frame_file 7)"  # a PNG bomb under a frame's name
jpeg_bomb "$(e2e_frame_file 9)" && cp "$(e2e_frame_file 9)" "$(e2e_companion_file 9)"
E2E_ULIMIT_V=2097152 e2e_start_app
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status" 2>/dev/null; }
e2e_wait_screen bombs-first 10 "$companion_x" 10 "$(e2e_companion_file 0)"
e2e_key Right Right Right Right
sleep 0.5
rss_before=$(rss)
e2e_key Right Right Right Right Right Right Right
e2e_wait_screen bombs-past 10 "$companion_x" 10 "$(e2e_companion_file 11)"
e2e_app_running || e2e_fail "the program ended on a header bomb"
rss_after=$(rss)
e2e_log "VmRSS before the bombs ${rss_before} kB, after stepping past them ${rss_after} kB"
[ $((rss_after - rss_before)) -le 51200 ] || e2e_fail "VmRSS grew by $((rss_after - rss_before)) kB over the bombs"
for n in 5 7 9; do
  grep -qF "$(basename "$(e2e_frame_file $n)")" "$APP_ERR" || e2e_fail "frame $n's bomb is not named: $(tail -n 5 "$APP_ERR")"
done
grep -qF "$(basename "$(e2e_companion_file 5)")" "$APP_ERR" || e2e_fail "companion 5's bomb is not named"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
