#!/usr/bin/env bash
# Times the start-up of the real executable, at 16 and 32 bits, under SDL's
# dummy drivers and under an Xvfb server of its own:
#   first frame  process start to the first presented frame (the preloaded
#                probe tools/first_frame_probe.c ends the program there);
#   QUIT script  the whole run of "/window /exec FILE" where FILE holds QUIT:
#                start-up, the script, shutdown (hyperfine when installed,
#                otherwise the same number of timed runs in a loop).
# Prints one table of medians and 90th percentiles in milliseconds.
#
# Usage: tools/measure_startup.sh [EXECUTABLE] [RUNS]
#   EXECUTABLE  default build/quillfray (run from the repository root)
#   RUNS        timed runs per cell, default 30
set -euo pipefail
cd "$(dirname "$0")/.."

exe=${1:-build/quillfray}
runs=${2:-30}
[ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 2; }
exe=$(realpath "$exe")

work=$(mktemp -d /tmp/quillfray-startup-XXXXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -Wall -shared -fPIC -o "$work/probe.so" tools/first_frame_probe.c -ldl
printf 'QUIT\n' >"$work/quit.cfg"

# Starts the program with a monotonic reading taken just before exec, for
# the probe. Arguments: the program's arguments.
launch_probed() {
    QF_PROBE_OUT="$work/first.txt" LD_PRELOAD="$work/probe.so" python3 -c '
import os, sys, time
os.environ["QF_PROBE_T0_NS"] = str(time.clock_gettime_ns(time.CLOCK_MONOTONIC))
os.execv(sys.argv[1], sys.argv[1:])' "$exe" "$@" >/dev/null 2>&1
}

# Median and 90th percentile of the numbers (one per line) in a file.
summarise() {
    python3 -c '
import sys
v = sorted(float(x) for x in open(sys.argv[1]) if x.strip())
if not v:
    print("%8s %8s" % ("-", "-")); sys.exit()
med = v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2
print("%8.1f %8.1f" % (med, v[min(len(v) - 1, int(0.9 * len(v)))]))' "$1"
}

# Times of the whole QUIT run, in ms, one per line, into a file.
time_quit_runs() {  # OUT DEPTH
    local out=$1 depth=$2
    if command -v hyperfine >/dev/null; then
        hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/h.json" \
            "$exe /window $depth /exec $work/quit.cfg" >/dev/null 2>&1
        python3 -c '
import json, sys
for t in json.load(open(sys.argv[1]))["results"][0]["times"]: print(t * 1000)' "$work/h.json" >"$out"
    else
        : >"$out"
        for _ in $(seq "$runs"); do
            local t0 t1
            t0=$(date +%s%N)
            "$exe" /window "$depth" /exec "$work/quit.cfg" >/dev/null 2>&1
            t1=$(date +%s%N)
            echo "$(((t1 - t0) / 1000)).0" | awk '{print $1 / 1000}' >>"$out"
        done
    fi
}

measure() {  # LABEL DEPTH
    local label=$1 depth=$2
    : >"$work/first.txt"
    for _ in $(seq "$runs"); do launch_probed /window "$depth" || true; done
    local first quit
    first=$(summarise "$work/first.txt")
    time_quit_runs "$work/quit.txt" "$depth"
    quit=$(summarise "$work/quit.txt")
    printf '%-8s %-4s %s   %s   %4d/%d\n' "$label" "$depth" "$first" "$quit" \
        "$(grep -c . "$work/first.txt")" "$runs"
}

printf '%-8s %-4s %8s %8s   %8s %8s   %s\n' "driver" "bits" "first" "p90" "QUIT run" "p90" "probed"
(
    export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    measure dummy /16
    measure dummy /32
)

if command -v Xvfb >/dev/null; then
    display=:$((70 + RANDOM % 100))
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
    (
        export DISPLAY=$display SDL_AUDIODRIVER=dummy
        unset SDL_VIDEODRIVER
        measure Xvfb /16
        measure Xvfb /32
    )
fi
