#!/usr/bin/env bash
# tools/check_layers on small trees laid out by the real layer map: one
# upward include among allowed ones is reported alone and fails; without it
# the tree passes; a folder the map does not name is an error of its own.
set -u
cd "$(dirname "$0")/.."
tool=tools/check_layers
work=$(mktemp -d /tmp/quillfray-layers-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# put FILE LINE...: writes a source file of the fixture tree.
put() {
    local file="$work/tree/$1"
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" >"$file"
}
# expect NAME CODE OUTPUT: runs the tool on the tree.
expect() {
    local out rc
    out=$("$tool" --root "$work/tree" 2>"$work/stderr")
    rc=$?
    [ "$rc" -eq "$2" ] || fail "$1: exit code $rc, expected $2 ($(cat "$work/stderr"))"
    [ "$out" = "$3" ] || fail "$1: printed [$out], expected [$3]"
}

# The world may use media (and base); a header of its own folder is no layer
# question; the app is above it.
put src/gfx/sprite.h '#include "platform/platform.h"'
put src/platform/platform.h '#include <cstdint>'
put src/game/game.cpp '#include "game/game.h"' '#include "gfx/sprite.h"' '#include "local.h"' \
    '  #  include "app/globals.h"' '#include "app/random.h"' '#include <vector>'
put src/game/game.h '#pragma once'
put src/app/globals.h '#include "game/game.h"' '#include "net/protocol.h"'
put src/net/protocol.h '#include "record/match_record.h"'
put src/record/match_record.h '#include "game/game.h"'
expect "one upward include" 1 "src/game/game.cpp: world INCLUDES app"

# The nearest edge of what net may use: record yes, the world below it no.
put src/net/session.cpp '#include "record/match_record.h"' '#include "game/game.h"'
expect "one layer too far" 1 "src/game/game.cpp: world INCLUDES app
src/net/session.cpp: net INCLUDES world"

put src/game/game.cpp '#include "game/game.h"' '#include "gfx/sprite.h"'
put src/net/session.cpp '#include "record/match_record.h"'
expect "only allowed includes" 0 ""

put src/gadgets/thing.cpp '#include "game/game.h"'
expect "a folder without a layer" 2 ""
grep -q "src/gadgets/thing.cpp: its folder has no layer" "$work/stderr" ||
    fail "the folder without a layer is not named: $(cat "$work/stderr")"

# A tree without src/ is an error, not a clean tree.
"$tool" --root "$work/none" >/dev/null 2>"$work/stderr"
[ $? -eq 2 ] || fail "a tree without src/ was not an error"

[ "$failures" -eq 0 ] && echo "check_layers: all cases passed"
[ "$failures" -eq 0 ]
