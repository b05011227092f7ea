#!/usr/bin/env bash
# The command line's values that would hang the game, break its output or overwrite what they
# should not: each is refused before the first frame with exit status 2 and one line, and
# nothing is written. Also a data folder that cannot hold the saves.
# Usage: command-line.sh <longhaul>
set -uo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Runs the game without a display; $status, and the error output in $work/err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY LONGHAUL_DATA_DIR="${data:-$work/data}" timeout 60 "$game" "$@" \
    >"$work/out" 2>"$work/err"
  status=$?
}

# Expects exit status 2, one error line holding $1, and nothing written to the data folder.
refused() {
  local what=$1 expected=$2
  local lines
  lines=$(grep -c . "$work/err")
  if [[ $status -ne 2 || $lines -ne 1 ]] || ! grep -q -- "$expected" "$work/err"; then
    echo "FAIL $what: status $status, $lines error lines:"; head -n 5 "$work/err"
    failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
  if [[ -z "${data:-}" && -e "$work/data" ]]; then
    echo "FAIL $what: the data folder was written"; failures=$((failures + 1))
  fi
  rm -rf "$work/data"
}

# A frame time no display has: a second of game time would take 10^9 frames.
run --headless --scene TestGround --dt 1e-9 --seconds 1
refused "--dt of a nanosecond" "bad --dt"
run --headless --scene TestGround --dt 0.00005 --frames 1
refused "--dt below a tenth of a millisecond" "bad --dt"

# Names that would break the game's own lines.
names=($'Ann\nSession complete' $'Ann\x01' $'Ann\x7f' $'\xff\xfeAnn' $'Ann\xc3' $'\xc0\xafAnn' $'\xed\xa0\x80' "$(printf 'x%.0s' {1..65})")
for name in "${names[@]}"; do
  run --headless --new-career --name "$name" --frames 1
  refused "--name $(printf '%q' "$name")" "bad --name"
done
# A name of 64 characters, some beyond ASCII, is taken.
run --headless --scene TestGround --name "Zoë $(printf 'y%.0s' {1..60})" --frames 1
[[ $status -eq 0 ]] || { echo "FAIL a good --name: status $status"; head -n 3 "$work/err"; failures=$((failures + 1)); }
rm -rf "$work/data"

# A screenshot path that is not a regular file would be replaced by the picture; a folder that
# cannot take it is found before the frames run.
mkfifo "$work/fifo"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/socket" 2>/dev/null
mkdir "$work/folder"
touch "$work/file"
for path in "$work/fifo" /dev/null "$work/folder" "$work/socket"; do
  [[ -e "$path" ]] || continue
  run --screenshot "$path" --frames 1
  refused "--screenshot $path" "not a regular file"
done
[[ -p "$work/fifo" ]] || { echo "FAIL the FIFO was replaced"; failures=$((failures + 1)); }
[[ -c /dev/null ]] || { echo "FAIL /dev/null was replaced"; failures=$((failures + 1)); }
for path in "$work/missing/shot.png" "$work/file/shot.png" /proc/shot.png; do
  run --screenshot "$path" --frames 1
  refused "--screenshot $path" "folder"
done
# With a display the picture would be written: the FIFO still stands after the run.
if command -v xvfb-run >/dev/null; then
  LIBGL_ALWAYS_SOFTWARE=1 LONGHAUL_DATA_DIR="$work/data" timeout 120 \
    xvfb-run -a -s "-screen 0 1280x720x24" "$game" --screenshot "$work/fifo" --frames 2 >"$work/out" 2>"$work/err"
  status=$?
  [[ -p "$work/fifo" && $status -eq 2 ]] ||
    { echo "FAIL --screenshot FIFO with a display: status $status, FIFO $( [[ -p $work/fifo ]] && echo kept || echo replaced)"; failures=$((failures + 1)); }
  rm -rf "$work/data"
fi

# A data folder that cannot hold the saves: said at start, not after a session of failed saves.
for data in "$work/file" /dev/null /proc/longhaul "$work/file/under"; do
  run --headless --new-career --seed 1
  refused "data folder $data" "data folder"
done
unset data
[[ -f "$work/file" && ! -s "$work/file" ]] || { echo "FAIL the file standing for the data folder was changed"; failures=$((failures + 1)); }

exit $((failures > 0))
