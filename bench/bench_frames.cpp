// What one pass of the main loop costs in a real match, beside what it costs
// with nothing to simulate.
//
// The whole program is started on the headless backend (no vsync, so a pass
// costs only its own work). For each shipped map, bots play 60 simulated
// seconds at 16 ms frames (the player's soldier is handed to the bots too),
// then 2000 further passes are timed one by one with the wall clock. The
// floor is the same measurement on an empty 800x600 map in play: the canvas
// cleared, the view copied to the back buffer, the HUD and the present.
//
// Each run reports, per colour depth (the argument, 16 or 32):
//   median_ms, p99_ms, max_ms  over the 2000 timed passes;
//   x_floor                    the median over the floor's median (measured
//                              earlier in the same run at the same depth);
//   soldiers, projectiles      what was in the world at the end, so that a
//                              cheap run shows it was not an empty one.
// The benchmark's own time is the sum of the timed passes (manual time).
//
// Run from the repository root (or anywhere: the game's folder is found as
// the game finds it): build/bench_frames --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits.h>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/assets.h"
#include "app/bot_match.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/random.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "map_cases.h"

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kWarmUpMs = 60 * 1000;
constexpr int kTimedFrames = 2000;
constexpr int kFloorWidth = 800;
constexpr int kFloorHeight = 600;
constexpr uint32_t kRandomSeed = 2026;
const char* const kFloorName = "(empty 800x600)";
const char* const kReferenceName = "LONG HAUL";
// The generated layouts are played for less: their frames may be slow before
// the platform index, and each stops early at a wall-clock budget.
constexpr uint32_t kCaseWarmUpMs = 20 * 1000;
constexpr int kCaseTimedFrames = 500;
constexpr double kCaseBudgetSeconds = 40;

// Map name -> file for the generated layouts, written once into a folder of
// their own.
std::map<std::string, std::string>& caseFiles() {
    static std::map<std::string, std::string> files;
    return files;
}

std::map<int, double>& referenceMedians() {
    static std::map<int, double> medians;
    return medians;
}

// The median of the floor per colour depth, for the ratio of later runs.
std::map<int, double>& floorMedians() {
    static std::map<int, double> medians;
    return medians;
}

// Starts the whole program on the headless backend at the given depth, or
// keeps the one already running at that depth.
bool ensureProgram(int bits) {
    static int runningBits = 0;
    if (runningBits == bits) return true;
    if (runningBits != 0) shutdownProgram();
    runningBits = 0;
    resetToHeadless();
    StartupOptions options;
    options.fullscreen = false;
    options.colourDepthOption = bits == 32 ? 1 : 0;
    // The console echoes its log to standard output; keep the table readable.
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    const bool started = startProgram(options);
    std::fflush(stdout);
    if (savedStdout >= 0) dup2(savedStdout, STDOUT_FILENO);
    if (savedStdout >= 0) close(savedStdout);
    if (devNull >= 0) close(devNull);
    if (!started) return false;
    runningBits = bits;
    return true;
}

// Starts the match; false when the map does not load.
bool startMatch(const std::string& mapName) {
    theApp().endGame();
    if (mapName == kFloorName) {
        theApp().newMap(kFloorWidth, kFloorHeight);
        if (!theApp().game()) return false;
        theApp().game()->editMode = 0;
        return true;
    }
    const auto generated = caseFiles().find(mapName);
    theApp().loadMap(generated != caseFiles().end() ? generated->second
                                                    : "Data\\Maps\\" + mapName + ".MAP",
                     false);
    return theApp().game() != nullptr;
}

// One simulated frame; a round that ended is started again so the world
// never goes quiet. Returns the wall-clock seconds of the pass.
double passOnce(const std::string& mapName, bool& ok) {
    if (!theApp().game() && !startMatch(mapName)) {
        ok = false;
        return 0;
    }
    handPlayersToBots(*theApp().game());
    headless::advanceClock(kFrameMs);
    const auto start = std::chrono::steady_clock::now();
    runPass();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

double percentile(std::vector<double> sorted, double fraction) {
    std::sort(sorted.begin(), sorted.end());
    const size_t at = std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())));
    return sorted[at];
}

void BM_Frame(benchmark::State& state, const std::string& mapName) {
    const int bits = int(state.range(0));
    const bool generated = caseFiles().count(mapName) != 0;
    const uint32_t warmUpMs = generated ? kCaseWarmUpMs : kWarmUpMs;
    const int timedFrames = generated ? kCaseTimedFrames : kTimedFrames;
    const double budget = generated ? kCaseBudgetSeconds : 1e9;
    if (!ensureProgram(bits)) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        seedRandom(kRandomSeed);
        if (!startMatch(mapName)) {
            state.SkipWithError("the map did not load");
            return;
        }
        bool ok = true;
        double spent = 0;
        for (uint32_t t = 0; t < warmUpMs && ok && spent < budget; t += kFrameMs)
            spent += passOnce(mapName, ok);
        std::vector<double> seconds;
        seconds.reserve(size_t(timedFrames));
        spent = 0;
        for (int i = 0; i < timedFrames && ok && (i < 5 || spent < budget); ++i) {
            seconds.push_back(passOnce(mapName, ok));
            spent += seconds.back();
        }
        if (!ok) {
            state.SkipWithError("the map stopped loading during the run");
            return;
        }
        double total = 0;
        for (double s : seconds) total += s;
        state.SetIterationTime(total);

        const double medianMs = percentile(seconds, 0.5) * 1000;
        state.counters["median_ms"] = medianMs;
        state.counters["p99_ms"] = percentile(seconds, 0.99) * 1000;
        state.counters["max_ms"] = *std::max_element(seconds.begin(), seconds.end()) * 1000;
        if (mapName == kFloorName)
            floorMedians()[bits] = medianMs;
        else if (floorMedians().count(bits))
            state.counters["x_floor"] = medianMs / floorMedians()[bits];
        if (mapName == kReferenceName)
            referenceMedians()[bits] = medianMs;
        else if (referenceMedians().count(bits))
            state.counters["x_longhaul"] = medianMs / referenceMedians()[bits];
        state.counters["frames"] = double(seconds.size());
        const Game* game = theApp().game();
        state.counters["soldiers"] = game ? double(game->soldiers.size()) : 0;
        state.counters["projectiles"] = game ? double(game->projectiles.size()) : 0;
    }
    theApp().endGame();
}

// Registers the floor first, then one benchmark per map, so each map's ratio
// can use the floor of the same run.
bool registerFrameBenchmarks() {
    char self[PATH_MAX] = {0};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || !enterGameFolder(self)) return false;
    std::vector<std::string> maps = shippedMapNames();
    maps.insert(maps.begin(), kFloorName);
    for (const std::string& name : maps) {
        benchmark::RegisterBenchmark(("BM_Frame/" + name).c_str(), BM_Frame, name)
            ->ArgName("bits")
            ->Arg(16)
            ->Arg(32)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    // The generated layouts, at 16 bits, after LONG HAUL so that each can be
    // given as a multiple of it.
    char folder[] = "/tmp/qf_bench_maps_XXXXXX";
    if (!mkdtemp(folder)) return true;
    const bool unbounded = std::getenv("QF_BENCH_SLOW") != nullptr;
    int index = 0;
    for (const bench_maps::Case& c : bench_maps::hostileCases(unbounded)) {
        const std::string file = std::string(folder) + "/CASE" + std::to_string(index++) + ".MAP";
        const std::vector<uint8_t> bytes = bench_maps::encode(c.spec);
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) continue;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        std::fclose(f);
        if (!written) continue;
        caseFiles()[c.name] = file;
        benchmark::RegisterBenchmark(("BM_Frame/" + c.name).c_str(), BM_Frame, c.name)
            ->ArgName("bits")
            ->Arg(16)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}

const bool g_registered = registerFrameBenchmarks();

}  // namespace
