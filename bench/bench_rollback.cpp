// The price of a client's prediction per displayed frame at its worst: 100 ms
// each way, so that the world runs 12 frames past the host's last one. On
// TWIN TOWERS with 12 humans, every one changing keys every few frames (so
// that every guess about the others is wrong), warmed up for 24 s; then for
// each displayed frame the host's next 3 frames arrive (the host sends its
// frames together every 40 ms):
//   - the world goes back to the confirmed copy, steps the 3 frames, takes a
//     new copy, steps the 12 guesses again and one new guess.
// Counters: the median and the 99th percentile of that work in milliseconds,
// the soldiers in play and waiting to respawn at the end, and the frames
// stepped again at the deepest put-back.
//
// And the drawing's share at its worst: every one of a heavy fight's 500
// projectiles moved a few pixels by a correction (matched to the captured
// ones, then followed in the frame drawn), per corrected and drawn frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/client_prediction.h"
#include "app/main_loop.h"
#include "game/game.h"
#include "headless_start.h"
#include "heavy_fight.h"
#include "platform/paths.h"
#include "presentation/draw_smoothing.h"
#include "record/match_record.h"
#include "weapons/projectile.h"

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr int kHumans = 12;
constexpr int kOwnSlot = 1;
constexpr int kWarmUpFrames = 1500;
constexpr uint32_t kDepth = 12;     // 100 ms each way, in 16 ms frames
constexpr int kFramesPerBatch = 3;  // the host's frames of one 40 ms send
constexpr int kDisplayedFrames = 3000;

// The host's frame `i`: each human runs, jumps, flies and fires, changing
// its keys every 4 to 8 frames.
FrameRecord hostFrame(int i) {
    FrameRecord f;
    f.delta = kFrameMs;
    for (int h = 0; h < kHumans; ++h) {
        const int phase = (i / (4 + h % 5) + h) % 6;
        uint8_t b = phase < 2 ? kButtonLeft : phase < 4 ? kButtonRight : 0;
        if (phase % 2 == 0) b |= kButtonFire;
        if (phase == 4) b |= kButtonJetpack;
        if (phase == 5) b |= kButtonJump;
        f.input[h].buttons = b;
    }
    return f;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void BM_RollbackPerDisplayedFrame(benchmark::State& state) {
    startHeadlessOnce();
    MatchStart start;
    start.mapBytes = fileBytes(resolvePath("Data\\Maps\\TWIN TOWERS.MAP"));
    start.settings = MatchSettings::defaults();
    start.settings.values[kSettingMaxClients] = kHumans;
    start.settings.values[kSettingFragLimit] = 999;
    start.randomState = 77;
    start.startClock = 1000;
    start.humanSlots = (1u << kHumans) - 1;
    std::string why;
    std::unique_ptr<Game> game(newMatchFromStart(start, why));
    if (!game) {
        state.SkipWithError(why.c_str());
        return;
    }
    int frame = 0;
    for (; frame < kWarmUpFrames; ++frame) game->stepFrame(hostFrame(frame), false);
    ClientPrediction p(*game, kOwnSlot, uint32_t(frame), nullptr);
    for (uint32_t i = 0; i < kDepth; ++i)
        p.predict(hostFrame(int(p.nextFrame())).input[kOwnSlot], false);
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int d = 0; d < kDisplayedFrames; ++d) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < kFramesPerBatch; ++k) p.confirm(hostFrame(frame++), false);
            p.settle(false);
            while (p.aheadFrames() < kDepth)
                p.predict(hostFrame(int(p.nextFrame())).input[kOwnSlot], false);
            const auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["soldiers"] = double(game->soldiers.size());
    state.counters["waiting"] = double(game->respawnQueue.size());
    state.counters["depth"] = double(p.deepestRollback());
}

void BM_ProjectileGlidesPerCorrection(benchmark::State& state) {
    startHeadlessOnce();
    MatchStart start;
    start.mapBytes = fileBytes(resolvePath("Data\\Maps\\TWIN TOWERS.MAP"));
    start.settings = MatchSettings::defaults();
    start.randomState = 77;
    start.startClock = 1000;
    start.humanSlots = 1u;
    std::string why;
    std::unique_ptr<Game> game(newMatchFromStart(start, why));
    if (!game) {
        state.SkipWithError(why.c_str());
        return;
    }
    keepHeavyFight(*game);
    DrawSmoothing table;
    table.begin(*game);
    uint32_t display = 0;
    size_t gliding = 0;
    for (auto _ : state) {
        display += 1000;
        table.setDisplayTime(display);
        table.capture(*game);
        for (Projectile& p : game->projectiles) p.x += 3;
        table.finish(*game);
        for (const Projectile& p : game->projectiles) benchmark::DoNotOptimize(table.follow(p));
        gliding = table.projectilesGliding();
        for (Projectile& p : game->projectiles) p.x -= 3;
    }
    state.counters["projectiles"] = double(game->projectiles.size());
    state.counters["gliding"] = double(gliding);
}

}  // namespace

BENCHMARK(BM_ProjectileGlidesPerCorrection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RollbackPerDisplayedFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
