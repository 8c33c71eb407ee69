#!/usr/bin/env bash
# Fills a trackreview data folder: the synthetic demo sequence (frames, masks,
# detection list, CONFIG.txt, GUI/play.png) and the two fonts.
#
# Usage: scripts/make-data.sh [--fonts-only] DATA_DIR [make-demo-data options]
#   --fonts-only   leave the sequence alone, only add fonts that are missing
#
# The generator is $MAKE_DEMO_DATA, or bin/make-demo-data of this checkout.
# The fonts are Liberation Sans (package fonts-liberation), which has Arial's
# metrics; fonts already in the folder are kept.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fonts_only=0
if [ "${1:-}" = --fonts-only ]; then fonts_only=1; shift; fi
dir=${1:?usage: scripts/make-data.sh [--fonts-only] DATA_DIR [make-demo-data options]}
shift

fonts=/usr/share/fonts/truetype/liberation
for f in LiberationSans-Regular.ttf LiberationSans-Bold.ttf; do
  if [ ! -f "$fonts/$f" ]; then
    echo "make-data.sh: $fonts/$f is missing: install fonts-liberation (scripts/install-deps.sh run)" >&2
    exit 1
  fi
done

if [ "$fonts_only" = 0 ]; then
  "${MAKE_DEMO_DATA:-$root/bin/make-demo-data}" "$@" "$dir"
fi
mkdir -p "$dir/GUI"
[ -f "$dir/arial.ttf" ] || cp "$fonts/LiberationSans-Regular.ttf" "$dir/arial.ttf"
[ -f "$dir/GUI/NewMedia Fett.ttf" ] || cp "$fonts/LiberationSans-Bold.ttf" "$dir/GUI/NewMedia Fett.ttf"
