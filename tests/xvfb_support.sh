# Sourced by the tests/run_xvfb*.sh scripts that drive one game window: the
# failure count, a work folder, an X server of its own, and everything the
# script started ended when it ends.
#
# xvfb_start NAME [TOOL...]: checks that Xvfb, xdotool, ImageMagick and the
# given tools are there, makes $work (/tmp/quillfray-NAME-*), starts Xvfb on a
# free display and exports DISPLAY (and SDL_AUDIODRIVER=dummy). The screen is
# 1024x768 (4:3) unless XVFB_SCREEN names another (WIDTHxHEIGHTxDEPTH). A script that
# starts the game keeps its process id in $game_pid.
set -u
xvfb_pid=
game_pid=
work=
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
xvfb_cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$work" ] && rm -rf "$work"
}
xvfb_start() {
    local name=$1 tool
    shift
    for tool in Xvfb xdotool import convert "$@"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
    done
    work=$(mktemp -d "/tmp/quillfray-$name-XXXXXX")
    trap xvfb_cleanup EXIT
    # Xvfb picks a free display number itself and writes it to fd 3.
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    export SDL_AUDIODRIVER=dummy
}
