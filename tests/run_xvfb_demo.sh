#!/usr/bin/env bash
# Demos in a real window on an X server (Xvfb), driven by xdotool: a click on
# ARENA starts a match, the player runs, jumps, fires and flies the jetpack
# by real key presses, Esc ends it and LAST.DEM is written; PLAYDEMO LAST
# typed into the console plays it back to the checksum it was saved with; a
# click on the list's name plate lists the demos. The screenshots of the
# match, the playback and the demo list are kept beside the executable
# (xvfb_demo_match.png, xvfb_demo_playback.png, xvfb_demo_paused.png,
# xvfb_demo_list.png). Space pauses the playback and shows its timeline;
# Right seeks past the end, which ends it on its checksum.
# $1: the path of the quillfray executable.
set -u
exe=$(realpath "${1:?usage: run_xvfb_demo.sh path/to/quillfray}")
exe_dir=$(cd "$(dirname "$exe")" && pwd)
. "$(dirname "$0")/xvfb_support.sh"
xvfb_start xvfb-demo python3

mkdir -p "$work/game"
cp -r Data "$work/game/"
rm -rf "$work/game/Data/Demos"

(cd "$work/game" && exec "$exe" /window) >"$work/out.txt" 2>"$work/err.txt" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
[ -n "$wid" ] || { echo "FAIL: no game window"; cat "$work/err.txt"; exit 1; }
sleep 1.5
xdotool windowfocus --sync "$wid" 2>/dev/null

# In an 800x600 window, window coordinates are the game's own.
click() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.2
    xdotool click 1
}
hold() {  # key, seconds
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}
wait_for() {
    for _ in $(seq 150); do
        grep -qF -- "$1" "$work/out.txt" && return 0
        sleep 0.1
    done
    return 1
}

import -window root "$work/start.png"

# A match on ARENA, the second entry of the list, played with the keyboard.
click 300 262
sleep 0.5
xdotool mousemove --window "$wid" 400 300
xdotool keydown Right
sleep 0.6
xdotool keydown space
hold Alt_L 0.3
sleep 0.4
xdotool keyup Right
xdotool keydown Left
hold Control_L 0.5
hold Up 0.3
sleep 0.4
xdotool keyup Left space
import -window root "$work/match.png"
cp "$work/match.png" "$exe_dir/xvfb_demo_match.png"
xdotool key Escape
sleep 0.5
[ -f "$work/game/Data/Demos/LAST.DEM" ] || fail "Esc did not leave LAST.DEM"

# PLAYDEMO LAST from the console: the playback, seen as player 1 saw it.
# Space pauses it and shows the timeline; Right seeks past its end, which
# ends it on its saved checksum.
xdotool type --delay 60 '`'
sleep 0.8
xdotool type --delay 50 'playdemo last'
xdotool key Return
sleep 1.2
import -window root "$work/playback.png"
cp "$work/playback.png" "$exe_dir/xvfb_demo_playback.png"
xdotool key space
sleep 0.5
import -window root "$work/paused.png"
cp "$work/paused.png" "$exe_dir/xvfb_demo_paused.png"
xdotool key Right
wait_for "DEMO DATA\\DEMOS\\LAST.DEM PLAYED: " ||
    fail "the playback did not end on the saved checksum: $(tail -3 "$work/out.txt")"
sleep 0.5

# The name plate switches the list to the demos.
click 400 222
sleep 0.8
import -window root "$work/list.png"
cp "$work/list.png" "$exe_dir/xvfb_demo_list.png"

# The playback and the match show the world, not the start screen; the demo
# list differs from the start screen only where the list and its plate are.
python3 - "$work/start.png" "$work/playback.png" "$work/list.png" "$work/paused.png" <<'PY' || fail "the screenshots are not as expected"
import subprocess, sys
def pixels(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return raw
start, playback, listing, paused = (pixels(p) for p in sys.argv[1:5])
width = 1024
def differs(a, b, box=None):
    n = 0
    for i in range(0, len(a), 3 * 7):
        p = i // 3
        x, y = p % width, p // width
        if box and not (box[0] <= x < box[2] and box[1] <= y < box[3]):
            if a[i:i + 3] != b[i:i + 3]:
                return -1
            continue
        if a[i:i + 3] != b[i:i + 3]:
            n += 1
    return n
# The 800x600 picture is centred on the 1024x768 screen.
ox, oy = 112, 84
if differs(start, playback) < 1000:
    sys.exit("the playback looks like the start screen")
inside = differs(start, listing, (ox + 287, oy + 210, ox + 515, oy + 557))
if inside <= 0:
    sys.exit("the demo list differs outside the list, or not at all (%d)" % inside)
# The paused playback's timeline: the unplayed part of its bar is grey.
def grey_on_bar(image):
    y = oy + 588
    grey = 0
    for x in range(ox + 600, ox + 750):
        r, g, b = image[3 * (y * width + x):3 * (y * width + x) + 3]
        if all(abs(c - 80) < 8 for c in (r, g, b)):
            grey += 1
    return grey
if grey_on_bar(paused) < 140:
    sys.exit("no timeline while paused (%d grey pixels on its bar)" % grey_on_bar(paused))
if grey_on_bar(playback) > 10:
    sys.exit("a timeline before any key")
PY

kill -TERM "$game_pid"
for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$game_pid" 2>/dev/null; then
    fail "the game did not end after SIGTERM"
else
    wait "$game_pid"
    rc=$?
    game_pid=
    [ "$rc" -eq 0 ] || fail "after SIGTERM the exit code was $rc"
fi

if [ "$failures" -ne 0 ]; then
    echo "--- stdout"; tail -20 "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"
    exit 1
fi
echo "xvfb demo: all checks passed (screenshots in $exe_dir)"
