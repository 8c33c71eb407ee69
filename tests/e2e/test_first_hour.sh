#!/usr/bin/env bash
# The README's first command builds every program a user runs: the viewer, the
# report and the demo-data tool are in scripts/run.sh's build list.
. "$(dirname "$0")/lib.sh"

list=$(sed -n 's/^user_programs=(\(.*\))$/\1/p' "$E2E_SOURCE_DIR/scripts/run.sh")
[ -n "$list" ] || e2e_fail "scripts/run.sh has no user_programs=(...) line"
for program in trackreview trackreview-report make-demo-data; do
  grep -qw -- "$program" <<<"$list" || e2e_fail "scripts/run.sh does not build $program (builds: $list)"
done
e2e_pass
