#!/usr/bin/env bash
# The headless game over a content pack with one start-up mistake: each ends at once (within the
# intro's few seconds, not after an hour) with exit status 1 and one line naming the file.
# Usage: startup-content.sh <longhaul> <assets>
set -uo pipefail
game=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# name | file to replace | its new text | text the error line holds
cases=(
  "empty Intro scene|scenes/Intro.scene.json|{ \"objects\": [] }|scenes/Intro.scene.json"
  "empty Start scene|scenes/Start.scene.json|{ \"objects\": [] }|scenes/Start.scene.json"
  "empty Menu scene|scenes/Menu.scene.json|{ \"objects\": [] }|scenes/Menu.scene.json"
  "empty Game scene|scenes/Game.scene.json|{ \"objects\": [] }|scenes/Game.scene.json"
  "malformed Start scene|scenes/Start.scene.json|{ \"objects\": [ {|scenes/Start.scene.json"
  "malformed Menu scene|scenes/Menu.scene.json|{ \"objects\": [ {|scenes/Menu.scene.json"
  "malformed Game scene|scenes/Game.scene.json|{ \"objects\": [ {|scenes/Game.scene.json"
  "infinite intro clip|video/Intro.asset.json|{ \"type\": \"VideoClip\", \"fields\": { \"length\": 1e999 } }|video/Intro.asset.json"
  "intro clip above an hour|video/Intro.asset.json|{ \"type\": \"VideoClip\", \"fields\": { \"length\": 1e308 } }|video/Intro.asset.json"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what file text mention <<<"$c"
  rm -rf "$work/pack" "$work/data"
  cp -r "$assets" "$work/pack"
  printf '%s\n' "$text" >"$work/pack/$file"
  LONGHAUL_ASSETS="$work/pack" LONGHAUL_DATA_DIR="$work/data" \
    timeout 600 "$game" --headless --frames 100000 --dt 0.0333333 >"$work/out" 2>&1
  status=$?
  errors=$(grep -c "$mention" "$work/out")
  frames=$(sed -n 's/.*stopped after \([0-9]*\) frames.*/\1/p' "$work/out")
  if [[ $status -ne 1 ]] || ((errors != 1)) || [[ -n $frames && $frames -gt 300 ]]; then
    echo "FAIL: $what: exit $status, $errors lines naming $mention, ${frames:-no} frames"
    cat "$work/out"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
done
exit $((failures > 0))
