#!/usr/bin/env bash
# Demos on the real executable under SDL's dummy drivers: a match started by
# the start-up script is recorded (RECORD names it), SIGTERM ends it and the
# demo is saved with its frames and checksum; /timedemo plays it twice to the
# same checksum and exits 0; /playdemo plays it at its own pace to the end;
# a missing or damaged demo makes /timedemo exit 1 with its message.
# $1: the path of the quillfray executable.
set -u
exe=$(realpath "${1:?usage: run_demo.sh path/to/quillfray}")
work=$(mktemp -d /tmp/quillfray-demo-XXXXXX)
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A copy of the game's folder, so that the demos are written there.
mkdir -p "$work/game"
cp -r Data "$work/game/"
rm -rf "$work/game/Data/Demos"
cd "$work/game" || exit 1

# Waits (up to 10 s) for a line in a file.
wait_for() {
    for _ in $(seq 100); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Stops the game with SIGTERM and returns its exit code.
stop_game() {
    kill -TERM "$game_pid"
    for _ in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && { kill -KILL "$game_pid"; fail "the game did not end after SIGTERM"; }
    wait "$game_pid"
    local rc=$?
    game_pid=
    return $rc
}

# 1. Record: the script names the demo and loads a map; the match runs about
#    a second; SIGTERM ends the game, and the demo is written on the way.
printf 'RECORD TRIAL\nSET FRAGLIMIT 999\nLOAD DATA\\MAPS\\ARENA.MAP\n' >rec.cfg
"$exe" /window /exec rec.cfg >rec.txt 2>rec.err &
game_pid=$!
# The script's own lines are not shown; its end is.
wait_for rec.txt "PROCESSING $work/game/rec.cfg" || fail "the script did not run"
sleep 1
stop_game
rc=$?
[ "$rc" -eq 0 ] || fail "the recorded game exited with $rc"
saved=$(grep -E '^DEMO SAVED: DATA\\DEMOS\\TRIAL\.DEM, [0-9]+ FRAMES, CHECKSUM [0-9A-F]{8}$' rec.txt)
[ -n "$saved" ] || fail "no DEMO SAVED line: $(tail -3 rec.txt)"
frames=$(echo "$saved" | sed -E 's/.*, ([0-9]+) FRAMES.*/\1/')
checksum=$(echo "$saved" | sed -E 's/.*CHECKSUM ([0-9A-F]{8})$/\1/')
[ -f Data/Demos/TRIAL.DEM ] || fail "TRIAL.DEM was not written"
[ -f Data/Demos/LAST.DEM ] || fail "LAST.DEM was not written"
cmp -s Data/Demos/TRIAL.DEM Data/Demos/LAST.DEM || fail "TRIAL.DEM and LAST.DEM differ"
ls -A Data/Demos | grep -qE '^\.' && fail "a temporary file was left in Data/Demos"

# 2. /timedemo, twice: the same frames and the checksum the save printed.
for run in 1 2; do
    timeout 60 "$exe" /window /timedemo Data/Demos/TRIAL.DEM >time$run.txt 2>&1
    rc=$?
    [ "$rc" -eq 0 ] || fail "timedemo run $run exited with $rc"
    line=$(grep -E '^TIMEDEMO Data/Demos/TRIAL\.DEM: [0-9]+ FRAMES IN [0-9]+ MS \([0-9.]+ FPS\), CHECKSUM [0-9A-F]{8}$' time$run.txt)
    [ -n "$line" ] || fail "timedemo run $run printed no result line: $(tail -2 time$run.txt)"
    echo "$line" | grep -qF ": $frames FRAMES IN " || fail "timedemo run $run: not $frames frames: $line"
    echo "$line" | grep -qF "CHECKSUM $checksum" || fail "timedemo run $run: not checksum $checksum: $line"
done

# 3. /playdemo plays at the demo's own pace to its end, and says so.
"$exe" /window /playdemo Data/Demos/TRIAL.DEM >play.txt 2>play.err &
game_pid=$!
wait_for play.txt "DEMO Data/Demos/TRIAL.DEM PLAYED: $frames FRAMES, CHECKSUM $checksum" ||
    fail "the playback did not end on the saved checksum: $(tail -2 play.txt)"
stop_game || fail "the game exited with $? after the playback"

# 4. Missing and damaged demos: the message, and exit code 1.
timeout 30 "$exe" /window /timedemo Data/Demos/NONE.DEM >none.txt 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "timedemo of a missing demo exited with $rc"
grep -qx 'DEMO Data/Demos/NONE.DEM DOES NOT EXIST.' none.txt || fail "no missing-demo message"
head -c 100 Data/Demos/TRIAL.DEM >Data/Demos/CUT.DEM
timeout 30 "$exe" /window /timedemo Data/Demos/CUT.DEM >cut.txt 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "timedemo of a damaged demo exited with $rc"
grep -qx 'DEMO FILE Data/Demos/CUT.DEM IS DAMAGED: FILE CUT SHORT' cut.txt || fail "no damaged-demo message: $(tail -1 cut.txt)"
timeout 10 "$exe" /window /timedemo >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "/timedemo without a file exited with $rc"

if [ "$failures" -ne 0 ]; then
    echo "--- record"; tail -5 rec.txt; cat rec.err
    exit 1
fi
echo "demo: recorded $frames frames (checksum $checksum), timed twice and played back"
