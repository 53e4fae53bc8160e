#!/usr/bin/env bash
# The real executable full screen on a 16:9 screen (Xvfb at 1280x720), driven
# by xdotool: the picture is letterboxed (800x600 scaled to 960x720 with black
# bars of 160 pixels left and right), a click is read through the letterbox
# (the OPTIONS button opens the options screen), and a pointer on a bar reads
# as the picture's nearest edge (the game's pointer is drawn at x 0). The
# screenshots are kept beside the executable (xvfb_wide*.png).
# $1: the path of the quillfray executable.
set -u
exe=$(realpath "${1:?usage: run_xvfb_wide.sh path/to/quillfray}")
exe_dir=$(dirname "$exe")
repo=$(pwd)
XVFB_SCREEN=1280x720x24
. "$(dirname "$0")/xvfb_support.sh"
xvfb_start wide

mkdir -p "$work/game/Data"
for part in Base Console Game Maps GAME.CFG; do cp -r "$repo/Data/$part" "$work/game/Data/"; done

(cd "$work/game" && exec "$exe") >"$work/out.txt" 2>"$work/err.txt" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$work/err.txt"; exit 1; }
sleep 1.5
xdotool windowfocus --sync "$wid" 2>/dev/null

# The colour of a pixel of the screen as RRGGBB.
pixel() { convert "$1" -format "%[hex:u.p{$2,$3}]" info: | cut -c1-6; }
# How many pixels of the rectangle x y w h are not black.
lit() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -fill white +opaque black -fill black -opaque black \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# The pointer in the middle of the screen, off every button: the bars are
# black, the picture between them is not.
xdotool mousemove 640 400
sleep 0.5
import -window root "$work/wide.png"
cp "$work/wide.png" "$exe_dir/xvfb_wide.png"
size=$(identify -format '%wx%h' "$work/wide.png")
[ "$size" = "1280x720" ] || fail "the screen is $size, not 1280x720"
[ "$(lit "$work/wide.png" 0 0 160 720)" -eq 0 ] || fail "the left bar is not black"
[ "$(lit "$work/wide.png" 1120 0 160 720)" -eq 0 ] || fail "the right bar is not black"
[ "$(lit "$work/wide.png" 160 0 960 720)" -gt 100000 ] || fail "no picture between the bars"

# A pointer on the left bar is the picture's left edge: the game's pointer is
# drawn from x 0 of the picture, screen x 160, at the pointer's height.
xdotool mousemove 40 300
sleep 0.5
import -window root "$work/bar.png"
cp "$work/bar.png" "$exe_dir/xvfb_wide_bar.png"
xdotool mousemove 640 300
sleep 0.5
import -window root "$work/away.png"
changed=$(compare -metric AE -fuzz 2% "$work/bar.png" "$work/away.png" -compose src \
    -highlight-color white -lowlight-color black "$work/diff.png" 2>&1 >/dev/null | cut -d' ' -f1)
[ "${changed%.*}" -gt 0 ] 2>/dev/null || fail "the pointer did not move between the bar and the middle"
left=$(lit "$work/diff.png" 160 290 24 30)
[ "$left" -gt 10 ] || fail "with the mouse on the left bar no pointer at the picture's left edge ($left pixels)"
offbar=$(lit "$work/diff.png" 0 0 160 720)
[ "$offbar" -eq 0 ] || fail "the pointer was drawn on the bar ($offbar pixels)"

# OPTIONS, top right of the picture at (730, 28): on the screen at
# x 160 + 730 * 1.2 = 1036, y 28 * 1.2 = 34. A click there opens the screen.
xdotool mousemove 1036 34 click 1
sleep 0.7
import -window root "$work/options.png"
cp "$work/options.png" "$exe_dir/xvfb_wide_options.png"
# The options panel's face at picture (170, 500): screen (364, 600).
[ "$(pixel "$work/options.png" 364 600)" = "100818" ] ||
    fail "a click on OPTIONS through the letterbox did not open the options screen"

kill -TERM "$game_pid" 2>/dev/null
wait "$game_pid" 2>/dev/null
game_pid=
if [ "$failures" -ne 0 ]; then
    echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt"
    exit 1
fi
echo "xvfb wide: all checks passed (screenshots in $exe_dir)"
