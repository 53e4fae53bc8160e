#!/usr/bin/env bash
# Runs the real executable against bad inputs, each in a copy of Data/ of its
# own (the repository's Data/ is never touched), and prints for each case the
# exit code, the time and peak memory of the run, the console lines and error
# messages it gave, and whether the map files survived. Cases that need a
# player's eyes or hands run under an Xvfb server of their own and leave
# screenshots; the mouse and the keyboard are xdotool's real events.
#
# Usage: tools/fault_table.sh [EXECUTABLE] [OUTPUT_FOLDER]
#   EXECUTABLE     default build/quillfray (run from the repository root)
#   OUTPUT_FOLDER  default /tmp/quillfray-faults: one folder per case with
#                  out.txt (standard output), err.txt, rc, shots *.png
# The unwritable and full-disk cases mount a read-only bind and a 4 KB tmpfs
# over the copy's Data/Maps, so they need root; they are skipped otherwise.
set -uo pipefail
cd "$(dirname "$0")/.."
pristine=$(pwd)
exe=$(realpath "${1:-build/quillfray}")
out=${2:-/tmp/quillfray-faults}
[ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 2; }
mkdir -p "$out"

mounts=()
xvfb_pid=
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
}
trap cleanup EXIT

# A fresh tree for a case: a copy of Data/ and of the executable in build/.
make_tree() {  # NAME -> prints the tree's path
    local dir=$out/$1
    for m in "${mounts[@]}"; do [[ $m == "$dir"/* ]] && umount "$m" 2>/dev/null; done
    rm -rf "$dir"
    mkdir -p "$dir/tree/build"
    cp -r "$pristine/Data" "$dir/tree/Data"
    cp "$exe" "$dir/tree/build/quillfray"
    echo "$dir"
}

# Lines worth reading: the console's log without its banner, then errors.
report() {  # DIR LABEL
    local dir=$1 label=$2
    echo "### $label"
    echo "exit code: $(cat "$dir/rc")   time/peak: $(cat "$dir/usage" 2>/dev/null)"
    grep -v -e '^ --- QUILLFRAY CONSOLE --- $' -e '^TYPE CMDLIST TO VIEW A LIST OF COMMANDS.$' \
        "$dir/out.txt" | head -n 12 | sed 's/^/  out: /'
    head -n 6 "$dir/err.txt" | sed 's/^/  err: /'
    echo
}

# Runs under SDL's dummy drivers from the tree; SIGTERM after SECONDS ends a
# run that is still going (the game ends cleanly on it, so the exit code is
# the game's own).
run_dummy() {  # DIR SECONDS ARGS...
    local dir=$1 seconds=$2
    shift 2
    (cd "$dir/tree" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=${AUDIO:-dummy} \
        /usr/bin/time -f '%es %MKB' -o "$dir/usage" \
        timeout --preserve-status -s TERM "$seconds" ./build/quillfray /window "$@" \
        >"$dir/out.txt" 2>"$dir/err.txt")
    echo $? >"$dir/rc"
}

start_xvfb() {
    [ -n "$xvfb_pid" ] && return
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$out/display")"
}

# The game in the tree on the Xvfb server; sets wid and game_pid.
xvfb_game() {  # DIR ARGS...
    local dir=$1
    shift
    start_xvfb
    (cd "$dir/tree" && SDL_AUDIODRIVER=dummy exec /usr/bin/time -f '%es %MKB' -o "$dir/usage" \
        ./build/quillfray /window "$@" >"$dir/out.txt" 2>"$dir/err.txt") &
    game_pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillfray - by Ombrelux$' | head -n1)
    console_open=
    sleep 1.5
    [ -n "$wid" ] && xdotool mousemove --window "$wid" 400 300
}

shot() {  # DIR NAME
    import -window root "$1/$2.png"
}

# The start screen's list: entry i (0 is NEW MAP) in window coordinates.
click_entry() {  # INDEX
    xdotool mousemove --window "$wid" 340 $((250 + 12 * $1))
    sleep 0.3
    xdotool click 1
    sleep 1
}

# Types one console line (the console is opened first when it is closed).
console_line() {  # TEXT
    if [ -z "$console_open" ]; then
        xdotool type --delay 40 '`'
        console_open=1
        sleep 0.8
    fi
    xdotool type --delay 30 "$1"
    xdotool key Return
    sleep 0.8
}

# Types QUIT and waits for the game to end; kills it after 10 s.
xvfb_quit() {  # DIR
    local dir=$1
    console_line quit
    for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$game_pid" 2>/dev/null; then
        kill -KILL "$game_pid"
        echo "killed: QUIT did not end the game" >>"$dir/err.txt"
    fi
    wait "$game_pid"
    echo $? >"$dir/rc"
    game_pid=
}

# Map files made for the cases. Layout: header (width, height, view left,
# top, right, bottom, flag x, y, capture x, y, MAXCLIENTS), counted spawn
# points (x, y), item spawners (x, y, type, period, last, active), platforms
# (width, height, x1, y1, x2, y2 as floats), then CTF, FPC, FRAGLIMIT.
write_map() {  # KIND FILE
    python3 - "$1" "$2" "$pristine/Data/Maps/ARENA.MAP" <<'PY'
import struct, sys
kind, path, arena = sys.argv[1:4]
def header(w, h, clients=4):
    return struct.pack('<iiiiiiffffi', w, h, 0, 0, 800, 600, 400.0, 300.0, 420.0, 300.0, clients)
def plat(w, h, x, y):
    return struct.pack('<iiffff', w, h, x, y, x + w, y + h)
if kind == 'truncated':
    data = open(arena, 'rb').read()[:70]
elif kind == 'huge_spawn_count':
    data = header(800, 600) + struct.pack('<I', 0xFFFFFFFF) + b'\0' * 64
elif kind == 'huge_platform_count':
    data = header(800, 600) + struct.pack('<II', 0, 0) + struct.pack('<i', 0x7FFFFFFF) + plat(100, 20, 0, 500)
elif kind == 'largest_accepted':
    # The largest map with as much platform picture as a file may ask for,
    # and 20000 spawn points.
    side = 6324
    body = struct.pack('<I', 20000) + b''.join(struct.pack('<ff', 100.0 + i % 6000, 100.0) for i in range(20000))
    body += struct.pack('<I', 0)
    plats = [plat(side, 6300, 0, float(i)) for i in range(4)]
    body += struct.pack('<i', len(plats)) + b''.join(plats)
    data = header(side, side) + body
elif kind == 'many_platforms':
    # 20000 small platforms: every one is compared with those before it.
    plats = [plat(16, 16, float(16 * (i % 400)), float(16 * (i // 400))) for i in range(20000)]
    data = header(6400, 1000) + struct.pack('<I', 1) + struct.pack('<ff', 50.0, 50.0)
    data += struct.pack('<I', 0) + struct.pack('<i', len(plats)) + b''.join(plats)
elif kind == 'many_clients':
    data = open(arena, 'rb').read()
    data = data[:40] + struct.pack('<i', 0x7FFFFFFF) + data[44:]
else:
    raise SystemExit('unknown map kind ' + kind)
open(path, 'wb').write(data)
PY
}

echo "executable: $exe"
echo "output: $out"
echo

# 1. A normal start that quits at once, for comparison.
d=$(make_tree baseline)
printf 'QUIT\n' >"$d/quit.cfg"
run_dummy "$d" 20 /exec "$d/quit.cfg"
report "$d" "baseline: /exec QUIT"

# 2. Missing pictures, one at a time: what the start screen and a match show.
for f in Data/Console/Font.bmp Data/Base/Bkg.bmp Data/Game/Torso.bmp; do
    name=missing_$(basename "$f" .bmp)
    d=$(make_tree "$name")
    rm "$d/tree/$f"
    xvfb_game "$d"
    shot "$d" start
    console_line 'get ai'
    shot "$d" console
    console_line 'load data\maps\arena.map'
    xdotool type --delay 40 '`'
    console_open=
    sleep 2
    shot "$d" match
    console_line end
    xvfb_quit "$d"
    report "$d" "missing $f (start screen, console, ARENA)"
done

# 3. A map that disappears after the list was made, chosen with the mouse,
#    and LOAD of a map that is not there.
d=$(make_tree missing_map)
xvfb_game "$d"
rm "$d/tree/Data/Maps/ARENA.MAP"
click_entry 1
console_open=1  # a map that does not load brings the console down
shot "$d" after_click
console_line 'load data\maps\nothere.map'
shot "$d" console
xvfb_quit "$d"
report "$d" "ARENA.MAP removed after start, clicked; LOAD of a missing map"

# 4. No Data folder at all (the executable is moved out of the tree too, so
#    that it cannot find the repository's).
d=$(make_tree missing_data)
rm -rf "$d/tree/Data"
mkdir -p "$d/lone"
mv "$d/tree/build" "$d/lone/build"
rmdir "$d/tree"
mv "$d/lone" "$d/tree"
printf 'QUIT\n' >"$d/quit.cfg"
run_dummy "$d" 20 /exec "$d/quit.cfg"
report "$d" "no Data folder, /exec QUIT"
xvfb_game "$d"
shot "$d" start
console_line 'edit 800 600'
sleep 1
shot "$d" editor
console_line end
xvfb_quit "$d"
report "$d" "no Data folder, under Xvfb (start screen, EDIT 800 600)"

# 5. Damaged and absurd maps, chosen from the start screen or loaded.
d=$(make_tree truncated_map)
write_map truncated "$d/tree/Data/Maps/ARENA.MAP"
xvfb_game "$d"
click_entry 1
console_open=1
shot "$d" after_click
xvfb_quit "$d"
report "$d" "ARENA.MAP cut to 70 bytes, clicked on the start screen"

for kind in huge_spawn_count huge_platform_count largest_accepted many_platforms many_clients; do
    d=$(make_tree "map_$kind")
    write_map "$kind" "$d/tree/Data/Maps/ABSURD.MAP"
    xvfb_game "$d"
    console_line 'load data\maps\absurd.map'
    xdotool type --delay 40 '`'
    console_open=
    sleep 5
    shot "$d" match
    ps -o rss=,etimes= --ppid "$game_pid" | awk '{print "resident " $1 " KB after " $2 " s"}' >>"$d/err.txt"
    console_line end
    xvfb_quit "$d"
    report "$d" "map with $kind, LOAD then 5 s"
done

# 6. Huge start-up scripts: the time of a start that quits at once, then
#    what GET AI says afterwards (script lines run with the output off).
cfg_case() {  # NAME LABEL PYTHON-THAT-WRITES-THE-SCRIPT
    local d
    d=$(make_tree "$1")
    python3 -c "$3" >"$d/tree/Data/GAME.CFG"
    printf 'QUIT\n' >"$d/quit.cfg"
    run_dummy "$d" 60 /exec "$d/quit.cfg"
    report "$d" "$2, /exec QUIT"
    xvfb_game "$d"
    console_line 'get ai'
    shot "$d" console
    xvfb_quit "$d"
    report "$d" "$2, GET AI typed under Xvfb"
}
cfg_case cfg_100000_lines "GAME.CFG of 100000 lines (SET AI 0 ... SET AI 1)" \
    'import sys; sys.stdout.write("SET AI 0\n" * 99999 + "SET AI 1\n")'
cfg_case cfg_10000_chars "GAME.CFG of one 10000-character line (SET AI 777...)" \
    'import sys; sys.stdout.write("SET AI " + "7" * 9993 + "\n")'

# 7. No sound device.
for driver in none nosuchdriver; do
    d=$(make_tree "audio_$driver")
    printf 'LOAD DATA\\MAPS\\ARENA.MAP\n' >"$d/play.cfg"
    AUDIO=$driver run_dummy "$d" 3 /exec "$d/play.cfg"
    report "$d" "SDL_AUDIODRIVER=$driver, ARENA for 3 s, then SIGTERM"
done

# 8. SAVE where it cannot be written: the old map must stay as it was.
if [ "$(id -u)" -eq 0 ]; then
    d=$(make_tree save_read_only)
    maps=$d/tree/Data/Maps
    mount --bind "$maps" "$maps" && mount -o remount,bind,ro "$maps" && mounts+=("$maps")
    xvfb_game "$d"
    click_entry 0
    console_line 'save arena.map'
    console_line 'save brandnew.map'
    shot "$d" console
    console_line end
    xvfb_quit "$d"
    report "$d" "read-only Data/Maps: SAVE ARENA.MAP and SAVE BRANDNEW.MAP from the editor"
    cmp "$pristine/Data/Maps/ARENA.MAP" "$maps/ARENA.MAP" && echo "  ARENA.MAP unchanged (cmp)"
    ls "$maps"
    umount "$maps"

    d=$(make_tree save_disk_full)
    maps=$d/tree/Data/Maps
    mkdir -p "$d/keep"
    cp "$maps"/* "$d/keep/"
    mount -t tmpfs -o size=4k tmpfs "$maps" && mounts+=("$maps")
    cp "$d/keep/ARENA.MAP" "$maps/"
    df -k "$maps" | tail -n1 | awk '{print "  tmpfs: " $2 " KB, " $3 " KB used"}'
    xvfb_game "$d"
    console_line 'edit 800 600'
    console_line 'save arena.map'
    console_line 'save brandnew.map'
    shot "$d" console
    console_line end
    xvfb_quit "$d"
    report "$d" "4 KB tmpfs on Data/Maps (full): SAVE ARENA.MAP and SAVE BRANDNEW.MAP"
    cmp "$pristine/Data/Maps/ARENA.MAP" "$maps/ARENA.MAP" && echo "  ARENA.MAP unchanged (cmp)"
    ls -la "$maps"
    umount "$maps"
fi
