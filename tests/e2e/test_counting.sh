#!/usr/bin/env bash
# Counting through a drawn line: a line drawn with the mouse across the demo
# road (key 1, two clicks, key 1) and saved (key s), then `trackreview-report
# --counts` on the same data folder. The counts per class and direction must
# be those the demo generator worked out from the centres it placed.
. "$(dirname "$0")/lib.sh"

[ -x "$BIN_DIR/trackreview-report" ] || e2e_fail "$BIN_DIR/trackreview-report is not built"

# A line down across the main road and the bike lane, in frame pixels; at
# scale 1 a vertex is the frame point moved by the view's corner (20, 10).
line_frame="300 140 300 330"
ax=320 ay=150 bx=320 by=340
count_truth=$E2E_TMP/count-truth.txt
# 200 frames of the default 600 x 420, the size the truth's classes hold for.
e2e_make_data --frames 200 --count-line "$line_frame" --count-truth "$count_truth"
gt=$DATA_DIR/gt.xml

e2e_start_app
# z hides the region-of-interest outline, so the frame matches its JPEG.
e2e_key z
e2e_wait_frame "$FIRST_FRAME"
e2e_key 1
e2e_click $ax $ay
e2e_click $bx $by
e2e_key 1
e2e_key s
e2e_wait_file "$gt"
two_points() { [ "$(grep -c '<point>' "$gt" 2>/dev/null)" = 2 ]; }
end=$((SECONDS + 5))
until two_points; do
  [ $SECONDS -lt $end ] || e2e_fail "gt.xml does not hold the two clicked points: $(head -c 400 "$gt")"
  sleep 0.1
done
e2e_stop_app
e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape"
e2e_log "line drawn and saved: $(tr -d ' \n' <"$gt" | grep -o '<X>[^<]*</X><Y>[^<]*</Y>' | paste -sd ' ')"

counts=$E2E_TMP/counts.csv
"$BIN_DIR/trackreview-report" --counts "$DATA_DIR" >"$counts" 2>"$E2E_TMP/report.err" ||
  e2e_fail "trackreview-report --counts failed: $(tail -n 3 "$E2E_TMP/report.err")"
# "car forward N" lines, as the truth file has them, for slot 0.
got=$(awk -F, -v dir="$DATA_DIR" '$1 == dir && $2 == 0 && $3 == 1 && $5 == "line" { print $6, $7, $10 }' "$counts")
e2e_expect_eq "$got" "$(cat "$count_truth")" "counts through the drawn line (report vs generator)"
# The scene sends traffic both ways across this line: a test of both directions.
awk '$3 == 0 { exit 1 }' "$count_truth" || e2e_fail "the generator's counts hold a zero: $(cat "$count_truth")"
e2e_log "counts equal the generator's: $(paste -sd ' ' "$count_truth")"
e2e_pass
