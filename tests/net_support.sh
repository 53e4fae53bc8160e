# Shared by the tests/run_net_*.sh scripts (sourced): the game's processes on
# 127.0.0.1 under SDL's dummy drivers, each with a script of its own, their
# output in a temporary folder, and every one of them ended when the script
# ends. $1 of the sourcing script: the path of the quillfray executable;
# net_relay and net_garbage are beside it.
set -u
exe=$(realpath "${1:?usage: run_net_*.sh path/to/quillfray}")
bin=$(dirname "$exe")
work=$(mktemp -d /tmp/quillfray-net-XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    # A failed run keeps its folder (the demos of a desync among them).
    if [ -n "${KEEP_NET_WORK:-}" ] || [ "${failures:-0}" -gt 0 ]; then
        echo "kept $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The repository's Data folder, copied for each process so that each one
# writes its own demos.
data=$(pwd)/Data
[ -d "$data" ] || { echo "FAIL: run from the repository root (no Data folder)"; exit 1; }

# start NAME SCRIPT-LINES ARGS...: the game with a script of its own, in a
# game folder of its own ($work/NAME).
start() {
    local name=$1 lines=$2
    shift 2
    mkdir -p "$work/$name"
    cp -r "$data" "$work/$name/"
    printf '%b' "$lines" >"$work/$name.cfg"
    (cd "$work/$name" && exec "$exe" /window /exec "$work/$name.cfg" "$@") >"$work/$name.out" \
        2>"$work/$name.err" &
    pids+=($!)
    eval "pid_$name=$!"
}
# replay NAME: the /timedemo line of NAME's LAST.DEM, as "N FRAMES ... CHECKSUM X".
replay() {
    (cd "$work/$1" && timeout 60 "$exe" /timedemo "Data/Demos/LAST.DEM" 2>/dev/null) |
        grep -m1 '^TIMEDEMO '
}
# wait_for NAME TEXT SECONDS: true once the process printed a line with TEXT,
# false when it has not within SECONDS of wall time. The limits the scripts
# give are generous: a loaded machine or a sanitizer build only makes a
# process slower, and a condition met early ends the wait at once.
wait_for() {
    local end=$((SECONDS + $3))
    while :; do
        grep -qF -- "$2" "$work/$1.out" 2>/dev/null && return 0
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}
# wait_for_any NAME SECONDS TEXT...: true once the process printed a line
# with one of the TEXTs.
wait_for_any() {
    local name=$1 end=$((SECONDS + $2)) t
    shift 2
    while :; do
        for t in "$@"; do grep -qF -- "$t" "$work/$name.out" 2>/dev/null && return 0; done
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}
# host_port NAME: the port of NAME's "HOSTING MAPFILE ON PORT N" line (a host
# started with port 0 takes any free port, so that two runs of the tests on
# one machine never meet); false when no such line came within 30 s.
host_port() {
    wait_for "$1" "HOSTING " 30 || return 1
    local port
    port=$(sed -n 's/^HOSTING .* ON PORT \([0-9][0-9]*\)$/\1/p' "$work/$1.out" | head -n 1)
    [ -n "$port" ] && [ "$port" -gt 0 ] || return 1
    echo "$port"
}
# stop PID: SIGTERM, then the exit code (KILL after 10 s).
stop() {
    kill -TERM "$1" 2>/dev/null
    local i
    for i in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
# kill_now PID: SIGKILL, quietly.
kill_now() {
    { kill -KILL "$1"; wait "$1"; } 2>/dev/null
    return 0
}
match_over() { grep -m1 '^MATCH OVER: ' "$work/$1.out"; }
show() { for f in "$@"; do echo "--- $f"; tail -n 25 "$work/$f.out"; done; }


# finish NAME: the verdict line and the exit code.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$1: $failures failures"
        exit 1
    fi
    echo "$1: all checks passed"
    exit 0
}
