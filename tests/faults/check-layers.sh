#!/usr/bin/env bash
# The floor check on small trees of its own: an include up the floors fails and names its line;
# includes across one floor and down pass.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# write FILE LINE...: a source file of the temporary tree with the given lines.
write() {
  local file=$tree/src/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}

# Allowed: screens and tools on one floor, flow over screens, ui over career, world over core.
write game/screens/Map.cpp '#include "game/tools/UniformScaler.h"' '#include "game/ui/PopupPanel.h"'
write game/tools/UniformScaler.cpp '#include "game/screens/Map.h"'
write game/flow/Game.cpp '#include "game/screens/Map.h"'
write game/ui/Hud.cpp '#include "game/career/CareerState.h"'
write game/world/Lane.cpp '#include "game/core/HorizontalMath.h"'
"$check" "$tree" || fail "a tree of allowed includes was refused"

# Up the floors: ui into screens, world into tools, the platform into the game.
write game/ui/Hud.cpp '#include "game/career/CareerState.h"' '#include "game/screens/Map.h"'
write game/world/Lane.cpp '#include "game/tools/UniformScaler.h"'
write platform/Thing.cpp '#include "game/core/HubEvent.h"'
if out=$("$check" "$tree" 2>&1); then fail "includes up the floors passed"; fi
for expected in 'src/game/ui/Hud.cpp:2: #include "game/screens/Map.h"  (ui/ may not include screens/)' \
                'src/game/world/Lane.cpp:1: #include "game/tools/UniformScaler.h"  (world/ may not include tools/)' \
                'src/platform/Thing.cpp:1: #include "game/core/HubEvent.h"  (the platform includes a game header)'; do
  grep -qxF "$expected" <<<"$out" || fail "missing line: $expected; got: $out"
done
[[ $(grep -c ': #include' <<<"$out") == 3 ]] || fail "expected three lines; got: $out"

# A tree without sources is a usage error, not a pass.
if "$check" "$tree/none" 2>/dev/null; then fail "a missing tree passed"; fi
echo PASS
