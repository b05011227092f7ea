#!/usr/bin/env bash
# The same scripted drive with the same fixed delta prints the same lines headless and in the
# window. Skipped (status 77) without a display.
# Usage: drive-parity.sh GAME SCRIPT [OPTIONS...]; the options (default: --scene TestGround) are
# given to both runs.
set -euo pipefail
game=$1
script=$2
shift 2
options=("$@")
(( ${#options[@]} )) || options=(--scene TestGround)
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "no display"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # mode, output
  LONGHAUL_DATA_DIR="$work/data-$1" timeout 1200 "$game" "--$1" "${options[@]}" --drive "$script" --dt 0.02 \
    >"$work/$1.raw" 2>&1 || { echo "the $1 run ended with status $?"; tail -n 40 "$work/$1.raw"; exit 1; }
  # The data folder and the career's id are the only things that name the run; the window's
  # sound and controller devices (and their drivers' own complaints) are no part of the game's
  # lines.
  grep -v -e "data folder" -e "^ALSA lib " -e "^AL lib: " \
    -e "^\[log\] \(No sound\|No force-feedback\|Force feedback through\|Game controller\)" \
    "$work/$1.raw" | sed -E 's/\(id [a-z0-9]+\)/(id -)/' >"$work/$1.out"
}
run headless
run window
# A save's line is printed once its file is on disk, which the background writer reaches when the
# disk does, so it may come a frame sooner or later among the other lines: the save lines are
# compared in their own order, the rest in theirs.
for mode in headless window; do
  grep -e "^Career saved " "$work/$mode.out" >"$work/$mode.saves" || true
  grep -v -e "^Career saved " "$work/$mode.out" >"$work/$mode.rest" || true
done
if ! diff "$work/headless.rest" "$work/window.rest" || ! diff "$work/headless.saves" "$work/window.saves"; then
  echo "the window run printed other lines than the headless one"
  exit 1
fi
lines=$(wc -l <"$work/headless.out")
(( lines > 10 )) || { echo "only $lines lines printed"; exit 1; }
echo "$lines lines alike"
