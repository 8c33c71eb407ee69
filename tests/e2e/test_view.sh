#!/usr/bin/env bash
# Camera-sized frames: a 1280x720 sequence is scaled down so both images fit
# the view whole, with nothing over them; a wheel zoom then a click in drawing
# mode stores the vertex at its scale-1 window pixel; a larger window shows
# larger images.
. "$(dirname "$0")/lib.sh"

# The region of interest lies off the frame, so nothing is drawn over the images.
e2e_make_data --frames 20 --width 1280 --height 720 --roi "-500, -500, 10, 10"
e2e_start_app
e2e_pointer "$E2E_REST_X" "$E2E_REST_Y"

# e2e_view_rects [WIDTHxHEIGHT]: FX FY FW FH (frame), CX CY CW CH (companion)
# and VY VH (view top and height), as the layout tool places them.
e2e_view_rects() {
  local out
  out=$(cd "$RUN_DIR" && "$BIN_DIR/trackreview-layout" "$DATA_DIR" "${1:-1300x800}" 2>/dev/null) ||
    e2e_fail "trackreview-layout failed"
  read -r FX FY FW FH <<<"$(awk -F'\t' '$1 == "#frame" { print $2, $3, $4, $5 }' <<<"$out")"
  read -r CX CY CW CH <<<"$(awk -F'\t' '$1 == "#companion" { print $2, $3, $4, $5 }' <<<"$out")"
  read -r VY VH <<<"$(awk -F'\t' '$1 == "#view" { print $3, $5 }' <<<"$out")"
  [ -n "$FW" ] && [ -n "$CW" ] && [ -n "$VH" ] || e2e_fail "trackreview-layout reports no view rectangles"
}

# Whole pixels inside a fractional rectangle: X Y W H.
inner() { awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" 'BEGIN {
  x0 = int(x) + (x > int(x)); y0 = int(y) + (y > int(y)); print x0, y0, int(x + w) - x0, int(y + h) - y0 }'; }

# shows_scaled X Y W H FILE: the screenshot region looks like FILE resized by
# area mean. The texture is filtered from mipmaps, not averaged, and the demo
# frame has hard edges: about 2.3 mean and 2 % of pixels off when right, where
# a missing, covered or wrongly scaled image is far off.
shows_scaled() {
  local mean pct
  read -r mean pct < <("$BIN_DIR/trackreview-imgprobe" scaled "$SHOT" "$@") || return 1
  E2E_MISMATCH="mean difference $mean, $pct % of pixels off by more than 32"
  awk -v m="$mean" -v p="$pct" 'BEGIN { exit !(m < 4 && p < 4) }'
}

# both_images: the whole frame and companion of FIRST_FRAME, scaled, at their places.
both_images() {
  local f c
  f=$(inner "$FX" "$FY" "$FW" "$FH")
  c=$(inner "$CX" "$CY" "$CW" "$CH")
  # shellcheck disable=SC2086
  shows_scaled $f "$(e2e_frame_file "$FIRST_FRAME")" || return 1
  FRAME_MATCH=$E2E_MISMATCH
  shows_scaled $c "$(e2e_companion_file "$FIRST_FRAME")"
}

check_fit() { # WINDOW_W WINDOW_H
  awk -v fy="$FY" -v fh="$FH" -v cx="$CX" -v cw="$CW" -v vy="$VY" -v vh="$VH" -v w="$1" 'BEGIN {
    exit !(fy + fh <= vy + vh + 0.01 && cx + cw <= w - 20 + 0.01) }' ||
    e2e_fail "images ($FX $FY $FW $FH, $CX $CY $CW $CH) leave the view in a $1x$2 window"
}

# 1. At 1300x800 both whole images fit above the status row, scaled down.
e2e_view_rects 1300x800
check_fit 1300 800
e2e_log "1300x800: frame $FX $FY ${FW}x$FH, companion $CX $CY ${CW}x$CH"
e2e_wait_until fit-1300x800 10 both_images || e2e_fail "1300x800: images not shown whole and scaled: $E2E_MISMATCH"
e2e_log "1300x800 frame: $FRAME_MATCH; companion: $E2E_MISMATCH"
small_w=$FW

# 2. Wheel up over the frame, then a click in slot 0: the vertex is stored at
#    the window pixel it has at scale 1 (frame pixel + (20, 10)).
px=300 py=200 qx=350 qy=230
scale=$(awk -v fw="$FW" -v w="$FRAME_W" 'BEGIN { printf "%.9f", fw / w }')
e2e_pointer "$px" "$py"
sleep 0.1
e2e_xdo click 4
sleep 0.3
e2e_key_at "$px" "$py" 1
e2e_click "$qx" "$qy"
e2e_key_at "$px" "$py" 1 s
gt=$DATA_DIR/gt.xml
e2e_wait_file "$gt"
sleep 0.3
read -r want_x want_y < <(awk -v s="$scale" -v px="$px" -v py="$py" -v qx="$qx" -v qy="$qy" 'BEGIN {
  z = 1.25; fx = (px - 20) / s + (qx - px) / (s * z); fy = (py - 10) / s + (qy - py) / (s * z)
  printf "%d %d\n", int(fx + 20 + 0.5), int(fy + 10 + 0.5) }')
got=$(tr -d ' \n' <"$gt" | grep -o '<point><X>[^<]*</X><Y>[^<]*</Y>' | head -n 1 |
  sed 's|<point><X>\([0-9.-]*\)</X><Y>\([0-9.-]*\)</Y>|\1 \2|')
read -r got_x got_y <<<"$got"
e2e_expect_eq "${got_x%%.*} ${got_y%%.*}" "$want_x $want_y" "stored vertex after a wheel zoom (scale $scale x 1.25)"
e2e_key 0

# 3. A larger window: the view grows, and so do the images.
e2e_xdo windowsize "$WID" 1400 900
e2e_wait_window_size 1400x900
e2e_view_rects 1400x900
check_fit 1400 900
awk -v a="$FW" -v b="$small_w" 'BEGIN { exit !(a > b + 20) }' || e2e_fail "images did not grow: $small_w -> $FW"
e2e_log "1400x900: frame $FX $FY ${FW}x$FH, companion $CX $CY ${CW}x$CH"
e2e_wait_until fit-1400x900 10 both_images || e2e_fail "1400x900: images not shown whole and scaled: $E2E_MISMATCH"
e2e_log "1400x900 frame: $FRAME_MATCH; companion: $E2E_MISMATCH"

e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_pass
