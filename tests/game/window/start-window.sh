#!/usr/bin/env bash
# The play command as a person meets it in the window: no career on the command line, so the
# menu's start window asks. A name is typed into it and New career clicked from outside the game;
# the career's drive script then drives with the HUD on the screen, and the window's close button ends the game
# with status 0. The new career carries the typed name. Skipped (status 77) without an X display,
# xdotool or python3. Only the hard timeouts are timed: the steps follow the game's own lines.
# Usage: start-window.sh GAME DRIVE_SCRIPT
set -euo pipefail
game=$1
script=$2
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
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$1"
  echo "--- the game's output:"
  cat "$work/game.log"
  exit 1
}
running() { kill -0 "$pid" 2>/dev/null; }
# Waits until the log holds a line matching the pattern, while the game runs.
await() {
  until grep -q -E "$1" "$work/game.log"; do
    running || fail "the game ended before a line matching: $1"
    sleep 0.2
  done
}

LONGHAUL_DATA_DIR="$work/data" timeout 1200 "$game" --window --size 640x360 --no-vsync --drive "$script" \
  >"$work/game.log" 2>&1 &
pid=$!
wid=$(timeout 600 xdotool search --sync --onlyvisible --pid "$pid" --name '^Longhaul$' | head -n 1) || true
[[ -n "$wid" ]] || fail "the game's window never appeared"
await '^Menu: waiting for the start window'

# The canvas is laid out for 1280 x 720 and drawn at half that: the name field 6 pixels above the
# middle, New career 39 left of and 27 below it.
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool mousemove --window "$wid" 320 174 click 1
sleep 0.5
xdotool type --delay 50 "Tester"
sleep 0.5
xdotool mousemove --window "$wid" 281 207 click 1
await '^Game scene ready'
await '^Clock tick '

# The HUD is on the screen: its canvas scales the 1366 x 768 reference by 0.4686 at 640 x 360, so
# a corner of the Light button (canvas (20, 294) from the top left) is at (9, 138), in the button's
# colour (0.16, 0.32, 0.5) at 95 % over whatever lies behind it. A loaded machine may take a while
# to present the first frames of the game scene: the pixel is read again until it shows the button
# (the wait is a hang guard only).
python3 - "$wid" <<'PY' || fail "the HUD's Light button is not on the screen"
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x.XDestroyImage.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
expected = (0.16 * 255 * 0.95, 0.32 * 255 * 0.95, 0.5 * 255 * 0.95)
deadline = time.monotonic() + 300
while True:
    image = x.XGetImage(display, int(sys.argv[1]), 9, 138, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        print("the window's picture cannot be read")
        sys.exit(1)
    pixel = x.XGetPixel(image, 0, 0)
    x.XDestroyImage(image)
    got = ((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255)
    if all(abs(g - e) <= 14 for g, e in zip(got, expected)):
        break
    if time.monotonic() > deadline:
        print("the pixel at (9, 138) is", got, "not the button's colour")
        sys.exit(1)
    time.sleep(0.5)
PY

# The window manager's close button: WM_DELETE_WINDOW sent to the window.
python3 - "$wid" <<'PY' || fail "the close message could not be sent"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1])
protocols = x.XInternAtom(ctypes.c_void_p(display), b"WM_PROTOCOLS", 0)
delete = x.XInternAtom(ctypes.c_void_p(display), b"WM_DELETE_WINDOW", 0)

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

event = Event()
event.message.type = 33  # ClientMessage
event.message.window = window
event.message.message_type = protocols
event.message.format = 32
event.message.data[0] = delete
event.message.data[1] = 0  # CurrentTime
x.XSendEvent(ctypes.c_void_p(display), ctypes.c_ulong(window), 0, ctypes.c_long(0), ctypes.byref(event))
x.XFlush(ctypes.c_void_p(display))
x.XCloseDisplay(ctypes.c_void_p(display))
PY

status=0
wait "$pid" || status=$?
pid=""
((status == 0)) || fail "the game ended with status $status"
grep -q 'Longhaul stopped after ' "$work/game.log" || fail "the game did not stop by itself"
LONGHAUL_DATA_DIR="$work/data" timeout 300 "$game" --show-career >"$work/career.out" 2>&1 ||
  fail "--show-career failed: $(cat "$work/career.out")"
grep -q "Tester" "$work/career.out" || fail "the career does not carry the typed name: $(cat "$work/career.out")"
echo "a new career for Tester started from the start window, driven and closed"
