#!/usr/bin/env bash
# The review workbench on the demo sequence: g with a frame number jumps there;
# after PROCESS DATA a click on a car's trail selects it (the INSPECTOR fills
# with its lines), b corrects it to bike and review.json holds that at once;
# after a restart the correction is in force again (u can remove it).
. "$(dirname "$0")/lib.sh"

e2e_make_data --frames 600

# A car alive long enough to have a trail 20 frames into its life.
read -r car car_first car_last < <(e2e_truth car | awk '$3 - $2 >= 40 { print; exit }')
[ -n "$car" ] || e2e_fail "no long-lived car in the generated data"
frame=$((car_first + 20))
read -r _ cx cy < <(e2e_centres "$car" $((frame - 5)) $((frame - 5)))
[ -n "$cx" ] || e2e_fail "car $car has no entry at frame $((frame - 5))"
cx=${cx%.*}
cy=${cy%.*}
e2e_log "car $car (frames $car_first-$car_last), clicked at ($cx, $cy) on frame $frame"
e2e_layout "#panel INSPECTOR"
ix=$LX iy=$LY iw=$LW ih=$LH

# go_to N: the prompt, the digits, Enter.
go_to() {
  local keys=(g) digits=$1 i
  for ((i = 0; i < ${#digits}; i++)); do keys+=("${digits:i:1}"); done
  e2e_key "${keys[@]}" Return
}

# white_in_inspector: white pixels of the INSPECTOR's text in a fresh screenshot.
white_in_inspector() {
  e2e_shot "$1"
  e2e_count "$SHOT" "$ix" "$iy" "$iw" "$ih" 255 255 255 40
}

e2e_start_app
e2e_key z
e2e_wait_frame "$FIRST_FRAME"
go_to "$frame"
e2e_wait_frame "$frame"
# Escape with the prompt open only closes it.
e2e_key g Escape
sleep 0.3
e2e_app_running || e2e_fail "Escape in the go-to prompt ended the program"

e2e_key p
e2e_wait_output "done loading."
sleep 0.3
hint=$(white_in_inspector hint)
e2e_click "$cx" "$cy"
sleep 0.3
selected=$(white_in_inspector selected)
e2e_log "INSPECTOR white pixels: $hint with the hint, $selected with the selection"
[ "$selected" -gt $((hint * 2)) ] || e2e_fail "the INSPECTOR did not fill after the click ($hint -> $selected)"

e2e_key b
e2e_wait_file "$DATA_DIR/review.json"
python3 - "$DATA_DIR/review.json" "$car" <<'PY' || e2e_fail "review.json does not hold the correction: $(cat "$DATA_DIR/review.json")"
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["corrections"] == [{"objectId": int(sys.argv[2]), "category": "bike"}], doc["corrections"]
assert doc["thresholds"]["bikeMinPath"] == 400
PY
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"

# A new session: the correction is read back and in force, so u removes it.
e2e_start_app
e2e_key z p
e2e_wait_output "done loading."
go_to "$frame"
sleep 0.5
e2e_click "$cx" "$cy"
sleep 0.3
e2e_key u
sleep 0.5
python3 - "$DATA_DIR/review.json" <<'PY' || e2e_fail "u did not remove the correction read back: $(cat "$DATA_DIR/review.json")"
import json, sys
assert json.load(open(sys.argv[1]))["corrections"] == []
PY
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
