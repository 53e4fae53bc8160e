#!/usr/bin/env bash
# Key-to-picture latency of online play, measured from outside: a host and a
# client of the real game, each in a window on an X server of its own (Xvfb),
# the client joined through tools/net_relay on 127.0.0.1 adding a delay each
# way. latency_probe presses Right and Left through XTest and times the first
# changed picture, on the host's window for the host's own soldier and on the
# client's for the client's own. Then, at DELAY +- JITTER ms, how many
# distinct pictures each window showed over COUNT seconds of held movement.
# The match has the two humans and no bots, so that a picture stands still
# until a key moves it.
#
# Usage (from the repository root, after a build with the X tools):
#   tools/measure_latency.sh [--build DIR] [--delays "0 25 50 80 100"]
#                            [--trials N] [--jitter-delay MS] [--jitter MS]
#                            [--count S] [--map NAME]
# Prints a table and keeps every process's output in a folder it names when
# KEEP_WORK is set. Talks only to 127.0.0.1; every wait is bounded.
set -u
build=build
delays="0 25 50 80 100"
trials=10
jitter_delay=50
jitter=20
count=8
map="TWIN TOWERS"
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2 ;;
    --delays) delays=$2 ;;
    --trials) trials=$2 ;;
    --jitter-delay) jitter_delay=$2 ;;
    --jitter) jitter=$2 ;;
    --count) count=$2 ;;
    --map) map=$2 ;;
    *)
        echo "measure_latency: unknown option $1" >&2
        exit 2
        ;;
    esac
    shift 2
done
[ -d Data ] || { echo "measure_latency: run from the repository root" >&2; exit 2; }
exe=$(realpath "$build/quillfray")
for t in "$exe" "$build/net_relay" "$build/latency_probe"; do
    [ -x "$t" ] || { echo "measure_latency: $t is not built" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "measure_latency: Xvfb is not installed" >&2; exit 2; }
probe=$(realpath "$build/latency_probe")
relay_bin=$(realpath "$build/net_relay")
work=$(mktemp -d /tmp/quillfray-latency-XXXXXX)
pids=()
pid_host=
pid_client=
relay_pid=
cleanup() {
    for p in "${pids[@]}"; do { kill -KILL "$p" && wait "$p"; } 2>/dev/null; done
    if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy
window='Quillfray - by Ombrelux'

xserver() {  # xserver NAME: an Xvfb on a free display, its number in $work/NAME.display
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/$1.display" 2>"$work/$1.xlog" &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/$1.display" ] && return 0
        sleep 0.1
    done
    echo "measure_latency: Xvfb did not start" >&2
    exit 1
}
display_of() { echo ":$(head -n1 "$work/$1.display")"; }
wait_for() {  # wait_for FILE TEXT SECONDS
    local end=$((SECONDS + $3))
    until grep -qF -- "$2" "$1" 2>/dev/null; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}
# game NAME RUN SCRIPT ARGS...: the game on NAME's display in a folder of its own.
game() {
    local name=$1 run=$2 lines=$3
    shift 3
    rm -rf "$work/$run.$name"
    mkdir -p "$work/$run.$name"
    cp -r Data "$work/$run.$name/"
    # The game as it starts for a new player: not the options this tree's
    # own runs saved (LOOK MODERN's glowing items never stand still).
    rm -f "$work/$run.$name/Data/OPTIONS.CFG"
    printf '%b' "$lines" >"$work/$run.$name.cfg"
    (cd "$work/$run.$name" && DISPLAY=$(display_of "$name") exec "$exe" /window \
        /exec "$work/$run.$name.cfg" "$@") >"$work/$run.$name.out" 2>&1 &
    pids+=($!)
    eval "pid_$name=$!"
}
end_run() {
    local p
    for p in $pid_client $pid_host $relay_pid; do kill -TERM "$p" 2>/dev/null; done
    for p in $pid_client $pid_host $relay_pid; do
        for _ in $(seq 50); do
            kill -0 "$p" 2>/dev/null || break
            sleep 0.1
        done
        { kill -KILL "$p" && wait "$p"; } 2>/dev/null
    done
    pid_host= pid_client= relay_pid=
}
# start_run RUN DELAY JITTER: host, relay and client, both soldiers in; false
# when one of them did not come.
start_run() {
    local run=$1 delay=$2 jit=$3
    game host "$run" "SET HOSTLOCAL 1\nSET NAME HOSTY\nSET HOSTWAIT 2\nHOST \"$map\" 0\nSET MAXCLIENTS 2\n"
    wait_for "$work/$run.host.out" "HOSTING " 30 || return 1
    local port
    port=$(sed -n 's/^HOSTING .* ON PORT \([0-9][0-9]*\)$/\1/p' "$work/$run.host.out" | head -n1)
    "$relay_bin" 0 "$port" --delay "$delay" --jitter "$jit" --loss 0 --seconds 600 \
        >"$work/$run.relay.out" 2>&1 &
    relay_pid=$!
    pids+=($relay_pid)
    wait_for "$work/$run.relay.out" "RELAY READY" 30 || return 1
    local relay
    relay=$(sed -n 's/^RELAY READY \([0-9]*\) -> .*/\1/p' "$work/$run.relay.out")
    game client "$run" 'SET NAME ANNA\n' /connect "127.0.0.1:$relay"
    wait_for "$work/$run.client.out" "CONNECTED TO " 30 || return 1
    # One soldier enters every 1.5 s; both stand on the ground by then.
    sleep 5
}
probe_on() {  # probe_on NAME ARGS...: latency_probe on NAME's game window
    local name=$1
    shift
    timeout 300 "$probe" --display "$(display_of "$name")" --name "$window" "$@"
}
latency() {  # latency NAME RUN: "median p90" of NAME's own soldier
    probe_on "$1" --trials "$trials" >"$work/$2.$1.probe" 2>&1
    sed -n 's/^LATENCY: MEDIAN \([0-9.]*\) MS, P90 \([0-9.]*\) MS.*/\1 \2/p' "$work/$2.$1.probe"
}
pictures() {  # pictures NAME RUN: distinct pictures over $count s
    probe_on "$1" --count-frames "$count" --switch-ms 1000 >"$work/$2.$1.count" 2>&1
    sed -n 's/^DISTINCT PICTURES: \([0-9]*\) IN .*/\1/p' "$work/$2.$1.count"
}

shown() { [ -n "$1" ] && echo "${1% *} / ${1#* }" || echo failed; }

xserver host
xserver client
echo "Key-down to changed picture, ms (median / p90 of $trials presses), own soldier"
printf '%-14s %-16s %-16s\n' "each way" "host" "client"
for d in $delays; do
    if ! start_run "d$d" "$d" 0; then
        printf '%-14s %s\n' "$d ms" "the match did not start (see KEEP_WORK=1)"
        end_run
        continue
    fi
    h=$(latency host "d$d")
    c=$(latency client "d$d")
    printf '%-14s %-16s %-16s\n' "$d ms" "$(shown "$h")" "$(shown "$c")"
    end_run
done
echo
echo "Distinct pictures in $count s of held movement (Right and Left in turn)"
if start_run jitter "$jitter_delay" "$jitter"; then
    h=$(pictures host jitter)
    c=$(pictures client jitter)
    echo "at $jitter_delay +- $jitter ms each way: host ${h:-failed}, client ${c:-failed}" \
        "($(awk -v h="${h:-0}" -v c="${c:-0}" 'BEGIN { if (h > 0) printf "%.1f%%", 100 * c / h; else print "-" }') of the host's)"
else
    echo "the jittered match did not start"
fi
end_run
