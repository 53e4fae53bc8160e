#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then the installed game run from
# elsewhere with its Data read-only (dummy drivers): it finds share/quillfray,
# a map saved from a script and the changed options land in
# $XDG_DATA_HOME/quillfray, and a second
# run loads it by its game name (and saves it again as a copy, which proves
# the load: scripts run without console output) and records its demo there;
# nothing is written into the installed Data.
# A root user writes through read-only modes, so as root the game runs as
# the user nobody. $1: the path of the quillfray executable in its build folder.
set -u
exe=$(realpath "${1:?usage: run_install.sh path/to/quillfray}")
build=$(dirname "$exe")
work=$(mktemp -d /tmp/quillfray-install-XXXXXX)
cleanup() {
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.txt" 2>&1 || {
    echo "FAIL: cmake --install"
    cat "$work/install.txt"
    exit 1
}
for f in bin/quillfray share/quillfray/Data/GAME.CFG share/quillfray/Data/Maps/ARENA.MAP \
    share/quillfray/Data/Base/Bkg.bmp share/applications/quillfray.desktop \
    share/icons/hicolor/64x64/apps/quillfray.png; do
    [ -f "$prefix/$f" ] || fail "the install has no $f"
done
unit="$prefix/lib/systemd/system/quillfray@.service"
if [ -f "$unit" ]; then
    grep -qx "ExecStart=$prefix/bin/quillfray /dedicated \"%I\"" "$unit" ||
        fail "the service does not start the installed program as a dedicated server: $(grep ExecStart "$unit")"
    for line in DynamicUser=yes Restart=on-failure StandardInput=null; do
        grep -qx "$line" "$unit" || fail "the service has no $line"
    done
else
    fail "the install has no lib/systemd/system/quillfray@.service"
fi
desktop="$prefix/share/applications/quillfray.desktop"
grep -qx 'Exec=quillfray' "$desktop" || fail "the desktop entry does not start quillfray"
grep -qx 'Icon=quillfray' "$desktop" || fail "the desktop entry does not name the icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
fi
file "$prefix/share/icons/hicolor/64x64/apps/quillfray.png" 2>/dev/null | grep -q 'PNG image data, 64 x 64' ||
    fail "the icon is not a 64x64 PNG"

# The installed Data cannot be written; the player's folders are empty.
chmod -R a-w "$prefix/share/quillfray"
mkdir -p "$work/xdg" "$work/home" "$work/elsewhere"
chmod 755 "$work"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "FAIL: root without setpriv cannot test a read-only Data"; exit 1; }
    chown nobody "$work/xdg" "$work/home" "$work/elsewhere"
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
run_game() {  # $1: script file; $2: name of the output files; $3: seconds before SIGTERM
    (cd "$work/elsewhere" &&
        env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/xdg" HOME="$work/home" \
            timeout --preserve-status -s TERM "${3:-30}" "${run_as[@]}" "$prefix/bin/quillfray" \
            /window /exec "$1" >"$work/$2.out" 2>"$work/$2.err")
}

printf 'SET VOLUME 40\nEDIT 800 600\nSAVE INSTALLTEST.MAP\nEND\nQUIT\n' >"$work/save.cfg"
chmod 644 "$work/save.cfg"
run_game "$work/save.cfg" save
rc=$?
[ "$rc" -eq 0 ] || fail "the installed game exited with $rc"
grep -q "PROCESSING DATA.GAME.CFG" "$work/save.out" || fail "the installed game did not find its GAME.CFG"
grep -qF "$work/xdg/quillfray" "$work/save.err" || fail "stderr does not say where the player's files go"
saved="$work/xdg/quillfray/Data/Maps/INSTALLTEST.MAP"
[ -f "$saved" ] || fail "the map is not in \$XDG_DATA_HOME/quillfray/Data/Maps"
find "$prefix/share/quillfray" -iname 'INSTALLTEST*' | grep -q . && fail "the map was written into the installed Data"
grep -qx 'SET VOLUME 40' "$work/xdg/quillfray/Data/OPTIONS.CFG" 2>/dev/null ||
    fail "the changed options are not in \$XDG_DATA_HOME/quillfray/Data/OPTIONS.CFG"

# This run plays for a moment and ends by SIGTERM, so that the match has
# frames and its demo is written at the end.
printf 'LOAD DATA\\MAPS\\INSTALLTEST.MAP\nSAVE COPY.MAP\n' >"$work/load.cfg"
chmod 644 "$work/load.cfg"
run_game "$work/load.cfg" load 2
rc=$?
[ "$rc" -eq 0 ] || fail "the second run exited with $rc"
cmp -s "$saved" "$work/xdg/quillfray/Data/Maps/COPY.MAP" || fail "the saved map was not loaded by its game name"
[ -s "$work/xdg/quillfray/Data/Demos/LAST.DEM" ] || fail "the match's demo is not in \$XDG_DATA_HOME/quillfray/Data/Demos"
[ -z "$(find "$prefix/share/quillfray" -newer "$work/save.cfg" -type f)" ] || fail "a file in the installed Data changed"

if [ "$failures" -ne 0 ]; then
    for f in save load; do
        echo "--- $f stdout"; cat "$work/$f.out"; echo "--- $f stderr"; cat "$work/$f.err"
    done
    exit 1
fi
echo "install: all checks passed"
