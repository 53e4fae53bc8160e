#!/usr/bin/env bash
# An online match of scripted human players and bots over a bad link, to its
# end: one host and PEERS-1 clients (tools/net_peer: the whole program with no
# window, its keys pressed by a seeded script), every client joined through
# tools/net_relay on 127.0.0.1 with DELAY ms each way and LOSS% lost. The host
# waits for all of them, raises MAXCLIENTS so that bots fill the rest, and
# ends the match at FRAMES frames of 16 ms (HOSTFRAMES) while running at
# SPEED% of the wall clock (HOSTSPEED). Every peer must end on one and the
# same MATCH OVER line, none may print OUT OF SYNC, and each must exit 0.
# Prints each client's traffic as the relay counted it (UDP payload, ENet's
# headers included; at SPEED above 100 the frames come faster, so the
# traffic of a real-time match is the one at --speed 100), each client's
# RESTEP PER FRAME line (the time its putting back and stepping again took
# per displayed frame) and the machine's load average at the end.
#
# Usage (from the repository root):
#   tools/soak_online.sh [--build DIR] [--peers N] [--minutes M | --frames F]
#                        [--speed PERCENT] [--delay MS] [--jitter MS]
#                        [--loss PERCENT] [--maxclients N] [--map NAME]
#                        [--keys SET]   (net_peer's --keys, for every peer)
# The default is the long soak: 12 humans, 10 minutes of game time (37500
# frames) at 100%, 80 ms and 5%. Exit code 0 when every check passed.
set -u
build=build
peers=12
frames=37500
speed=100
delay=80
jitter=0
loss=5
maxclients=16
map="TWIN TOWERS"
keys=RJTFA
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2 ;;
    --peers) peers=$2 ;;
    --minutes) frames=$(($2 * 60000 / 16)) ;;
    --frames) frames=$2 ;;
    --speed) speed=$2 ;;
    --delay) delay=$2 ;;
    --jitter) jitter=$2 ;;
    --loss) loss=$2 ;;
    --maxclients) maxclients=$2 ;;
    --map) map=$2 ;;
    --keys) keys=$2 ;;
    *)
        echo "soak_online: unknown option $1" >&2
        exit 2
        ;;
    esac
    shift 2
done
[ -d Data ] || { echo "soak_online: run from the repository root" >&2; exit 2; }
[ "$peers" -ge 2 ] && [ "$peers" -le 12 ] || { echo "soak_online: 2 to 12 peers" >&2; exit 2; }
[ "$speed" -ge 1 ] && [ "$speed" -le 1000 ] || { echo "soak_online: speed 1 to 1000" >&2; exit 2; }
peer=$(realpath "$build/net_peer")
relay_bin=$(realpath "$build/net_relay")
for t in "$peer" "$relay_bin"; do
    [ -x "$t" ] || { echo "soak_online: $t is not built" >&2; exit 2; }
done
work=$(mktemp -d /tmp/quillfray-soak-XXXXXX)
pids=()
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cleanup() {
    for p in "${pids[@]}"; do { kill -KILL "$p" && wait "$p"; } 2>/dev/null; done
    if [ -n "${KEEP_WORK:-}" ] || [ "$failures" -gt 0 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
wait_for() {  # wait_for FILE TEXT SECONDS
    local end=$((SECONDS + $3))
    until grep -qF -- "$2" "$1" 2>/dev/null; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}
# The match's own length in wall time, and a bound three times that plus
# two minutes for a slow or crowded machine: the bound only ends a run
# that hangs, it measures nothing.
match_seconds=$((frames * 16 * 100 / speed / 1000))
bound=$((match_seconds * 3 + 120))

# peer NAME SEED SCRIPT ARGS...: a net_peer in a folder of its own.
start_peer() {
    local name=$1 seed=$2 lines=$3
    shift 3
    mkdir -p "$work/$name"
    cp -r Data "$work/$name/"
    rm -f "$work/$name/Data/OPTIONS.CFG"  # the default options, not this tree's saved ones
    printf '%b' "$lines" >"$work/$name.cfg"
    (cd "$work/$name" && exec "$peer" --exec "$work/$name.cfg" --input "$seed" --keys "$keys" \
        --seconds "$bound" "$@") >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    peer_pids+=($!)
    names+=("$name")
}
peer_pids=()
names=()
start_peer P1 1 "SET HOSTLOCAL 1\nSET NAME P1\nSET HOSTWAIT $peers\nSET HOSTFRAMES $frames\nSET HOSTSPEED $speed\nHOST \"$map\" 0\nSET FRAGLIMIT 999\nSET MAXCLIENTS $maxclients\n"
wait_for "$work/P1.out" "HOSTING " 60 || { fail "the host did not start"; tail "$work/P1.out" "$work/P1.err"; exit 1; }
port=$(sed -n 's/^HOSTING .* ON PORT \([0-9][0-9]*\)$/\1/p' "$work/P1.out" | head -n1)
"$relay_bin" 0 "$port" --delay "$delay" --jitter "$jitter" --loss "$loss" --seconds $((bound + 60)) \
    >"$work/relay.out" 2>&1 &
relay_pid=$!
pids+=($relay_pid)
wait_for "$work/relay.out" "RELAY READY" 30 || { fail "the relay did not start"; exit 1; }
relay=$(sed -n 's/^RELAY READY \([0-9]*\) -> .*/\1/p' "$work/relay.out")
for i in $(seq 2 "$peers"); do
    start_peer "P$i" "$i" "SET NAME P$i\n" --connect "127.0.0.1:$relay"
done
echo "soak: $peers humans on $map (MAXCLIENTS $maxclients), $frames frames at $speed%," \
    "$delay ms +- $jitter each way, $loss% lost; at most $bound s"
started=$SECONDS
for k in "${!peer_pids[@]}"; do
    wait "${peer_pids[$k]}"
    rc=$?
    [ "$rc" -eq 0 ] || fail "${names[$k]} exited $rc"
done
echo "the peers ended after $((SECONDS - started)) s"
kill -TERM "$relay_pid" 2>/dev/null
wait "$relay_pid"

want=$(grep -m1 '^MATCH OVER: ' "$work/P1.out")
[ -n "$want" ] || fail "the host printed no MATCH OVER line"
got=$(echo "$want" | sed -n 's/^MATCH OVER: \([0-9]*\) FRAMES.*/\1/p')
[ "${got:-0}" -eq "$frames" ] || fail "the match ended at frame ${got:-none}, not $frames"
for n in "${names[@]}"; do
    lines=$(grep -c '^MATCH OVER: ' "$work/$n.out")
    [ "$lines" -eq 1 ] || fail "$n printed $lines MATCH OVER lines"
    line=$(grep -m1 '^MATCH OVER: ' "$work/$n.out")
    [ "$line" = "$want" ] || fail "$n ended on '${line:-nothing}', the host on '$want'"
    if grep -q "OUT OF SYNC" "$work/$n.out"; then fail "$n: $(grep -m1 'OUT OF SYNC' "$work/$n.out")"; fi
done
echo "every peer: $want"
grep '^RELAY DONE' "$work/relay.out"
grep '^CLIENT ' "$work/relay.out"
# The mean of the clients' rates, as the relay printed them.
sed -n 's/^CLIENT .*(\([0-9.]*\)\/S, \([0-9.]*\) KB\/S), DOWN .*(\([0-9.]*\)\/S, \([0-9.]*\) KB\/S).*/\1 \2 \3 \4/p' \
    "$work/relay.out" | awk '{ up_p += $1; up_k += $2; down_p += $3; down_k += $4; n++ }
        END { if (n) printf "per client, mean of %d: up %.2f KB/s in %.1f packets/s, down %.2f KB/s in %.1f packets/s\n",
                         n, up_k / n, up_p / n, down_k / n, down_p / n }'
for n in "${names[@]}"; do
    [ "$n" = P1 ] && continue
    line=$(grep -m1 '^RESTEP PER FRAME: ' "$work/$n.out")
    [ -n "$line" ] || fail "$n printed no RESTEP PER FRAME line"
    echo "$n: ${line:-no RESTEP PER FRAME line}"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in "${names[@]}"; do
    [ -s "$work/$n.err" ] && { echo "--- $n's standard error"; tail -n 5 "$work/$n.err"; }
done
if [ "$failures" -ne 0 ]; then
    for n in "${names[@]}"; do echo "--- $n"; tail -n 8 "$work/$n.out"; done
    echo "soak_online: $failures failures"
    exit 1
fi
echo "soak_online: all checks passed"
