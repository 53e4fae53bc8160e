#!/usr/bin/env bash
# The real executable where its surroundings are against it: no display and no
# video driver asked for, a standard output whose reader has gone, and a
# script name full of quotes and spaces. $1: the path of the quillfray
# executable.
set -u
exe=$(realpath "${1:?usage: run_hostile_env.sh path/to/quillfray}")
work=$(mktemp -d /tmp/quillfray-hostile-XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
printf 'QUIT\n' >"$work/quit.cfg"

# No DISPLAY and no SDL_VIDEODRIVER: SDL would fall back on a driver without a
# screen; the game says so and exits 1 instead of running unseen.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$exe" /window /exec "$work/quit.cfg" \
    >"$work/nodisplay.out" 2>"$work/nodisplay.err"
rc=$?
[ "$rc" -eq 1 ] || fail "without a display or a driver asked for the game exited with $rc"
grep -q "SDL_VIDEODRIVER" "$work/nodisplay.err" || fail "without a display nothing said how to run screenless"
# Asked for by name, the screenless driver is still fine.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy timeout 20 "$exe" /window /exec "$work/quit.cfg" \
    >/dev/null 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "with SDL_VIDEODRIVER=dummy asked for the game exited with $rc"

export SDL_VIDEODRIVER=dummy

# Standard output is a pipe nobody reads any more: the console's copy of its
# log must neither kill the game (SIGPIPE, exit 141) nor stop it.
python3 - "$exe" "$work/quit.cfg" <<'PY' >"$work/pipe.txt" 2>&1
import os, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)
try:
    rc = subprocess.run([sys.argv[1], "/window", "/exec", sys.argv[2]], stdout=write_end,
                        stderr=subprocess.DEVNULL, timeout=20).returncode
except subprocess.TimeoutExpired:
    rc = "timeout"
print(rc)
PY
[ "$(cat "$work/pipe.txt")" = "0" ] || fail "with a closed standard output the game ended with $(cat "$work/pipe.txt")"

# /exec runs the file it was given, whatever its name holds.
odd="$work/we \"ird.cfg"
printf 'QUIT\n' >"$odd"
timeout 20 "$exe" /window /exec "$odd" >"$work/odd.out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "/exec of a name with a quote exited with $rc"
grep -qxF "PROCESSING $odd" "$work/odd.out" || fail "/exec did not run the file named '$odd'"

if [ "$failures" -ne 0 ]; then
    for f in "$work"/*.out "$work"/*.err; do echo "--- $f"; cat "$f"; done
    exit 1
fi
echo "hostile environment: all checks passed"
