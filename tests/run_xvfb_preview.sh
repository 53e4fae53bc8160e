#!/usr/bin/env bash
# The real executable on Xvfb, driven by xdotool, with MAPPREVIEWS on: the
# pointer over ARENA in the start screen's list shows its picture right of
# the list (kept beside the executable as xvfb_preview.png for a person to
# look at), the new map's entry shows none, the picture's cache is written
# beside the map, and Ctrl+click on ARENA opens it in the editor.
# $1: the path of the quillfray executable.
set -u
exe=$(realpath "${1:?usage: run_xvfb_preview.sh path/to/quillfray}")
exe_dir=$(dirname "$exe")
here=$(cd "$(dirname "$0")/.." && pwd)
. "$(dirname "$0")/xvfb_support.sh"
xvfb_start preview xwininfo

cp -r "$here/Data" "$work/Data"
rm -f "$work"/Data/Maps/*.PVW

shot() {
    local x y
    x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $NF}')
    y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $NF}')
    import -window root "$work/root.png"
    convert "$work/root.png" -crop "800x600+$x+$y" +repage "$work/$1"
}
wait_for() {  # text count
    for _ in $(seq 100); do
        [ "$(grep -c "$1" "$work/out.txt")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}
# How many pixels differ between two pictures inside a rectangle.
differing() {  # a b x y w h
    convert "$1" "$2" -crop "$5x$6+$3+$4" +repage -compose difference -composite \
        -threshold 0 -format '%[fx:int(mean*w*h+0.5)]' info:
}

printf 'SET MAPPREVIEWS 1\n' >"$work/preview.cfg"
(cd "$work" && "$exe" /window /exec "$work/preview.cfg" >"$work/out.txt" 2>"$work/err.txt") &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$work/err.txt"; exit 1; }
xdotool windowfocus --sync "$wid" 2>/dev/null
wait_for "PROCESSING COMPLETE." 2 || fail "the start-up script did not run"

# The list's rows are 12 pixels apart from y = 247: NEW MAP, then ARENA.
xdotool mousemove --window "$wid" 300 251
sleep 1
shot newmap.png
xdotool mousemove --window "$wid" 300 263
sleep 1
shot preview.png
cp "$work/preview.png" "$exe_dir/xvfb_preview.png"

inside=$(differing "$work/newmap.png" "$work/preview.png" 576 396 164 150)
[ "$inside" -gt 5000 ] || fail "no picture of ARENA right of the list ($inside pixels differ)"
left=$(differing "$work/newmap.png" "$work/preview.png" 0 0 280 600)
[ "$left" -eq 0 ] || fail "the screen changed left of the list ($left pixels)"
[ -s "$work/Data/Maps/ARENA.PVW" ] || fail "no cache beside ARENA.MAP"

xdotool keydown Control_L
sleep 0.3
xdotool click 1
sleep 0.3
xdotool keyup Control_L
wait_for 'EDITING DATA\\MAPS\\ARENA.MAP.' 1 || fail "Ctrl+click did not open ARENA in the editor"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended"

if [ "$failures" -ne 0 ]; then
    echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"
    exit 1
fi
echo "xvfb preview: all checks passed (screenshot in $exe_dir)"
