#!/usr/bin/env bash
# The lapse session of a new career prints the traffic line once a minute of game time: the
# vehicles on the road and parked, never more vehicle objects than twice the highest cap (the
# lane-start spawner may make up to twice the cap).
# Usage: lapse-traffic.sh <longhaul>
set -uo pipefail
game=$1
source "$(dirname "$0")/../../../scripts/lib/flow-check.sh" || exit 1
seconds=130

timeout 1200 "$game" --headless --new-career --session lapse --seed 1 --seconds "$seconds" >"$data/lapse.out" 2>"$data/lapse.err" ||
  fail "the lapse session ended with status $?: $(tail -n1 "$data/lapse.err")"
grep -E '^Traffic: ' "$data/lapse.out"
lines=$(grep -c -E '^Traffic: [0-9]+ on the road, [0-9]+ parked$' "$data/lapse.out")
others=$(grep -E '^Traffic: ' "$data/lapse.out" | grep -c -v -E '^Traffic: [0-9]+ on the road, [0-9]+ parked$')
(( others == 0 )) || fail "$others traffic lines of another form"
(( lines == seconds / 60 )) || fail "$lines traffic lines in $seconds s of game time, not $((seconds / 60))"
while read -r road parked; do
  (( road + parked <= 240 )) || fail "$road on the road and $parked parked, over 240 vehicle objects"
done < <(sed -nE 's/^Traffic: ([0-9]+) on the road, ([0-9]+) parked$/\1 \2/p' "$data/lapse.out")
echo PASS
