#!/usr/bin/env bash
# An online match between real processes on 127.0.0.1: a host and two clients
# play a bots-only match of more than 60 s of game time (the host runs at 800%,
# HOSTSPEED); meanwhile hostile traffic is sent at the host, a late joiner
# comes in and one client is killed with SIGKILL. SIGTERM on the host ends the
# match: the host, the first client and the late joiner print the same MATCH
# OVER line. $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

# --- 1. three players, hostile traffic, a late joiner, a killed client ------
port=24710
# The host's script starts the match, then sets FRAGLIMIT 999 in it, so that
# no round is won before the 60 s are played.
start host "SET HOSTLOCAL 1\nSET HOSTSPEED 800\nSET NAME HOSTY\nSET AI 1\nHOST \"TWIN TOWERS\" $port\nSET FRAGLIMIT 999\n"
t0=$(date +%s)
start anna 'SET NAME ANNA\n' /connect "127.0.0.1:$port"
start bob 'SET NAME BOB\n' /connect "127.0.0.1:$port"
wait_for anna "CONNECTED TO 127.0.0.1:$port" 10 || fail "ANNA did not connect"
wait_for bob "CONNECTED TO 127.0.0.1:$port" 10 || fail "BOB did not connect"
wait_for host "ANNA JOINED" 5 || fail "the host did not print ANNA JOINED"

timeout 20 "$bin/net_garbage" "$port" --datagrams 3000 --packets 400 >"$work/garbage.out" 2>&1
grep -q "CUT OFF BY THE HOST" "$work/garbage.out" || fail "the hostile peer was not cut off: $(cat "$work/garbage.out")"

start carl 'SET NAME CARL\n' /connect "127.0.0.1:$port"
wait_for carl "CONNECTED TO 127.0.0.1:$port" 10 || fail "the late joiner did not connect"
wait_for host "CARL JOINED" 5 || fail "the host did not print CARL JOINED"

kill_now "$pid_bob"
wait_for host "BOB LEFT" 9 || fail "the killed client was not dropped"
kill -0 "$pid_anna" 2>/dev/null || fail "ANNA ended when BOB was killed"

# 60 s of game time at 800% take 7.5 s.
while [ $(($(date +%s) - t0)) -lt 10 ]; do sleep 0.5; done
stop "$pid_host"
rc=$?
[ "$rc" -eq 0 ] || fail "the host exited with $rc after SIGTERM"
for p in anna carl; do
    wait_for "$p" "THE HOST ENDED THE MATCH" 10 || fail "$p did not print THE HOST ENDED THE MATCH"
done
h=$(match_over host)
a=$(match_over anna)
c=$(match_over carl)
[ -n "$h" ] || fail "the host printed no MATCH OVER line"
[ "$h" = "$a" ] || fail "ANNA's match differs: '$a' against the host's '$h'"
[ "$h" = "$c" ] || fail "the late joiner's match differs: '$c' against the host's '$h'"
frames=$(echo "$h" | sed -n 's/^MATCH OVER: \([0-9]*\) FRAMES.*/\1/p')
[ "${frames:-0}" -ge 3750 ] || fail "only ${frames:-0} frames (under 60 s of game time)"
for p in anna carl; do
    kill -0 "$(eval echo \$pid_$p)" 2>/dev/null || fail "$p did not stay at the start screen"
    stop "$(eval echo \$pid_$p)" || fail "$p exited with $? after SIGTERM"
done
# Every machine recorded the same match: its LAST.DEM replays to the frames
# and the checksum of the MATCH OVER line.
want=$(echo "$h" | sed -n 's/^MATCH OVER: \([0-9]*\) FRAMES, CHECKSUM \([0-9A-F]*\)$/\1 \2/p')
for p in host anna carl; do
    got=$(replay "$p" | sed -n 's/^TIMEDEMO .*: \([0-9]*\) FRAMES IN .*, CHECKSUM \([0-9A-F]*\)$/\1 \2/p')
    [ -n "$want" ] && [ "$got" = "$want" ] || fail "$p's LAST.DEM replays to '$got', not '$want'"
done
echo "1: $h on the host, ANNA and CARL"
[ "$failures" -eq 0 ] || show host anna carl

finish net_match
