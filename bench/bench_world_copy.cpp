// The price of a world copy beside the frame it lets a peer step again: for
// ARENA, LONG HAUL and a map of 20000 random platforms, a bot match of up to
// 12 soldiers is played for 24 s and then, side by side,
//   - Copy: saveWorld of that world;
//   - Restore: restoreWorld of the copy into its Game;
//   - CopyAndRestore: the two, as a peer that steps a frame again pays them;
//   - Step: one 16 ms frame of the simulation (no drawing), from the copy;
//   - EditWhileShared: one platform added while a copy shares the set, so
//     that the Game first makes a set of its own (every platform copied and
//     indexed again): the price of the first edit after a copy, which no
//     match pays.
// The platforms are one shared value (PlatformSet) that a copy holds with its
// Game, so Copy and Restore do not grow with the map.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "game/game.h"
#include "game/world_state.h"
#include "headless_start.h"
#include "map_cases.h"
#include "platform/paths.h"
#include "record/match_record.h"

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr int kWarmUpFrames = 1500;

const std::vector<uint8_t>& mapBytes(const std::string& name);

FrameRecord quietFrame() {
    FrameRecord f;
    f.delta = kFrameMs;
    return f;
}

// A match of bots on the map, played for a while so that soldiers fight and
// projectiles fly.
std::unique_ptr<Game> playedMatch(const std::string& map, benchmark::State& state) {
    const std::vector<uint8_t>& bytes = mapBytes(map);
    MatchStart start;
    start.mapBytes = bytes;
    start.settings = MatchSettings::defaults();
    start.settings.values[kSettingMaxClients] = 12;
    start.settings.values[kSettingFragLimit] = 999;
    start.randomState = 77;
    start.startClock = 1000;
    std::string why;
    std::unique_ptr<Game> game(newMatchFromStart(start, why));
    if (!game) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) game->stepFrame(quietFrame(), false);
    return game;
}

void report(benchmark::State& state, const Game& game) {
    state.counters["soldiers"] = double(game.soldiers.size());
    state.counters["projectiles"] = double(game.projectiles.size());
    state.counters["platforms"] = double(game.platforms().size());
}

void BM_WorldCopy(benchmark::State& state, const std::string& map) {
    std::unique_ptr<Game> game = playedMatch(map, state);
    if (!game) return;
    for (auto _ : state) {
        WorldState copy = saveWorld(*game);
        benchmark::DoNotOptimize(copy.soldiers.size());
    }
    report(state, *game);
}

void BM_WorldRestore(benchmark::State& state, const std::string& map) {
    std::unique_ptr<Game> game = playedMatch(map, state);
    if (!game) return;
    const WorldState copy = saveWorld(*game);
    for (auto _ : state) {
        if (!restoreWorld(*game, copy)) state.SkipWithError("the copy was refused");
        benchmark::DoNotOptimize(game->soldiers.size());
    }
    report(state, *game);
}

void BM_WorldCopyAndRestore(benchmark::State& state, const std::string& map) {
    std::unique_ptr<Game> game = playedMatch(map, state);
    if (!game) return;
    for (auto _ : state) {
        const WorldState copy = saveWorld(*game);
        if (!restoreWorld(*game, copy)) state.SkipWithError("the copy was refused");
        benchmark::DoNotOptimize(game->soldiers.size());
    }
    report(state, *game);
}

void BM_EditWhileShared(benchmark::State& state, const std::string& map) {
    std::unique_ptr<Game> game = playedMatch(map, state);
    if (!game) return;
    for (auto _ : state) {
        const WorldState copy = saveWorld(*game);
        benchmark::DoNotOptimize(game->addPlatform(0, 0, 16, 16, 1));
        state.PauseTiming();
        if (!restoreWorld(*game, copy)) state.SkipWithError("the copy was refused");
        state.ResumeTiming();
    }
    report(state, *game);
}

// Each frame starts from the same world (put back untimed), so every
// iteration measures the same frame.
void BM_WorldStep(benchmark::State& state, const std::string& map) {
    std::unique_ptr<Game> game = playedMatch(map, state);
    if (!game) return;
    const WorldState copy = saveWorld(*game);
    const FrameRecord frame = quietFrame();
    for (auto _ : state) {
        restoreWorld(*game, copy);
        const auto t0 = std::chrono::steady_clock::now();
        game->stepFrame(frame, false);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    report(state, *game);
}

// The map's bytes, read or made on first use (after the program started).
const std::vector<uint8_t>& mapBytes(const std::string& name) {
    static std::vector<std::pair<std::string, std::vector<uint8_t>>> cache;
    for (const auto& c : cache)
        if (c.first == name) return c.second;
    startHeadlessOnce();
    std::vector<uint8_t> bytes =
        name == "20000 random"
            ? bench_maps::encode(
                  bench_maps::scattered(20000, bench_maps::kHugeWidth, bench_maps::kHugeHeight, 14))
            : fileBytes(resolvePath("Data\\Maps\\" + name + ".MAP"));
    cache.emplace_back(name, std::move(bytes));
    return cache.back().second;
}

bool registerCases() {
    for (const char* name : {"ARENA", "LONG HAUL", "20000 random"}) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("BM_WorldCopy/" + n).c_str(), BM_WorldCopy, n)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_WorldRestore/" + n).c_str(), BM_WorldRestore, n)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_WorldCopyAndRestore/" + n).c_str(),
                                     BM_WorldCopyAndRestore, n)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_EditWhileShared/" + n).c_str(), BM_EditWhileShared, n)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_WorldStep/" + n).c_str(), BM_WorldStep, n)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}

const bool g_registered = registerCases();

}  // namespace
