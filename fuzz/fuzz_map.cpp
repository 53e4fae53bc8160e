// Feeds arbitrary bytes to the map loader of a Game without a display. A
// refused file must leave the Game as constructed and say why; an accepted
// one must hold only what the rest of the program can use, and a few frames
// of play and of editing on it must run.
#include <cstddef>
#include <cstdint>

#include "app/assets.h"
#include "app/globals.h"
#include "app/random.h"
#include "game/game.h"
#include "game/platform.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kFrameMs = 700;  // long enough for soldiers and items to appear
constexpr int kFrames = 4;

void checkRefused(const Game& game) {
    if (game.loadError.empty() || game.mapWidth() != 0 || game.canvas() != nullptr ||
        !game.platforms.empty() || !game.spawnPoints.empty() || !game.itemSpawners.empty())
        __builtin_trap();
}

void checkLoaded(const Game& game) {
    if (game.mapWidth() < 800 || game.mapHeight() < 600) __builtin_trap();
    for (const Platform* p : game.platforms)
        if (p->width <= 0 || p->height <= 0 || p->width > game.mapWidth() ||
            p->height > game.mapHeight())
            __builtin_trap();
    // Whatever view the file holds, the one shown lies inside the map.
    const ViewRect v = game.usableView();
    if (v.left < 0 || v.top < 0 || v.right > game.mapWidth() || v.bottom > game.mapHeight() ||
        v.right - v.left != 800 || v.bottom - v.top != 600)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The clock and the keys are the test's. Without a display every picture
    // is an empty Sprite that draws nothing.
    platform::setBackend(headless::backend());
    assets::loadPictures(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    headless::reset();
    seedRandom(1);
    g_ai = 1;
    g_ctf = 0;
    Game game(0, false);
    const MapLoadResult result = game.loadMapFromMemory(data, size);
    if (result == MapLoadResult::Refused) {
        checkRefused(game);
        return 0;
    }
    if (result != MapLoadResult::Loaded) __builtin_trap();
    checkLoaded(game);
    for (int i = 0; i < kFrames; ++i) {
        if (i == kFrames - 1) game.onKeyDown(platform::VK_F12);
        headless::advanceClock(kFrameMs);
        g_frameDelta = kFrameMs;
        game.frame();
    }
    return 0;
}
