#!/usr/bin/env bash
# Careers continued from the harbour: a new career delivers its first load to Northport Harbour
# and leaves the truck there; each of the next five runs continues the career, drives the empty
# truck back to the depot along the navigation's route, takes the tutorial offer again and
# delivers it. No run's truck leaves the road on the way to the depot (a truck put back on the
# road says so in the log).
# Each run is seeded, so that its offers and traffic repeat from one check to the next.
# Usage: continue-from-harbour.sh <longhaul>
set -uo pipefail
game=$1
source "$(dirname "$0")/../../../scripts/lib/flow-check.sh" || exit 1

timeout 1800 "$game" --headless --new-career --seed 1 >"$data/first.out" 2>"$data/first.err" ||
  fail "the first run ended with status $?: $(tail -n1 "$data/first.out")"
need "$data/first.out" '^Drop-off zone entered at Northport / Northport Harbour'
[[ $(tail -n1 "$data/first.out") == "Session complete" ]] || fail "the first run's last line is not 'Session complete'"

for run in 1 2 3 4 5; do
  out="$data/continue-$run.out"
  err="$data/continue-$run.err"
  timeout 1800 "$game" --headless --seed $((10 + run)) >"$out" 2>"$err"
  status=$?
  [[ $status -eq 0 ]] || fail "continued run $run ended with status $status: $(tail -n1 "$out")"
  need "$out" "^Continuing career 'Driver'"
  need "$out" '^The truck stands outside the pickup zone; driving to Northport / Northport Depot first$'
  need "$out" '^Route to the pickup: [0-9]+ m, [0-9]+\.[0-9] km at the job scale$'
  need "$out" '^Pickup zone entered$'
  need "$out" '^Drop-off zone entered at Northport / Northport Harbour'
  need "$out" '^Payout: '
  [[ $(tail -n1 "$out") == "Session complete" ]] || fail "continued run $run's last line is not 'Session complete'"
  # The approach and the delivery keep to the roads: no respawn at all.
  if grep -q 'the truck was put back on the road' "$err"; then
    fail "continued run $run put the truck back on the road: $(grep -m1 'put back on the road' "$err")"
  fi
  timeout 300 "$game" --show-career >"$data/show-$run.out" 2>"$data/show-$run.err" || fail "--show-career ended with status $?"
  need "$data/show-$run.out" '^current job none$'
done
echo PASS
