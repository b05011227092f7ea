#!/usr/bin/env bash
# The window's command line without a display: --window, contradictory or bad options and a
# screenshot that cannot be had each end with exit status 2 and one line, before anything runs.
# Usage: window-options.sh <longhaul>
set -uo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# name | options | text the error line holds
cases=(
  "window without a display|--window --frames 1|no window"
  "window and headless|--window --headless|exclude each other"
  "size without a height|--size 800|bad --size"
  "size too small|--size 10x10|bad --size"
  "screenshot headless|--headless --screenshot $work/shot.png|needs a window"
  "screenshot without a display|--screenshot $work/shot.png --frames 1|needs a window"
  "screenshot frame alone|--screenshot-frame 3|needs --screenshot"
  "screenshot frame zero|--screenshot $work/shot.png --screenshot-frame 0|bad --screenshot-frame"
  "draw from zero|--screenshot $work/shot.png --draw-from 0|bad --draw-from"
  "draw from headless|--headless --draw-from 5|needs a window"
  "seed not a number|--headless --seed seven|bad --seed"
  "seed with a fraction|--headless --seed 1.5|bad --seed"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name options expected <<<"$entry"
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY LONGHAUL_DATA_DIR="$work/data" timeout 300 "$game" $options >"$work/out" 2>"$work/err"
  status=$?
  lines=$(grep -c . "$work/err")
  if [[ $status -ne 2 ]] || ! grep -q -- "$expected" "$work/err" || [[ $lines -ne 1 ]]; then
    echo "FAIL $name: status $status, $lines error lines:"; cat "$work/err"
    failures=$((failures + 1))
  fi
  if [[ -e "$work/shot.png" || -e "$work/data" ]]; then
    echo "FAIL $name: something was written"; failures=$((failures + 1))
  fi
done
exit $((failures > 0))
