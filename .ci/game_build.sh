# Sourced by ./run and ./test: builds what a game-only configure installs (the
# program and its desktop icon), so that `cmake --install` after ./run finds
# every file it lists.
#
# build_game BUILD_FOLDER
build_game() {
    cmake --build "$1" -j"$(nproc)" --target quillfray desktop_icon
}
