// What watching a demo costs: a seek in a 30-minute demo (from the nearest
// stored copy of the world, stepping without drawing or sound, drawing its
// last frame), the memory of those copies, and a video of a one-minute demo
// as .MP4 and .WEBM.
//
// The whole program is started on the headless backend. Once per run a
// 30-minute match (112500 frames of 16 ms) is played live on TWIN TOWERS
// with a scripted player and the bots and recorded as every match is.
// BM_Seek plays it: first one seek far forward at once (only the start's
// copy is there), then again, with passes of 16 ms until the look-ahead has
// been through the whole demo, and a fixed series of seeks forward and back.
// Counters:
//   median_ms, worst_ms  the wall time of one seek of the series
//   first_far_ms         the seek to 95 % at once after the start
//   ahead_passes         passes until the look-ahead reached the end
//   ahead_pass_ms        a pass while it runs (median; ahead_worst_ms the worst)
//   plain_pass_ms        a pass after it (median)
//   copies, spacing_ms   the copies stored, and their spacing in demo time
//   stored_MB            the memory they hold, as the store reckons it (the
//                        limit binds this figure)
//   freed_MB             that reckoning of all but the start's copy, and
//   heap_freed_MB        what malloc got back when they went
// BM_Render renders tests/demos/ARENA.DEM (59.4 s) as the /render option
// does. Counters:
//   seconds              wall time of the render
//   of_length            that time over the demo's length (the aim: 0.5 at most)
//
// Run from the repository root: build/bench_demo_player --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <malloc.h>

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
// The first seek of a playback, before any pass: near the end.
constexpr double kFirstSeekPlace = 0.95;
// Passes timed once the look-ahead is done, for the cost of a pass alone.
constexpr int kPlainPasses = 120;

std::string benchFolder() {
    static const std::string folder = liveMatchFolder("quillfray-bench-demo-player");
    return folder;
}

void playLive(int frames) { playLiveMatch(frames, kSeed, benchFolder()); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

template <typename F>
double millisecondsOf(F&& f) {
    const auto begin = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

// Bytes malloc hands out now.
double heapInUse() { return double(mallinfo2().uordblks); }

bool playRecorded(benchmark::State& state) {
    if (theApp().demos().play(benchFolder() + "/LAST.DEM", "LAST.DEM", false)) return true;
    state.SkipWithError("the recorded match does not play");
    return false;
}

// One pass of the program with the playback in it.
void pass() {
    headless::advanceClock(kFrameMs);
    runPass();
}

void BM_Seek(benchmark::State& state) {
    playLive(kThirtyMinuteFrames);
    std::vector<double> seeks, firstFar, lookAheadPasses, plainPasses;
    double passesToLookAhead = 0, stored = 0, copies = 0, spacing = 0, heapFreed = 0,
           storeFreed = 0;
    for (auto _ : state) {
        // The first seek in a demo just started, far forward: only the
        // start's copy is there, the seek steps the whole way.
        if (!playRecorded(state)) return;
        DemoPlayer* player = theApp().demos().player();
        const uint64_t far = uint64_t(double(player->lengthMs()) * kFirstSeekPlace);
        firstFar.push_back(millisecondsOf([&] { player->seekToMs(far); }));
        theApp().endGame();

        // Plays on while the look-ahead runs through the demo, then seeks.
        if (!playRecorded(state)) return;
        player = theApp().demos().player();
        int passes = 0;
        while (theApp().demos().player() && player->lookedAhead() < player->frameCount()) {
            lookAheadPasses.push_back(millisecondsOf(pass));
            ++passes;
        }
        passesToLookAhead = passes;
        for (int i = 0; i < kPlainPasses && theApp().demos().player(); ++i)
            plainPasses.push_back(millisecondsOf(pass));
        for (double place : kSeekPlaces) {
            player = theApp().demos().player();
            if (!player) break;
            const uint64_t target = uint64_t(double(player->lengthMs()) * place);
            seeks.push_back(millisecondsOf([&] { player->seekToMs(target); }));
        }
        player = theApp().demos().player();
        if (!player) {
            state.SkipWithError("a seek ended the playback");
            return;
        }
        SeekStore& store = player->seekStore();
        stored = double(store.bytes());
        copies = double(store.count());
        spacing = double(store.spacingMs());
        // The memory the copies hold as malloc sees it: what letting all
        // but the start's go gives back, beside the store's own reckoning
        // of the same.
        const double before = heapInUse();
        store.setLimit(0);
        heapFreed = before - heapInUse();
        storeFreed = stored - double(store.bytes());
        theApp().endGame();
    }
    state.counters["seeks"] = double(seeks.size());
    state.counters["median_ms"] = median(seeks);
    state.counters["worst_ms"] = worst(seeks);
    state.counters["first_far_ms"] = worst(firstFar);
    state.counters["ahead_passes"] = passesToLookAhead;
    state.counters["ahead_pass_ms"] = median(lookAheadPasses);
    state.counters["ahead_worst_ms"] = worst(lookAheadPasses);
    state.counters["plain_pass_ms"] = median(plainPasses);
    state.counters["copies"] = copies;
    state.counters["spacing_ms"] = spacing;
    state.counters["stored_MB"] = stored / double(1 << 20);
    state.counters["freed_MB"] = storeFreed / double(1 << 20);
    state.counters["heap_freed_MB"] = heapFreed / double(1 << 20);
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
