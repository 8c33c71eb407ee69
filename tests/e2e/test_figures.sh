#!/usr/bin/env bash
# How the slots show their counting direction, and the view snapshot: a line
# (key 2, drawn left to right) gets an arrowhead at its midpoint on its
# forward side (below it), a zone (key q) the word "in" at its vertex mean,
# both in the slot's colour and only once the slot is closed; key i then saves
# data/snapshots/frame_NNNNNNN.png at the frame's own size, whatever the window.
. "$(dirname "$0")/lib.sh"

e2e_make_data --frames 40
e2e_start_app
# z hides the overlays so the frame can be matched with its JPEG; z again shows them.
e2e_key z
e2e_wait_frame "$FIRST_FRAME"
e2e_key z

# Slot 1 (key 2, green 40 220 40): a line at window y 300 from x 150 to 450,
# midpoint (300, 300). Slot 2 (key q, blue 40 130 255): a square zone around (150, 100).
green="40 220 40 40" blue="40 130 255 60"
below() { e2e_count "$SHOT" 292 303 17 12 $green; }
in_mark() { e2e_count "$SHOT" 130 90 40 20 $blue; }
e2e_key 2
e2e_click 150 300
e2e_click 450 300
e2e_shot line-open
# While a slot is open it shows no direction mark.
below_open=$(below)
e2e_key 2
# shellcheck disable=SC2317 # called through e2e_wait_until
arrow_drawn() { [ "$(below)" -ge $((below_open + 15)) ]; }
e2e_wait_until line-closed 10 arrow_drawn || e2e_fail "no green arrowhead below the line's midpoint: $(below) pixels (open: $below_open)"
above=$(e2e_count "$SHOT" 292 286 17 12 $green)
[ "$above" -le 2 ] || e2e_fail "the arrowhead points the wrong way: $above green pixels above the line"
e2e_log "arrowhead: $(below) green pixels below the line's midpoint, $above above (open: $below_open)"

e2e_key q
for p in "100 60" "200 60" "200 140" "100 140"; do
  # shellcheck disable=SC2086 # two coordinates
  e2e_click $p
done
e2e_shot zone-open
in_open=$(in_mark)
e2e_key q
# shellcheck disable=SC2317 # called through e2e_wait_until
in_drawn() { [ "$(in_mark)" -ge $((in_open + 10)) ]; }
e2e_wait_until zone-closed 10 in_drawn || e2e_fail "no blue \"in\" at the zone's vertex mean: $(in_mark) pixels (open: $in_open)"
e2e_log "\"in\": $(in_mark) blue pixels at the zone's vertex mean (open: $in_open)"

# The snapshot: the frame's size, the arrowhead in it at frame pixels (the
# window point less the view's corner (20, 10)).
snapshot=$(printf '%s/snapshots/frame_%07d.png' "$DATA_DIR" "$FIRST_FRAME")
e2e_key i
e2e_wait_file "$snapshot"
sleep 0.2
size=$("$BIN_DIR/trackreview-imgprobe" size "$snapshot")
e2e_expect_eq "$size" "$FRAME_W $FRAME_H" "snapshot size"
in_snapshot=$(e2e_count "$snapshot" 272 293 17 12 40 220 40 40)
[ "$in_snapshot" -ge 15 ] || e2e_fail "the snapshot has no arrowhead below the line: $in_snapshot green pixels"
e2e_log "snapshot $size with the arrowhead ($in_snapshot green pixels)"

e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
