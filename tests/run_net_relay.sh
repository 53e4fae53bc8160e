#!/usr/bin/env bash
# An online match through a relay on 127.0.0.1 that delays every datagram by
# 80 ms and drops 5%: the match stays in sync, the input delay covers the round
# trip and the client's inputs reach the host in time for their frames.
# $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

# --- 2. through a relay: 80 ms each way, 5% lost ---------------------------
before=$failures
# The host and the relay take any free ports and say which; the match starts
# once DORA is in (HOSTWAIT 2).
start rhost 'SET HOSTLOCAL 1\nSET HOSTWAIT 2\nSET NAME HOSTY\n' /host "TWIN TOWERS:0"
port=$(host_port rhost) || { fail "the relay's host did not start"; show rhost; finish net_relay; }
"$bin/net_relay" 0 "$port" --delay 80 --loss 5 --seconds 60 >"$work/relay.out" 2>&1 &
pids+=($!)
relay_pid=$!
wait_for relay "RELAY READY" 30 || fail "the relay did not start"
relay=$(sed -n 's/^RELAY READY \([0-9]*\) -> .*/\1/p' "$work/relay.out")
start dora 'SET NAME DORA\n' /connect "127.0.0.1:$relay"
wait_for dora "CONNECTED TO 127.0.0.1:$relay" 30 || fail "DORA did not connect through the relay"
wait_for rhost "DORA JOINED" 30 || fail "the host did not print DORA JOINED"
# 8 s of the link: the round trip, the input delay and the inputs in time are
# the link's figures, in wall time.
sleep 8
stop "$pid_rhost"
wait_for dora "THE HOST ENDED THE MATCH" 30 || fail "DORA did not hear the end through the relay"
h=$(match_over rhost)
d=$(match_over dora)
[ -n "$h" ] && [ "$h" = "$d" ] || fail "through the relay the matches differ: '$d' against '$h'"
figures=$(grep -m1 '^INPUT DELAY' "$work/dora.out")
delay=$(echo "$figures" | sed -n 's/^INPUT DELAY \([0-9]*\) FRAMES, ROUND TRIP \([0-9]*\) MS/\1/p')
rtt=$(echo "$figures" | sed -n 's/^INPUT DELAY \([0-9]*\) FRAMES, ROUND TRIP \([0-9]*\) MS/\2/p')
[ "${rtt:-0}" -ge 160 ] || fail "a round trip of ${rtt:-?} ms through an 80 ms relay"
[ "${delay:-0}" -ge $((${rtt:-0} / 17)) ] && [ "${delay:-99}" -le $((${rtt:-0} / 16 + 8)) ] ||
    fail "input delay ${delay:-?} frames for a round trip of ${rtt:-?} ms"
timing=$(grep -m1 '^DORA: ' "$work/rhost.out")
in_time=$(echo "$timing" | sed -n 's/^DORA: \([0-9]*\) OF \([0-9]*\) INPUTS IN TIME/\1/p')
total=$(echo "$timing" | sed -n 's/^DORA: \([0-9]*\) OF \([0-9]*\) INPUTS IN TIME/\2/p')
[ "${total:-0}" -gt 100 ] && [ $((${in_time:-0} * 100)) -ge $((${total:-0} * 90)) ] ||
    fail "DORA's inputs in time: ${timing:-none}"
stop "$pid_dora"
kill -TERM "$relay_pid" 2>/dev/null
wait "$relay_pid" 2>/dev/null
echo "2: $h through the relay; $figures; $timing"
[ "$failures" -eq "$before" ] || { show rhost dora; cat "$work/relay.out"; }

finish net_relay
