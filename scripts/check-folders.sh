#!/usr/bin/env bash
# Derives the graph of source folders from the #include lines under src/ and
# fails when it has an edge the architecture does not allow (README,
# "Architecture") or a cycle, naming the lines that make the edge.
#
# A folder is the first component below src/ (src/platform/gl counts as
# platform); src/main.cpp and src/testApp.* are the folder "app". An include
# is resolved as the compiler does: beside the including file, then under
# src/, then under src/platform/; anything else is a library header and not
# part of the graph.
#
# Usage: scripts/check-folders.sh [--print]   (--print: the edges found, then the check)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# What each folder may include besides itself. Keep in step with the README.
declare -A allowed=(
  [platform]=""
  [drawings]="platform"
  [analysis]="platform drawings"
  [config]="platform analysis"
  [playback]="platform"
  [review]="platform analysis config drawings"
  [display]="platform analysis drawings review"
  [controls]="platform analysis config drawings"
  [app]="platform analysis config controls display drawings playback review"
)

folder_of() {  # path below src/ -> folder
  case "$1" in
    main.cpp | testApp.*) echo app ;;
    */*) echo "${1%%/*}" ;;
    *) echo "?" ;;
  esac
}

# One line per include between two different folders: "from to file:line".
edges=$(
  find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort | while read -r file; do
    rel=${file#src/}
    from=$(folder_of "$rel")
    dir=$(dirname "$file")
    grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" | while IFS= read -r line; do
      number=${line%%:*}
      target=$(sed -E 's/.*"([^"]+)".*/\1/' <<<"$line")
      if [ -f "$dir/$target" ]; then resolved=$(realpath --relative-to=src "$dir/$target")
      elif [ -f "src/$target" ]; then resolved=$target
      elif [ -f "src/platform/$target" ]; then resolved=platform/$target
      else continue
      fi
      to=$(folder_of "$resolved")
      [ "$from" = "$to" ] || echo "$from $to $file:$number"
    done
  done
)

if [ "${1:-}" = --print ]; then
  awk '{ print $1 " -> " $2 }' <<<"$edges" | sort | uniq -c
fi

status=0
while read -r from to where; do
  [ -n "$from" ] || continue
  case " ${allowed[$from]-} " in
    *" $to "*) ;;
    *)
      echo "check-folders: $from may not include $to: $where" >&2
      status=1
      ;;
  esac
done <<<"$edges"

# A cycle: some folder reaches itself through the edges found (transitive
# closure over at most a dozen folders).
cycle=$(awk '
  { if ($1 != "" && !(($1, $2) in edge)) { edge[$1, $2] = 1; node[$1] = 1; node[$2] = 1 } }
  END {
    for (k in node) for (i in node) if ((i, k) in edge) for (j in node) if ((k, j) in edge) edge[i, j] = 1
    for (n in node) if ((n, n) in edge) print n
  }' <<<"$edges")
if [ -n "$cycle" ]; then
  echo "check-folders: include cycle through: $(tr '\n' ' ' <<<"$cycle")" >&2
  status=1
fi

[ "$status" -eq 0 ] && echo "check-folders: the folders include each other only as the architecture allows, without a cycle"
exit "$status"
