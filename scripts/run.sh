#!/usr/bin/env bash
# Installs what is missing, builds every program a user runs (the viewer, the
# report and the demo-data tool) and starts the viewer on bin/data. On the
# first run bin/data is filled with the synthetic demo sequence; put your own
# CONFIG.txt and sequences there to review other data.
#
# The viewer opens a window, so this needs a desktop session; on a server
# without one, run it under a virtual display: xvfb-run -a scripts/run.sh
#
# Usage: scripts/run.sh [--video]
#   --video  the same demo as H.264 videos (frames.mp4, masks.mp4) in
#            bin/video/data, the program started in bin/video
set -euo pipefail

video=0
case "${1:-}" in
  --video) video=1 ;;
  "") ;;
  *) echo "usage: scripts/run.sh [--video]" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh run
[ -f build/CMakeCache.txt ] || cmake -S . -B build
# The programs a user runs; tests/e2e/test_first_hour.sh checks this list.
user_programs=(trackreview trackreview-report make-demo-data)
cmake --build build --target "${user_programs[@]}" -j"$(nproc)"

# The program reads everything from data/ under its working directory.
home=bin
[ "$video" = 1 ] && home=bin/video
if [ -f "$home/data/CONFIG.txt" ]; then
  scripts/make-data.sh --assets-only "$home/data"
elif [ "$video" = 1 ]; then
  mkdir -p "$home"
  scripts/make-data.sh "$home/data" --video
else
  scripts/make-data.sh "$home/data"
fi

# Large detection lists fill ~100 MB of trajectory lists at once; letting malloc
# ask for huge pages saves most of the kernel's first-touch cost of that memory.
export GLIBC_TUNABLES="glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}"

# Without a display the window cannot open (freeglut would only say "failed to
# open display"): say what to do instead. Everything is built by now.
if [ -z "${DISPLAY:-}" ]; then
  echo "scripts/run.sh: no display to open the window on (DISPLAY is not set)." >&2
  echo "  Run it in a desktop session, or on a server under a virtual display:" >&2
  echo "    xvfb-run -a scripts/run.sh" >&2
  echo "  bin/trackreview-report works without a display." >&2
  exit 1
fi

cd "$home"
exec "$root/bin/trackreview"
