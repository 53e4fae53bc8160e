#!/usr/bin/env bash
# A host and a client with no window (SDL's dummy video driver) sleep on the
# network and the clock between frames instead of turning a core round: their
# CPU time, read from /proc, while the host waits for a second player, and
# then while the two play a match with bots.
# $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

# cpu_ticks PID: the process's user and system time in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# cpu_percent PID SECONDS: the share of one core it used over that time, in
# hundredths of a percent.
cpu_percent() {
    local a b hz
    hz=$(getconf CLK_TCK)
    a=$(cpu_ticks "$1")
    sleep "$2"
    b=$(cpu_ticks "$1")
    echo $(((b - a) * 100 * 100 / (hz * $2)))
}
shown() { echo "$(($1 / 100)).$(printf '%02d' $(($1 % 100)))%"; }

# A busy loop takes a whole core (less only on a machine too busy to give
# it one); a sleeping one, well under a third of it however slow the machine.
bound=3000

# The match starts once three players are in and ends itself at frame 1000
# (16 s of game time), a while after the last measure.
start host 'SET HOSTLOCAL 1\nSET AI 1\nSET HOSTWAIT 3\nSET HOSTFRAMES 1000\nSET NAME HOSTY\nHOST "TWIN TOWERS" 0\nSET FRAGLIMIT 999\n'
port=$(host_port host) || { fail "the host did not start"; show host; finish net_idle; }

# --- 1. a host that waits for its players ----------------------------------
sleep 1
idle=$(cpu_percent "$pid_host" 4)
echo "1: waiting host: $(shown "$idle") of a core"
[ "$idle" -lt "$bound" ] || fail "the waiting host used $(shown "$idle") of a core"

# --- 2. a client in that waiting match -------------------------------------
start anna 'SET NAME ANNA\n' /connect "127.0.0.1:$port"
wait_for anna "CONNECTED TO 127.0.0.1:$port" 30 || fail "ANNA did not connect"
sleep 1
cpu_percent "$pid_host" 4 >"$work/host.cpu" &
anna_c=$(cpu_percent "$pid_anna" 4)
wait $!
host_c=$(cat "$work/host.cpu")
echo "2: waiting host with a client: $(shown "$host_c"), client: $(shown "$anna_c") of a core"
[ "$host_c" -lt "$bound" ] || fail "the host with a waiting client used $(shown "$host_c") of a core"
[ "$anna_c" -lt "$bound" ] || fail "the waiting client used $(shown "$anna_c") of a core"

# --- 3. the match plays (a third player starts it) -------------------------
start bob 'SET NAME BOB\n' /connect "127.0.0.1:$port"
wait_for bob "CONNECTED TO 127.0.0.1:$port" 30 || fail "BOB did not connect"
wait_for host "BOB JOINED" 30 || fail "the host did not print BOB JOINED"
sleep 2
cpu_percent "$pid_host" 4 >"$work/host.cpu" &
anna_p=$(cpu_percent "$pid_anna" 4)
wait $!
host_p=$(cat "$work/host.cpu")
grep -q "MATCH OVER" "$work/host.out" && fail "the match ended before its CPU was measured"
echo "3: playing host: $(shown "$host_p"), client: $(shown "$anna_p") of a core"
# Playing, each process draws and steps every frame: it may use more than
# while it waits, yet far from a whole core.
[ "$host_p" -lt 5000 ] || fail "the playing host used $(shown "$host_p") of a core"
[ "$anna_p" -lt 5000 ] || fail "the playing client used $(shown "$anna_p") of a core"
# It was played: the host and the client end it at the same frame.
wait_for host "MATCH OVER: 1000 FRAMES" 60 || fail "the host's match did not reach frame 1000"
wait_for anna "MATCH OVER: 1000 FRAMES" 60 || fail "the client's match did not reach frame 1000"
[ "$(match_over host)" = "$(match_over anna)" ] || fail "the client's match differs from the host's"

finish net_idle
