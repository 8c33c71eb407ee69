#!/usr/bin/env bash
# Draws one figure of each kind from the demo sequence into docs/, for the
# README: docs/figure-map.png, docs/figure-counts.png, docs/figure-flows.png and
# docs/figure-density.png, through the report command's --figure.
#
# Usage: scripts/make-figures.sh [DATA_DIR]   (default: bin/data, made by
#        scripts/make-data.sh when it is missing)
#
# The figures are drawn from a folder named "demo" (the name their captions
# show) beside a scratch copy: links to the sequence's files, plus four
# counting slots across the junction of the demo footage (gt.xml) and their
# names (review.json). The data folder itself is left as it is.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
data=$(cd "${1:-bin/data}" 2>/dev/null && pwd) || data=""
report=$root/bin/trackreview-report

[ -x "$report" ] || { echo "make-figures.sh: $report is missing: build it first" >&2; exit 1; }
if [ -z "$data" ]; then
  [ $# -eq 0 ] || { echo "make-figures.sh: no data folder $1" >&2; exit 1; }
  scripts/make-data.sh bin/data
  data=$root/bin/data
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
demo=$tmp/demo
mkdir -p "$demo"
for entry in "$data"/*; do
  case "$(basename "$entry")" in gt.xml | review.json) ;; *) ln -s "$entry" "$demo/" ;; esac
done

# Window pixels at scale 1 (frame pixel + (20, 10)) of the 600x420 demo
# junction: a line across the east-west road west of the junction and one
# across the south leg (both drawn so that the usual direction of travel is
# forward), the junction box as a zone, and a line across the cycle lane.
cat >"$demo/gt.xml" <<'EOF'
<settings>
    <shapes>
        <shape>
            <shapeNum>0</shapeNum>
            <point>
                <X>220.000000000</X>
                <Y>285.000000000</Y>
            </point>
            <point>
                <X>220.000000000</X>
                <Y>160.000000000</Y>
            </point>
        </shape>
        <shape>
            <shapeNum>1</shapeNum>
            <point>
                <X>412.000000000</X>
                <Y>355.000000000</Y>
            </point>
            <point>
                <X>508.000000000</X>
                <Y>355.000000000</Y>
            </point>
        </shape>
        <shape>
            <shapeNum>2</shapeNum>
            <point>
                <X>420.000000000</X>
                <Y>162.000000000</Y>
            </point>
            <point>
                <X>500.000000000</X>
                <Y>162.000000000</Y>
            </point>
            <point>
                <X>500.000000000</X>
                <Y>278.000000000</Y>
            </point>
            <point>
                <X>420.000000000</X>
                <Y>278.000000000</Y>
            </point>
        </shape>
        <shape>
            <shapeNum>3</shapeNum>
            <point>
                <X>560.000000000</X>
                <Y>318.000000000</Y>
            </point>
            <point>
                <X>560.000000000</X>
                <Y>283.000000000</Y>
            </point>
        </shape>
    </shapes>
</settings>
EOF
cat >"$demo/review.json" <<'EOF'
{
  "slots": {
    "0": "west approach",
    "1": "south exit",
    "2": "junction",
    "3": "cycle lane"
  }
}
EOF

mkdir -p "$root/docs"
for kind in map counts flows density; do
  args=(--figure "$kind" --out "$root/docs/figure-$kind.png")
  [ "$kind" = counts ] && args+=(--bin-frames 100)
  (cd "$tmp" && "$report" "${args[@]}" demo)
  echo "docs/figure-$kind.png"
done
