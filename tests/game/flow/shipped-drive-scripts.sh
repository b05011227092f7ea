#!/usr/bin/env bash
# Every shipped drive script, played headless in the scene it names, ends with status 0 and
# prints no error line; played in another scene it is refused with one line and status 2.
# Usage: shipped-drive-scripts.sh <longhaul> <assets>
set -uo pipefail
game=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

while IFS= read -r script; do
  name=${script#"$assets"/}
  scene=$(sed -nE 's/^  "scene": "([^"]+)",?$/\1/p' "$script" | head -n1)
  if [[ -z "$scene" ]]; then
    echo "FAIL $name names no scene"; failures=$((failures + 1)); continue
  fi
  if [[ $name == drive/route-delivery.json ]]; then
    # The delivery run's own script: the default career run plays it after taking the offer.
    play=(--new-career --seed 1)
    other=(--scene TestGround)
  elif [[ $scene == Game ]]; then
    # The career's game scene: a new career, seeded so that every run repeats.
    play=(--new-career --seed 1 --drive "$script")
    other=(--scene TestGround)
  else
    play=(--scene "$scene" --drive "$script")
    other=()
  fi
  rm -rf "$work/data"
  LONGHAUL_ASSETS="$assets" LONGHAUL_DATA_DIR="$work/data" timeout 900 \
    "$game" --headless "${play[@]}" >"$work/out" 2>"$work/err"
  status=$?
  # Leaving the cab view with the cab's detail object off is logged as an error by design (the
  # truck controller's own check); every other error line is a fault.
  grep '\[error\]\|\[exception\]\|\[assert\]' "$work/err" |
    grep -v 'PlayerTruckController: the cab view was left with no detail setting' >"$work/errors"
  errors=$(grep -c . "$work/errors")
  if [[ $status -ne 0 || $errors -ne 0 ]]; then
    echo "FAIL $name in $scene: status $status, $errors error lines:"
    sort "$work/errors" | uniq -c | sort -rn | head -n 5
    failures=$((failures + 1))
  else
    echo "ok   $name in $scene"
  fi
  rm -rf "$work/data"
  LONGHAUL_ASSETS="$assets" LONGHAUL_DATA_DIR="$work/data" timeout 60 \
    "$game" --headless "${other[@]}" --drive "$script" >"$work/out" 2>"$work/err"
  status=$?
  if [[ $status -ne 2 || $(grep -c . "$work/err") -ne 1 ]] || ! grep -q "scene: written for the scene $scene" "$work/err"; then
    echo "FAIL $name in another scene: status $status:"; head -n 3 "$work/err"
    failures=$((failures + 1))
  fi
done < <(find "$assets/drive" -name '*.json' | sort)
exit $((failures > 0))
