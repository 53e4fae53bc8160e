// What the bots' thinking costs per frame when they see nobody: N soldiers,
// each in a sealed box of its own on a large map (bench_maps::sealedBoxes),
// all played by bots.
//
// The whole program is started on the headless backend. The match runs until
// all N soldiers are in, then each timed frame calls Bot::think for every
// soldier as the frame's soldier pass does (inside Game::beginSightPass and
// endSightPass, with the soldiers standing still), timed alone, and steps
// the world with the bots' thinking off, so that nothing thinks twice.
// Counters:
//   us_per_frame   the median over the timed frames of the bots' thinking
//   soldiers       the soldiers in the world at the end
//   regionless     of them, those the sight regions could not place
// Each count is measured with the bots' sight regions (Regions) and with
// every pair tested (AllPairs), side by side.
//
// Run: build/bench_bots --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <limits.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/bot.h"
#include "app/application.h"
#include "app/bot_match.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "console/console.h"
#include "game/game.h"
#include "map_cases.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "quiet_start.h"

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kSettleMs = 5000;
constexpr int kTimedFrames = 1000;
constexpr uint32_t kSeed = 2027;

bool startOnce() {
    static bool started = false;
    if (started) return true;
    char self[PATH_MAX] = {0};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || !enterGameFolder(self)) return false;
    resetToHeadless();
    StartupOptions options;
    options.fullscreen = false;
    started = startProgramQuietly(options);
    return started;
}

// The map file of N sealed boxes, written once per count.
std::string mapFile(int soldiers) {
    const std::string file = std::filesystem::temp_directory_path().string() +
                             "/quillfray-bench-bots-" + std::to_string(getpid()) + "-" +
                             std::to_string(soldiers) + ".MAP";
    if (!std::filesystem::exists(file)) {
        const std::vector<uint8_t> bytes = bench_maps::encode(bench_maps::sealedBoxes(soldiers));
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) return "";
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return file;
}

void pass(int32_t ai) {
    if (Game* game = theApp().game()) handPlayersToBots(*game);
    g_ai = ai;
    headless::advanceClock(kFrameMs);
    runPass();
}

void BM_BotsSeeingNobody(benchmark::State& state, SightSearch search) {
    const int soldiers = int(state.range(0));
    if (!startOnce()) {
        state.SkipWithError("the program did not start");
        return;
    }
    const std::string file = mapFile(soldiers);
    for (auto _ : state) {
        seedRandom(kSeed);
        theApp().endGame();
        theApp().loadMap(file, false);
        Game* game = theApp().game();
        if (!game) {
            state.SkipWithError("the map did not load");
            return;
        }
        game->sightSearch = search;
        theApp().console()->execute("SET FRAGLIMIT 999");
        const uint32_t fillMs = uint32_t(soldiers) * kSpawnIntervalMs + kSettleMs;
        for (uint32_t t = 0; t < fillMs && theApp().game() == game; t += kFrameMs) pass(1);
        std::vector<double> us;
        us.reserve(kTimedFrames);
        for (int i = 0; i < kTimedFrames && theApp().game() == game; ++i) {
            const auto start = std::chrono::steady_clock::now();
            game->beginSightPass();
            for (Soldier& s : game->soldiers)
                if (game->humanSlotOf(&s) < 0) Bot::think(s);
            game->endSightPass();
            const auto end = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            pass(0);
        }
        if (theApp().game() != game || us.empty()) {
            state.SkipWithError("the match ended during the run");
            return;
        }
        double total = 0;
        for (double u : us) total += u;
        state.SetIterationTime(total / 1e6);
        std::sort(us.begin(), us.end());
        state.counters["us_per_frame"] = us[us.size() / 2];
        state.counters["soldiers"] = double(game->soldiers.size());
        int regionless = 0;
        std::vector<int32_t> regions;
        if (const SightRegions* sight = game->sightRegions()) {
            for (const Soldier& s : game->soldiers) {
                const int32_t r = sight->regionAt(s.x, s.y);
                regionless += r == SightRegions::kAnyRegion;
                if (std::find(regions.begin(), regions.end(), r) == regions.end())
                    regions.push_back(r);
            }
        }
        state.counters["regionless"] = regionless;
        state.counters["regions"] = double(regions.size());
    }
    g_ai = 1;
    theApp().endGame();
}

BENCHMARK_CAPTURE(BM_BotsSeeingNobody, Regions, SightSearch::Regions)
    ->ArgName("bots")
    ->Arg(4)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BotsSeeingNobody, AllPairs, SightSearch::AllPairs)
    ->ArgName("bots")
    ->Arg(4)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
