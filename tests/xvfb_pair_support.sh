# Shared by the tests/run_xvfb_{net,online,online_move}.sh scripts (sourced):
# game windows, each on an X server of its own (Xvfb), their output in a
# temporary folder, and every process ended when the script ends.
# Before sourcing, set `xvfb_tools` (the X tools beyond Xvfb, xdotool and
# import that the script needs) and `xvfb_work` (the temporary folder's
# name). $1 of the sourcing script: the path of the quillfray executable.
set -u
exe=$(realpath "${1:?usage: $(basename "$0") path/to/quillfray}")
exe_dir=$(dirname "$exe")
for tool in Xvfb xdotool import $xvfb_tools; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
work=$(mktemp -d "/tmp/quillfray-$xvfb_work-XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do { kill -KILL "$p"; wait "$p"; } 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export SDL_AUDIODRIVER=dummy

# xserver NAME: an Xvfb on a display it picks itself; its number in
# $work/NAME.display.
xserver() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/$1.display" 2>"$work/$1.xlog" &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/$1.display" ] && return 0
        sleep 0.1
    done
    echo "FAIL: Xvfb did not start"
    exit 1
}
# game NAME SCRIPT ARGS...: the game in a window on NAME's display, in a
# game folder of its own (without the options a player may have left in
# Data, so that each window starts from the defaults).
game() {
    local name=$1 lines=$2
    shift 2
    mkdir -p "$work/$name"
    cp -r Data "$work/$name/"
    rm -f "$work/$name/Data/OPTIONS.CFG"
    printf '%b' "$lines" >"$work/$name.cfg"
    (cd "$work/$name" && DISPLAY=":$(head -n1 "$work/$name.display")" exec "$exe" /window \
        /exec "$work/$name.cfg" "$@") >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    eval "pid_$name=$!"
}
on() {  # on NAME COMMAND...: an X client on NAME's display
    local d
    d=":$(head -n1 "$work/$1.display")"
    shift
    DISPLAY=$d "$@"
}
wait_for() {  # wait_for NAME TEXT SECONDS: TEXT in NAME's output
    for _ in $(seq $(($3 * 10))); do
        grep -qF -- "$2" "$work/$1.out" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
