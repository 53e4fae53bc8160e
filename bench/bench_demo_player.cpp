// What watching a demo costs: a seek in a 30-minute demo (today every seek
// steps from the demo's start, without drawing or sound, and draws its last
// frame), and a video of a one-minute demo as .MP4 and .WEBM.
//
// The whole program is started on the headless backend. Once per run a
// 30-minute match (112500 frames of 16 ms) is played live on TWIN TOWERS
// with a scripted player and the bots and recorded as every match is.
// BM_Seek plays it and seeks to a fixed series of places, forward and back.
// Counters:
//   median_ms, worst_ms  the wall time of one seek
//   stored_bytes         the memory the seek points hold
// BM_Render renders tests/demos/ARENA.DEM (59.4 s) as the /render option
// does. Counters:
//   seconds              wall time of the render
//   of_length            that time over the demo's length (the aim: 0.5 at most)
//
// Run from the repository root: build/bench_demo_player --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/demo_player.h"
#include "app/demo_session.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/video_encoder.h"
#include "app/video_render.h"
#include "console/console.h"
#include "live_match.h"
#include "platform/headless/headless.h"

namespace {

constexpr uint32_t kFrameMs = kLiveFrameMs;
constexpr int kThirtyMinuteFrames = 30 * 60 * 1000 / kFrameMs;
constexpr uint32_t kSeed = 2026;
// Where the seeks go, as parts of the demo's length: forward and back, near
// both ends and across the middle.
constexpr double kSeekPlaces[] = {0.5, 0.1, 0.9, 0.3, 0.7, 0.05, 0.95, 0.6, 0.2, 0.8};

std::string benchFolder() {
    static const std::string folder = liveMatchFolder("quillfray-bench-demo-player");
    return folder;
}

void playLive(int frames) { playLiveMatch(frames, kSeed, benchFolder()); }

void BM_Seek(benchmark::State& state) {
    playLive(kThirtyMinuteFrames);
    const std::string demo = benchFolder() + "/LAST.DEM";
    std::vector<double> ms;
    for (auto _ : state) {
        if (!theApp().demos().play(demo, "LAST.DEM", false)) {
            state.SkipWithError("the recorded match does not play");
            return;
        }
        for (double place : kSeekPlaces) {
            DemoPlayer* player = theApp().demos().player();
            if (!player) break;
            const uint64_t target = uint64_t(double(player->lengthMs()) * place);
            const auto begin = std::chrono::steady_clock::now();
            player->seekToMs(target);
            const auto end = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        }
        theApp().endGame();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["seeks"] = double(ms.size());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.empty() ? 0 : ms.back();
    state.counters["stored_bytes"] = 0;  // no world copies are kept yet
}

void BM_Render(benchmark::State& state, const char* file) {
    startHeadless(2, kSeed);
    if (!videoAvailable()) {
        state.SkipWithError("video is not available in this build");
        return;
    }
    RenderRequest r;
    r.demoPath = "tests/demos/ARENA.DEM";
    r.demoShown = "ARENA.DEM";
    r.outPath = benchFolder() + "/" + file;
    r.outShown = file;
    double seconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const bool rendered = renderDemo(r);
        const auto end = std::chrono::steady_clock::now();
        if (!rendered) {
            state.SkipWithError("the render failed");
            return;
        }
        seconds = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(seconds);
    }
    constexpr double kArenaSeconds = 59.4;
    state.counters["seconds"] = seconds;
    state.counters["of_length"] = seconds / kArenaSeconds;
}

}  // namespace

BENCHMARK(BM_Seek)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Render, mp4, "ARENA.MP4")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Render, webm, "ARENA.WEBM")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
