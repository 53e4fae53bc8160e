// Feeds arbitrary bytes to the map loader of a Game, with the whole program
// started on the headless backend: the display is a picture in memory, so
// every platform gets its picture, its covered edges are erased and the
// frames draw it, as in the game. A refused file must leave the Game as
// constructed and say why; an accepted one must hold only what the rest of
// the program can use, its platform index must answer as the plain walk
// does, and a few frames of play and of editing on it must run.
//
// Every input has a time limit (kInputSeconds, unless -timeout= is given):
// a path whose time grows with the square of a count shows as a timeout,
// in the fuzzer and in the corpus replay alike.
#include <fcntl.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/platform_index.h"
#include "game/sight_regions.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "presentation/map_scene.h"

namespace {

constexpr uint32_t kFrameMs = 700;  // long enough for soldiers and items to appear
constexpr int kFrames = 4;
constexpr int kInputSeconds = 10;
// How many platforms the index is checked against the walk for.
constexpr size_t kCheckedPlatforms = 64;
constexpr size_t kSightPlatforms = 16;

void checkRefused(const Game& game) {
    if (game.loadError.empty() || game.mapWidth() != 0 || game.canvas() != nullptr ||
        !game.platforms().empty() || !game.spawnPoints.empty() || !game.itemSpawners.empty())
        __builtin_trap();
}

void checkLoaded(const Game& game) {
    if (game.mapWidth() < 1 || game.mapHeight() < 1) __builtin_trap();
    if (game.platformIndex().platformCount() != game.platforms().size()) __builtin_trap();
    // The index holds a few cells per platform, however large they are.
    if (game.platformIndex().entryCount() >
        game.platforms().size() * size_t(PlatformIndex::kMaxCellsPerShape))
        __builtin_trap();
    for (const Platform* p : game.platforms())
        if (p->width < 0 || p->height < 0 || p->width > (1 << 30) || p->height > (1 << 30))
            __builtin_trap();
    // Whatever view the file holds, the one shown lies inside the canvas,
    // which holds the map and, on a small map, the whole view.
    const ViewRect v = game.usableView();
    const Sprite* canvas = game.canvas();
    if (!canvas || canvas->width() < game.mapWidth() || canvas->height() < game.mapHeight() ||
        canvas->width() < 800 || canvas->height() < 600)
        __builtin_trap();
    if (v.left < 0 || v.top < 0 || v.right > canvas->width() || v.bottom > canvas->height() ||
        v.right - v.left != 800 || v.bottom - v.top != 600)
        __builtin_trap();
}

// The queries at the corners and centres of the first platforms, and the
// segments between them, by the index and by the walk.
void checkQueries(Game& game) {
    size_t n = 0;
    const Platform* previous = nullptr;
    for (const Platform* p : game.platforms()) {
        if (n++ == kCheckedPlatforms) break;
        const float xs[] = {p->left, p->centreX(), p->right};
        const float ys[] = {p->top, p->centreY(), p->bottom};
        for (float x : xs)
            for (float y : ys) {
                const int32_t ix = int32_t(x), iy = int32_t(y);
                game.platformSearch = PlatformSearch::PlainWalk;
                const bool solid = game.isSolidAt(ix, iy, p);
                const Platform* at = game.platformAt(ix, iy);
                game.platformSearch = PlatformSearch::Index;
                if (solid != game.isSolidAt(ix, iy, p) || at != game.platformAt(ix, iy))
                    __builtin_trap();
                if (!previous) continue;
                const float x0 = previous->centreX(), y0 = previous->centreY();
                float wx = 0, wy = 0, ix2 = 0, iy2 = 0;
                game.platformSearch = PlatformSearch::PlainWalk;
                const bool clear = game.isPathClear(x0, y0, x, y);
                const bool hit = game.castSegment(x0, y0, x, y, wx, wy, false);
                game.platformSearch = PlatformSearch::Index;
                if (clear != game.isPathClear(x0, y0, x, y)) __builtin_trap();
                if (hit != game.castSegment(x0, y0, x, y, ix2, iy2, false)) __builtin_trap();
                if (std::memcmp(&wx, &ix2, 4) != 0 || std::memcmp(&wy, &iy2, 4) != 0)
                    __builtin_trap();
            }
        previous = p;
    }
}

bool hasTimeout(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "-timeout=", 9) == 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The console echoes its log to standard output: keep the fuzzer's quiet.
    const int savedStdout = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    const bool started = startHeadless(0, 1);
    if (savedStdout >= 0) dup2(savedStdout, STDOUT_FILENO);
    if (savedStdout >= 0) close(savedStdout);
    if (devNull >= 0) close(devNull);
    if (!started) std::abort();

    // The time limit, given to libFuzzer (and the replay) as its own flag.
    if (!hasTimeout(*argc, *argv)) {
        static char flag[32];
        std::snprintf(flag, sizeof flag, "-timeout=%d", kInputSeconds);
        static std::vector<char*> grown;
        grown.assign(*argv, *argv + *argc);
        grown.push_back(flag);
        grown.push_back(nullptr);
        ++*argc;
        *argv = grown.data();
    }
    return 0;
}

// A pair of points that the regions of sight rule out is never in sight:
// the corners and centres of the first platforms against each other, each
// moved a few pixels off the platform.
void checkSight(const Game& game) {
    const SightRegions* sight = game.sightRegions();
    if (!sight) return;
    std::vector<std::pair<float, float>> points;
    size_t n = 0;
    for (const Platform* p : game.platforms()) {
        if (n++ == kSightPlatforms) break;
        for (float dx : {-3.0f, 3.0f})
            for (float dy : {-3.0f, 3.0f})
                points.emplace_back((dx < 0 ? p->left : p->right) + dx,
                                    (dy < 0 ? p->top : p->bottom) + dy);
    }
    for (const auto& a : points) {
        for (const auto& b : points) {
            const int32_t ra = sight->regionAt(a.first, a.second);
            const int32_t rb = sight->regionAt(b.first, b.second);
            if (ra == SightRegions::kAnyRegion || rb == SightRegions::kAnyRegion || ra == rb)
                continue;
            if (sight->mayPassBetween(ra, a.first, a.second, b.first, b.second)) continue;
            if (game.isPathClear(a.first, a.second, b.first, b.second)) __builtin_trap();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    headless::setClock(0);
    headless::releaseAllKeys();
    Game game(0, false);
    game.core.random.seed(1);
    const MapLoadResult result = game.loadMapFromMemory(data, size);
    if (result == MapLoadResult::Refused) {
        checkRefused(game);
        return 0;
    }
    if (result != MapLoadResult::Loaded) __builtin_trap();
    checkLoaded(game);
    checkQueries(game);
    checkSight(game);
    // Half the inputs draw every frame through the platform layer, the
    // other half as the game chooses.
    scenePictureOf(game).layerUse = int(size % 2);
    for (int i = 0; i < kFrames; ++i) {
        if (i == kFrames - 1) game.onKeyDown(platform::VK_F12);
        headless::advanceClock(kFrameMs);
        game.core.frameDelta = kFrameMs;
        game.frame();
    }
    return 0;
}
