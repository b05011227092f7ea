# Sourced by the flow checks (scripts/check-delivery, tests/game/flow/*.sh) after their
# `set -uo pipefail`: the game's data folder in a fresh temporary directory, and the helpers they
# judge the game's output with.

fail() {
  echo "FAIL: $*"
  exit 1
}
# need FILE PATTERN: FILE holds a line matching the extended pattern, else the run fails naming it.
need() {
  grep -q -E "$2" "$1" || fail "$(basename "$1" .out) printed no line matching: $2"
}
# first FILE PATTERN: the first such line (empty when there is none).
first() {
  grep -m1 -E "$2" "$1"
}
number() {  # the number after "$2 " in the text $1
  sed -nE "s/.*$2 (-?[0-9]+).*/\1/p" <<<"$1" | head -n1
}

# $data: a new empty folder, removed on exit, that the game keeps its data in. Without it the
# game would fall back to the player's own data folder, so the check stops there.
data=$(mktemp -d) || fail "no temporary data folder could be made"
trap 'rm -rf "$data"' EXIT
export LONGHAUL_DATA_DIR="$data"
