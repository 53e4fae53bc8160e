// What a pass of the main loop costs with LOOK MODERN beside LOOK CLASSIC,
// on every shipped map, at 16 and 32 bits.
//
// The whole program runs on the headless backend (no vsync). Per map and
// look, the match is started from the same seed, bots play 10 simulated
// seconds at 16 ms frames, then 600 passes are timed one by one. Both looks
// see the same world frame by frame, so the difference is the drawing.
//
// Counters: median_ms and p99_ms of the timed passes; x_classic, on the
// MODERN rows, the median over the CLASSIC median of the same map and depth
// (measured just before in the same run).
//
// BM_LookHeavy: 16 soldiers and 500 projectiles, both looks in turns (below).
//
// Run from the repository root: build/bench_look --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "base/random.h"
#include "game/game.h"
#include "heavy_fight.h"
#include "platform/headless/headless.h"
#include "quiet_start.h"

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr int kWarmUpPasses = 625;
constexpr int kTimedPasses = 600;
constexpr uint32_t kSeed = 26;

std::map<std::string, double>& classicMedians() {
    static std::map<std::string, double> medians;
    return medians;
}

bool ensureProgram(int bits) {
    static int runningBits = 0;
    if (runningBits == bits) return true;
    if (runningBits != 0) shutdownProgram();
    runningBits = 0;
    resetToHeadless();
    StartupOptions options;
    options.fullscreen = false;
    options.colourDepthOption = bits == 32 ? 1 : 0;
    if (!startProgramQuietly(options)) return false;
    runningBits = bits;
    return true;
}

double onePass() {
    if (Game* g = theApp().game()) handPlayersToBots(*g);
    headless::advanceClock(kFrameMs);
    const auto start = std::chrono::steady_clock::now();
    runPass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Look(benchmark::State& state, const std::string& map, bool modern) {
    const int bits = int(state.range(0));
    if (!ensureProgram(bits)) {
        state.SkipWithError("the program did not start");
        return;
    }
    std::vector<double> seconds;
    for (auto _ : state) {
        theApp().endGame();
        g_look = modern ? kLookModern : kLookClassic;
        seedRandom(kSeed);
        theApp().loadMap("Data\\Maps\\" + map, false);
        if (!theApp().game()) {
            state.SkipWithError("the map did not load");
            return;
        }
        for (int i = 0; i < kWarmUpPasses; ++i) onePass();
        seconds.clear();
        double total = 0;
        for (int i = 0; i < kTimedPasses; ++i) {
            const double s = onePass();
            seconds.push_back(s);
            total += s;
        }
        state.SetIterationTime(total);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const double p99 = seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)];
    state.counters["median_ms"] = median * 1e3;
    state.counters["p99_ms"] = p99 * 1e3;
    const std::string key = map + std::to_string(bits);
    if (!modern) {
        classicMedians()[key] = median;
    } else if (classicMedians().count(key) && classicMedians()[key] > 0) {
        state.counters["x_classic"] = median / classicMedians()[key];
    }
    g_look = kLookClassic;
}

// A heavy fight on LONG HAUL at 32 bits: 16 soldiers and at least 500
// projectiles, CLASSIC and MODERN taken in turns of 30 passes over the same
// match (the machine's load shifts alike for both). Counters: classic_ms,
// modern_ms (medians), x_classic, and the soldiers and projectiles at the end.
void BM_LookHeavy(benchmark::State& state) {
    constexpr int kRounds = 20;
    constexpr int kTurn = 30;
    if (!ensureProgram(32)) {
        state.SkipWithError("the program did not start");
        return;
    }
    std::vector<double> seconds[2];
    for (auto _ : state) {
        theApp().endGame();
        g_look = kLookClassic;
        seedRandom(kSeed);
        theApp().loadMap("Data\\Maps\\LONG HAUL.MAP", false);
        for (int i = 0; i < kWarmUpPasses && theApp().game(); ++i) {
            keepHeavyFight(*theApp().game());
            onePass();
        }
        double total = 0;
        for (int round = 0; round < kRounds && theApp().game(); ++round)
            for (int look = 0; look < 2; ++look) {
                g_look = look == 1 ? kLookModern : kLookClassic;
                for (int i = 0; i < kTurn && theApp().game(); ++i) {
                    keepHeavyFight(*theApp().game());
                    const double s = onePass();
                    seconds[look].push_back(s);
                    total += s;
                }
            }
        state.SetIterationTime(total);
    }
    g_look = kLookClassic;
    if (seconds[0].empty() || seconds[1].empty()) {
        state.SkipWithError("the match ended");
        return;
    }
    for (auto& v : seconds) std::sort(v.begin(), v.end());
    const double classic = seconds[0][seconds[0].size() / 2];
    const double modern = seconds[1][seconds[1].size() / 2];
    state.counters["classic_ms"] = classic * 1e3;
    state.counters["modern_ms"] = modern * 1e3;
    state.counters["x_classic"] = modern / std::max(classic, 1e-9);
    if (const Game* g = theApp().game()) {
        state.counters["soldiers"] = double(g->soldiers.size());
        state.counters["projectiles"] = double(g->projectiles.size());
    }
}

int registerAll() {
    benchmark::RegisterBenchmark("BM_LookHeavy", BM_LookHeavy)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    std::vector<std::string> maps;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator("Data/Maps", error))
        if (e.path().extension() == ".MAP") maps.push_back(e.path().filename().string());
    std::sort(maps.begin(), maps.end());
    for (int bits : {16, 32})
        for (const std::string& map : maps)
            for (bool modern : {false, true})
                benchmark::RegisterBenchmark(
                    ((modern ? "BM_Look/MODERN/" : "BM_Look/CLASSIC/") + map).c_str(),
                    [map, modern](benchmark::State& s) { BM_Look(s, map, modern); })
                    ->Arg(bits)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
    return 0;
}

const int kRegistered = registerAll();

}  // namespace
