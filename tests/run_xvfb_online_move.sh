#!/usr/bin/env bash
# A move made on a client shows in both windows: the host and a client, each
# the real game in a window on an X server of its own (Xvfb), play ARENA
# (one screen, so that both windows show the whole map in the same place)
# with no bots. Once both pictures stand still, the client's player runs
# right for a moment (keys pressed through xdotool on the client's display)
# while the host's player stands. Compared by pixels with the pictures from
# before the move, both windows changed, and in the same part of the map:
# the client's soldier moved there, in its own window and in the host's.
# The pictures are kept beside the executable (online_move_*.png).
# $1: the path of the quillfray executable.
xvfb_tools="convert compare"
xvfb_work=onlinemove
. "$(dirname "$0")/xvfb_pair_support.sh"
window_of() { on "$1" timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1; }
# shot NAME PICTURE: NAME's window, 800x600, as $work/PICTURE.png.
shot() {
    on "$1" import -window "$(window_of "$1")" "$work/$2.png"
}
# changed A B: the pixels in which two pictures differ.
changed() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1; }
# box A B: the bounding box of the pixels in which two pictures differ, as
# "X Y W H" (nothing when they do not differ).
box() {
    compare "$work/$1.png" "$work/$2.png" -compose src -highlight-color white -lowlight-color black \
        "$work/diff_$1_$2.png" 2>/dev/null
    convert "$work/diff_$1_$2.png" -trim -format '%X %Y %w %h %@' info: 2>/dev/null |
        sed 's/+//g' | awk '{ print $1, $2, $3, $4 }'
}
# still NAME PICTURE: waits (up to 10 s) until two shots of NAME's window a
# second apart are alike, the last as PICTURE.
still() {
    local i
    shot "$1" "$2"
    for i in $(seq 10); do
        sleep 1
        shot "$1" "$2_next"
        if [ "$(changed "$2" "$2_next")" = "0" ]; then return 0; fi
        mv "$work/$2_next.png" "$work/$2.png"
    done
    return 1
}

xserver host
xserver client
# The map's own settings hold from HOST on: two soldiers (no bots) is set
# in the match.
game host 'SET HOSTLOCAL 1\nSET NAME HOSTY\nHOST ARENA 0\nSET MAXCLIENTS 2\nSET FRAGLIMIT 999\n'
wait_for host "HOSTING ARENA ON PORT " 30 || { fail "the host did not start"; cat "$work/host.err"; exit 1; }
port=$(sed -n 's/^HOSTING .* ON PORT \([0-9][0-9]*\)$/\1/p' "$work/host.out" | head -n 1)
game client 'SET NAME ANNA\n' /connect "127.0.0.1:$port"
wait_for client "CONNECTED TO 127.0.0.1:$port" 15 || fail "the client did not connect"
wait_for host "ANNA JOINED" 15 || fail "the host did not see ANNA join"
for p in host client; do
    wid=$(window_of "$p")
    [ -n "$wid" ] || { fail "no window on the $p's display"; exit 1; }
    # The pointer off the window's middle, where it would be drawn.
    on "$p" xdotool mousemove --window "$wid" 790 590
done
# Both soldiers come in (one a 1.5 s) and land; then nothing moves.
sleep 4
still host host_before || fail "the host's picture does not stand still"
still client client_before || fail "the client's picture does not stand still"

on client xdotool keydown Right
sleep 0.6
on client xdotool keyup Right
sleep 1.5
still host host_after || fail "the host's picture does not stand still after the move"
still client client_after || fail "the client's picture does not stand still after the move"
for p in host_before client_before host_after client_after; do cp "$work/$p.png" "$exe_dir/online_move_$p.png"; done

host_changed=$(changed host_before host_after)
client_changed=$(changed client_before client_after)
echo "pixels changed by the move: $host_changed in the host's window, $client_changed in the client's"
[ "${host_changed:-0}" -gt 100 ] || fail "the host's window did not show the client's move ($host_changed pixels)"
[ "${client_changed:-0}" -gt 100 ] || fail "the client's window did not show its own move ($client_changed pixels)"
read -r hx hy hw hh <<<"$(box host_before host_after)"
read -r cx cy cw ch <<<"$(box client_before client_after)"
echo "changed part: host ${hw:-0}x${hh:-0} at ${hx:-?},${hy:-?}; client ${cw:-0}x${ch:-0} at ${cx:-?},${cy:-?}"
if [ -n "${hw:-}" ] && [ -n "${cw:-}" ]; then
    # The soldier ran right: the change spans more than a soldier's width,
    # and it lies in the same part of the map in both windows (the host's
    # window also moves ANNA's name with it; the client's HUD is its own).
    [ "$hw" -gt 20 ] || fail "the change in the host's window is only $hw pixels wide"
    [ "$cw" -gt 20 ] || fail "the change in the client's window is only $cw pixels wide"
    left=$((hx > cx ? hx : cx))
    right=$((hx + hw < cx + cw ? hx + hw : cx + cw))
    [ "$right" -gt "$left" ] || fail "the two windows changed in different places"
fi

kill -TERM "$pid_host"
wait_for client "THE HOST ENDED THE MATCH" 15 || fail "the client did not hear the end"
h=$(grep -m1 '^MATCH OVER: ' "$work/host.out")
c=$(grep -m1 '^MATCH OVER: ' "$work/client.out")
[ -n "$h" ] && [ "$h" = "$c" ] || fail "the matches differ: '$c' against '$h'"
if [ "$failures" -ne 0 ]; then
    for p in host client; do echo "--- $p"; tail -n 20 "$work/$p.out"; done
    exit 1
fi
echo "online_move_xvfb: all checks passed"
