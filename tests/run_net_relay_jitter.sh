#!/usr/bin/env bash
# The relay's delay and jitter on numbered datagrams (tests/relay_probe.py
# plays client and host): none arrives sooner than the delay less the
# jitter; in order by default, out of order with --reorder; without jitter
# none sooner than the delay; and the counts of packets and bytes each way
# that the relay prints at SIGTERM are those sent.
# $1: the path of the quillfray executable (net_relay is beside it).
set -u
bin=$(dirname "$(realpath "${1:?usage: run_net_relay_jitter.sh path/to/quillfray}")")
here=$(dirname "$0")
work=$(mktemp -d /tmp/quillfray-jitter-XXXXXX)
relay_pid=
cleanup() {
    [ -n "$relay_pid" ] && { kill -KILL "$relay_pid" && wait "$relay_pid"; } 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
count=150
size=100

# free_port: a UDP port no one holds now.
free_port() { python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# through NAME ARGS...: the datagrams through a relay with those options;
# the probe's lines in $work/NAME.probe, the relay's in $work/NAME.relay.
through() {
    local name=$1 host
    shift
    host=$(free_port)
    "$bin/net_relay" 0 "$host" --loss 0 --seconds 60 "$@" >"$work/$name.relay" 2>&1 &
    relay_pid=$!
    for _ in $(seq 100); do
        grep -q "RELAY READY" "$work/$name.relay" && break
        sleep 0.1
    done
    local port
    port=$(sed -n 's/^RELAY READY \([0-9]*\) -> .*/\1/p' "$work/$name.relay")
    [ -n "$port" ] || { fail "$name: the relay did not start"; return; }
    timeout 30 python3 "$here/relay_probe.py" "$port" "$host" "$count" "$size" >"$work/$name.probe" 2>&1 ||
        fail "$name: the probe failed: $(tail -n 2 "$work/$name.probe")"
    kill -TERM "$relay_pid"
    wait "$relay_pid"
    relay_pid=
}
in_order() { sed -n "s/^$2 ORDER //p" "$work/$1.probe" | tr ' ' '\n' | awk 'NR > 1 && $1 < last { bad = 1 } { last = $1 } END { exit bad }'; }
all_there() { [ "$(sed -n "s/^$2 ORDER //p" "$work/$1.probe" | wc -w)" -eq "$count" ]; }
# soonest NAME WAY MS: no datagram of that way came sooner than MS.
soonest() {
    local least
    least=$(sed -n "s/^$2 MS \([0-9.]*\) .*/\1/p" "$work/$1.probe")
    awk -v l="${least:-0}" -v b="$3" 'BEGIN { exit !(l + 0 >= b) }' ||
        fail "$1: a datagram $2 after ${least:-?} ms, sooner than $3"
}

# A held datagram is sent within a few ms of its time: the bounds allow 1 ms
# of the relay's own clock rounding below them.
through ordered --delay 50 --jitter 20
for way in UP DOWN; do
    all_there ordered "$way" || fail "ordered: not all $count datagrams came $way"
    in_order ordered "$way" || fail "ordered: the datagrams came $way out of order"
    soonest ordered "$way" 29
done
grep -q "^CLIENT 1 127.0.0.1:[0-9]*: UP $count PACKETS $((count * size)) BYTES .* DOWN $count PACKETS $((count * size)) BYTES " \
    "$work/ordered.relay" || fail "the relay's counts: $(grep '^CLIENT' "$work/ordered.relay")"
grep -q "^RELAY DONE: $count to the host, $count to the clients, 0 dropped$" "$work/ordered.relay" ||
    fail "the relay's totals: $(grep '^RELAY DONE' "$work/ordered.relay")"

through reordered --delay 50 --jitter 20 --reorder
for way in UP DOWN; do
    all_there reordered "$way" || fail "reordered: not all $count datagrams came $way"
    soonest reordered "$way" 29
done
in_order reordered UP && in_order reordered DOWN && fail "with --reorder every datagram still came in order"

through steady --delay 40
soonest steady UP 39
soonest steady DOWN 39

echo "ordered: $(grep ' MS ' "$work/ordered.probe" | tr '\n' ' ')"
echo "reordered: $(grep ' MS ' "$work/reordered.probe" | tr '\n' ' ')"
[ "$failures" -eq 0 ] || { echo "net_relay_jitter: $failures failures"; exit 1; }
echo "net_relay_jitter: all checks passed"
