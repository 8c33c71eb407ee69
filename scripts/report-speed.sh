#!/usr/bin/env bash
# The report's speed and memory on the 3-million-detection list, measured
# against another build of trackreview-report back to back (runs interleaved,
# so drift of the machine hits both alike). Prints the median wall and CPU
# time and the peak resident memory of each, and the ratios that matter:
# new/old time, peak memory / list size, --counts / plain report.
#
# Usage: scripts/report-speed.sh OLD_REPORT [RUNS] [--tracker]   (RUNS default 5)
# Uses bin/trackreview-report and bin/make-bench-list of this checkout.
# --tracker: also the same detections as a shuffled tracker-benchmark list
# (--tracks), plain and exported with --mot, against the plain report of the
# described list, and their peak memory against the tracker list's size.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tracker=0
args=()
for a in "$@"; do
  if [ "$a" = --tracker ]; then tracker=1; else args+=("$a"); fi
done
old=${args[0]:?usage: scripts/report-speed.sh OLD_REPORT [RUNS] [--tracker]}
runs=${args[1]:-5}
new=$root/bin/trackreview-report
for p in "$old" "$new" "$root/bin/make-bench-list"; do
  [ -x "$p" ] || { echo "report-speed.sh: $p is not built" >&2; exit 2; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ "$tracker" = 1 ]; then
  "$root/bin/make-bench-list" "$tmp/data" --tracker
  tracker_bytes=$(stat -c %s "$tmp/data/tracks.txt")
else
  "$root/bin/make-bench-list" "$tmp/data"
  tracker_bytes=0
fi
list_bytes=$(stat -c %s "$tmp/data/detections.txt")

# measure NAME COMMAND...: one run, "NAME wall cpu maxrss_kb" appended to the log.
measure() {
  local name=$1
  shift
  /usr/bin/time -f "$name %e %U %S %M" -o "$tmp/time" "$@" >"$tmp/$name.out" 2>/dev/null || true
  awk '{ printf "%s %.2f %.2f %d\n", $1, $2, $3 + $4, $5 }' "$tmp/time" >>"$tmp/log"
}
for i in $(seq "$runs"); do
  measure old "$old" "$tmp/data"
  measure new "$new" "$tmp/data"
  measure counts "$new" --counts "$tmp/data"
  if [ "$tracker" = 1 ]; then
    measure tracker "$new" --tracks "$tmp/data/tracks.txt" "$tmp/data"
    measure mot "$new" --mot --tracks "$tmp/data/tracks.txt" "$tmp/data"
  fi
done

# The trajectory rows must agree on the columns both versions write.
cut -d, -f1,2,4-8 "$tmp/new.out" | tail -n +2 >"$tmp/new.cols"
grep -v '^bike_markers,' "$tmp/old.out" | tail -n +2 >"$tmp/old.cols"
if cmp -s "$tmp/new.cols" "$tmp/old.cols"; then echo "shared columns: equal"; else echo "shared columns: DIFFER"; fi

awk -v bytes="$list_bytes" -v tbytes="$tracker_bytes" '
  function median(name, field,   n, i, j, t, v) {
    n = 0
    for (i = 1; i <= rows; i++) if (who[i] == name) v[++n] = val[i, field]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { rows++; who[rows] = $1; val[rows, 1] = $2; val[rows, 2] = $3; val[rows, 3] = $4 }
  END {
    printf "list: %.1f MB\n", bytes / 1e6
    split("old new counts", names, " ")
    for (k = 1; k <= 3; k++)
      printf "%-6s median wall %.2f s, cpu %.2f s, peak RSS %.1f MiB (%.2fx the list)\n", names[k],
             median(names[k], 1), median(names[k], 2), median(names[k], 3) / 1024, median(names[k], 3) * 1024 / bytes
    printf "new/old: wall %.2f, cpu %.2f\n", median("new", 1) / median("old", 1), median("new", 2) / median("old", 2)
    printf "counts/new: wall %.2f, cpu %.2f\n", median("counts", 1) / median("new", 1), median("counts", 2) / median("new", 2)
    if (tbytes > 0) {
      printf "tracker list: %.1f MB\n", tbytes / 1e6
      for (k = 1; k <= 2; k++) {
        name = k == 1 ? "tracker" : "mot"
        printf "%-7s/new: wall %.2f, cpu %.2f; peak RSS %.2fx the tracker list\n", name,
               median(name, 1) / median("new", 1), median(name, 2) / median("new", 2), median(name, 3) * 1024 / tbytes
      }
    }
  }' "$tmp/log"
