#!/usr/bin/env bash
# /render on the real executable: a regression demo becomes an .MP4 and a
# part of it, followed, a .WEBM; the result line names the frames, the length
# and the checksum the demo was saved with, and the files are whole videos
# (ffprobe, when it is installed, reads their streams); with LOOK MODERN set
# the render mixes in stereo. A missing or damaged
# demo, an unknown extension and a folder that does not exist each print one
# line, exit 1 and leave no file, as does a render stopped half-way; /render
# without its words exits 2.
# $1: the path of the quillfray executable.
set -u
exe=$(realpath "${1:?usage: run_render.sh path/to/quillfray}")
demos=$(realpath tests/demos)
work=$(mktemp -d /tmp/quillfray-render-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd "$work" || exit 1
cp "$demos/CAPTURE.DEM" .
checksum=$(grep ' CAPTURE.DEM$' "$demos/CHECKSUMS" | cut -d' ' -f1)

timeout 120 "$exe" /render CAPTURE.DEM capture.mp4 >mp4.txt 2>mp4.err
rc=$?
if grep -qx 'VIDEO IS NOT AVAILABLE IN THIS BUILD' mp4.txt; then
    [ "$rc" -eq 1 ] || fail "a build without video exited with $rc"
    [ -e capture.mp4 ] && fail "a build without video wrote a file"
    [ "$failures" -eq 0 ] && echo "render: this build has no video, and says so"
    exit $((failures != 0))
fi
[ "$rc" -eq 0 ] || fail "/render to .mp4 exited with $rc: $(tail -2 mp4.txt)"
line=$(grep -E '^RENDERED capture\.mp4: [0-9]+ FRAMES, [0-9]+:[0-9]{2}, CHECKSUM [0-9A-F]{8}$' mp4.txt)
[ -n "$line" ] || fail "no RENDERED line: $(tail -2 mp4.txt)"
echo "$line" | grep -qF "CHECKSUM $checksum" || fail "not the saved checksum $checksum: $line"
[ -s capture.mp4 ] || fail "capture.mp4 was not written"
ls -A | grep -q '\.part$' && fail "a partial file was left"
if command -v ffprobe >/dev/null; then
    streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 capture.mp4 | tr '\n' ' ')
    [ "$streams" = "h264 aac " ] || fail "capture.mp4 holds: $streams"
fi

timeout 120 "$exe" /render CAPTURE.DEM part.webm 2 5 FOLLOW 2 >webm.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "/render of a part to .webm exited with $rc: $(tail -2 webm.txt)"
grep -qE '^RENDERED part\.webm: 1[78][0-9] FRAMES, 0:0[23], CHECKSUM [0-9A-F]{8}$' webm.txt ||
    fail "the part's line: $(tail -1 webm.txt)"
if command -v ffprobe >/dev/null; then
    streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 part.webm | tr '\n' ' ')
    [ "$streams" = "vp9 opus " ] || fail "part.webm holds: $streams"
fi

# With LOOK MODERN set the render is MODERN's: the same world, and a sound
# track whose two channels differ (ffmpeg's astats, when it is installed:
# the RMS of left minus right against the RMS of the mix).
echo "SET LOOK MODERN" >modern.cfg
timeout 120 "$exe" /exec modern.cfg /render CAPTURE.DEM modern.mp4 3 6 >modern.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "/render in MODERN exited with $rc: $(tail -2 modern.txt)"
timeout 120 "$exe" /render CAPTURE.DEM classic.mp4 3 6 >classic.txt 2>&1 ||
    fail "/render of the same part in CLASSIC: $(tail -2 classic.txt)"
[ "$(tail -1 modern.txt | cut -d: -f2)" = "$(tail -1 classic.txt | cut -d: -f2)" ] ||
    fail "the looks render different worlds: $(tail -1 modern.txt) / $(tail -1 classic.txt)"
rmsDb() {  # video [filter]: the RMS level in dB of its sound track (through the filter)
    ffmpeg -v info -i "$1" -af "${2:+$2,}astats=measure_perchannel=none" -f null - 2>&1 |
        sed -n 's/.*RMS level dB: //p' | tail -1
}
if command -v ffmpeg >/dev/null; then
    for look in modern classic; do
        mix=$(rmsDb $look.mp4)
        side=$(rmsDb $look.mp4 "pan=mono|c0=0.5*c0-0.5*c1")
        apart=$(awk -v m="$mix" -v s="$side" 'BEGIN { print m - s }')
        echo "render: $look: mix $mix dB, left minus right $side dB"
        if [ $look = modern ]; then
            awk -v a="$apart" 'BEGIN { exit !(a < 30) }' ||
                fail "MODERN's channels are nearly alike: the side is $apart dB under the mix"
        else
            awk -v a="$apart" 'BEGIN { exit !(a > 30) }' ||
                fail "CLASSIC's channels differ: the side is only $apart dB under the mix"
        fi
    done
fi

# Stopped half-way (SIGINT once the video is being written): no file at all.
cp "$demos/ARENA.DEM" .
"$exe" /render ARENA.DEM stopped.mp4 >stopped.txt 2>&1 &
pid=$!
for _ in $(seq 300); do
    [ -e stopped.mp4.part ] && break
    sleep 0.1
done
kill -INT "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 1 ] || fail "a render stopped half-way exited with $rc"
grep -qxF "CAN'T RENDER stopped.mp4: STOPPED BEFORE ITS END" stopped.txt ||
    fail "a render stopped half-way: $(tail -1 stopped.txt)"
ls stopped.mp4* >/dev/null 2>&1 && fail "a render stopped half-way left a file"

head -c 100 CAPTURE.DEM >CUT.DEM
refuse() {  # expected-line command-words...
    local expected=$1 out
    shift
    rm -f refused.txt
    timeout 30 "$exe" /render "$@" >refused.txt 2>&1
    local rc=$?
    [ "$rc" -eq 1 ] || fail "/render $* exited with $rc"
    grep -qxF -- "$expected" refused.txt || fail "/render $*: $(tail -1 refused.txt)"
    out=${2:-}
    [ -n "$out" ] && ls "$out"* >/dev/null 2>&1 && fail "/render $* left a file"
}
refuse "CAN'T RENDER capture.avi: A VIDEO IS .MP4, .MKV OR .WEBM" CAPTURE.DEM capture.avi
refuse "DEMO FILE CUT.DEM IS DAMAGED: FILE CUT SHORT" CUT.DEM cut.mp4
refuse "DEMO NONE.DEM DOES NOT EXIST." NONE.DEM none.mp4
refuse "CAN'T RENDER nowhere/x.mp4: IT CAN'T BE WRITTEN: NO SUCH FILE OR DIRECTORY" \
    CAPTURE.DEM nowhere/x.mp4
timeout 10 "$exe" /render CAPTURE.DEM >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "/render without its file exited with $rc"

if [ "$failures" -ne 0 ]; then
    cat mp4.err
    exit 1
fi
echo "render: $line"
