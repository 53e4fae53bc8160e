#!/usr/bin/env bash
# The test build needs GoogleTest: configuring without it is an error, not a
# quiet build with the GoogleTest suites left out. GoogleTest is hidden from
# CMake's search; SDL2 stays findable. Run from the source folder; $1 (the
# executable) is not used.
set -u
work=$(mktemp -d /tmp/quillfray-configure-XXXXXX)
trap 'rm -rf "$work"' EXIT
hidden="/usr/lib/x86_64-linux-gnu/cmake/GTest;/lib/x86_64-linux-gnu/cmake/GTest;/usr/include"
hidden="$hidden;/usr/lib/x86_64-linux-gnu;/usr/lib;/lib/x86_64-linux-gnu;/lib"
cmake -S . -B "$work/build" -DQF_TESTS=ON -DQF_BENCH=OFF -DCMAKE_IGNORE_PATH="$hidden" \
    >"$work/out.txt" 2>&1
rc=$?
if [ "$rc" -eq 0 ]; then
    echo "FAIL: the test build configured without GoogleTest"
    cat "$work/out.txt"
    exit 1
fi
if ! grep -q "Could NOT find GTest" "$work/out.txt"; then
    echo "FAIL: configuring failed, but not for want of GoogleTest"
    cat "$work/out.txt"
    exit 1
fi
# Without the tests the program itself still configures.
if ! cmake -S . -B "$work/game" -DQF_TESTS=OFF -DQF_BENCH=OFF -DCMAKE_IGNORE_PATH="$hidden" \
    >"$work/game.txt" 2>&1; then
    echo "FAIL: with QF_TESTS=OFF the program did not configure without GoogleTest"
    cat "$work/game.txt"
    exit 1
fi
echo "configure: GoogleTest is required by the test build"
