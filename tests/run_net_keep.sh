#!/usr/bin/env bash
# A joiner keeps the host's map: the host makes a map of its own (EDIT,
# SAVE) and hosts it; ANNA, who never had it, joins, says where she kept it,
# and her copy is the host's file byte for byte. Later, offline in the same
# game folder, the kept map loads from Data/Maps/Downloaded and plays.
# $1: the path of the quillfray executable.
. "$(dirname "$0")/net_support.sh"

start host 'SET HOSTLOCAL 1\nSET HOSTWAIT 2\nSET HOSTFRAMES 300\nSET NAME HOSTY\nSET AI 1\nEDIT 1232 800\nSET MAXCLIENTS 4\nSAVE "FAR AWAY.MAP"\nEND\nHOST "FAR AWAY" 0\n'
port=$(host_port host) || { fail "the host did not start"; show host; finish net_keep; }
start anna 'SET NAME ANNA\n' /connect "127.0.0.1:$port"
wait_for anna "CONNECTED TO 127.0.0.1:$port" 30 || fail "ANNA did not connect"
wait_for anna "KEPT THE HOST'S MAP AS DATA\\MAPS\\DOWNLOADED\\FAR AWAY.MAP" 30 ||
    fail "ANNA did not say she kept the map"
kept="$work/anna/Data/Maps/Downloaded/FAR AWAY.MAP"
cmp -s "$kept" "$work/host/Data/Maps/FAR AWAY.MAP" || fail "the kept map is not the host's file"
[ ! -e "$work/anna/Data/Maps/FAR AWAY.MAP" ] || fail "the map was kept among ANNA's own"
grep -q "^[0-9A-F]\{8\} FAR AWAY$" "$work/anna/Data/Maps/Downloaded/KEPT.TXT" ||
    fail "KEPT.TXT does not list the map"
wait_for anna "MATCH OVER: " 60 || fail "ANNA's match did not end"
stop "$pid_anna"
stop "$pid_host"

# Offline: the kept map loads as any map does and is played.
printf 'LOAD "DATA\\MAPS\\DOWNLOADED\\FAR AWAY.MAP"\nSAVE "PLAYED.MAP"\nQUIT\n' >"$work/offline.cfg"
(cd "$work/anna" && timeout 30 "$exe" /window /exec "$work/offline.cfg") >"$work/offline.out" 2>&1
# A script runs with the console's output off: the map SAVE writes from the
# game LOAD started says what was loaded.
cmp -s "$work/anna/Data/Maps/PLAYED.MAP" "$kept" || fail "the map played offline is not the kept one"
[ "$failures" -eq 0 ] || { show host anna offline; }
finish net_keep
