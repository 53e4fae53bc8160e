#!/usr/bin/env bash
# An online match through a relay on 127.0.0.1 that delays every datagram by
# 80 ms and drops 5%: the match stays in sync, the input delay covers the round
# trip and most of the client's inputs reach the host in time for their frames.
# $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

# --- 2. through a relay: 80 ms each way, 5% lost ---------------------------
before=$failures
# The host and the relay take any free ports and say which; the match starts
# once DORA is in (HOSTWAIT 2) and the host ends it itself at frame 600
# (HOSTFRAMES: about 10 s on a machine that keeps up, longer on one that does
# not, the same number of frames either way).
start rhost 'SET HOSTLOCAL 1\nSET HOSTWAIT 2\nSET HOSTFRAMES 600\nSET NAME HOSTY\n' /host "TWIN TOWERS:0"
port=$(host_port rhost) || { fail "the relay's host did not start"; show rhost; finish net_relay; }
"$bin/net_relay" 0 "$port" --delay 80 --loss 5 --seconds 180 >"$work/relay.out" 2>&1 &
pids+=($!)
relay_pid=$!
wait_for relay "RELAY READY" 30 || fail "the relay did not start"
relay=$(sed -n 's/^RELAY READY \([0-9]*\) -> .*/\1/p' "$work/relay.out")
start dora 'SET NAME DORA\n' /connect "127.0.0.1:$relay"
wait_for dora "CONNECTED TO 127.0.0.1:$relay" 30 || fail "DORA did not connect through the relay"
wait_for rhost "DORA JOINED" 30 || fail "the host did not print DORA JOINED"
# The round trip, the input delay and the inputs in time are the link's
# figures over the frames of the match.
wait_for rhost "MATCH OVER: " 150 || fail "the host's match did not end at its frame"
wait_for dora "THE HOST ENDED THE MATCH" 30 || fail "DORA did not hear the end through the relay"
stop "$pid_rhost"
h=$(match_over rhost)
d=$(match_over dora)
[ -n "$h" ] && [ "$h" = "$d" ] || fail "through the relay the matches differ: '$d' against '$h'"
# The client prints its input delay with the figures it follows from: the
# round trip, its deviation and the length of the host's frames. Whatever
# rule sets it, the delay is at least a frame and at most a round trip, a
# few deviations and a quarter second (15 frames) of lead, and never over its
# cap of 30 frames; on a busy machine the round trip and its deviation grow,
# and the bound with them. Whether it is long enough shows in the inputs
# that came in time, below.
figures=$(grep -m1 '^INPUT DELAY' "$work/dora.out")
pattern='^INPUT DELAY \([0-9]*\) FRAMES, ROUND TRIP \([0-9]*\) MS, DEVIATION \([0-9]*\) MS, FRAMES OF \([0-9]*\) MS$'
delay=$(echo "$figures" | sed -n "s/$pattern/\1/p")
rtt=$(echo "$figures" | sed -n "s/$pattern/\2/p")
dev=$(echo "$figures" | sed -n "s/$pattern/\3/p")
frame=$(echo "$figures" | sed -n "s/$pattern/\4/p")
max_delay=30
if [ -z "$delay" ] || [ "${frame:-0}" -lt 1 ]; then
    fail "no input delay figures from DORA: '${figures:-none}'"
else
    # Two 80 ms legs, less the few whole milliseconds that rounding at each
    # end (the host's hold is subtracted) may take off.
    [ "$rtt" -ge 155 ] || fail "a round trip of $rtt ms through an 80 ms relay"
    most=$(((rtt + 3 * dev) / frame + 16))
    [ "$most" -le "$max_delay" ] || most=$max_delay
    [ "$delay" -ge 1 ] && [ "$delay" -le "$most" ] ||
        fail "input delay $delay frames for a round trip of $rtt ms (deviation $dev ms, frames of $frame ms): not within 1..$most"
fi
# Every pass of the client sends at most one input, so a slow client sends
# fewer of them; enough arrive for the share in time to mean something. The
# lead aims at inputs that arrive just in time, and a late one is still used
# at the next frame, so a starved machine sees more late ones (80-89% under a
# load of 17-45 on two cores); a lead that does not cover the link sees most
# of them late (half the delay: 23 of 307 in time).
timing=$(grep -m1 '^DORA: ' "$work/rhost.out")
in_time=$(echo "$timing" | sed -n 's/^DORA: \([0-9]*\) OF \([0-9]*\) INPUTS IN TIME/\1/p')
total=$(echo "$timing" | sed -n 's/^DORA: \([0-9]*\) OF \([0-9]*\) INPUTS IN TIME/\2/p')
[ "${total:-0}" -ge 50 ] && [ $((${in_time:-0} * 100)) -ge $((${total:-0} * 60)) ] ||
    fail "DORA's inputs in time: ${timing:-none}"
stop "$pid_dora"
kill -TERM "$relay_pid" 2>/dev/null
wait "$relay_pid" 2>/dev/null
echo "2: $h through the relay; $figures; $timing"
[ "$failures" -eq "$before" ] || { show rhost dora; cat "$work/relay.out"; }

finish net_relay
