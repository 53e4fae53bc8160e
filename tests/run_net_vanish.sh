#!/usr/bin/env bash
# A host killed with SIGKILL: its client says THE HOST ENDED THE MATCH after
# 5 s and goes back to the start screen; the default port 24726 is used when
# none is given; CONNECT to a port where nothing listens says NO MATCH AT
# 127.0.0.1:PORT. $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

# --- 3. a host that vanishes, and an address where nothing listens ---------
before=$failures
# The default port is the one fixed port of the tests: while another run of
# this test on the machine holds it, the host says so and this one tries
# again, for a minute at most.
for try in $(seq 30); do
    start vhost 'SET HOSTLOCAL 1\nSET HOSTWAIT 2\nSET NAME HOSTY\n' /host "TWIN TOWERS"
    wait_for_any vhost 30 "HOSTING " "PORT 24726 IS IN USE"
    grep -qF "PORT 24726 IS IN USE" "$work/vhost.out" || break
    stop "$pid_vhost"
    echo "port 24726 is in use (try $try)"
    sleep 2
done
wait_for vhost "HOSTING TWIN TOWERS ON PORT 24726" 1 || fail "HOST without a port did not use 24726"
start emil 'SET NAME EMIL\n' /connect 127.0.0.1
wait_for emil "CONNECTED TO 127.0.0.1:24726" 30 || fail "CONNECT without a port did not use 24726"
wait_for vhost "EMIL JOINED" 30 || fail "the host did not print EMIL JOINED"
kill_now "$pid_vhost"
gone=$(date +%s%N)
wait_for emil "THE HOST ENDED THE MATCH" 30 || fail "the client did not see the host vanish"
waited=$((($(date +%s%N) - gone) / 1000000))
[ "$waited" -ge 4500 ] || fail "the client gave up on the host after only $waited ms"
kill -0 "$pid_emil" 2>/dev/null || fail "the client did not return to the start screen"
stop "$pid_emil"
start finn 'SET NAME FINN\n' /connect 127.0.0.1:24799
wait_for finn "NO MATCH AT 127.0.0.1:24799" 30 || fail "no NO MATCH AT 127.0.0.1:24799"
stop "$pid_finn"
echo "3: the client ended $waited ms after the host vanished"
[ "$failures" -eq "$before" ] || show vhost emil finn

finish net_vanish
