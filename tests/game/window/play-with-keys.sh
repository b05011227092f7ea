#!/usr/bin/env bash
# The play command as a new player meets it on a display: the test ground's truck handed to the
# keyboard, its starter and throttle keys pressed from outside the game into its window, and the
# picture after frame 300 written (frames held to the wall clock, so that the keys come in time). The game exits 0, the picture shows the truck's paint in its
# middle third, the truck's traced position has moved forward and the sound driver's wave file
# is not silent while the engine runs. Skipped (status 77) without an X display, xdotool or
# python3. Only the hard timeouts are timed: the keys follow the game's own trace lines.
set -euo pipefail
game=$1
openal_conf=$2  # the wave-file driver's configuration
if [[ -z "${DISPLAY:-}" ]]; then
  echo "no X display"
  exit 77
fi
for tool in xdotool python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
done

work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  xdotool keyup Up i 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$1"
  echo "--- the game's output:"
  cat "$work/game.log"
  exit 1
}

# The sound goes to this run's own wave file.
sed "s|^file *=.*|file = $work/sound.wav|" "$openal_conf" >"$work/openal.conf"
LONGHAUL_DATA_DIR="$work/data" ALSOFT_CONF="$work/openal.conf" timeout 1200 "$game" --scene TestGround --realtime \
  --screenshot "$work/shot.png" --screenshot-frame 300 >"$work/game.log" 2>&1 &
pid=$!

running() { kill -0 "$pid" 2>/dev/null; }
# The window of this game (other tests may have windows on the same display), once mapped.
wid=$(timeout 600 xdotool search --sync --onlyvisible --pid "$pid" --name '^Longhaul$' | head -n 1) || true
[[ -n "$wid" ]] || fail "the game's window never appeared"

# Holds a key until the condition holds or the game ends; the focus and the key are renewed
# every half second, so that a focus taken by another window does not release it for good.
hold() {  # keys (one word, space-separated), condition command
  local keys=$1
  shift
  while running && ! "$@"; do
    xdotool windowfocus "$wid" 2>/dev/null || true
    # shellcheck disable=SC2086
    xdotool keydown $keys 2>/dev/null || true
    sleep 0.5
  done
}
# The engine runs once a trace line of the player's truck reads above 500 rpm (the drivetrain's own mark).
engine_runs() {
  grep -E '^Player: .*, rpm [0-9]+' "$work/game.log" | tail -n 1 |
    sed -E 's/.*, rpm ([0-9]+).*/\1/' | { read -r rpm && ((rpm > 500)); }
}
never() { false; }
# The starter with the throttle down, then the throttle alone until the picture is taken.
hold "i Up" engine_runs
xdotool keyup i 2>/dev/null || true
engine_runs || fail "the engine never started (the game ended first)"
hold Up never

status=0
wait "$pid" || status=$?
pid=""
xdotool keyup Up 2>/dev/null || true
grep '^Player: ' "$work/game.log" | sed -n '1p;$p'
((status == 0)) || fail "the game ended with status $status"
grep -q "^\[log\] Screenshot written to " "$work/game.log" || fail "no screenshot line"

python3 - "$work/shot.png" "$work/sound.wav" "$work/game.log" <<'EOF' || fail "the checks failed"
import re, struct, sys, zlib

shot, sound, log = sys.argv[1:4]
ok = True

# The truck's traced position: forward is +z on the test ground, where the truck starts facing it.
at = [tuple(map(float, m.groups())) for m in
      re.finditer(r"^Player: .*, at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\)$", open(log).read(), re.M)]
if len(at) < 2 or at[-1][2] - at[0][2] < 2.0:
    print("the truck did not move forward:", at[:1], at[-1:])
    ok = False

# The picture: 8-bit RGB or RGBA, every PNG filter.
data = open(shot, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
pos, idat, width, height, channels = 8, b"", 0, 0, 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and colour in (2, 6)
        channels = 3 if colour == 2 else 4
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw, stride = zlib.decompress(idat), width * channels
rows, prev = [], bytearray(stride)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b, c = prev[i], prev[i - channels] if i >= channels else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
# The white paint where it faces the camera (the cab's back): the default sun (0, -0.8, 0.6),
# white at 1.0, lights it by 0.6 over the ambient 0.4, which is full white.
body = (255, 255, 255)
count = 0
for y in range(height // 3, 2 * height // 3):
    for x in range(width // 3, 2 * width // 3):
        px = rows[y][x * channels:x * channels + 3]
        count += all(abs(px[k] - body[k]) <= 3 for k in range(3))
if count < 200:
    print("only", count, "pixels of the truck's paint in the middle third")
    ok = False

# The wave file's samples (16-bit mono) of its last second: the engine runs and the truck drives.
wav = open(sound, "rb").read()
start = wav.find(b"data") + 8
samples = struct.unpack("<%dh" % ((len(wav) - start) // 2), wav[start:start + (len(wav) - start) // 2 * 2])
tail = samples[-44100:]
rms = (sum(s * s for s in tail) / max(len(tail), 1)) ** 0.5
if rms < 30:
    print("the sound's last second is silent: RMS", rms)
    ok = False
print("moved %.1f m forward, %d paint pixels, sound RMS %.0f" % (at[-1][2] - at[0][2] if at else 0, count, rms))
sys.exit(0 if ok else 1)
EOF
