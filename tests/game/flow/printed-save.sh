#!/usr/bin/env bash
# The save a run prints is the save on disk: after runs stopped at several game times, and after a
# run killed right after a printed save line, --show-career reads the save count, career clock and
# money of the last "Career saved" line (or of a save after it, never of one before).
# Usage: printed-save.sh <longhaul>
set -uo pipefail
game=$1
source "$(dirname "$0")/../../../scripts/lib/flow-check.sh" || exit 1

# last_saved FILE: "count clock money" of the last "Career saved" line.
last_saved() {
  sed -nE 's/^Career saved \(save ([0-9]+)\): career clock (-?[0-9]+), money (-?[0-9]+)$/\1 \2 \3/p' "$1" | tail -n1
}
# shown: "count clock money" that --show-career reads.
shown() {
  timeout 300 "$game" --show-career >"$data/show.out" 2>"$data/show.err" || fail "--show-career ended with status $?"
  local count clock money
  count=$(number "$(grep -m1 '^career clock' "$data/show.out")" 'saved')
  clock=$(number "$(grep -m1 '^career clock' "$data/show.out")" 'career clock')
  money=$(number "$(grep -m1 '^money' "$data/show.out")" 'money')
  echo "$count $clock $money"
}

for seconds in 20 50 80; do
  rm -rf "${data:?}"/*
  timeout 1800 "$game" --headless --new-career --seed 1 --seconds "$seconds" >"$data/run.out" 2>"$data/run.err" ||
    fail "the run of $seconds s ended with status $?"
  printed=$(last_saved "$data/run.out")
  [[ -n $printed ]] || fail "the run of $seconds s printed no saved career"
  on_disk=$(shown)
  echo "--seconds $seconds: printed (save, clock, money) $printed, on disk $on_disk"
  [[ $on_disk == "$printed" ]] || fail "after --seconds $seconds the last printed save is $printed, the file holds $on_disk"
done

# Killed right after a printed save line: nothing that line reported is lost.
rm -rf "${data:?}"/*
"$game" --headless --new-career --seed 1 --seconds 200 >"$data/killed.out" 2>"$data/killed.err" &
pid=$!
# A hang guard only: a loaded machine may take minutes to reach the third save.
deadline=$((SECONDS + 1800))
while (( SECONDS < deadline )); do
  (( $(grep -c '^Career saved' "$data/killed.out") >= 3 )) && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.01
done
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
printed=$(last_saved "$data/killed.out")
[[ -n $printed ]] || fail "the killed run printed no saved career"
read -r count clock money <<<"$printed"
read -r disk_count disk_clock disk_money <<<"$(shown)"
echo "killed after a printed save: printed $printed, on disk $disk_count $disk_clock $disk_money"
(( disk_count >= count )) || fail "the kill lost save $count (the file holds save $disk_count)"
if (( disk_count == count )); then
  [[ "$disk_clock $disk_money" == "$clock $money" ]] ||
    fail "save $count printed career clock $clock, money $money; the file holds $disk_clock, $disk_money"
fi
echo PASS
