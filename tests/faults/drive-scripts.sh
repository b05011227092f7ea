#!/usr/bin/env bash
# The headless game with a bad drive script or scene name: each is refused before the first
# frame with exit status 2, one line naming the file, the step and the field, and no career file.
# Also the command line's session name and --show-career without a career.
# Usage: drive-scripts.sh <longhaul> <assets>
set -uo pipefail
game=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# name | script text (empty: no file) | text the error line holds
cases=(
  "unknown key name|{ \"end\": 5, \"steps\": [ { \"at\": 0, \"keys\": { \"Wheel\": true } } ] }|step 0: keys.Wheel"
  "unknown operation|{ \"source\": \"Tilt\", \"end\": 5, \"steps\": [ { \"at\": 0, \"call\": \"Fly\" } ] }|step 0: call"
  "time off the fixed step|{ \"end\": 5, \"steps\": [ { \"at\": 0.01, \"keys\": { \"W\": true } } ] }|step 0: at"
  "steps out of order|{ \"end\": 5, \"steps\": [ { \"at\": 1, \"keys\": { \"W\": true } }, { \"at\": 0.5, \"keys\": { \"W\": false } } ] }|step 1: at"
  "route of no length|{ \"end\": 5, \"steps\": [ { \"at\": 0, \"route\": true, \"metres\": 0 } ] }|step 0: metres"
  "missing file||(file)"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what text mention <<<"$c"
  rm -rf "$work/data" "$work/script.json"
  [[ -n "$text" ]] && printf '%s\n' "$text" >"$work/script.json"
  LONGHAUL_ASSETS="$assets" LONGHAUL_DATA_DIR="$work/data" \
    timeout 1200 "$game" --headless --scene TestGround --drive "$work/script.json" --dt 0.02 >"$work/out" 2>"$work/err"
  status=$?
  lines=$(grep -c "script.json: $mention" "$work/err")
  careers=$(find "$work/data" -type f 2>/dev/null | grep -vc '\.log$')
  if [[ $status -ne 2 || $lines -ne 1 || $careers -ne 0 || -s "$work/out" ]]; then
    echo "FAIL $what: status $status, error lines $lines, files written $careers"
    cat "$work/err" "$work/out"
    failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
done

# A route step where no route comes: the run fails naming the step, with status 1.
rm -rf "$work/data"
printf '%s\n' '{ "end": 60, "steps": [ { "at": 0, "route": true } ] }' >"$work/script.json"
LONGHAUL_ASSETS="$assets" LONGHAUL_DATA_DIR="$work/data" \
  timeout 1200 "$game" --headless --scene TestGround --drive "$work/script.json" --dt 0.02 >"$work/out" 2>"$work/err"
status=$?
if [[ $status -ne 1 ]] || ! grep -q "step 0" "$work/err" "$work/out"; then
  echo "FAIL route without a route: status $status"
  cat "$work/err"
  failures=$((failures + 1))
else
  echo "ok   route without a route"
fi

# An unknown scene name.
LONGHAUL_ASSETS="$assets" LONGHAUL_DATA_DIR="$work/data" timeout 300 "$game" --headless --scene Nowhere >"$work/out" 2>"$work/err"
status=$?
if [[ $status -ne 2 ]] || ! grep -q "Nowhere" "$work/err"; then
  echo "FAIL unknown scene: status $status"
  failures=$((failures + 1))
else
  echo "ok   unknown scene"
fi

# --help names both options.
"$game" --help 2>&1 | grep -q -- "--scene NAME" && "$game" --help 2>&1 | grep -q -- "--drive FILE" ||
  { echo "FAIL --help lacks --scene NAME or --drive FILE"; failures=$((failures + 1)); }
for option in "--session NAME" "--show-career"; do
  [[ $("$game" --help 2>&1 | grep -c -- "  $option") -eq 1 ]] || { echo "FAIL --help lacks one line of $option"; failures=$((failures + 1)); }
done

# An unknown session name is refused with one line and status 2; --show-career without a last
# career says so and ends with status 1, writing no career.
rm -rf "$work/data"
LONGHAUL_ASSETS="$assets" LONGHAUL_DATA_DIR="$work/data" timeout 300 "$game" --session race >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 2 && $(wc -l <"$work/err") -eq 1 && ! -s "$work/out" ]] ||
  { echo "FAIL unknown session: status $status, $(wc -l <"$work/err") error lines"; failures=$((failures + 1)); }
LONGHAUL_ASSETS="$assets" LONGHAUL_DATA_DIR="$work/data" timeout 300 "$game" --show-career >"$work/out" 2>"$work/err"
status=$?
careers=$(find "$work/data" -type f 2>/dev/null | grep -vc '\.log$')
[[ $status -eq 1 && $(grep -c "no last career" "$work/err") -eq 1 && $careers -eq 0 && ! -s "$work/out" ]] ||
  { echo "FAIL --show-career without a career: status $status, files written $careers"; failures=$((failures + 1)); }

exit $((failures > 0))
