// What one pass of the main loop costs in a real match, beside what it costs
// with nothing to simulate.
//
// The whole program is started on the headless backend (no vsync, so a pass
// costs only its own work). For each shipped map, bots play 60 simulated
// seconds at 16 ms frames (the player's soldier is handed to the bots too),
// then 2000 further passes are timed one by one with the wall clock. The
// floor is the same measurement on an empty 800x600 map in play: the canvas
// cleared, its view shown as the frame with the HUD over it, and the present
// (whose copy into the backend's own picture stands for a window's).
//
// Each run reports, per colour depth (the argument, 16 or 32):
//   median_ms, p99_ms, max_ms  over the 2000 timed passes;
//   limit_ms                   (floor only) the median of the limit;
//   x_floor, x_limit           the median over the median of the floor's
//                              medians, and of the limits (measured earlier in
//                              the same run at the same depth; with
//                              --benchmark_repetitions, over all repetitions);
//   soldiers, projectiles      what was in the world at the end, so that a
//                              cheap run shows it was not an empty one.
// The benchmark's own time is the sum of the timed passes (manual time).
//
// Run from the repository root (or anywhere: the game's folder is found as
// the game finds it): build/bench_frames --benchmark_counters_tabular=true
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <limits.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "game/game.h"
#include "gfx/display.h"
#include "gfx/pixels.h"
#include "gfx/sprite.h"
#include "map_cases.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "quiet_start.h"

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

// Warm-ups longer than kCaseWarmUpMs, by map name.
std::map<std::string, uint32_t>& caseWarmUps() {
    static std::map<std::string, uint32_t> warmUps;
    return warmUps;
}

std::map<int, double>& referenceMedians() {
    static std::map<int, double> medians;
    return medians;
}

// The floor's medians and the limits per colour depth, one per repetition,
// for the ratios of later runs.
std::map<int, std::vector<double>>& floorMedians() {
    static std::map<int, std::vector<double>> medians;
    return medians;
}
std::map<int, std::vector<double>>& limitMedians() {
    static std::map<int, std::vector<double>> medians;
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
    if (!startProgramQuietly(options)) return false;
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

double median(const std::vector<double>& values) { return percentile(values, 0.5); }

// The limit: the floor's canvas view filled white and copied whole into the
// back buffer, each repetition timed alone. Returns its median in seconds.
double measureLimit() {
    Game* game = theApp().game();
    Display* display = theApp().display();
    if (!game || !game->canvas() || !display) return 0;
    SDL_Surface* canvas = game->canvas()->surface();
    SDL_Surface* buffer = display->backBuffer();
    if (!canvas || !buffer || canvas->pitch != buffer->pitch || canvas->h != buffer->h) return 0;
    const Rect whole{0, 0, canvas->w, canvas->h};
    const uint32_t white = pixels::mapColour(canvas, kWhite);
    const size_t bytes = size_t(canvas->pitch) * size_t(canvas->h);
    std::vector<double> seconds;
    seconds.reserve(kTimedFrames);
    for (int i = 0; i < kTimedFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pixels::fillRect(canvas, whole, white);
        std::memcpy(buffer->pixels, canvas->pixels, bytes);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    return median(seconds);
}

void BM_Frame(benchmark::State& state, const std::string& mapName) {
    const int bits = int(state.range(0));
    const bool generated = caseFiles().count(mapName) != 0;
    const uint32_t warmUpMs = caseWarmUps().count(mapName) ? caseWarmUps()[mapName]
                              : generated                  ? kCaseWarmUpMs
                                                           : kWarmUpMs;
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
        if (mapName == kFloorName) {
            floorMedians()[bits].push_back(medianMs);
            const double limitMs = measureLimit() * 1000;
            limitMedians()[bits].push_back(limitMs);
            state.counters["limit_ms"] = limitMs;
        } else if (floorMedians().count(bits)) {
            state.counters["x_floor"] = medianMs / median(floorMedians()[bits]);
        }
        if (limitMedians().count(bits) && median(limitMedians()[bits]) > 0)
            state.counters["x_limit"] = medianMs / median(limitMedians()[bits]);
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
    static char folder[] = "/tmp/qf_bench_maps_XXXXXX";
    if (!mkdtemp(folder)) return true;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
    for (const bench_maps::Case& c : bench_maps::hostileCases())
        images.emplace_back(c.name, bench_maps::encode(c.layout));
    // LONG HAUL crowded: the map's MAXCLIENTS raised; soldiers come in one
    // per 1.5 s, so the warm-up waits for all of them (and the round goes on).
    {
        std::ifstream in(resolvePath("Data\\Maps\\LONG HAUL.MAP"), std::ios::binary);
        const std::vector<uint8_t> longHaul((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
        for (int32_t soldiers : {32, kMaxSoldiers}) {
            if (longHaul.size() < 44) break;
            std::vector<uint8_t> crowded = longHaul;
            auto put = [&crowded](size_t at, uint32_t v) {
                for (int i = 0; i < 4; ++i) crowded[at + size_t(i)] = uint8_t(v >> (8 * i));
            };
            put(40, uint32_t(soldiers));
            // The frag limit (the last field) as high as it goes, so the
            // round does not end before the crowd is in.
            put(crowded.size() - 4, uint32_t(kMaxFragLimit));
            const std::string name = "LONG HAUL, " + std::to_string(soldiers) + " soldiers";
            caseWarmUps()[name] = uint32_t(soldiers) * kSpawnIntervalMs + kCaseWarmUpMs;
            images.emplace_back(name, crowded);
        }
    }
    for (int32_t soldiers : {32, kMaxSoldiers}) {
        const std::string name = std::to_string(soldiers) + " soldiers in sealed boxes";
        caseWarmUps()[name] = uint32_t(soldiers) * kSpawnIntervalMs + kCaseWarmUpMs;
        images.emplace_back(name, bench_maps::encode(bench_maps::sealedBoxes(soldiers)));
    }
    int index = 0;
    for (const auto& image : images) {
        const std::string file = std::string(folder) + "/CASE" + std::to_string(index++) + ".MAP";
        const std::vector<uint8_t>& bytes = image.second;
        const std::string& name = image.first;
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) continue;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        std::fclose(f);
        if (!written) continue;
        caseFiles()[name] = file;
        benchmark::RegisterBenchmark(("BM_Frame/" + name).c_str(), BM_Frame, name)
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
