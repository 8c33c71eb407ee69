#!/usr/bin/env bash
# Labels in a crowd: on a frame where forty cars drive in a tight platoon, no
# two labels the program draws overlap, every one lies inside the frame's part
# of the view, and labels are still shown (at least ten: a label is 58x18
# pixels, the platoon 84x70 at the demo size, so only a few of its own fit);
# at the demo size and scaled down from 1280x720 alike.
. "$(dirname "$0")/lib.sh"

# check_labels WINDOW FRAME: the labels drawn at FRAME, checked.
check_labels() {
  local out
  out=$(cd "$RUN_DIR" && "$BIN_DIR/trackreview-layout" data "$1" --labels "$2" 2>"$E2E_TMP/layout.err") ||
    e2e_fail "trackreview-layout --labels failed: $(cat "$E2E_TMP/layout.err")"
  awk -F'\t' -v want=10 '
    $1 == "#frameview" { vx = $2; vy = $3; vw = $4; vh = $5 }
    $1 ~ /^#label / { n++; name[n] = $1; x[n] = $2; y[n] = $3; w[n] = $4; h[n] = $5 }
    END {
      if (vw <= 0) { print "no #frameview line"; exit 1 }
      if (n < want) { print "only " n " labels drawn"; exit 1 }
      for (i = 1; i <= n; i++) {
        if (x[i] < vx - 0.01 || y[i] < vy - 0.01 || x[i] + w[i] > vx + vw + 0.01 || y[i] + h[i] > vy + vh + 0.01) {
          print name[i] " at " x[i] "," y[i] " leaves the frame view"; exit 1 }
        for (j = i + 1; j <= n; j++)
          if (x[i] < x[j] + w[j] && x[j] < x[i] + w[i] && y[i] < y[j] + h[j] && y[j] < y[i] + h[i]) {
            print name[i] " and " name[j] " overlap"; exit 1 }
      }
      print n " labels"
    }' <<<"$out" >"$E2E_TMP/check.txt" || e2e_fail "$1 frame $2: $(cat "$E2E_TMP/check.txt")"
  e2e_log "$1 frame $2: $(cat "$E2E_TMP/check.txt"), none overlapping, all inside the frame"
}

e2e_make_data --frames 300 --crowd 40
check_labels 1300x800 80
e2e_new_run wide
e2e_make_data --frames 300 --crowd 40 --width 1280 --height 720
check_labels 1300x800 80
e2e_pass
