#!/usr/bin/env bash
# A short soak of online play: four scripted human players (a host and three
# clients, tools/net_peer) and bots, the clients through the relay on
# 127.0.0.1, for 3750 frames (60 s of game time, at 200%). The link is the
# relay's at no delay and no loss unless SOAK_LINK gives relay options
# (run_net_soak_lossy.sh: 80 ms each way, 5% lost). tools/soak_online.sh
# checks that every peer ends on the same MATCH OVER line at that frame with
# no OUT OF SYNC; here the relay must also have carried every client's
# traffic both ways.
# $1: the path of the quillfray executable (net_peer and net_relay beside it).
set -u
bin=$(dirname "$(realpath "${1:?usage: run_net_soak.sh path/to/quillfray}")")
link=${SOAK_LINK:---delay 0 --loss 0}
out=$(mktemp /tmp/quillfray-netsoak-XXXXXX.out)
trap 'rm -f "$out"' EXIT
# shellcheck disable=SC2086
tools/soak_online.sh --build "$bin" --peers 4 --frames 3750 --speed 200 $link >"$out" 2>&1
rc=$?
cat "$out"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$rc" -eq 0 ] || fail "the soak exited $rc"
grep -q '^every peer: MATCH OVER: 3750 FRAMES, CHECKSUM [0-9A-F]*$' "$out" || fail "no common MATCH OVER line"
clients=$(grep -c '^CLIENT [0-9]* 127\.0\.0\.1:[0-9]*: UP [1-9][0-9]* PACKETS .* DOWN [1-9][0-9]* PACKETS' "$out")
[ "$clients" -eq 3 ] || fail "the relay carried $clients clients both ways, not 3"
[ "$failures" -eq 0 ] || { echo "net_soak: $failures failures"; exit 1; }
echo "net_soak: all checks passed"
