// What replaying a demo costs: /timedemo's way (every frame simulated and
// drawn into the back buffer and presented, one frame per main-loop pass)
// beside the bare simulation of the same frames (Game::stepFrame without
// drawing), and what recording costs in memory.
//
// The whole program is started on the headless backend (no vsync). Once per
// run, a 10-minute match (37500 frames of 16 ms) is played live on TWIN
// TOWERS with a scripted player and the bots and recorded as the game records
// every match; both replays then play that record. Counters:
//   fps                 frames replayed per second of wall time
//   ms_per_10min_match  wall time of one whole replay of the 10 minutes
//   checksum_ok         1 when the replay ended on the live match's checksum
// BM_RecordingMemory plays a 30-minute match (112500 frames) live and reports
// the record's size: frame_bytes (the packed frames), demo_bytes (the whole
// file: map, settings, frames) and rss_growth_kb (the process's resident
// memory after the match over before it, which includes the world's own);
// BM_RecordingMemoryUnmetered the frames of 30 minutes at 5000 frames a second.
//
// Run from the repository root: build/bench_demo --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/demo_session.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/game.h"
#include "live_match.h"
#include "platform/headless/headless.h"
#include "record/demo_file.h"

namespace {

constexpr uint32_t kFrameMs = kLiveFrameMs;
constexpr int kTenMinuteFrames = 10 * 60 * 1000 / kFrameMs;
constexpr int kThirtyMinuteFrames = 30 * 60 * 1000 / kFrameMs;
constexpr uint32_t kSeed = 2026;

std::string benchFolder() {
    static const std::string folder = liveMatchFolder("quillfray-bench-demo");
    return folder;
}

void playLive(int frames) { playLiveMatch(frames, kSeed, benchFolder()); }

struct Recorded {
    Demo demo;
    bool ready = false;
};

Recorded& tenMinuteMatch() {
    static Recorded r;
    if (!r.ready) {
        playLive(kTenMinuteFrames);
        std::string message;
        r.ready = loadDemoFile(benchFolder() + "/LAST.DEM", "LAST.DEM", r.demo, message) ==
                  DemoLoad::Read;
        if (!r.ready) std::fprintf(stderr, "%s\n", message.c_str());
    }
    return r;
}

void BM_Timedemo(benchmark::State& state) {
    Recorded& r = tenMinuteMatch();
    if (!r.ready) {
        state.SkipWithError("no recorded match");
        return;
    }
    bool same = true;
    double totalMs = 0;
    size_t frames = 0;
    for (auto _ : state) {
        DemoSession& demos = theApp().demos();
        const auto begin = std::chrono::steady_clock::now();
        demos.play(benchFolder() + "/LAST.DEM", "LAST.DEM", true);
        while (theApp().game()) runPass();
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - begin).count();
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        frames += demos.lastPlayedFrames();
        same = same && demos.lastPlayedChecksum() == r.demo.checksum;
    }
    state.counters["fps"] = double(frames) * 1000.0 / totalMs;
    state.counters["ms_per_10min_match"] = totalMs / double(state.iterations());
    state.counters["checksum_ok"] = same ? 1 : 0;
}

void BM_BareSimulation(benchmark::State& state) {
    Recorded& r = tenMinuteMatch();
    if (!r.ready) {
        state.SkipWithError("no recorded match");
        return;
    }
    bool same = true;
    double totalMs = 0;
    size_t frames = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        std::string why;
        std::unique_ptr<Game> game(newMatchFromStart(r.demo.start, why));
        FrameReader reader(r.demo.frames.bytes().data(), r.demo.frames.byteSize());
        FrameRecord f;
        while (!game->over && reader.next(f)) {
            game->stepFrame(f, false);
            ++frames;
        }
        const uint32_t checksum = game->checksum();
        game.reset();
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - begin).count();
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        same = same && checksum == r.demo.checksum;
    }
    state.counters["fps"] = double(frames) * 1000.0 / totalMs;
    state.counters["ms_per_10min_match"] = totalMs / double(state.iterations());
    state.counters["checksum_ok"] = same ? 1 : 0;
}

void BM_RecordingMemory(benchmark::State& state) {
    for (auto _ : state) {
        const long before = residentKb();
        playLive(kThirtyMinuteFrames);
        const long after = residentKb();
        const std::vector<uint8_t>& bytes = theApp().demos().lastMatchBytes();
        Demo demo;
        std::string why;
        uint32_t version = 0;
        parseDemo(bytes.data(), bytes.size(), demo, why, version);
        state.counters["frames"] = double(theApp().demos().lastMatchFrames());
        state.counters["frame_bytes"] = double(demo.frames.byteSize());
        state.counters["demo_bytes"] = double(bytes.size());
        state.counters["rss_growth_kb"] = double(after - before);
    }
}

// The record of 30 minutes of a loop that no display meters (5000 frames a
// second, deltas of 0 and 1 ms), the keys changing ten times a second: what
// the packing costs where a frame holds almost nothing.
void BM_RecordingMemoryUnmetered(benchmark::State& state) {
    constexpr int kFramesPerSecond = 5000;
    constexpr int kFrames = 30 * 60 * kFramesPerSecond;
    for (auto _ : state) {
        FrameLog log;
        FrameRecord f;
        for (int i = 0; i < kFrames; ++i) {
            f.delta = i % 5 == 4 ? 1 : 0;
            f.input[0].buttons = uint8_t((i / (kFramesPerSecond / 10)) % 7 + 1);
            log.append(f);
        }
        state.counters["frames"] = double(log.frameCount());
        state.counters["frame_bytes"] = double(log.byteSize());
    }
}

}  // namespace

BENCHMARK(BM_RecordingMemoryUnmetered)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Timedemo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSimulation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecordingMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
