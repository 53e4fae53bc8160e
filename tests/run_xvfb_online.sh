#!/usr/bin/env bash
# Online play as a player meets it, in two game windows on two X servers
# (Xvfb) driven by xdotool: the start screen with HOST, JOIN and FIND; FIND
# lists a match hosted on one of the ports it asks, and a click on the match
# joins it; in the match each player's name stands over their soldier, and a
# chat line typed with T reaches both. The screens are kept beside the
# executable (online_xvfb_*.png) for a person to look at.
# $1: the path of the quillfray executable.
xvfb_tools="convert python3"
xvfb_work=onlinex
. "$(dirname "$0")/xvfb_pair_support.sh"
first_port=24726  # the game's default port; FIND asks it and the 15 after it
window_of() { on "$1" timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1; }
# click NAME X Y: a left click at (X, Y) of NAME's 800x600 window.
click() {
    on "$1" xdotool mousemove --window "$(window_of "$1")" "$2" "$3"
    sleep 0.2
    on "$1" xdotool click 1
}
shot() { on "$1" import -window root "$work/$2.png" && cp "$work/$2.png" "$exe_dir/online_xvfb_$2.png"; }
# differs A B X Y W H: true when two screens differ in that part of the window.
differs() {
    local d
    d=$(compare -metric AE <(convert "$work/$1.png" -crop "${5}x${6}+${3}+${4}" png:-) \
        <(convert "$work/$2.png" -crop "${5}x${6}+${3}+${4}" png:-) null: 2>&1 || true)
    [ "${d%% *}" != "0" ]
}

xserver host
xserver client
# The host takes the first of FIND's ports that is free (another run of the
# tests may hold one).
port=""
for i in $(seq 0 15); do
    try=$((first_port + i))
    rm -f "$work/host.out"
    game host 'SET HOSTLOCAL 1\nSET NAME HOSTY\n' /host "ARENA:$try"
    for _ in $(seq 300); do
        grep -qE "HOSTING ARENA ON PORT $try|IS IN USE" "$work/host.out" 2>/dev/null && break
        sleep 0.1
    done
    if grep -q "HOSTING ARENA ON PORT $try" "$work/host.out"; then
        port=$try
        break
    fi
    { kill -KILL "$pid_host"; wait "$pid_host"; } 2>/dev/null
done
[ -n "$port" ] || { echo "FAIL: no port of those FIND asks was free"; exit 1; }

# --- the start screen: HOST, JOIN and FIND, and FIND's list ----------------
game client 'SET HOSTLOCAL 1\nSET NAME ANNA\n'
wid=$(window_of client)
[ -n "$wid" ] || fail "no window on the client's display"
on client xdotool mousemove --window "$wid" 120 80
sleep 1
shot client start
# The window's top left on the screen, for crops of the screenshot.
eval "$(on client xdotool getwindowgeometry --shell "$wid")"
wx=$X
wy=$Y
# The buttons stand under the map list, between x 290 and 520 at y 566..592.
spread=$(convert "$work/start.png" -crop "230x26+$((wx + 290))+$((wy + 566))" -format '%[fx:standard_deviation]' info:)
python3 -c "import sys; sys.exit(0 if float('$spread') > 0.05 else 1)" ||
    fail "no buttons under the map list (deviation $spread)"
click client 460 578  # FIND
sleep 0.3
wait_for client "MATCH AT 127.0.0.1:$port: ARENA, 1 OF " 10 ||
    fail "FIND did not find the match: $(grep -E 'MATCH AT|NO MATCHES' "$work/client.out")"
on client xdotool mousemove --window "$wid" 120 80
sleep 0.5
shot client find
differs start find "$wx" $((wy + 400)) 280 165 || fail "FIND's panel is not drawn"
# The panel's rows: the title, then one per match, the last at the bottom.
rows=$(grep -c '^MATCH AT ' "$work/client.out")
mine=$(grep '^MATCH AT ' "$work/client.out" | grep -n ":$port: " | cut -d: -f1)
row_y=$((560 - 6 - (rows + 1) * 12 + mine * 12 + 6))
click client 60 "$row_y"
wait_for client "CONNECTED TO 127.0.0.1:$port" 15 || fail "a click on the match did not join it"
wait_for host "ANNA JOINED" 15 || fail "the host did not print ANNA JOINED"

# --- the match: names over the soldiers, and chat --------------------------
for p in host client; do on "$p" xdotool mousemove --window "$(window_of "$p")" 400 300; done
sleep 4  # both soldiers are in (one soldier enters per 1.5 s)
on client xdotool key t
sleep 0.3
on client xdotool type --delay 60 "hello there"
sleep 0.3
shot client typing
on client xdotool key Return
wait_for host "ANNA: HELLO THERE" 10 || fail "the host did not show ANNA's chat line"
wait_for client "ANNA: HELLO THERE" 10 || fail "the client did not show its own chat line"
sleep 0.3
shot host match_host
shot client match_client
for p in match_host match_client; do
    spread=$(convert "$work/$p.png" -format '%[fx:standard_deviation]' info:)
    python3 -c "import sys; sys.exit(0 if float('$spread') > 0.02 else 1)" ||
        fail "the $p screen is nearly uniform (deviation $spread)"
done

kill -TERM "$pid_host"
wait_for client "THE HOST ENDED THE MATCH" 15 || fail "the client did not hear the end"
h=$(grep -m1 '^MATCH OVER: ' "$work/host.out")
c=$(grep -m1 '^MATCH OVER: ' "$work/client.out")
[ -n "$h" ] && [ "$h" = "$c" ] || fail "the matches differ: '$c' against '$h'"
if [ "$failures" -ne 0 ]; then
    for p in host client; do echo "--- $p"; tail -n 20 "$work/$p.out"; done
    exit 1
fi
echo "online_xvfb: all checks passed"
