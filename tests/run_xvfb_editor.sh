#!/usr/bin/env bash
# The real executable on Xvfb, driven by xdotool: the editor with two
# platforms drawn, the grid shown (G), and the select tool (V) picking one
# platform by a click and moving it by a drag; then the wheel zooms out to
# the whole map, with the grid and the selection still shown. The
# screenshots are kept beside the executable (xvfb_editor_select.png,
# xvfb_editor_zoom.png) for a person to look at.
# $1: the path of the quillfray executable.
set -u
exe=$(realpath "${1:?usage: run_xvfb_editor.sh path/to/quillfray}")
exe_dir=$(dirname "$exe")
here=$(cd "$(dirname "$0")/.." && pwd)
. "$(dirname "$0")/xvfb_support.sh"
xvfb_start editor xwininfo

cp -r "$here/Data" "$work/Data"

# How many pixels of a rectangle of a picture satisfy an awk condition on r, g, b.
count_pixels() {  # file x y w h condition
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        awk -F'[(),]' -v cond="$6" 'NR > 1 {
            r = $3 + 0; g = $4 + 0; b = $5 + 0
            if ((cond == "outline" && r < 40 && g > 90 && g < 130 && b > 220) ||
                (cond == "grid" && r > 200 && r < 230 && g > 200 && g < 230 && b > 200 && b < 230) ||
                (cond == "dark" && r < 100 && g < 100 && b < 100)) n++
        } END { print n + 0 }'
}
shot() {
    local x y
    x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $NF}')
    y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $NF}')
    import -window root "$work/root.png"
    convert "$work/root.png" -crop "800x600+$x+$y" +repage "$work/$1"
}
drag() {  # x1 y1 x2 y2
    xdotool mousemove --window "$wid" "$1" "$2" mousedown 1
    sleep 0.5
    xdotool mousemove --window "$wid" "$3" "$4"
    sleep 0.5
    xdotool mouseup 1
    sleep 0.5
}
# Waits (a busy machine may take seconds) until the console's output holds
# at least N lines matching the text.
wait_for() {  # text count
    for _ in $(seq 100); do
        [ "$(grep -c "$1" "$work/out.txt")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

printf 'EDIT 1600 1200\n' >"$work/edit.cfg"
(cd "$work" && "$exe" /window /exec "$work/edit.cfg" >"$work/out.txt" 2>"$work/err.txt") &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$work/err.txt"; exit 1; }
xdotool mousemove --window "$wid" 400 300
xdotool windowfocus --sync "$wid" 2>/dev/null
# The editor is up once the script has run (the second PROCESSING COMPLETE.).
wait_for "PROCESSING COMPLETE." 2 || fail "the start-up script did not run"
sleep 0.5

drag 100 300 300 350
wait_for "FORMED NEW PLATFORM" 1
drag 400 200 600 240
wait_for "FORMED NEW PLATFORM" 2 || fail "the drags did not form two platforms"
xdotool key g
sleep 0.5
xdotool key v
sleep 0.5
xdotool mousemove --window "$wid" 200 325 click 1
sleep 0.5
drag 200 325 232 357
xdotool mousemove --window "$wid" 700 450
sleep 1
shot select.png
cp "$work/select.png" "$exe_dir/xvfb_editor_select.png"

# The moved platform (now 132,332 to 333,383) outlined just outside its border.
top=$(count_pixels "$work/select.png" 140 331 180 1 outline)
[ "$top" -gt 150 ] || fail "the selected platform has no outline along its top ($top pixels)"
other=$(count_pixels "$work/select.png" 400 199 200 1 outline)
[ "$other" -eq 0 ] || fail "the platform not selected is outlined ($other pixels)"
grid=$(count_pixels "$work/select.png" 0 100 800 1 grid)
[ "$grid" -gt 30 ] || fail "no grid line at the row y = 100, crossed by the grid.s columns ($grid pixels)"

# Three notches down: 71%, then 50%, where the whole 1600x1200 map fills the
# window, and no further.
for _ in 1 2 3; do
    xdotool click --window "$wid" 5
    sleep 0.3
done
sleep 1
shot zoom.png
cp "$work/zoom.png" "$exe_dir/xvfb_editor_zoom.png"
# The selected platform (132,332 to 333,383) at half size: its outline along
# the top at y = 165, from x = 66 to 167; the other (400,200 to 601,241)
# drawn but not outlined.
top=$(count_pixels "$work/zoom.png" 70 165 90 1 outline)
[ "$top" -gt 80 ] || fail "zoomed out, the selection has no outline along its top ($top pixels)"
other=$(count_pixels "$work/zoom.png" 200 99 100 1 outline)
[ "$other" -eq 0 ] || fail "zoomed out, the platform not selected is outlined ($other pixels)"
border=$(count_pixels "$work/zoom.png" 202 100 96 1 dark)
[ "$border" -gt 90 ] || fail "zoomed out, the other platform's top border is missing ($border pixels)"
# The grid's lines, 16 map pixels apart, are 8 screen pixels apart at 50%.
grid=$(count_pixels "$work/zoom.png" 0 104 800 1 grid)
[ "$grid" -gt 300 ] || fail "zoomed out, no grid line at the row y = 104 ($grid pixels)"
readout=$(count_pixels "$work/zoom.png" 690 24 105 33 dark)
[ "$readout" -gt 40 ] || fail "zoomed out, no readout in the top right corner ($readout pixels)"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended"

if [ "$failures" -ne 0 ]; then
    echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"
    exit 1
fi
echo "xvfb editor: all checks passed (screenshot in $exe_dir)"
