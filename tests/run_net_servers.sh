#!/usr/bin/env bash
# SERVERS between real processes on 127.0.0.1: a dedicated server on one of
# the ports a search asks (the first one free: another run may hold one) is
# found by a player's SERVERS with its map and its count of players, and by
# its own; a flood of queries gets a few small answers, never more bytes than
# it sent.
# $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

say() { printf '%s\n' "$1" >&3; }
first_port=24726  # the game's default port; the search asks it and the 15 after it

mkdir -p "$work/server"
cp -r "$data" "$work/server/"
printf 'SET HOSTLOCAL 1\n' >"$work/server.cfg"
port=""
for i in $(seq 0 15); do
    try=$((first_port + i))
    rm -f "$work/server.in"
    mkfifo "$work/server.in"
    (cd "$work/server" && exec "$exe" /dedicated "TWIN TOWERS:$try" /exec "$work/server.cfg") \
        <"$work/server.in" >"$work/server.out" 2>"$work/server.err" &
    pid_server=$!
    exec 3>"$work/server.in"
    if wait_for_any server 30 "HOSTING TWIN TOWERS ON PORT $try" "IS IN USE"; then
        if grep -q "HOSTING TWIN TOWERS ON PORT $try" "$work/server.out"; then
            port=$try
            pids+=($pid_server)
            break
        fi
    fi
    exec 3>&-
    kill_now "$pid_server"
done
[ -n "$port" ] || { fail "no port of those a search asks was free"; finish net_servers; }

# --- 1. a player's SERVERS finds the empty match ---------------------------
start finder 'SET HOSTLOCAL 1\nSERVERS\n'
wait_for_any finder 30 "MATCH AT 127.0.0.1:$port:" "NO MATCHES FOUND" || fail "SERVERS said nothing"
grep -qx "MATCH AT 127.0.0.1:$port: TWIN TOWERS, 0 OF [0-9]* PLAYERS" "$work/finder.out" ||
    fail "SERVERS did not list the match: $(grep -E 'MATCH AT|NO MATCHES' "$work/finder.out")"
kill_now "$pid_finder"

# --- 2. with a player in, the server's own SERVERS counts them -------------
start anna 'SET NAME ANNA\n' /connect "127.0.0.1:$port"
wait_for server "ANNA JOINED" 30 || fail "the server did not print ANNA JOINED"
say "SERVERS"
wait_for server "MATCH AT 127.0.0.1:$port: TWIN TOWERS, 1 OF " 30 ||
    fail "the server's SERVERS did not list its match with ANNA: $(grep -E 'MATCH AT|NO MATCHES' "$work/server.out")"

# --- 3. a flood of queries: a few answers, small ones ----------------------
flood=$(python3 - "$port" <<'PY'
import socket, struct, sys, time
port = int(sys.argv[1])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.settimeout(0.3)
query = b"QFDQ\x01" + struct.pack("<I", 99) + bytes(23)
sent = 0
start = time.monotonic()
for _ in range(200):
    s.sendto(query, ("127.0.0.1", port))
    sent += len(query)
got = 0
largest = 0
answers = 0
try:
    while True:
        data, _ = s.recvfrom(2048)
        answers += 1
        got += len(data)
        largest = max(largest, len(data))
except socket.timeout:
    pass
print(answers, largest, got, sent, int((time.monotonic() - start) * 1000))
PY
)
read -r answers largest got sent ms <<<"$flood"
echo "3: 200 queries of 32 bytes: $answers answers, $got bytes, the largest $largest, in $ms ms"
[ "$answers" -ge 1 ] || fail "the flood got no answer at all"
# The burst of 8, then 8 a second over the time the flood took.
[ "$answers" -le $((8 + 8 * (ms + 999) / 1000)) ] || fail "the server answered $answers of 200 queries"
[ "$largest" -le 64 ] || fail "an answer of $largest bytes to a query of 32"
[ "$got" -le "$sent" ] || fail "the answers ($got bytes) outweigh the queries ($sent)"
kill -0 "$pid_server" 2>/dev/null || fail "the flood ended the server"

stop "$pid_server"
[ $? -eq 0 ] || fail "the server did not exit 0 on SIGTERM"
stop "$pid_anna"
exec 3>&-
[ "$failures" -eq 0 ] || show server finder anna
finish net_servers
