#!/usr/bin/env bash
# The real executable on an X server (Xvfb) driven by xdotool: the window
# shows a picture, the console takes typed keys, the close box (the window
# manager's WM_DELETE_WINDOW request) ends the game with exit code 0 as EXIT
# does, and so does SIGTERM in a second run. The screenshots are kept beside the
# executable (xvfb_start.png, xvfb_console.png) for a person to look at.
# $1: the path of the quillfray executable.
set -u
exe=${1:?usage: run_xvfb.sh path/to/quillfray}
exe_dir=$(cd "$(dirname "$exe")" && pwd)
. "$(dirname "$0")/xvfb_support.sh"
xvfb_start xvfb python3

"$exe" /window >"$work/out.txt" 2>"$work/err.txt" &
game_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
if [ -z "$wid" ]; then
    echo "FAIL: no window titled \"Quillfray - by Ombrelux\""
    cat "$work/err.txt"
    exit 1
fi
sleep 1.5

# Not a uniformly black (or uniformly anything) screen.
import -window root "$work/start.png"
cp "$work/start.png" "$exe_dir/xvfb_start.png"
spread=$(convert "$work/start.png" -format '%[fx:standard_deviation]' info:)
python3 -c "import sys; sys.exit(0 if float('$spread') > 0 else 1)" || fail "the screen is uniform (deviation $spread)"

# Keys go to the window under the pointer (there is no window manager).
xdotool mousemove --window "$wid" 400 300
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool type --delay 60 '`'
sleep 1
xdotool type --delay 60 'get ai'
xdotool key Return
found=
for _ in $(seq 50); do
    grep -q "AI IS 1" "$work/out.txt" && { found=1; break; }
    sleep 0.1
done
[ -n "$found" ] || fail "typing GET AI in the console did not print AI IS 1"
import -window root "$work/console.png"
cp "$work/console.png" "$exe_dir/xvfb_console.png"

# The close box asks the window to close: the window manager sends the
# WM_PROTOCOLS client message WM_DELETE_WINDOW. The game ends with exit code 0.
send_close_request() {
python3 - "$1" <<'PY'
import ctypes, sys

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}
wait_for_exit() {  # $1: what ended it; sets rc, clears game_pid
    for _ in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$game_pid" 2>/dev/null; then
        fail "the game did not end after $1"
        kill -KILL "$game_pid" 2>/dev/null
        wait "$game_pid" 2>/dev/null
    else
        wait "$game_pid"
        rc=$?
        [ "$rc" -eq 0 ] || fail "after $1 the exit code was $rc"
    fi
    game_pid=
}
send_close_request "$wid" || fail "could not send the close request"
wait_for_exit "the close request"

# A second run, ended by SIGTERM.
"$exe" /window >"$work/out2.txt" 2>"$work/err2.txt" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
[ -n "$wid" ] || fail "no window in the second run"
sleep 0.5

# SIGTERM is the window system's quit message: the game ends with exit code 0.
if [ -n "$game_pid" ]; then
    kill -TERM "$game_pid"
    wait_for_exit "SIGTERM"
fi

if [ "$failures" -ne 0 ]; then
    echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"
    exit 1
fi
echo "xvfb: all checks passed (screenshots in $exe_dir)"
