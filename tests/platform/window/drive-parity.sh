#!/usr/bin/env bash
# The same scripted drive with the same fixed delta prints the same lines headless and in the
# window. Skipped (status 77) without a display.
set -euo pipefail
game=$1
script=$2
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "no display"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # mode, output
  LONGHAUL_DATA_DIR="$work/data-$1" timeout 240 "$game" "--$1" --scene TestGround --drive "$script" --dt 0.02 \
    >"$work/$1.raw" 2>&1 || { echo "the $1 run ended with status $?"; cat "$work/$1.raw"; exit 1; }
  # The data folder is the only line that names the run; the window's sound and controller
  # devices (and their drivers' own complaints) are no part of the game's lines.
  grep -v -e "data folder" -e "^ALSA lib " -e "^AL lib: " \
    -e "^\[log\] \(No sound\|No force-feedback\|Force feedback through\|Game controller\)" \
    "$work/$1.raw" >"$work/$1.out"
}
run headless
run window
if ! diff "$work/headless.out" "$work/window.out"; then
  echo "the window run printed other lines than the headless one"
  exit 1
fi
lines=$(wc -l <"$work/headless.out")
(( lines > 10 )) || { echo "only $lines lines printed"; exit 1; }
