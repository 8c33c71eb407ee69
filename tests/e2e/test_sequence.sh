#!/usr/bin/env bash
# A tracking benchmark's sequence folder (seqinfo.ini, img1/000001.jpg ...,
# gt/gt.txt; no CONFIG.txt) given on the command line: the first frame shown is
# img1/000001.jpg, PROCESS DATA puts its boxes on it, a drawing is saved into
# that folder and nowhere else, and --resume starts with the tracks and the
# drawing on screen. Also the command line's usage errors.
. "$(dirname "$0")/lib.sh"

seq_dir=$E2E_TMP/MOT-demo
"$BIN_DIR/make-demo-data" --sequence --frames 120 "$seq_dir" >/dev/null || e2e_fail "could not make the sequence folder"
[ ! -e "$seq_dir/CONFIG.txt" ] || e2e_fail "the sequence folder has a CONFIG.txt"
first_image=$seq_dir/img1/000001.jpg
read -r FRAME_W FRAME_H < <("$BIN_DIR/trackreview-imgprobe" size "$first_image")

# ---- usage errors: one line, status 2; a folder that is not there: status 1
status=0
"$BIN_DIR/trackreview" --tracs x.txt >"$E2E_TMP/usage.out" 2>"$E2E_TMP/usage.err" || status=$?
e2e_expect_eq "$status" 2 "exit status of an unknown option"
e2e_expect_eq "$(wc -l <"$E2E_TMP/usage.err")" 1 "lines of the usage error"
grep -qF 'usage: trackreview [DATA_DIR] [--tracks FILE] [--resume] [--help]' "$E2E_TMP/usage.err" ||
  e2e_fail "the usage error does not show the usage: $(cat "$E2E_TMP/usage.err")"
status=0
"$BIN_DIR/trackreview" "$E2E_TMP/absent" 2>"$E2E_TMP/absent.err" || status=$?
e2e_expect_eq "$status" 1 "exit status for a data folder that does not exist"
grep -qF "does not exist" "$E2E_TMP/absent.err" || e2e_fail "no reason for the absent folder: $(cat "$E2E_TMP/absent.err")"

# The cars and bikes with a row in frame 1 (noise is not drawn), by the
# report's classes, and the rectangle "x y w h" each may paint there in window
# pixels (the frame at 20, 10): its box's outline and its label, whose
# baseline starts 20 pixels left of and above the box centre.
categories=$E2E_TMP/categories.csv
"$BIN_DIR/trackreview-report" "$seq_dir" >"$categories" 2>/dev/null || e2e_fail "the report failed on the sequence folder"
zones=()
while read -r id zone; do zones+=("$id $zone"); done < <(
  awk -F, 'NR == FNR { if (FNR > 1 && $2 != "noise") drawn[$1] = 1; next }
    $1 == 1 && ($2 in drawn) {
      l = $3 + 20; t = $4 + 10; r = l + $5; b = t + $6
      lx = (l + r) / 2 - 20; ly = (t + b) / 2 - 20
      x0 = l - 2; if (lx - 2 < x0) x0 = lx - 2
      x1 = r + 2; if (lx + 70 > x1) x1 = lx + 70
      y0 = t - 2; if (ly - 16 < y0) y0 = ly - 16
      y1 = b + 2; if (ly + 6 > y1) y1 = ly + 6
      printf "%d %d %d %d %d\n", $2, x0, y0, x1 - x0 + 1, y1 - y0 + 1
    }' "$categories" "$seq_dir/gt/gt.txt")
[ "${#zones[@]}" -gt 0 ] || e2e_fail "no car or bike has a row in frame 1 of gt/gt.txt"
e2e_log "drawn in frame 1 (id x y w h): ${zones[*]}"

# boxes_in_zones: $SHOT differs from $reference inside each zone and nowhere
# else on the frame.
boxes_in_zones() {
  local total sum=0 z id x y w h n
  total=$("$BIN_DIR/trackreview-imgprobe" same "$reference" "$SHOT" 20 10 "$FRAME_W" "$FRAME_H")
  CHANGED=""
  for z in "${zones[@]}"; do
    read -r id x y w h <<<"$z"
    n=$("$BIN_DIR/trackreview-imgprobe" same "$reference" "$SHOT" "$x" "$y" "$w" "$h")
    CHANGED+="id $id: $n; "
    [ "$n" -gt 0 ] || return 1
    sum=$((sum + n))
  done
  CHANGED+="outside: $((total - sum))"
  [ "$total" = "$sum" ]
}

# Slot 0's loop over the grass, where nothing is white, and three points along
# each edge; white_near gives "1" per point with slot 0's white next to it.
ax=60 ay=60 bx=380 by=75 cx=200 cy=140
samples=()
for edge in "$ax $ay $bx $by" "$bx $by $cx $cy" "$cx $cy $ax $ay"; do
  read -r x1 y1 x2 y2 <<<"$edge"
  for i in 1 2 3; do samples+=($((x1 + (x2 - x1) * i / 4)) $((y1 + (y2 - y1) * i / 4))); done
done
white_near() {
  local args=() dx dy i
  for ((i = 0; i < ${#samples[@]}; i += 2)); do
    for dy in -1 0 1; do for dx in -1 0 1; do args+=($((samples[i] + dx)) $((samples[i + 1] + dy))); done; done
  done
  e2e_pixels "$SHOT" "${args[@]}" | awk '{ w = w || ($0 == "255 255 255") } NR % 9 == 0 { printf "%d", w; w = 0 }'
}
loop_drawn() { [ "$(white_near)" = 111111111 ]; }

# ---- the folder as the argument: the first frame, then its boxes after p
e2e_start_app "$seq_dir"
e2e_wait_output "MOT-demo: tracks from gt/gt.txt" 10 "$APP_ERR"
# z hides the region of interest (the whole frame's outline) and the drawings.
e2e_key z
e2e_wait_screen first-image 10 20 10 "$first_image"
reference=$E2E_TMP/reference.png
cp "$SHOT" "$reference"
e2e_log "img1/000001.jpg is the first frame shown"

e2e_key p
e2e_wait_output " done loading. " 20
e2e_wait_until boxes 10 boxes_in_zones || e2e_fail "after p the frame changed elsewhere than at its boxes: $CHANGED"
processed=$E2E_TMP/processed.png
cp "$SHOT" "$processed"
e2e_log "its boxes drawn on it ($CHANGED)"

# ---- a loop in slot 0, saved with s: into the sequence folder, nowhere else
e2e_key z 1
e2e_click $ax $ay
e2e_click $bx $by
e2e_click $cx $cy
e2e_key 1
e2e_wait_until loop 10 loop_drawn || e2e_fail "slot 0 not drawn as a loop: $(white_near)"
e2e_key s
e2e_wait_file "$seq_dir/gt.xml"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
written=$(find "$RUN_DIR" -type f)
[ -z "$written" ] || e2e_fail "files written outside the folder given: $written"
e2e_log "gt.xml written into the sequence folder, nothing into the working directory"

# ---- --resume: tracks and drawings on screen without a key
e2e_start_app --resume "$seq_dir"
e2e_wait_output " done loading. " 20
e2e_wait_until resumed-loop 10 loop_drawn || e2e_fail "--resume: slot 0 not drawn at start: $(white_near)"
e2e_key z
same_as_processed() {
  [ "$("$BIN_DIR/trackreview-imgprobe" same "$processed" "$SHOT" 20 10 "$FRAME_W" "$FRAME_H")" = 0 ]
}
e2e_wait_until resumed-boxes 10 same_as_processed || e2e_fail "--resume: frame 1 does not show its boxes as after p"
e2e_log "--resume shows the loop and the boxes at start"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
