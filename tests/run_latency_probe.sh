#!/usr/bin/env bash
# The latency probe against windows that answer keys at a known pace
# (key_flash): on one display it tells two windows of one name apart (by
# process, by window id), gives each the keys and finds each one's change no sooner than its delay;
# a window that answers no key fails the probe; on a second display it finds
# a window by name; counting pictures while a key is held sees some, never
# more than the window drew. Skipped (77) without Xvfb or the X tools.
# $1: the path of the quillfray executable (the tools are beside it).
set -u
bin=$(dirname "$(realpath "${1:?usage: run_latency_probe.sh path/to/quillfray}")")
probe=$bin/latency_probe
flash=$bin/key_flash
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
[ -x "$probe" ] && [ -x "$flash" ] || { echo "SKIPPED: the X tools are not built"; exit 77; }
work=$(mktemp -d /tmp/quillfray-probe-XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do { kill -KILL "$p" && wait "$p"; } 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

xserver() {  # xserver NAME: a display of its own, its name in $work/NAME.display
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/$1.fd" 2>"$work/$1.xlog" &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/$1.fd" ] && break
        sleep 0.1
    done
    [ -s "$work/$1.fd" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
    echo ":$(head -n1 "$work/$1.fd")" >"$work/$1.display"
}
# flash NAME DISPLAY ARGS...: a key_flash window; its pid in pid_NAME.
flash() {
    local name=$1 display=$2
    shift 2
    DISPLAY=$display "$flash" "$@" >"$work/$name.out" 2>&1 &
    pids+=($!)
    eval "pid_$name=$!"
    for _ in $(seq 100); do
        grep -q "KEY FLASH READY" "$work/$name.out" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the window $name did not open"
}
# every_trial_at_least FILE MS: the run ended in its LATENCY line and no
# trial came sooner than MS.
every_trial_at_least() {
    grep -q '^LATENCY: MEDIAN ' "$1" || { fail "no LATENCY line: $(tail -n 3 "$1")"; return; }
    local n
    n=$(grep -c '^TRIAL [0-9]*: [0-9.]* MS$' "$1")
    [ "$n" -eq 5 ] || fail "$n timed trials, not 5, in $1"
    awk -v low="$2" '/^TRIAL [0-9]+: [0-9.]+ MS$/ { if ($3 + 0 < low || $3 + 0 <= 0) bad = 1 }
        END { exit bad }' "$1" || fail "a trial sooner than the window's $2 ms: $(grep '^TRIAL' "$1" | tr '\n' ' ')"
}

xserver one
xserver two
one=$(cat "$work/one.display")
two=$(cat "$work/two.display")
fast="--trials 5 --still 3 --still-ms 50 --pause-ms 30 --hold-ms 30 --timeout-ms 5000 --wait 10"

# --- 1. two windows of one name on one display, told apart by process and id
flash near "$one" --name TWIN --at 0,0 --delay 40 --seconds 120
flash far "$one" --name TWIN --at 300,0 --delay 90 --seconds 120
# shellcheck disable=SC2086
"$probe" --display "$one" --pid "$pid_near" --key Right,Left $fast >"$work/near.probe" 2>&1 ||
    fail "the probe of the 40 ms window failed: $(tail -n 2 "$work/near.probe")"
every_trial_at_least "$work/near.probe" 40
# shellcheck disable=SC2086
"$probe" --display "$one" --window-id "$(sed -n 's/^KEY FLASH READY //p' "$work/far.out")" --key space $fast >"$work/far.probe" 2>&1 ||
    fail "the probe of the 90 ms window failed: $(tail -n 2 "$work/far.probe")"
every_trial_at_least "$work/far.probe" 90

# --- 2. a window that answers no key: no change is ever reported ----------
flash deaf "$two" --name DEAF --deaf --seconds 120
"$probe" --display "$two" --name DEAF --trials 1 --still-ms 50 --timeout-ms 600 >"$work/deaf.probe" 2>&1
rc=$?
[ "$rc" -eq 1 ] || fail "the probe of a deaf window exited $rc, not 1"
grep -q '^TRIAL 1: NO CHANGE WITHIN 600 MS$' "$work/deaf.probe" ||
    fail "no NO CHANGE line for the deaf window: $(cat "$work/deaf.probe")"
grep -q '^LATENCY:' "$work/deaf.probe" && fail "a latency for a window that never changed"

# --- 3. by name on the second display -----------------------------------
flash other "$two" --name OTHER --at 320,200 --delay 20 --seconds 120
# shellcheck disable=SC2086
"$probe" --display "$two" --name OTHER $fast >"$work/other.probe" 2>&1 ||
    fail "the probe of the second display's window failed: $(tail -n 2 "$work/other.probe")"
every_trial_at_least "$work/other.probe" 20

# --- 4. distinct pictures while a key is held -------------------------------
# The window draws a new picture every 25 ms while the key is down and ends
# a while after the probe, saying how many it drew.
flash moving "$two" --name MOVING --at 0,240 --every 25 --seconds 6
"$probe" --display "$two" --name MOVING --count-frames 2 --still-ms 50 --key Right \
    >"$work/moving.probe" 2>&1 || fail "the count failed: $(tail -n 2 "$work/moving.probe")"
wait "$pid_moving"
drew=$(sed -n 's/^DREW \([0-9]*\)$/\1/p' "$work/moving.out")
seen=$(sed -n 's/^DISTINCT PICTURES: \([0-9]*\) IN 2.0 S, [0-9]* GRABS$/\1/p' "$work/moving.probe")
[ -n "$seen" ] && [ -n "$drew" ] || fail "no count: '$(cat "$work/moving.probe")', drew '${drew:-}'"
[ "${seen:-0}" -ge 2 ] || fail "${seen:-no} distinct pictures of a window that changed every 25 ms"
[ "${seen:-0}" -le "${drew:-0}" ] || fail "$seen distinct pictures of a window that drew $drew"

# --- 5. a command line without a window ----------------------------------
"$probe" --display "$one" --trials 3 >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "a probe without a window exited $rc, not 2"

echo "near: $(grep '^LATENCY' "$work/near.probe")"
echo "far: $(grep '^LATENCY' "$work/far.probe")"
echo "moving: $seen distinct pictures seen of $drew drawn"
if [ "$failures" -ne 0 ]; then
    echo "latency_probe: $failures failures"
    exit 1
fi
echo "latency_probe: all checks passed"
