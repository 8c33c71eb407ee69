#!/usr/bin/env bash
# The README's screenshots are made by scripts/make-screenshots.sh: it runs
# through (program, keys, clicks) and writes both window images. The images
# are not compared with anything.
. "$(dirname "$0")/lib.sh"

out=$E2E_TMP/docs
BIN_DIR=$BIN_DIR "$E2E_SOURCE_DIR/scripts/make-screenshots.sh" "$out" >"$APP_OUT" 2>"$APP_ERR" ||
  e2e_fail "scripts/make-screenshots.sh failed"
for name in screenshot.png screenshot-720p.png; do
  [ -s "$out/$name" ] || e2e_fail "no $name written"
  size=$(identify -format '%wx%h' "$out/$name" 2>/dev/null) || e2e_fail "$name is not an image"
  e2e_expect_eq "$size" 1300x800 "size of $name"
  cp "$out/$name" "$E2E_SHOTS/"
done
e2e_pass
