#!/usr/bin/env bash
# Records tests/fixtures/presented_frames_{16,32}.txt from another revision's
# own drawing and presenting code: the revision is unpacked into a scratch
# folder, given the headless frame hash if it lacks one, built with this
# tree's tests/test_presented_frames.cpp, and its scripted session recorded.
# Use it with a revision whose pictures are the ones to keep (for example the
# main branch before a change to the drawing), never with the change itself.
#   tools/record_reference_frames.sh [REVISION] [OUTPUT_FOLDER]
# Defaults: main, tests/fixtures. Run from the repository root.
set -eu
rev=${1:-main}
out=$(mkdir -p "${2:-tests/fixtures}" && cd "${2:-tests/fixtures}" && pwd)
scratch=$(mktemp -d /tmp/quillfray-reference-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

git archive "$rev" | tar -x -C "$scratch"
if ! grep -q presentedFrameHash "$scratch/src/platform/headless/headless.h"; then
    # The commit that added the hash to the headless backend, and only that.
    git diff 00c88cc 2914d21 -- src/platform/headless | (cd "$scratch" && patch -p1 --quiet)
fi
cp tests/test_presented_frames.cpp "$scratch/tests/"
cmake -S "$scratch" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DQF_BENCH=OFF >/dev/null
cmake --build "$scratch/build" -j6 --target test_presented_frames >/dev/null
(cd "$PWD" && QF_RECORD_FRAMES="$out" "$scratch/build/test_presented_frames" \
    --gtest_filter='*ScriptedSessionShowsTheRecordedPictures*' | grep -E "recorded|SKIPPED" | head -2)
echo "recorded from $(git rev-parse --short "$rev") into $out"
