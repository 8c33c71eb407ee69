#!/usr/bin/env bash
# Fills a trackreview data folder: the synthetic demo sequence (frames, masks,
# detection list, CONFIG.txt, GUI/play.png) and the two fonts.
#
# Usage: scripts/make-data.sh [--assets-only] DATA_DIR [make-demo-data options]
#   --assets-only  leave the sequence alone, only add the fonts and the play
#                  button icon (GUI/play.png) where they are missing
#                  (--fonts-only, its old name, does the same)
#
# The generator is $MAKE_DEMO_DATA, or bin/make-demo-data of this checkout.
# The fonts are Liberation Sans (package fonts-liberation), which has Arial's
# metrics; fonts and an icon already in the folder are kept. The program itself
# finds installed stand-in fonts and draws a play symbol without these files;
# they make its look the same on every machine.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
assets_only=0
case "${1:-}" in --assets-only | --fonts-only) assets_only=1; shift ;; esac
dir=${1:?usage: scripts/make-data.sh [--assets-only] DATA_DIR [make-demo-data options]}
shift

fonts=/usr/share/fonts/truetype/liberation
for f in LiberationSans-Regular.ttf LiberationSans-Bold.ttf; do
  if [ ! -f "$fonts/$f" ]; then
    echo "make-data.sh: $fonts/$f is missing: install fonts-liberation (scripts/install-deps.sh run)" >&2
    exit 1
  fi
done

generator=${MAKE_DEMO_DATA:-$root/bin/make-demo-data}
if [ "$assets_only" = 0 ]; then
  "$generator" "$@" "$dir"
fi
mkdir -p "$dir/GUI"
[ -f "$dir/arial.ttf" ] || cp "$fonts/LiberationSans-Regular.ttf" "$dir/arial.ttf"
[ -f "$dir/GUI/NewMedia Fett.ttf" ] || cp "$fonts/LiberationSans-Bold.ttf" "$dir/GUI/NewMedia Fett.ttf"
if [ ! -f "$dir/GUI/play.png" ]; then
  # The generator draws the icon with a sequence: a one-frame one in a
  # scratch folder gives it without touching the data folder's sequence.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  "$generator" --frames 1 --width 64 --height 48 "$scratch/demo" >/dev/null
  cp "$scratch/demo/GUI/play.png" "$dir/GUI/play.png"
fi
