#!/usr/bin/env bash
# Quitting while playing: Escape to the end of the process, median of 5 runs,
# at most 0.3 s (the decode workers stop between files and are joined). It
# measures time, so it runs alone and only in the full test run.
. "$(dirname "$0")/lib.sh"

e2e_make_data --frames 320 --width 320 --height 240 --roi "-500, -500, 10, 10"
companion_x=$((FRAME_W + 40))

times=()
for run in 1 2 3 4 5; do
  e2e_start_app
  e2e_wait_screen "quit-$run" 10 "$companion_x" 10 "$(e2e_companion_file 0)"
  e2e_key space  # playing, so workers are busy when Escape comes
  sleep 0.3
  # From before xdotool starts (its own start-up counts against the program)
  # to the end of the process, waited for rather than polled; a watchdog ends
  # a program that does not quit.
  ( sleep 10 && kill "$APP_PID" 2>/dev/null ) &
  watchdog=$!
  start=$EPOCHREALTIME
  xdotool key Escape 2>>"$E2E_INPUT_LOG"
  wait "$APP_PID" && APP_STATUS=0 || APP_STATUS=$?
  end=$EPOCHREALTIME
  kill "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || true
  APP_PID=""
  e2e_expect_eq "$APP_STATUS" 0 "exit status after Escape while playing"
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
e2e_log "quit times ${times[*]} s, median $median s"
awk -v m="$median" 'BEGIN { exit !(m <= 0.3) }' || e2e_fail "median quit time $median s, over 0.3 s"
e2e_pass
