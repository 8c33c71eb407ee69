#!/usr/bin/env bash
# A data folder as users bring it: no fonts and no play icon (installed fonts
# stand in, the button draws its symbol), drawings kept when the program ends
# with unsaved work (and announced at the next start), help closed by Escape
# without quitting, and a FIFO named as the detection list (the window comes
# up, the list is named once, Escape ends it).
. "$(dirname "$0")/lib.sh"

e2e_new_run bare
# The region of interest lies off screen so the frame matches its file exactly.
e2e_make_data --frames 20 --width 320 --height 240 --roi "-500, -500, 10, 10"
rm -f "$DATA_DIR/arial.ttf" "$DATA_DIR/GUI/NewMedia Fett.ttf" "$DATA_DIR/GUI/play.png"
base=$DATA_DIR
bg=(50 50 50)

# lit X Y W H: pixels of that rectangle of $SHOT near white (text, the symbol).
lit() { e2e_count "$SHOT" "$1" "$2" "$3" "$4" 235 235 235 40; }
# texty X Y W H WHAT: at least 15 lit pixels there.
texty() {
  local n
  n=$(lit "$1" "$2" "$3" "$4")
  [ "$n" -ge 15 ] || e2e_fail "$5: $n text pixels in $1,$2 ${3}x$4"
}

# ---- no fonts, no icon: text everywhere and a play symbol
e2e_start_app
e2e_wait_frame "$FIRST_FRAME"
e2e_shot no-fonts
texty 20 436 200 18 "frame number on the status row"
texty 1200 436 80 18 "h: help hint"
e2e_layout "PROCESS DATA"
# Panel text is white at alpha 200 over the dark button: about 205 grey.
n=$(e2e_count "$SHOT" "$LX" "$LY" "$LW" "$LH" 205 205 205 45)
[ "$n" -ge 15 ] || e2e_fail "PROCESS DATA button shows no label ($n pixels)"
e2e_layout PLAY_MAIN_BT
n=$(e2e_count "$SHOT" "$LX" "$LY" "$LW" "$LH" 255 255 255 10)
[ "$n" -ge 20 ] || e2e_fail "play button shows no symbol ($n pixels)"
grep -q "arial.ttf is missing: using " "$APP_ERR" || e2e_fail "scene font stand-in not named: $(cat "$APP_ERR")"
grep -q "NewMedia Fett.ttf is missing: using " "$APP_ERR" || e2e_fail "panel font stand-in not named"

# ---- help: Escape closes it and does not quit; the next Escape quits
e2e_key h
sleep 0.3
e2e_shot help
texty 40 20 600 40 "help title"
e2e_key Escape
sleep 0.5
e2e_app_running || e2e_fail "Escape with help open ended the program"

# ---- drawings kept on quit; gt.xml untouched
e2e_key s
e2e_wait_file "$DATA_DIR/gt.xml"
cp "$DATA_DIR/gt.xml" "$E2E_TMP/gt.saved"
e2e_key 1
e2e_click 100 100
e2e_click 220 180
e2e_click 150 60
e2e_key 1
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
cmp -s "$DATA_DIR/gt.xml" "$E2E_TMP/gt.saved" || e2e_fail "gt.xml changed on quit"
[ -f "$DATA_DIR/gt.xml.unsaved" ] || e2e_fail "no gt.xml.unsaved after quitting with a drawn slot"
points=$(grep -c "<point>" "$DATA_DIR/gt.xml.unsaved" || true)
e2e_expect_eq "$points" 3 "vertices kept in gt.xml.unsaved"
grep -q "gt.xml.unsaved" "$APP_ERR" || e2e_fail "quit did not say where the drawings went"

# ---- the next start says how to get them back, on the console and the screen
e2e_start_app
e2e_wait_output "gt.xml.unsaved" 10 "$APP_ERR"
# Shown for three seconds from the start: taken as soon as it is drawn.
notice_shown() { [ "$(lit 620 436 500 18)" -ge 15 ]; }
e2e_wait_until recovery-notice 3 notice_shown || e2e_fail "no recovery notice on the status row"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"

# ---- a FIFO as detection list: the window comes up, Escape ends it
e2e_new_run fifo "$base"
list=$(sed -n 3p "$DATA_DIR/CONFIG.txt")
rm -f "$DATA_DIR/$list"
mkfifo "$DATA_DIR/$list"
e2e_start_app
e2e_wait_output "named pipe" 10 "$APP_ERR"
[ "$(grep -c "detection list \"$list\"" "$APP_ERR")" = 1 ] || e2e_fail "list not named once: $(cat "$APP_ERR")"
e2e_key p
e2e_wait_output "no detection list" 10 "$APP_ERR"
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape with a FIFO as list"

e2e_pass
