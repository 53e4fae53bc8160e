// Resident memory of a long match, at a chosen colour depth.
//
// Usage, from the repository root: build/measure_memory [BITS] [MINUTES] [MAP]
// (default 32 bits, 10 simulated minutes, LONG HAUL; a MAP holding a slash is
// a file's path, such as one build/write_map_case wrote). The whole program is
// started on the headless backend, bots play the map at 16 ms frames (a round
// that ends is started again, as the start screen would), and the resident
// size is printed every simulated minute with the peak at the end, so growth
// once the match is under way shows. Exit code 0, or 1 when the program or
// the map does not start.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr long kFramesPerMinute = 60 * 1000 / kFrameMs;
constexpr uint32_t kRandomSeed = 2026;

}  // namespace

int main(int argc, char** argv) {
    const int bits = argc > 1 && std::atoi(argv[1]) == 16 ? 16 : 32;
    const int minutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const std::string map = argc > 3 ? argv[3] : "LONG HAUL";
    const std::string path =
        map.find('/') != std::string::npos ? map : "Data\\Maps\\" + map + ".MAP";

    enterGameFolder(argv[0]);
    if (!startHeadless(bits == 32 ? 1 : 0, kRandomSeed)) return 1;
    std::printf("%s at %d bits: resident %ld KB after start-up\n", map.c_str(), bits, residentKb());

    for (long i = 0; i < minutes * kFramesPerMinute; ++i) {
        if (!theApp().game()) theApp().loadMap(path, false);
        Game* game = theApp().game();
        if (!game) {
            std::fprintf(stderr, "%s does not load\n", path.c_str());
            return 1;
        }
        handPlayersToBots(*game);
        headless::advanceClock(kFrameMs);
        runPass();
        if ((i + 1) % kFramesPerMinute == 0) {
            const Game* now = theApp().game();
            std::printf("minute %2ld: resident %7ld KB, %3zu soldiers, %4zu projectiles\n",
                        (i + 1) / kFramesPerMinute, residentKb(), now ? now->soldiers.size() : 0,
                        now ? now->projectiles.size() : 0);
            std::fflush(stdout);
        }
    }
    std::printf("peak resident size %ld KB\n", peakResidentKb());
    shutdownProgram();
    return 0;
}
