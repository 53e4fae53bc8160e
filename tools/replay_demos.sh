#!/usr/bin/env bash
# Replays every regression demo listed in tests/demos/CHECKSUMS with
# /timedemo on the given executable (SDL's dummy drivers) and checks that each
# ends on its listed frame count and checksum: a build with other compiler
# flags or for another CPU must compute the same world bit for bit.
# Run from the repository root: tools/replay_demos.sh path/to/quillfray
# Exits 0 when every demo matched.
set -u
exe=${1:?usage: tools/replay_demos.sh path/to/quillfray}
list=tests/demos/CHECKSUMS
[ -f "$list" ] || { echo "FAIL: no $list"; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
count=0
failures=0
while read -r checksum frames name; do
    [ -n "$name" ] || continue
    count=$((count + 1))
    demo="tests/demos/$name"
    line=$(timeout 120 "$exe" /window /timedemo "$demo" 2>&1 | grep -F "TIMEDEMO $demo: ")
    case "$line" in
        *": $frames FRAMES IN "*", CHECKSUM $checksum")
            echo "ok    $name: $frames frames, checksum $checksum" ;;
        *)
            echo "FAIL  $name: expected $frames frames and checksum $checksum, got: ${line:-no result line}"
            failures=$((failures + 1)) ;;
    esac
done <"$list"
[ "$count" -gt 0 ] || { echo "FAIL: $list lists no demo"; exit 1; }
echo "$((count - failures)) of $count demos replayed to their checksums"
[ "$failures" -eq 0 ]
