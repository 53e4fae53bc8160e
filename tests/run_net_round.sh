#!/usr/bin/env bash
# An online match that ends when its round is won: the host sets FRAGLIMIT 1
# in the match (the setting travels in a frame), bots fight at 800%, and
# the host and both clients end at the same frame by themselves, with the
# same MATCH OVER line and without THE HOST ENDED THE MATCH.
# $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

# The host takes any free port, and its match waits for both clients (HOSTWAIT
# 3), so that however slowly they start, the round is played with all three.
# TWIN TOWERS has room for 5 bots beside the three idle humans (ARENA, with
# one, once played 88000 frames without a frag).
# The host's script starts the match and then sets FRAGLIMIT 1 in it, as a
# console line during the match would: the setting travels in a frame.
start host "SET HOSTLOCAL 1\nSET HOSTSPEED 800\nSET HOSTWAIT 3\nSET NAME HOSTY\nSET AI 1\nHOST \"TWIN TOWERS\" 0\nSET FRAGLIMIT 1\n"
port=$(host_port host) || { fail "the host did not start"; show host; finish net_round; }
start anna 'SET NAME ANNA\n' /connect "127.0.0.1:$port"
start bob 'SET NAME BOB\n' /connect "127.0.0.1:$port"
wait_for anna "CONNECTED TO 127.0.0.1:$port" 30 || fail "ANNA did not connect"
wait_for bob "CONNECTED TO 127.0.0.1:$port" 30 || fail "BOB did not connect"
for p in host anna bob; do
    wait_for "$p" "MATCH OVER: " 60 || fail "$p's match did not end with its round"
done
h=$(match_over host)
for p in anna bob; do
    [ "$(match_over "$p")" = "$h" ] || fail "$p's match differs: '$(match_over "$p")' against '$h'"
    grep -q "THE HOST ENDED THE MATCH" "$work/$p.out" && fail "$p says the host ended a won round"
done
echo "round: $h on all three (port $port)"
for p in host anna bob; do
    kill -0 "$(eval echo \$pid_$p)" 2>/dev/null || fail "$p did not return to the start screen"
    stop "$(eval echo \$pid_$p)" || fail "$p exited with $? after SIGTERM"
done
[ "$failures" -eq 0 ] || show host anna bob
finish net_round
