#!/usr/bin/env bash
# An online match between real processes on 127.0.0.1: a host and two clients
# play a bots-only match of more than 60 s of game time (the host runs at 500%,
# HOSTSPEED, and ends the match itself at frame 4000, HOSTFRAMES, however fast
# the machine is); meanwhile hostile traffic is sent at the host, a late joiner
# comes in and one client is killed with SIGKILL. The host, the first client
# and the late joiner print the same MATCH OVER line. $1: the path of the
# quillfray executable.
. "$(dirname "$0")/net_support.sh"

# --- 1. three players, hostile traffic, a late joiner, a killed client ------
# The host takes any free port; its match starts once ANNA and BOB are in
# (HOSTWAIT 3) and ends at frame 4000 (64 s of 16 ms frames; at 500% that is
# 12.8 s on a machine that keeps up, longer on one that does not). The script
# starts the match, then sets FRAGLIMIT 999 in it, so that no round is won
# before then.
start host "SET HOSTLOCAL 1\nSET HOSTSPEED 500\nSET HOSTWAIT 3\nSET HOSTFRAMES 4000\nSET NAME HOSTY\nSET AI 1\nHOST \"TWIN TOWERS\" 0\nSET FRAGLIMIT 999\n"
port=$(host_port host) || { fail "the host did not start"; show host; finish net_match; }
start anna 'SET NAME ANNA\n' /connect "127.0.0.1:$port"
start bob 'SET NAME BOB\n' /connect "127.0.0.1:$port"
wait_for anna "CONNECTED TO 127.0.0.1:$port" 30 || fail "ANNA did not connect"
wait_for bob "CONNECTED TO 127.0.0.1:$port" 30 || fail "BOB did not connect"
wait_for host "ANNA JOINED" 30 || fail "the host did not print ANNA JOINED"

timeout 30 "$bin/net_garbage" "$port" --datagrams 3000 --packets 400 >"$work/garbage.out" 2>&1
grep -q "CUT OFF BY THE HOST" "$work/garbage.out" || fail "the hostile peer was not cut off: $(cat "$work/garbage.out")"

start carl 'SET NAME CARL\n' /connect "127.0.0.1:$port"
wait_for carl "CONNECTED TO 127.0.0.1:$port" 30 || fail "the late joiner did not connect"
wait_for host "CARL JOINED" 30 || fail "the host did not print CARL JOINED"

kill_now "$pid_bob"
wait_for host "BOB LEFT" 30 || fail "the killed client was not dropped"
kill -0 "$pid_anna" 2>/dev/null || fail "ANNA ended when BOB was killed"

# The host ends the match at frame 4000 by itself; everything above happened
# while it was being played.
wait_for host "MATCH OVER: " 90 || fail "the host's match did not end at its frame"
for w in "ANNA JOINED" "CARL JOINED" "BOB LEFT"; do
    n=$(grep -n -m1 -F "$w" "$work/host.out" | cut -d: -f1)
    m=$(grep -n -m1 '^MATCH OVER: ' "$work/host.out" | cut -d: -f1)
    [ -n "$n" ] && [ -n "$m" ] && [ "$n" -lt "$m" ] || fail "'$w' was not printed during the match"
done
for p in anna carl; do
    wait_for "$p" "THE HOST ENDED THE MATCH" 30 || fail "$p did not print THE HOST ENDED THE MATCH"
done
kill -0 "$pid_host" 2>/dev/null || fail "the host did not return to the start screen"
stop "$pid_host"
rc=$?
[ "$rc" -eq 0 ] || fail "the host exited with $rc after SIGTERM"
h=$(match_over host)
a=$(match_over anna)
c=$(match_over carl)
[ -n "$h" ] || fail "the host printed no MATCH OVER line"
[ "$h" = "$a" ] || fail "ANNA's match differs: '$a' against the host's '$h'"
[ "$h" = "$c" ] || fail "the late joiner's match differs: '$c' against the host's '$h'"
frames=$(echo "$h" | sed -n 's/^MATCH OVER: \([0-9]*\) FRAMES.*/\1/p')
[ "${frames:-0}" -eq 4000 ] || fail "${frames:-0} frames, not the 4000 of HOSTFRAMES (64 s of game time)"
for p in anna carl; do
    kill -0 "$(eval echo \$pid_$p)" 2>/dev/null || fail "$p did not stay at the start screen"
    stop "$(eval echo \$pid_$p)" || fail "$p exited with $? after SIGTERM"
done
# Every machine recorded the same match: its LAST.DEM replays to the frames
# and the checksum of the MATCH OVER line.
want=$(echo "$h" | sed -n 's/^MATCH OVER: \([0-9]*\) FRAMES, CHECKSUM \([0-9A-F]*\)$/\1 \2/p')
replays=()
for p in host anna carl; do
    replay "$p" >"$work/$p.replay" &
    replays+=($!)
done
wait "${replays[@]}"
for p in host anna carl; do
    got=$(sed -n 's/^TIMEDEMO .*: \([0-9]*\) FRAMES IN .*, CHECKSUM \([0-9A-F]*\)$/\1 \2/p' "$work/$p.replay")
    [ -n "$want" ] && [ "$got" = "$want" ] || fail "$p's LAST.DEM replays to '$got', not '$want'"
done
echo "1: $h on the host, ANNA and CARL"
[ "$failures" -eq 0 ] || show host anna carl

finish net_match
