#!/usr/bin/env bash
# The real executable under SDL's dummy drivers: --help, the exit codes of a
# usage error and of a missing display, a start-up that runs a script given
# with /exec and quits through it, a GAME.CFG that quits, and SIGTERM as the
# quit message. $1: the path of the quillfray executable.
set -u
exe=$(realpath "${1:?usage: run_startup.sh path/to/quillfray}")
work=$(mktemp -d /tmp/quillfray-startup-XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --help prints the options and the controls and starts nothing.
if timeout 10 "$exe" --help >"$work/help.txt" 2>&1; then
    for word in /16 /32 /window /exec Alt Space Ctrl F11 F12 Tab; do
        grep -q -- "$word" "$work/help.txt" || fail "--help does not mention $word"
    done
else
    fail "--help exited with $?"
fi

# Usage errors and a window that cannot open are failures, reported as such.
timeout 10 "$exe" /window /exec >/dev/null 2>"$work/usage.txt"
rc=$?
[ "$rc" -eq 2 ] || fail "/exec without a file exited with $rc"
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 10 "$exe" /window >/dev/null 2>"$work/nowin.txt"
rc=$?
[ "$rc" -eq 1 ] || fail "without a display the game exited with $rc"
[ -s "$work/nowin.txt" ] || fail "without a display nothing was said on stderr"

# Start-up with a script that ends in QUIT.
printf 'SET AI 0\nQUIT\n' >"$work/quit.cfg"
timeout 30 "$exe" /window /exec "$work/quit.cfg" >"$work/out.txt" 2>"$work/err.txt"
rc=$?
[ "$rc" -eq 0 ] || fail "start-up with a QUIT script exited with $rc"
grep -qx -- " --- QUILLFRAY CONSOLE --- " "$work/out.txt" || fail "no console banner on stdout"
grep -qF -- "PROCESSING $work/quit.cfg" "$work/out.txt" || fail "the /exec script did not run"

# The start-up script itself may end the game: a copy of the game's folder
# whose GAME.CFG ends in QUIT, found as the working folder.
mkdir -p "$work/game"
cp -r Data "$work/game/"
printf 'QUIT\n' >>"$work/game/Data/GAME.CFG"
(cd "$work/game" && timeout 30 "$exe" /window) >"$work/out3.txt" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "a GAME.CFG ending in QUIT exited with $rc"
grep -qx "PROCESSING DATA.GAME.CFG" "$work/out3.txt" || fail "GAME.CFG of the working folder did not run"

# Without QUIT the game runs until SIGTERM arrives as the quit message.
printf 'SET AI 1\n' >"$work/stay.cfg"
"$exe" /window /exec "$work/stay.cfg" >"$work/out2.txt" 2>"$work/err2.txt" &
pid=$!
for _ in $(seq 50); do
    grep -qF "PROCESSING $work/stay.cfg" "$work/out2.txt" 2>/dev/null && break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    rc=0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "the game did not end after SIGTERM"
    fi
    wait "$pid"
    rc=$?
    [ "$rc" -eq 0 ] || fail "after SIGTERM the exit code was $rc"
else
    wait "$pid"
    fail "the game ended by itself (exit $?) before SIGTERM"
fi

if [ "$failures" -ne 0 ]; then
    echo "--- stdout"; cat "$work/out.txt"; echo "--- stderr"; cat "$work/err.txt" "$work/err2.txt"
    exit 1
fi
echo "startup: all checks passed"
