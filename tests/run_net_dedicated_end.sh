#!/usr/bin/env bash
# A dedicated server whose one player has not taken the end of the match yet
# when the server is told to stop (SIGTERM while the player's process stands
# still, its frames and the End unanswered): the server keeps resending the
# End for a while before it closes, so the player, let go again, plays the
# match to the server's last frame and prints the same MATCH OVER line.
# $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

mkdir -p "$work/server"
cp -r "$data" "$work/server/"
printf 'SET HOSTLOCAL 1\nSET AI 1\nSET FRAGLIMIT 999\n' >"$work/server.cfg"
(cd "$work/server" && exec "$exe" /dedicated "TWIN TOWERS:0" /exec "$work/server.cfg") \
    </dev/null >"$work/server.out" 2>"$work/server.err" &
pid_server=$!
pids+=($pid_server)
port=$(host_port server) || { fail "the server did not start"; show server; finish net_dedicated_end; }
start dora 'SET NAME DORA\n' /connect "127.0.0.1:$port"
wait_for dora "CONNECTED TO 127.0.0.1:$port" 30 || fail "DORA did not connect"
wait_for server "DORA JOINED" 30 || fail "the server did not print DORA JOINED"
sleep 1
# DORA stands still for 2 s (less than the silence after which a peer is
# dropped): the frames the server sends meanwhile wait unanswered.
kill -STOP "$pid_dora"
sleep 2
kill -TERM "$pid_server"
sleep 0.5
kill -CONT "$pid_dora"
# The server resends the End for a few seconds at most, then exits.
for i in $(seq 300); do
    kill -0 "$pid_server" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid_server" 2>/dev/null && fail "the server was still running 30 s after SIGTERM"
stop "$pid_server"
rc=$?
[ "$rc" -eq 0 ] || fail "the server exited with $rc after SIGTERM"
h=$(match_over server)
[ -n "$h" ] || fail "the server printed no MATCH OVER"
wait_for dora "THE HOST ENDED THE MATCH" 30 || fail "DORA was not told the host ended the match"
d=$(match_over dora)
[ "$d" = "$h" ] || fail "DORA's match differs: '$d' against the server's '$h'"
echo "1: $h on the server and DORA"
[ "$failures" -eq 0 ] || show server dora
stop "$pid_dora"
finish net_dedicated_end
