#!/usr/bin/env bash
# An online match between two game windows on two X servers (Xvfb), each
# player driven by xdotool on its own display: the host's player runs right
# and jumps, the client's runs left and fires. Both screens are kept beside
# the executable (net_xvfb_host.png, net_xvfb_client.png) for a person to
# look at, with the screens before the keys (net_xvfb_*_before.png); the
# match ends with the same MATCH OVER line on both.
# $1: the path of the quillfray executable.
xvfb_tools="convert python3"
xvfb_work=netx
. "$(dirname "$0")/xvfb_pair_support.sh"

xserver host
xserver client
# The host takes any free port and says which.
game host 'SET HOSTLOCAL 1\nSET NAME HOSTY\n' /host "TWIN TOWERS:0"
wait_for host "HOSTING TWIN TOWERS ON PORT " 30 || { fail "the host did not start"; cat "$work/host.err"; }
port=$(sed -n 's/^HOSTING .* ON PORT \([0-9][0-9]*\)$/\1/p' "$work/host.out" | head -n 1)
game client 'SET NAME ANNA\n' /connect "127.0.0.1:$port"
wait_for client "CONNECTED TO 127.0.0.1:$port" 15 || fail "the client did not connect"
for p in host client; do
    wid=$(on "$p" timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
    [ -n "$wid" ] || fail "no window on the $p's display"
    on "$p" xdotool mousemove --window "$wid" 400 300
done
# Both players' soldiers are in by now (one soldier enters per 1.5 s).
sleep 4
on host import -window root "$exe_dir/net_xvfb_host_before.png"
on client import -window root "$exe_dir/net_xvfb_client_before.png"
on host xdotool keydown Right
on client xdotool keydown Left
sleep 1
on host xdotool key alt
on client xdotool keydown space
sleep 1.2
on host xdotool keyup Right
on client xdotool keyup Left keyup space
sleep 0.5
on host import -window root "$work/host.png"
on client import -window root "$work/client.png"
cp "$work/host.png" "$exe_dir/net_xvfb_host.png"
cp "$work/client.png" "$exe_dir/net_xvfb_client.png"
for p in host client; do
    spread=$(convert "$work/$p.png" -format '%[fx:standard_deviation]' info:)
    python3 -c "import sys; sys.exit(0 if float('$spread') > 0.02 else 1)" ||
        fail "the $p's screen is nearly uniform (deviation $spread)"
done
# The two screens differ: each follows its own soldier with its own HUD.
diff=$(compare -metric AE "$work/host.png" "$work/client.png" null: 2>&1 || true)
[ "${diff%% *}" != "0" ] || fail "both screens are the same picture"

kill -TERM "$pid_host"
wait_for client "THE HOST ENDED THE MATCH" 15 || fail "the client did not hear the end"
h=$(grep -m1 '^MATCH OVER: ' "$work/host.out")
c=$(grep -m1 '^MATCH OVER: ' "$work/client.out")
[ -n "$h" ] && [ "$h" = "$c" ] || fail "the matches differ: '$c' against '$h'"
echo "net_xvfb: $h on both"
if [ "$failures" -ne 0 ]; then
    for p in host client; do echo "--- $p"; tail -n 20 "$work/$p.out"; done
    exit 1
fi
echo "net_xvfb: all checks passed"
