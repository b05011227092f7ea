#!/usr/bin/env bash
# SIGINT and SIGTERM stop a headless career run as a quit: the career is saved once before the
# game exits 0, and the next start reads what that last line reported.
# Usage: quit-save.sh <longhaul>
set -uo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

for signal in INT TERM; do
  data="$work/data-$signal"
  # Paced to the wall clock, so that the signal comes on the way.
  LONGHAUL_DATA_DIR="$data" "$game" --headless --new-career --seed 1 --realtime >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1 600); do
    grep -q '^Trailer coupled' "$work/out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  sleep 1
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  last=$(tail -n1 "$work/out")
  LONGHAUL_DATA_DIR="$data" timeout 300 "$game" --show-career >"$work/show" 2>/dev/null
  saved=$(sed -nE 's/^Career saved \(save ([0-9]+)\): career clock ([0-9]+), money ([0-9]+)$/\1 \2 \3/p' <<<"$last")
  shown=$(sed -nE 's/^career clock ([0-9]+), saved ([0-9]+) times$/\2 \1/p' "$work/show")
  money=$(sed -nE 's/^money ([0-9]+),.*/\1/p' "$work/show")
  if [[ $status -ne 0 || -z "$saved" || "$saved" != "$shown $money" ]]; then
    echo "FAIL SIG$signal: status $status, last line '$last', the next start reads '$shown $money'"
    failures=$((failures + 1))
  else
    echo "ok   SIG$signal: $last"
  fi
  if grep -q '^Session complete' "$work/out"; then
    echo "FAIL SIG$signal: the session ended before the signal"; failures=$((failures + 1))
  fi
done
exit $((failures > 0))
