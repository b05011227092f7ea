#!/usr/bin/env bash
# A delivery stopped mid-drive and continued: a new career's run is stopped after its autosave
# on the way to the harbour; the next run continues the career with the truck where the autosave
# left it, on the road, keeps the begun job with its trailer coupled behind it (no second begin,
# no new offer) and drives on to complete the delivery with its payout.
# Both runs are seeded, so that the offers and the traffic repeat from run to run.
# Usage: continue-delivery.sh <longhaul>
set -uo pipefail
game=$1
source "$(dirname "$0")/../../../scripts/lib/flow-check.sh" || exit 1
# The drive starts about 5 s into the run and, with its detour and the way back through the
# depot's yard, reaches the harbour about 97 s into the run. The autosaves come every 30 s of the
# drive: the one about 63 s into the run finds the truck in the depot's yard on its way back (no
# road under it), the next, about 93 s into the run, on the harbour road, so 95 s stops the truck
# on the road with the coupled job saved.
stop_seconds=95

need() {  # FILE PATTERN, failing with the whole file's name
  grep -q -E "$2" "$1" || fail "$(basename "$1") printed no line matching: $2"
}
position() {  # "x z" of the first "(x, y, z)" after the text $2 in the file $1
  sed -nE "s/.*$2[^(]*\((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\).*/\1 \3/p" "$1" | head -n1
}
apart() {  # whole metres between two "x z" points, in the horizontal plane
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, " "); split(b, q, " "); printf "%d", sqrt((p[1] - q[1]) ^ 2 + (p[2] - q[2]) ^ 2) }'
}

timeout 1200 "$game" --headless --new-career --seed 1 --seconds "$stop_seconds" >"$data/first.out" 2>"$data/first.err" ||
  fail "the first run ended with status $?"
need "$data/first.out" '^Trailer coupled; driving to Northport / Northport Harbour$'
need "$data/first.out" '^t [0-9.]+ s, speed '
grep -q '^Drop-off zone entered' "$data/first.out" && fail "the first run reached the harbour before it was stopped"
pay=$(number "$(grep -m1 '^Taking the tutorial offer' "$data/first.out")" pay)
begun=$(number "$(grep -m1 '^Job begun' "$data/first.out")" 'career clock')
[[ -n $pay && -n $begun ]] || fail "the first run printed no offer taken or no begin"

timeout 300 "$game" --show-career >"$data/stopped.out" 2>"$data/stopped.err" || fail "--show-career ended with status $?"
need "$data/stopped.out" "^current job Groceries to Northport Harbour, pay $pay, begun, trailer coupled$"
clock=$(number "$(grep -m1 '^career clock' "$data/stopped.out")" 'career clock')
(( clock > begun )) || fail "the last save (career clock $clock) came before the drive (begun at $begun)"

timeout 1200 "$game" --headless --seed 1 >"$data/second.out" 2>"$data/second.err" || fail "the continued run ended with status $?"
need "$data/second.out" "^Continuing career 'Driver' .*current job Groceries from Northport Depot to Northport Harbour, .*pay $pay,"
need "$data/second.out" '^Trailer .* spawned at \(.*\), body mass 16000 kg$'
need "$data/second.out" "^Keeping the begun job: Groceries from Northport / Northport Depot to Northport / Northport Harbour, .*pay $pay,"
grep -q '^Taking the tutorial offer' "$data/second.out" && fail "the continued run took a new offer"
grep -q '^Job begun' "$data/second.out" && fail "the continued run began the job again"
grep -q 'driving to .* first$' "$data/second.out" && fail "the continued truck drove back to the pickup"
# The truck resumes where it was saved, on the road away from the depot's start position, and its
# trailer spawns there behind it, not at the pickup.
resumed=$(position "$data/second.out" 'The truck resumes at')
[[ -n $resumed ]] || fail "the continued run printed no resumed truck position"
(( $(apart "$resumed" "1250 -3400") > 50 )) || fail "the continued truck stood at the start position ($resumed)"
trailer=$(position "$data/second.out" 'Trailer .* spawned at')
(( $(apart "$trailer" "$resumed") < 20 )) || fail "the trailer ($trailer) did not come back behind the truck ($resumed)"
# The kept job's trailer comes back coupled: the coupling line follows the kept job's at once
# (the route announcements, which come as the searches end, aside).
next=$(grep -v -E '^(Route|Re-route) ' "$data/second.out" | grep -A1 '^Keeping the begun job' | sed -n 2p)
[[ $next == "Trailer coupled; driving to Northport / Northport Harbour" ]] ||
  fail "the kept job's trailer was not coupled at the start (next line: $next)"
need "$data/second.out" '^Drop-off zone entered at Northport / Northport Harbour'
need "$data/second.out" "^  Delivery: money $pay, experience 201$"
money=$((8150 + pay))
# The tutorial deadline is drawn with the offer, so the continued run may arrive after it: then
# there is no perfect-delivery bonus (one unit of the second currency less) and a late-delivery
# line takes its amount off the pay.
second=8
if grep -q '^  net .*, perfect delivery no,' "$data/second.out"; then
  second=7
  # A late arrival also costs the late-delivery amount.
  late=$(sed -nE 's/^  Late delivery: money -([0-9]+), .*/\1/p' "$data/second.out" | head -n1)
  money=$((money - ${late:-0}))
  deadline=$(number "$(grep -m1 '^Keeping the begun job' "$data/second.out")" deadline)
  arrived=$(number "$(grep '^Career saved' "$data/second.out" | tail -n1)" 'career clock')
  # Game time is the career clock plus the configured start offset of 480.
  (( deadline <= arrived + 480 )) || fail "no perfect delivery although the truck arrived before the deadline $deadline"
fi
need "$data/second.out" "^Payout: money 8000 -> $money, second currency 5 -> $second, skill points 0 -> 1, experience 0 -> 217, level 0 -> 1$"
[[ $(tail -n1 "$data/second.out") == "Session complete" ]] || fail "the continued run's last line is not 'Session complete'"

timeout 300 "$game" --show-career >"$data/done.out" 2>"$data/done.err" || fail "--show-career ended with status $?"
need "$data/done.out" "^money $money, second currency $second, skill points 1$"
need "$data/done.out" '^current job none$'
echo PASS
