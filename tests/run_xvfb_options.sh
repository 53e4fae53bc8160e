#!/usr/bin/env bash
# The options screen, F1's controls help and P's pause on the real executable
# under Xvfb, driven by xdotool. The game runs in a copy of Data/, so the
# options file it writes never touches the repository. The screenshots are
# kept beside the executable (xvfb_options*.png, xvfb_help.png,
# xvfb_paused.png) for a person to look at.
# $1: the path of the quillfray executable.
set -u
exe=$(cd "$(dirname "${1:?usage: run_xvfb_options.sh path/to/quillfray}")" && pwd)/$(basename "$1")
exe_dir=$(dirname "$exe")
repo=$(pwd)
. "$(dirname "$0")/xvfb_support.sh"
xvfb_start options python3

mkdir -p "$work/game/Data"
for part in Base Console Game Maps GAME.CFG; do cp -r "$repo/Data/$part" "$work/game/Data/"; done

(cd "$work/game" && exec "$exe" /window) >"$work/out.txt" 2>"$work/err.txt" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$work/err.txt"; exit 1; }
sleep 1.5
xdotool windowfocus --sync "$wid" 2>/dev/null

# The colour of a pixel of the window as RRGGBB.
pixel() { convert "$1" -format "%[hex:u.p{$2,$3}]" info: | cut -c1-6; }
# Whether the picture has at least N pixels of the highlight colour (FF961E,
# as the 16-bit screen keeps it) inside the rectangle x y w h.
highlighted() {
    local n
    n=$(convert "$1" -crop "$4x$5+$2+$3" +repage -fuzz 4% -fill black +opaque '#FF961E' -fill white -opaque '#FF961E' \
        -format '%[fx:int(mean*w*h+0.5)]' info:)
    [ "$n" -ge "$6" ]
}

# The OPTIONS button, top right: the options screen opens.
xdotool mousemove --window "$wid" 730 28 click 1
sleep 0.7
import -window "$wid" "$work/options.png"
cp "$work/options.png" "$exe_dir/xvfb_options.png"
[ "$(pixel "$work/options.png" 170 500)" = "100818" ] || fail "the options screen's panel is not there"
highlighted "$work/options.png" 360 140 80 16 20 || fail "no OPTIONS title"

# MUTE: a click turns it on, and one on LOOK turns it to MODERN. Then a key
# row: FIRE waits for a key, X binds it.
xdotool mousemove --window "$wid" 365 192 click 1
sleep 0.3
xdotool mousemove --window "$wid" 365 304 click 1
sleep 0.3
xdotool mousemove --window "$wid" 365 430 click 1
sleep 0.4
xdotool key --window "$wid" x
sleep 0.5
import -window "$wid" "$work/options2.png"
cp "$work/options2.png" "$exe_dir/xvfb_options_bound.png"
# Esc leaves the screen and writes the options file.
xdotool key --window "$wid" Escape
for _ in $(seq 30); do
    [ -f "$work/game/Data/OPTIONS.CFG" ] && break
    sleep 0.1
done
if [ -f "$work/game/Data/OPTIONS.CFG" ]; then
    grep -qx "SET MUTE 1" "$work/game/Data/OPTIONS.CFG" || fail "OPTIONS.CFG does not hold SET MUTE 1"
    grep -qx "BIND X FIRE" "$work/game/Data/OPTIONS.CFG" || fail "OPTIONS.CFG does not hold BIND X FIRE"
    grep -qx "SET LOOK MODERN" "$work/game/Data/OPTIONS.CFG" || fail "OPTIONS.CFG does not hold SET LOOK MODERN"
else
    fail "leaving the options screen wrote no OPTIONS.CFG"
fi

# F1 over the start screen shows the keys in force, the new one included.
xdotool key --window "$wid" F1
sleep 0.5
import -window "$wid" "$work/help.png"
cp "$work/help.png" "$exe_dir/xvfb_help.png"
[ "$(pixel "$work/help.png" 140 450)" = "100818" ] || fail "F1 shows no help panel"
highlighted "$work/help.png" 328 180 10 10 8 || fail "the help does not show X for FIRE"
xdotool key --window "$wid" F1

# A match: P pauses it, PAUSED stands, the picture stands still.
xdotool mousemove --window "$wid" 320 262 click 1
sleep 3
xdotool key --window "$wid" p
sleep 0.5
import -window "$wid" "$work/paused.png"
sleep 1.5
import -window "$wid" "$work/paused2.png"
cp "$work/paused.png" "$exe_dir/xvfb_paused.png"
highlighted "$work/paused.png" 370 276 60 16 40 || fail "no PAUSED on the paused match"
diff=$(compare -metric AE "$work/paused.png" "$work/paused2.png" /dev/null 2>&1)
[ "$diff" = "0" ] || fail "the paused picture changed ($diff pixels)"
xdotool key --window "$wid" p
sleep 1
import -window "$wid" "$work/going.png"
highlighted "$work/going.png" 370 276 60 16 40 && fail "PAUSED stays after the second P"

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
    echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"
    exit 1
fi
echo "xvfb options: all checks passed (screenshots in $exe_dir)"
