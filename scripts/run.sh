#!/usr/bin/env bash
# Installs what is missing, builds trackreview and starts it on bin/data.
# On the first run bin/data is filled with the synthetic demo sequence; put
# your own CONFIG.txt and sequences there to review other data.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh run
[ -f build/CMakeCache.txt ] || cmake -S . -B build
cmake --build build --target trackreview make-demo-data -j"$(nproc)"

if [ -f bin/data/CONFIG.txt ]; then
  scripts/make-data.sh --assets-only bin/data
else
  scripts/make-data.sh bin/data
fi

# Large detection lists fill ~100 MB of trajectory lists at once; letting malloc
# ask for huge pages saves most of the kernel's first-touch cost of that memory.
export GLIBC_TUNABLES="glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}"

# The program reads everything from data/ under its working directory.
cd bin
exec ./trackreview
