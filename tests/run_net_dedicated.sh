#!/usr/bin/env bash
# A dedicated server between real processes on 127.0.0.1: it hosts with no
# window and no soldier of its own, takes console lines on its standard input
# (a FIFO here), sleeps while it waits (its CPU time read from /proc), plays
# a match with two clients until the round is won, starts the next map of
# its MAPLIST on the same port, seats a new player in that one, and ends it
# for everyone at one frame on SIGTERM, exiting 0. STATUS lists the players
# and KICK removes one; SAY reaches every player. A joiner in a match full of
# bots takes a bot's place, and one who leaves and comes back gets their
# soldier back.
# $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

# cpu_ticks PID: the process's user and system time in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# cpu_percent PID SECONDS: the share of one core it used over that time.
cpu_percent() {
    local a b hz
    hz=$(getconf CLK_TCK)
    a=$(cpu_ticks "$1")
    sleep "$2"
    b=$(cpu_ticks "$1")
    echo $(((b - a) * 100 * 100 / (hz * $2)))  # hundredths of a percent
}
say() { printf '%s\n' "$1" >&3; }
wait_for_lines() {  # NAME PATTERN COUNT SECONDS
    local end=$((SECONDS + $4))
    while [ "$(grep -cE -- "$2" "$work/$1.out")" -lt "$3" ]; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}


mkdir -p "$work/server"
cp -r "$data" "$work/server/"
mkfifo "$work/server.in"
printf 'SET HOSTLOCAL 1\nSET AI 1\n' >"$work/server.cfg"
(cd "$work/server" && exec "$exe" /dedicated "TWIN TOWERS:0" /exec "$work/server.cfg") \
    <"$work/server.in" >"$work/server.out" 2>"$work/server.err" &
pid_server=$!
pids+=($pid_server)
exec 3>"$work/server.in"

port=$(host_port server) || { fail "the server did not start"; show server; finish net_dedicated; }
grep -q "^HOSTING TWIN TOWERS ON PORT $port\$" "$work/server.out" || fail "no HOSTING line for the map"

# --- 1. an empty server sleeps, and answers its standard input -------------
idle=$(cpu_percent "$pid_server" 4)
echo "1: idle server: $((idle / 100)).$(printf '%02d' $((idle % 100)))% of a core"
[ "$idle" -lt 2000 ] || fail "the idle server used $((idle / 100))% of a core"
say "get ai"
wait_for server "AI IS 1" 10 || fail "the server did not answer GET AI from its input"
say "get maxclients"
wait_for server "MAXCLIENTS IS " 10 || fail "the server did not answer GET MAXCLIENTS"
say "MAPLIST ARENA"
wait_for server "NEXT MATCHES: ARENA" 10 || fail "MAPLIST was not taken"

# --- 2. two players, the round won, the next map ---------------------------
start anna 'SET NAME ANNA\n' /connect "127.0.0.1:$port"
start bob 'SET NAME BOB\n' /connect "127.0.0.1:$port"
wait_for server "ANNA JOINED" 30 || fail "the server did not print ANNA JOINED"
wait_for server "BOB JOINED" 30 || fail "the server did not print BOB JOINED"
wait_for anna "CONNECTED TO 127.0.0.1:$port" 30 || fail "ANNA did not connect"
two=$(cpu_percent "$pid_server" 3)
echo "2: with two players: $((two / 100)).$(printf '%02d' $((two % 100)))% of a core"
[ "$two" -lt 5000 ] || fail "the server with two players used $((two / 100))% of a core"
# STATUS: a line for each of the two players and none for the server, which
# plays no soldier; no line shows an address. A player who has no soldier yet
# (the next one spawns for them) spectates.
say "STATUS"
status='^[A-Z]+: SLOT [0-9]+, PING [0-9?]+ MS, FRAGS [0-9]+, DEATHS [0-9]+, (PLAYING|SPECTATING)$'
wait_for_lines server "$status" 2 10 || fail "STATUS did not print two lines"
sleep 0.5
[ "$(grep -cE -- "$status" "$work/server.out")" -eq 2 ] || fail "STATUS printed other than two lines"
for p in ANNA BOB; do
    grep -qE "^$p: SLOT ([2-9]|1[0-2]), PING [0-9]+ MS, FRAGS 0, DEATHS 0, (PLAYING|SPECTATING)\$" "$work/server.out" ||
        fail "no STATUS line for $p: $(grep -E -- "$status" "$work/server.out")"
done
grep -E -- "$status" "$work/server.out" | grep -q "127\.0\.0\.1" && fail "STATUS shows an address"
# SAY: the server's line reaches both players; a line that reads as a
# command is only said.
say "SAY hello, everyone"
say "SAY QUIT"
for p in server anna bob; do
    wait_for "$p" "SERVER: HELLO, EVERYONE" 20 || fail "$p did not show the server's chat line"
    wait_for "$p" "SERVER: QUIT" 20 || fail "$p did not show the chat line QUIT"
done
kill -0 "$pid_server" 2>/dev/null || fail "the chat line QUIT was run as a command"
say "SET HOSTSPEED 800"
say "SET FRAGLIMIT 1"
wait_for server "MATCH OVER: " 90 || fail "the round was not won"
h=$(match_over server)
for p in anna bob; do
    wait_for "$p" "MATCH OVER: " 30 || fail "$p's match did not end"
    [ "$(match_over "$p")" = "$h" ] || fail "$p's match differs: '$(match_over "$p")' against '$h'"
done
wait_for server "HOSTING ARENA ON PORT $port" 30 || fail "the next match did not start on ARENA, port $port"
# The next match keeps the settings (800%, a frag wins): it is given a limit no
# bot reaches before SIGTERM ends it, however slowly the steps below go.
say "SET FRAGLIMIT 999"
say "GET FRAGLIMIT"
wait_for server "FRAGLIMIT IS 999" 10 || fail "the next match did not take FRAGLIMIT 999"
kill -0 "$pid_server" 2>/dev/null || fail "the server ended after the won match"

# --- 3. new players in the next match, a KICK, then SIGTERM -----------------
# ARENA has four places; once CARL and bots fill them (a soldier spawns every
# 1.5 s of game time, at 800%), DORA joins and a bot leaves for her.
# playing NAME SECONDS: STATUS until NAME's line says PLAYING.
playing() {
    local end=$((SECONDS + $2))
    while :; do
        say "STATUS"
        sleep 0.5
        grep "^$1: SLOT " "$work/server.out" | tail -n 1 | grep -q ", PLAYING\$" && return 0
        [ "$SECONDS" -lt "$end" ] || return 1
    done
}
start carl 'SET NAME CARL\n' /connect "127.0.0.1:$port"
wait_for carl "CONNECTED TO 127.0.0.1:$port" 30 || fail "CARL did not connect to the next match"
wait_for server "CARL JOINED" 30 || fail "the server did not print CARL JOINED"
playing CARL 30 || fail "CARL has no soldier"
sleep 2
start dora 'SET NAME DORA\n' /connect "127.0.0.1:$port"
wait_for dora "CONNECTED TO 127.0.0.1:$port" 30 || fail "DORA did not connect to the next match"
wait_for server "DORA JOINED" 30 || fail "the server did not print DORA JOINED"
playing DORA 30 || fail "DORA was not seated in the full match: $(grep '^DORA: SLOT' "$work/server.out" | tail -n 1)"

# DORA leaves and comes back under her name: her slot and her soldier (its
# frags and deaths) are hers again at once.
before=$(grep '^DORA: SLOT' "$work/server.out" | tail -n 1)
stop "$pid_dora"
wait_for server "DORA LEFT" 30 || fail "the server did not print DORA LEFT"
start dora2 'SET NAME DORA\n' /connect "127.0.0.1:$port"
wait_for dora2 "CONNECTED TO 127.0.0.1:$port" 30 || fail "DORA did not connect again"
wait_for_lines server "^DORA JOINED\$" 2 30 || fail "the server did not print DORA JOINED again"
lines=$(grep -c '^DORA: SLOT' "$work/server.out")
say "STATUS"
wait_for_lines server '^DORA: SLOT' $((lines + 1)) 10 || fail "no STATUS line for DORA after her return"
after=$(grep '^DORA: SLOT' "$work/server.out" | tail -n 1)
slot_of() { echo "$1" | sed -n 's/^DORA: SLOT \([0-9]*\),.*/\1/p'; }
count_of() { echo "$1" | sed -n "s/.*, $2 \([0-9]*\).*/\1/p"; }
[ -n "$(slot_of "$before")" ] && [ "$(slot_of "$before")" = "$(slot_of "$after")" ] ||
    fail "DORA came back to another slot: '$before', then '$after'"
echo "$after" | grep -q ", PLAYING\$" || fail "DORA did not get her soldier back at once: $after"
for what in FRAGS DEATHS; do
    [ "$(count_of "$after" "$what")" -ge "$(count_of "$before" "$what")" ] ||
        fail "DORA's $what went back to 0: '$before', then '$after'"
done
echo "3: DORA left as '$before' and came back as '$after'"
say "KICK NOBODY"
wait_for server "NO PLAYER IS CALLED NOBODY." 10 || fail "KICK of no one was not refused"
say "kick carl"
wait_for carl "THE HOST REMOVED YOU FROM THE MATCH" 30 || fail "CARL was not told he was removed"
wait_for server "CARL LEFT" 30 || fail "the server did not print CARL LEFT"
sleep 1
kill -0 "$pid_carl" 2>/dev/null || fail "CARL did not go back to the start screen"
grep -q "^MATCH OVER: " "$work/carl.out" && fail "the removed player's match says it was played to its end"
kill -0 "$pid_dora2" 2>/dev/null || fail "DORA left with CARL"
stop "$pid_server"
rc=$?
[ "$rc" -eq 0 ] || fail "the server exited with $rc after SIGTERM"
second=$(grep '^MATCH OVER: ' "$work/server.out" | sed -n 2p)
[ -n "$second" ] || fail "the server printed no MATCH OVER for its second match"
wait_for dora2 "MATCH OVER: " 30 || fail "DORA's match did not end with the server's"
[ "$(match_over dora2)" = "$second" ] || fail "DORA's match differs: '$(match_over dora2)' against '$second'"
wait_for dora2 "THE HOST ENDED THE MATCH" 30 || fail "DORA was not told the host ended the match"
echo "3: $h, then $second"
for p in anna bob carl dora2; do stop "$(eval echo \$pid_$p)"; done
[ "$failures" -eq 0 ] || show server anna bob carl dora dora2
exec 3>&-
finish net_dedicated
