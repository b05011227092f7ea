#!/usr/bin/env bash
# scripts/check-delivery against a stand-in game whose saved career or report differs from what
# a sound run prints: each case must end with "FAIL: " naming the difference and status 1; the
# sound stand-in passes.
# Usage: check-delivery.sh <check-delivery>
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A sound run's lines, with the pay 36.
cat >"$work/play.txt" <<'LINES'
New career 'Driver' (id abc): money 8000, second currency 5, skill points 0, truck Starter
Taking the tutorial offer: Groceries from Northport / Northport Depot to Northport / Northport Harbour, distance 35, pay 36, deadline 640
Trailer 'BoxTrailer (Clone)' spawned at (1310.0, 12.5, -3389.0), body mass 16000 kg
Pickup zone entered
Route to the pickup: 25 m, 2.0 km at the job scale
Job begun at career clock 2, start time 482
Trailer coupled; driving to Northport / Northport Harbour
t 0.00 s, speed 0.0 km/h
Route to the destination: 370 m, 29.7 km at the job scale
Route remaining 521 m, 41.8 km at the job scale, speed limit 30 km/h
Re-route to the destination: 650 m, 52.1 km at the job scale
Route remaining 281 m, 22.5 km at the job scale, speed limit 80 km/h
Drop-off zone entered at Northport / Northport Harbour after 86.7 s of game time
Delivery choice confirmed: drop point 'Berth 1' (kind 1) at (980.0, 4.0, -3720.0)
  Delivery: money 36, experience 201
  Parking bonus: money 150, experience 15
  Cargo damage: money 0, experience 1
  net 186, perfect delivery bonus 1, levels gained 1, level bonus 2, second currency 3
Payout: money 8000 -> 8186, second currency 5 -> 8, skill points 0 -> 1, experience 0 -> 217, level 0 -> 1
Career saved (save 5): career clock 110, money 8186
Session complete
LINES
cat >"$work/show.txt" <<'LINES'
Career 'Driver' (id abc)
money 8186, second currency 8, skill points 1
experience 217, level 1
career clock 110, saved 6 times
current job none
truck 0: damage 0, fuel 399.86 l
LINES

# A stand-in game: prints the play lines, or with --show-career the career lines.
cat >"$work/game" <<EOF2
#!/usr/bin/env bash
touch "$work/ran"
for a in "\$@"; do [[ \$a == --show-career ]] && exec cat "$work/show.run"; done
cat "$work/play.run"
EOF2
chmod +x "$work/game"

# name | sed edit of the play lines | sed edit of the career lines | text the FAIL line holds
cases=(
  "sound run|||PASS"
  "saved money differs from the printed pay||s/^money 8186/money 8185/|money 8186"
  "no report|/^  Delivery:/d||Delivery: money 36"
  "late report|s/perfect delivery bonus 1/perfect delivery no/||before the deadline 640"
  "a little late: no bonus, fee under a unit|s/perfect delivery bonus 1/perfect delivery no/;s/career clock 110/career clock 170/;s/second currency 5 -> 8/second currency 5 -> 7/|s/second currency 8/second currency 7/|PASS"
  "pay out of range|s/pay 36/pay 39/g||pay 39"
  "truck full of fuel||s/fuel 399.86/fuel 400.00/|fuel"
  "no route to the harbour|/^Route to the destination/d||route to the destination"
  "route too long|s/destination: 370 m/destination: 900 m/||900 m"
  "drive too slow|s/after 86.7 s/after 125.0 s/||125 s"
  "no re-route|/^Re-route/d||0 re-routes"
  "route kilometres off the content scale|s/370 m, 29.7 km/370 m, 35.0 km/||scale"
  "route line without the job scale|s/370 m, 29.7 km at the job scale/370 m/||route to the destination"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what play show mention <<<"$c"
  sed -e "${play:-}" "$work/play.txt" >"$work/play.run"
  sed -e "${show:-}" "$work/show.txt" >"$work/show.run"
  out=$("$check" "$work/game")
  status=$?
  last=$(tail -n1 <<<"$out")
  if [[ $mention == PASS ]]; then
    [[ $status -eq 0 && $last == PASS ]] && continue
  elif [[ $status -eq 1 && $last == FAIL:* && $last == *"$mention"* ]]; then
    continue
  fi
  echo "FAIL $what: status $status, last line: $last"
  failures=$((failures + 1))
done

# Without a temporary folder for the game's data the check stops before the game runs, which
# would otherwise keep its data in the player's own folder.
rm -f "$work/ran"
out=$(TMPDIR="$work/none" "$check" "$work/game" 2>/dev/null)
status=$?
last=$(tail -n1 <<<"$out")
if [[ $status -ne 1 || $last != FAIL:* || -e $work/ran ]]; then
  echo "FAIL no data folder: status $status, last line: $last$([[ -e $work/ran ]] && echo ', the game ran')"
  failures=$((failures + 1))
fi
exit $((failures > 0))
