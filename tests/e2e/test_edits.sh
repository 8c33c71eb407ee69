#!/usr/bin/env bash
# Track edits in the real window, with the keys a person presses: a car whose
# id breaks halfway is mended by a and the go-to prompt, Ctrl+Z / Ctrl+Y /
# Ctrl+Shift+Z take the merge back and forth, Delete takes a noise blip out;
# trackreview-report afterwards reports the mended car and not the blip
# (--no-edits: the tracker's pieces). A slot emptied by its key comes back
# with Ctrl+Z and is saved whole.
. "$(dirname "$0")/lib.sh"

e2e_make_data --frames 200

# The first car that lives long enough to break in two, and a noise blip.
read -r car car_first car_last < <(e2e_truth car | awk '$3 - $2 >= 20 { print; exit }')
[ -n "$car" ] || e2e_fail "no long-lived car in the generated data"
read -r blip _ < <(e2e_truth noise | head -n 1)
[ -n "$blip" ] || e2e_fail "no noise object in the generated data"
half=$(((car_first + car_last) / 2))
# From frame $half on the list names the car by a new id, above every id in it.
piece=$(awk -F' : ' '{ n = split($2, o, ", "); for (i = 1; i < n; i++) { split(o[i], v, " "); if (v[1] + 0 > m) m = v[1] + 0 } }
  END { print m + 100 }' "$DETECTION_LIST")
awk -v car="$car" -v piece="$piece" -v half="$half" -v first="$FIRST_FRAME" 'BEGIN { FS = OFS = " : " }
  first + NR - 1 >= half && NF >= 2 {
    n = split($2, o, ", "); out = ""
    for (i = 1; i < n; i++) { split(o[i], v, " "); if (v[1] == car) sub(/^[^ ]+/, piece, o[i]); out = out o[i] ", " }
    $2 = out
  }
  { print }' "$DETECTION_LIST" >"$E2E_TMP/broken.txt"
mv "$E2E_TMP/broken.txt" "$DETECTION_LIST"
e2e_log "car $car (frames $car_first-$car_last) is $piece from frame $half; noise blip $blip"

report_row() { # ID [report flags...]: the trajectory CSV row of ID
  local id=$1
  shift
  "$BIN_DIR/trackreview-report" "$@" "$DATA_DIR" 2>/dev/null | awk -F, -v id="$id" '$1 == id'
}
[ -n "$(report_row "$piece")" ] || e2e_fail "the broken list has no track $piece"

# go_to TEXT: the go-to prompt, TEXT ('#' and digits, or digits), Enter.
go_to() {
  local keys=(g) text=$1 i c
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    [ "$c" = "#" ] && c=numbersign
    keys+=("$c")
  done
  e2e_key "${keys[@]}" Return
}

e2e_start_app
e2e_key p
e2e_wait_output "done loading."

# The merge: select the car, arm, name the piece.
go_to "#$car"
e2e_key a
go_to "#$piece"
e2e_wait_output "merged $piece into $car"
grep -q '"absorb": '"$piece" "$DATA_DIR/review.json" || e2e_fail "review.json holds no merge: $(cat "$DATA_DIR/review.json")"

# wait_lines TEXT N: waits until standard output holds N lines with TEXT.
wait_lines() {
  local end=$((SECONDS + 10))
  until [ "$(grep -cF -- "$1" "$APP_OUT")" -ge "$2" ]; do
    [ $SECONDS -lt $end ] || e2e_fail "fewer than $2 lines '$1' after 10 s"
    sleep 0.1
  done
}

# Undo and redo, as Ctrl with the letter reaches the program.
e2e_key ctrl+z
wait_lines "undo: merged $piece into $car" 1
e2e_key ctrl+y
wait_lines "redo: merged $piece into $car" 1
e2e_key ctrl+z ctrl+shift+z
wait_lines "undo: merged $piece into $car" 2
wait_lines "redo: merged $piece into $car" 2

# Delete: the blip leaves review.
go_to "#$blip"
e2e_key Delete
e2e_wait_output "deleted $blip"

# A slot emptied by its key, given back by Ctrl+Z, then saved.
e2e_key 1
e2e_click 300 60
e2e_click 300 300
e2e_key 1
e2e_key 1
e2e_wait_output "slot 1 cleared (Ctrl+Z brings it back)"
e2e_key ctrl+z
e2e_wait_output "undo: slot 1 cleared"
e2e_key s
e2e_wait_output "saved 11 slots (2 vertices)"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"

# The report replays the window's log.
row=$(report_row "$car")
e2e_expect_eq "$(cut -d, -f4,5 <<<"$row")" "$car_first,$car_last" "the report's span of car $car"
[ -z "$(report_row "$piece")" ] || e2e_fail "the report still has track $piece"
[ -z "$(report_row "$blip")" ] || e2e_fail "the report still has the deleted blip $blip"
[ -n "$(report_row "$piece" --no-edits)" ] || e2e_fail "--no-edits does not report the tracker's piece $piece"
[ -n "$(report_row "$blip" --no-edits)" ] || e2e_fail "--no-edits does not report the blip $blip"
e2e_pass
