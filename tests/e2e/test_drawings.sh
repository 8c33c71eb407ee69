#!/usr/bin/env bash
# Drawing slot 0 with the mouse, saving it to gt.xml with key s, the loop on
# screen, loading it back with key l after a restart, and a second save over
# the existing file.
. "$(dirname "$0")/lib.sh"

# The region of interest off screen: nothing red over the frame.
e2e_make_data --frames 20 --roi "-500, -500, 10, 10"
gt=$DATA_DIR/gt.xml

# drawings_xml "SLOT X Y"...: the drawings file for these vertices, as the
# program writes it (one element per line, four spaces per level, nine decimals).
drawings_xml() {
  local slot vertex s x y
  echo "<settings>"
  echo "    <shapes>"
  for slot in $(seq 0 10); do
    echo "        <shape>"
    echo "            <shapeNum>$slot</shapeNum>"
    for vertex in "$@"; do
      read -r s x y <<<"$vertex"
      [ "$s" = "$slot" ] || continue
      echo "            <point>"
      printf '                <X>%d.000000000</X>\n' "$x"
      printf '                <Y>%d.000000000</Y>\n' "$y"
      echo "            </point>"
    done
    echo "        </shape>"
  done
  echo "    </shapes>"
  echo "</settings>"
}

# Three corners over the grass of the frame image, where nothing is white.
ax=60 ay=60 bx=380 by=75 cx=200 cy=140

# edge_samples X1 Y1 X2 Y2: three points along the edge, at 1/4, 1/2 and 3/4.
edge_samples() {
  local i
  for i in 1 2 3; do echo "$(($1 + ($3 - $1) * i / 4)) $(($2 + ($4 - $2) * i / 4))"; done
}
# white_near SHOT X Y...: for each point, "1" when a pixel of its 3 x 3
# neighbourhood is slot 0's white, else "0"; one digit per point.
white_near() {
  local shot=$1 args=() dx dy
  shift
  while [ $# -ge 2 ]; do
    for dy in -1 0 1; do for dx in -1 0 1; do args+=($(($1 + dx)) $(($2 + dy))); done; done
    shift 2
  done
  e2e_pixels "$shot" "${args[@]}" | awk '{ w = w || ($0 == "255 255 255") } NR % 9 == 0 { printf "%d", w; w = 0 }'
}
read -r -a edges_ab_bc < <({ edge_samples $ax $ay $bx $by; edge_samples $bx $by $cx $cy; } | paste -sd ' ')
read -r -a edge_ca < <(edge_samples $cx $cy $ax $ay | paste -sd ' ')
# loop_state: which of the sample points show white: six on the first two
# edges, then three on the closing edge.
loop_state() { echo "$(white_near "$SHOT" "${edges_ab_bc[@]}") $(white_near "$SHOT" "${edge_ca[@]}")"; }

e2e_start_app
e2e_wait_frame "$FIRST_FRAME"
e2e_expect_eq "$(loop_state)" "000000 000" "white pixels along the edges before drawing"

# ---- key 1, three clicks, key 1
e2e_key 1
e2e_click $ax $ay
e2e_click $bx $by
e2e_click $cx $cy
# Still open: two edges, no closing edge yet.
open_drawn() { [ "$(loop_state)" = "111111 000" ]; }
e2e_wait_until slot-open 10 open_drawn || e2e_fail "open slot 0 not drawn as two edges: $(loop_state)"
e2e_key 1
closed_drawn() { [ "$(loop_state)" = "111111 111" ]; }
e2e_wait_until slot-closed 10 closed_drawn || e2e_fail "closed slot 0 not drawn as a loop: $(loop_state)"
loop_shot=$E2E_TMP/loop.png
cp "$SHOT" "$loop_shot"
e2e_log "slot 0 drawn open, then as a loop"

# ---- key s: the file holds the three clicked points in slot 0
e2e_key s
e2e_wait_file "$gt"
drawings_xml "0 $ax $ay" "0 $bx $by" "0 $cx $cy" >"$E2E_TMP/expected.xml"
end=$((SECONDS + 5))
until cmp -s "$gt" "$E2E_TMP/expected.xml"; do
  [ $SECONDS -lt $end ] || e2e_fail "gt.xml is not as expected: $(diff "$E2E_TMP/expected.xml" "$gt" | head -n 8)"
  sleep 0.1
done
e2e_log "gt.xml holds the three points in slot 0"

# ---- restart in the same folder, key l: the loop is back
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_start_app
e2e_wait_frame "$FIRST_FRAME"
e2e_expect_eq "$(loop_state)" "000000 000" "white pixels along the edges after the restart"
e2e_key l
e2e_wait_until loaded 10 closed_drawn || e2e_fail "the loop is not back after key l: $(loop_state)"
# The whole window as before the restart: same frame, same loop, same label,
# once the load's three-second notice on the status row has gone.
same_as_before() { [ "$("$BIN_DIR/trackreview-imgprobe" same "$loop_shot" "$SHOT" 0 0 1300 800)" = 0 ]; }
e2e_wait_until loaded-quiet 8 same_as_before ||
  e2e_fail "the window after key l differs from the one before the restart"
e2e_log "key l after a restart shows the same loop"

# ---- a second save over the existing file: slot 1 added, slot 0 not doubled
e2e_key 2
e2e_click 480 60
e2e_click 560 150
e2e_key 2
e2e_key s
drawings_xml "0 $ax $ay" "0 $bx $by" "0 $cx $cy" "1 480 60" "1 560 150" >"$E2E_TMP/expected.xml"
end=$((SECONDS + 5))
until cmp -s "$gt" "$E2E_TMP/expected.xml"; do
  [ $SECONDS -lt $end ] || e2e_fail "gt.xml after the second save: $(diff "$E2E_TMP/expected.xml" "$gt" | head -n 8)"
  sleep 0.1
done
leftovers=$(find "$DATA_DIR" -maxdepth 1 -name 'gt.xml?*')
[ -z "$leftovers" ] || e2e_fail "files left beside gt.xml: $leftovers"
e2e_log "second save replaced gt.xml with both slots, nothing left beside it"

[ ! -s "$APP_ERR" ] || e2e_fail "unexpected standard error: $(head -n 3 "$APP_ERR")"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
