#!/usr/bin/env bash
# The real executable on Xvfb, driven by xdotool: a bot match where held F2
# shows the scoreboard panel and F9 writes a PNG screenshot; then the editor,
# where Esc after an edit shows the "not saved" warning and only a second
# Esc returns to the start screen. The game runs in a copy of the game's
# folder, so the screenshot lands there. Screenshots are kept beside the
# executable (xvfb_scoreboard.png, xvfb_not_saved.png, xvfb_left_editor.png).
# $1: the path of the quillfray executable.
set -u
exe=$(realpath "${1:?usage: run_xvfb_overlays.sh path/to/quillfray}")
exe_dir=$(dirname "$exe")
here=$(cd "$(dirname "$0")/.." && pwd)
. "$(dirname "$0")/xvfb_support.sh"
xvfb_start overlays xwininfo

cp -r "$here/Data" "$work/Data"
rm -rf "$work/Data/Screenshots"

# How many pixels of a rectangle of a picture satisfy an awk condition on r, g, b.
count_pixels() {  # file x y w h condition
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        awk -F'[(),]' -v cond="$6" 'NR > 1 {
            r = $3 + 0; g = $4 + 0; b = $5 + 0
            if ((cond == "black" && r < 40 && g < 40 && b < 40) ||
                (cond == "red" && r > 150 && g < 60 && b < 60)) n++
        } END { print n + 0 }'
}
start_game() {  # script file
    (cd "$work" && "$exe" /window /exec "$1" >"$work/out.txt" 2>"$work/err.txt") &
    game_pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
    [ -n "$wid" ] || { echo "FAIL: no window"; cat "$work/err.txt"; exit 1; }
    xdotool mousemove --window "$wid" 400 300
    xdotool windowfocus --sync "$wid" 2>/dev/null
}
# The whole screen cut to the window (a capture of the window alone can miss
# what the renderer shows).
shot() {
    local x y
    x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $NF}')
    y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $NF}')
    import -window root "$work/root.png"
    convert "$work/root.png" -crop "800x600+$x+$y" +repage "$work/$1"
}
stop_game() {
    kill -TERM "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=
}

# A bot match: F2 held shows the panel (its black frame from (170, 318)).
printf 'LOAD DATA\\MAPS\\ARENA.MAP\nSET MAXCLIENTS 6\nSET FRAGLIMIT 999\n' >"$work/match.cfg"
start_game "$work/match.cfg"
sleep 3
xdotool keydown F2
sleep 0.5
shot scoreboard.png
xdotool keyup F2
sleep 0.5
shot no_scoreboard.png
cp "$work/scoreboard.png" "$exe_dir/xvfb_scoreboard.png"
top=$(count_pixels "$work/scoreboard.png" 170 318 460 1 black)
[ "$top" -eq 460 ] || fail "with F2 held the panel's top edge has $top of 460 black pixels"
rows=$(count_pixels "$work/scoreboard.png" 175 330 60 12 black)
[ "$rows" -gt 0 ] || fail "the scoreboard shows no row"
left=$(count_pixels "$work/no_scoreboard.png" 170 330 1 40 black)
[ "$left" -lt 40 ] || fail "the panel stayed after F2 was let go"

# F9: a PNG of the 800x600 picture, and the console line.
xdotool key F9
file="$work/Data/Screenshots/QUILLFRAY-0001.PNG"
for _ in $(seq 50); do
    [ -s "$file" ] && break
    sleep 0.1
done
if [ -s "$file" ]; then
    size=$(identify -format '%wx%h' "$file")
    [ "$size" = "800x600" ] || fail "the screenshot is $size"
    cp "$file" "$exe_dir/xvfb_f9.png"
else
    fail "F9 wrote no Data/Screenshots/QUILLFRAY-0001.PNG"
fi
grep -qF 'SCREENSHOT SAVED: Data\Screenshots\QUILLFRAY-0001.PNG' "$work/out.txt" ||
    fail "no SCREENSHOT SAVED line on the console"
stop_game

# The editor: a platform drawn, then Esc warns and a second Esc leaves.
printf 'EDIT 800 600\n' >"$work/edit.cfg"
start_game "$work/edit.cfg"
# The editor is up once the script has run (the second PROCESSING COMPLETE.);
# a busy machine (the tests run beside each other) may take seconds.
for _ in $(seq 100); do
    [ "$(grep -c 'PROCESSING COMPLETE.' "$work/out.txt")" -ge 2 ] && break
    sleep 0.1
done
sleep 0.5
xdotool mousemove --window "$wid" 100 400 mousedown 1
sleep 0.5
xdotool mousemove --window "$wid" 300 450
sleep 0.5
xdotool mouseup 1
for _ in $(seq 100); do
    grep -q "FORMED NEW PLATFORM" "$work/out.txt" && break
    sleep 0.1
done
grep -q "FORMED NEW PLATFORM" "$work/out.txt" || fail "the drag formed no platform"
xdotool key Escape
sleep 0.5
shot not_saved.png
cp "$work/not_saved.png" "$exe_dir/xvfb_not_saved.png"
warning=$(count_pixels "$work/not_saved.png" 260 294 280 12 red)
[ "$warning" -gt 50 ] || fail "after one Esc no warning in the message place ($warning red pixels)"
bar=$(count_pixels "$work/not_saved.png" 150 575 500 20 black)
[ "$bar" -gt 0 ] || fail "after one Esc the editor is gone"
xdotool key Escape
sleep 0.5
shot left_editor.png
cp "$work/left_editor.png" "$exe_dir/xvfb_left_editor.png"
warning=$(count_pixels "$work/left_editor.png" 260 294 280 12 red)
[ "$warning" -lt 20 ] || fail "after the second Esc the warning still shows"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended instead of returning to the start screen"
stop_game

if [ "$failures" -ne 0 ]; then
    echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"
    exit 1
fi
echo "xvfb overlays: all checks passed (screenshots in $exe_dir)"
