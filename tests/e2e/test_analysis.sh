#!/usr/bin/env bash
# PROCESS DATA on the demo sequence: the progress text on standard output, the
# toggle hiding itself, trails and labels drawn on the objects and nowhere
# else, the full stop key reaching the first bike marker, and a second run
# (key p) giving the same result instead of doubling it.
. "$(dirname "$0")/lib.sh"

# 600 frames of 600 x 420: the size the demo scene is laid out for, so the
# truth file's classes hold (cars, bikes through the region, noise).
e2e_make_data --frames 600
e2e_expect_eq "$FIRST_FRAME $LAST_FRAME" "0 599" "frame range of the generated data"
progress=$'Loading trajectories: 0, 500, \n done loading. \n'

# The first bike marker: five frames after the first bike's first detection.
read -r _ bike_first _ < <(e2e_truth bike | head -n 1)
marker=$((bike_first + 5))
# The cars and bikes alive at the marker frame (noise is never drawn).
live=$(awk -v f="$marker" '($2 == "car" || $2 == "bike") && $3 <= f && f <= $4 { print $1, $3 }' "$TRUTH_FILE")
[ -n "$live" ] || e2e_fail "no car or bike alive at frame $marker in the generated data"
e2e_log "first bike marker at frame $marker; alive there (id first): ${live//$'\n'/, }"

# zone ID START: the rectangle "x y w h" that trajectory ID (first frame START)
# may paint at the marker frame: its trail through the centres of frames START
# to marker - 1 (3 pixels wide), its label (outlined), whose baseline starts 20
# pixels left of and above the current centre, and the thin outline of its box.
zone() {
  { e2e_box "$1" "$marker" | awk '{ print "box", $0 }'; e2e_centres "$1" "$2" "$marker"; } | awk -v f="$marker" '
    $1 == "box" { boxed = 1; bl = $2; bt = $3; br = $4; bb = $5; next }
    $1 < f {
      if (n++ == 0) { x0 = x1 = $2; y0 = y1 = $3 }
      if ($2 < x0) x0 = $2; if ($2 > x1) x1 = $2
      if ($3 < y0) y0 = $3; if ($3 > y1) y1 = $3
    }
    $1 == f { lx = $2 - 20; ly = $3 - 20 }
    END {
      if (n == 0) { x0 = x1 = lx + 20; y0 = y1 = ly + 20 }
      l = x0 - 3; if (lx - 2 < l) l = lx - 2
      r = x1 + 3; if (lx + 70 > r) r = lx + 70
      t = y0 - 3; if (ly - 16 < t) t = ly - 16
      b = y1 + 3; if (ly + 6 > b) b = ly + 6
      if (boxed) {
        if (bl - 2 < l) l = bl - 2; if (br + 2 > r) r = br + 2
        if (bt - 2 < t) t = bt - 2; if (bb + 2 > b) b = bb + 2
      }
      printf "%d %d %d %d\n", l, t, r - l + 1, b - t + 1
    }'
}
zones=()
while read -r id start; do zones+=("$id $start $(zone "$id" "$start")"); done <<<"$live"
# The check below counts every changed pixel once, so the zones must not overlap.
for a in "${zones[@]}"; do
  for b in "${zones[@]}"; do
    [ "$a" = "$b" ] && continue
    read -r _ _ ax ay aw ah <<<"$a"
    read -r _ _ bx by bw bh <<<"$b"
    if [ "$ax" -lt $((bx + bw)) ] && [ "$bx" -lt $((ax + aw)) ] && [ "$ay" -lt $((by + bh)) ] && [ "$by" -lt $((ay + ah)) ]; then
      e2e_fail "zones overlap at frame $marker ($a / $b): choose another frame"
    fi
  done
done

e2e_start_app
# z hides the region-of-interest outline, so the frame must match its JPEG
# exactly wherever no trail or label is drawn.
e2e_key z
e2e_wait_frame "$FIRST_FRAME"
cp "$SHOT" "$E2E_TMP/unprocessed.png"

# The marker frame before processing: the reference without any overlay.
keys=()
for _ in $(seq "$marker"); do keys+=(Right); done
e2e_key "${keys[@]}"
e2e_wait_frame "$marker"
reference=$E2E_TMP/reference.png
cp "$SHOT" "$reference"
keys=()
for _ in $(seq "$marker"); do keys+=(Left); done
e2e_key "${keys[@]}"
e2e_wait_frame "$FIRST_FRAME"
# No markers yet: the full stop key does nothing.
e2e_key period
sleep 0.3
e2e_shot no-markers-yet
e2e_shows_frame "$FIRST_FRAME" || e2e_fail "the full stop key moved before any processing: $E2E_MISMATCH"

# ---- a click on PROCESS DATA
e2e_layout "#panel OPTIONS"
panel_bg=$("$BIN_DIR/trackreview-imgprobe" pixel "$E2E_TMP/unprocessed.png" $((LX + LW / 2)) $((LY + LH - 10)))
e2e_layout "SHOW/HIDE DRAWINGS"
below_x=$LX below_y=$LY below_w=$LW
e2e_layout "SHOW/HIDE ANNOTATIONS"
below_h=$((LY + LH - below_y))
e2e_layout "PROCESS DATA"
toggle_x=$LX toggle_y=$LY toggle_w=$LW toggle_h=$LH
# shellcheck disable=SC2086 # panel_bg is three numbers
[ "$(e2e_count "$E2E_TMP/unprocessed.png" $toggle_x $toggle_y $toggle_w $toggle_h $panel_bg)" -lt $((toggle_w * toggle_h / 2)) ] ||
  e2e_fail "the PROCESS DATA toggle is not visible before the click"

e2e_click $((toggle_x + toggle_w / 2)) $((toggle_y + toggle_h / 2))
e2e_wait_output " done loading. " 20
sleep 0.2
[ "$(cat "$APP_OUT"; echo .)" = "$progress." ] ||
  e2e_fail "standard output after PROCESS DATA: $(od -c "$APP_OUT" | head -n 5)"
e2e_log "progress text exact"

# shellcheck disable=SC2086,SC2317 # panel_bg is three numbers; called through e2e_wait_until
toggle_hidden() { [ "$(e2e_count "$SHOT" $toggle_x $toggle_y $toggle_w $toggle_h $panel_bg)" = $((toggle_w * toggle_h)) ]; }
e2e_wait_until toggle-hidden 10 toggle_hidden || e2e_fail "the PROCESS DATA toggle is still drawn after the click"
[ "$("$BIN_DIR/trackreview-imgprobe" same "$E2E_TMP/unprocessed.png" "$SHOT" "$below_x" "$below_y" "$below_w" "$below_h")" = 0 ] ||
  e2e_fail "the toggles below PROCESS DATA changed or moved"
e2e_log "toggle hidden, the rows below it in place"

# The status line "Bike detected: n/m" right of "Current frame: ".
status_region=(215 430 300 28)
status_differs() { ! "$BIN_DIR/trackreview-imgprobe" same "$1" "$2" "${status_region[@]}" >/dev/null; }
status_differs "$E2E_TMP/unprocessed.png" "$SHOT" || e2e_fail "the bike count did not change after processing"

# ---- the full stop key: to the first marker, with the trails of its frame

# overlay_in_zones: $SHOT differs from the reference only inside the zones,
# and inside each of them; CHANGED lists the changed pixels per zone.
overlay_in_zones() {
  local total sum=0 z id start x y w h n
  total=$("$BIN_DIR/trackreview-imgprobe" same "$reference" "$SHOT" 20 10 "$FRAME_W" "$FRAME_H")
  CHANGED=""
  for z in "${zones[@]}"; do
    read -r id start x y w h <<<"$z"
    n=$("$BIN_DIR/trackreview-imgprobe" same "$reference" "$SHOT" "$x" "$y" "$w" "$h")
    CHANGED+="id $id: $n; "
    [ "$n" -gt 0 ] || return 1
    sum=$((sum + n))
  done
  CHANGED+="outside: $((total - sum))"
  [ "$total" = "$sum" ]
}

# trails_on_centres: each live trajectory's trail passes through its centres
# (shifted onto the frame image) in one colour not found there before.
trails_on_centres() {
  local z id start colours before points
  for z in "${zones[@]}"; do
    read -r id start _ <<<"$z"
    [ $((marker - start)) -ge 3 ] || continue # fewer than two segments: no inner vertex
    # The inner vertices: the first and the last end in a line cap.
    read -r -a points < <(e2e_centres "$id" $((start + 1)) $((marker - 2)) | awk '{ printf "%d %d ", $2, $3 } END { print "" }')
    colours=$(e2e_pixels "$SHOT" "${points[@]}" | sort -u)
    [ "$(wc -l <<<"$colours")" = 1 ] || e2e_fail "trail of object $id is not one colour along its centres: ${colours//$'\n'/, }"
    before=$(e2e_pixels "$reference" "${points[@]:0:2}")
    [ "$colours" != "$before" ] || e2e_fail "no trail over the centres of object $id"
  done
}

e2e_key period
e2e_wait_until marker-1 10 overlay_in_zones ||
  e2e_fail "after the full stop key the screen is not frame $marker with overlays on its objects only ($CHANGED)"
e2e_log "frame $marker with overlays on its objects only ($CHANGED)"
trails_on_centres
e2e_log "trails run through the objects' centres"
marker_shot=$E2E_TMP/marker.png
cp "$SHOT" "$marker_shot"
status_differs "$reference" "$marker_shot" || e2e_fail "the status line did not change at the marker"

# ---- key p again: the same analysis, not a doubled one
e2e_key p
end=$((SECONDS + 20))
until [ "$(cat "$APP_OUT"; echo .)" = "$progress$progress." ]; do
  [ $SECONDS -lt $end ] || e2e_fail "standard output after the second run: $(od -c "$APP_OUT" | tail -n 5)"
  sleep 0.1
done
# Wait for a repaint: the status line must then read exactly as before (the
# same count, not twice as many), and the trails keep their colours.
sleep 0.5
e2e_shot reprocessed
status_differs "$marker_shot" "$SHOT" && e2e_fail "the status line changed after the second run (markers doubled?)"
overlay_in_zones || e2e_fail "after the second run the overlays are not on the objects only ($CHANGED)"
trails_on_centres
same=$("$BIN_DIR/trackreview-imgprobe" same "$marker_shot" "$SHOT" 20 10 "$FRAME_W" "$FRAME_H")
[ "$same" = 0 ] || e2e_fail "the second run drew the overlays differently ($same pixels): colours not the same?"
e2e_log "second run: same status line, trails in place in the same colours"

[ ! -s "$APP_ERR" ] || e2e_fail "unexpected standard error: $(head -n 3 "$APP_ERR")"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
