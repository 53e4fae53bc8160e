// What a frame costs in a real window, beside the cheapest bare SDL2 loop
// that puts an 800x600 picture on screen. Needs a display (DISPLAY set, for
// example an Xvfb server); without one every benchmark is skipped.
//
// Vsync is off (SDL_RENDER_VSYNC=0), so each pass costs only its own work.
//
// BM_BareLoop: clear the renderer, upload a prepared 800x600 picture into a
// streaming texture, copy it to the window, present. The arguments choose:
//   picture  16 (RGB565) or 32 (XRGB8888) bits;
//   texture  16 (an RGB565 texture) or 32 (XRGB8888);
//   upload   0 SDL_UpdateTexture, 1 SDL_LockTexture and writing the texture's
//            own memory (converting a 16-bit picture into a 32-bit texture on
//            the way).
// A 16-bit picture in a 32-bit texture with SDL_UpdateTexture is converted
// into a buffer of our own first.
//
// BM_GameFrame: the whole program in a window on the SDL backend, ARENA with
// bots only (the player's soldier is handed to the bots), at /16 or /32:
// after 3 s of play, 600 passes of the main loop timed one by one.
//
// BM_SideBySide: the same game frame and the bare loops for a picture of its
// depth, taken in turns in one process, with the game's median over the
// cheapest bare loop's (x_cheapest): the figure to read, since the machine's
// load shifts between benchmarks run one after another.
//
// BM_LookSideBySide: BM_GameFrame with LOOK CLASSIC and LOOK MODERN taken in
// turns the same way, with MODERN's median over CLASSIC's (x_classic).
//
// BM_LookHeavySideBySide: the same with 16 soldiers and 500 projectiles.
//
// BM_LookMap/MAP: BM_LookSideBySide on each map of Data/Maps.
//
// Every benchmark reports median_ms over its timed passes and the renderer
// SDL chose. Run: DISPLAY=:81 build/bench_window --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <limits.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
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
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "quiet_start.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTimedPasses = 600;
constexpr uint32_t kWarmUpMs = 3000;

double medianMs(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2] * 1000;
}

void vsyncOff() { SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0"); }

// RGB565 rows written as XRGB8888, each channel widened by repeating its high
// bits, as SDL's own conversion does.
void widenToXrgb8888(const SDL_Surface* from, void* to, int toPitch) {
    for (int y = 0; y < from->h; ++y) {
        const uint16_t* in = reinterpret_cast<const uint16_t*>(
            static_cast<const uint8_t*>(from->pixels) + size_t(y) * size_t(from->pitch));
        uint32_t* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to) + size_t(y) * size_t(toPitch));
        for (int x = 0; x < from->w; ++x) {
            const uint32_t v = in[x];
            const uint32_t r = (v >> 11) & 0x1F;
            const uint32_t g = (v >> 5) & 0x3F;
            const uint32_t b = v & 0x1F;
            out[x] = ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
        }
    }
}

// A picture with some structure, so no upload path can take a short cut.
std::vector<uint8_t> makePicture(int bits) {
    const int bytes = bits / 8;
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * size_t(bytes));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t v = bits == 16 ? uint32_t((x * 7 + y * 13) & 0xFFFF)
                                          : uint32_t(x * 0x010203 + y * 0x030201) & 0xFFFFFF;
            std::memcpy(&picture[(size_t(y) * kWidth + size_t(x)) * size_t(bytes)], &v,
                        size_t(bytes));
        }
    return picture;
}

// One bare loop: its own window, renderer and streaming texture, and a
// prepared picture. pass() is one clear, upload, copy and present.
class BareLoop {
public:
    BareLoop(int pictureBits, int textureBits, bool lock)
        : pictureBits_(pictureBits), textureBits_(textureBits), lock_(lock) {
        vsyncOff();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        videoUp_ = true;
        window_ = SDL_CreateWindow("bare loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kWidth, kHeight, 0);
        renderer_ = window_ ? SDL_CreateRenderer(window_, -1, 0) : nullptr;
        const uint32_t format =
            textureBits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
        texture_ = renderer_ ? SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING,
                                                 kWidth, kHeight)
                             : nullptr;
        if (!texture_) return;
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        rendererName_ = info.name ? info.name : "?";
        picture_ = makePicture(pictureBits);
        source_ = SDL_CreateRGBSurfaceWithFormatFrom(picture_.data(), kWidth, kHeight, pictureBits,
                                                     kWidth * pictureBits / 8,
                                                     pictureBits == 16 ? SDL_PIXELFORMAT_RGB565
                                                                       : SDL_PIXELFORMAT_XRGB8888);
        converted_.resize(size_t(kWidth) * kHeight);
    }
    ~BareLoop() {
        if (source_) SDL_FreeSurface(source_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    BareLoop(const BareLoop&) = delete;
    BareLoop& operator=(const BareLoop&) = delete;

    bool ready() const { return source_ != nullptr; }
    const std::string& rendererName() const { return rendererName_; }

    // Returns the wall-clock seconds of the pass.
    double pass() {
        const auto start = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (lock_) {
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
                if (pictureBits_ == textureBits_) {
                    const int row = kWidth * pictureBits_ / 8;
                    for (int y = 0; y < kHeight; ++y)
                        std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch),
                                    picture_.data() + size_t(y) * size_t(row), size_t(row));
                } else {
                    widenToXrgb8888(source_, pixels, pitch);
                }
                SDL_UnlockTexture(texture_);
            }
        } else if (pictureBits_ == textureBits_) {
            SDL_UpdateTexture(texture_, nullptr, picture_.data(), kWidth * pictureBits_ / 8);
        } else {
            widenToXrgb8888(source_, converted_.data(), kWidth * 4);
            SDL_UpdateTexture(texture_, nullptr, converted_.data(), kWidth * 4);
        }
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(end - start).count();
    }

private:
    int pictureBits_, textureBits_;
    bool lock_;
    bool videoUp_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Surface* source_ = nullptr;
    std::vector<uint8_t> picture_;
    std::vector<uint32_t> converted_;
    std::string rendererName_;
};

void BM_BareLoop(benchmark::State& state) {
    const int pictureBits = int(state.range(0));
    const int textureBits = int(state.range(1));
    const bool lock = state.range(2) != 0;
    if (pictureBits == 32 && textureBits == 16) {
        state.SkipWithError("a 32-bit picture is not narrowed");
        return;
    }
    BareLoop loop(pictureBits, textureBits, lock);
    if (!loop.ready()) {
        state.SkipWithError("no display, window, renderer or texture");
        return;
    }
    state.SetLabel(loop.rendererName());
    std::vector<double> seconds;
    for (auto _ : state) seconds.push_back(loop.pass());
    if (!seconds.empty()) state.counters["median_ms"] = medianMs(seconds);
}
BENCHMARK(BM_BareLoop)
    ->ArgNames({"picture", "texture", "lock"})
    ->Args({16, 16, 0})
    ->Args({16, 16, 1})
    ->Args({16, 32, 0})
    ->Args({16, 32, 1})
    ->Args({32, 32, 0})
    ->Args({32, 32, 1})
    ->Iterations(kTimedPasses)
    ->Unit(benchmark::kMillisecond);

// Starts the whole program in a window on the SDL backend, the console's
// echo kept off the table.
bool startWindowedProgram(int bits) {
    vsyncOff();
    platform::setBackend(sdl::backend());
    StartupOptions options;
    options.fullscreen = false;
    options.colourDepthOption = bits == 32 ? 1 : 0;
    return startProgramQuietly(options);
}

constexpr const char* kArena = "ARENA.MAP";

// The path the game names a shipped map by.
std::string mapPath(const std::string& map) { return "Data\\Maps\\" + map; }

// Starts the program in a window with the map (of Data/Maps) played by bots
// for the warm-up; false (and the program shut down) when it did not start.
bool startMap(benchmark::State& state, int bits, const std::string& map) {
    char self[PATH_MAX] = {0};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || !enterGameFolder(self) || !startWindowedProgram(bits)) {
        state.SkipWithError("the program did not start in a window");
        shutdownProgram();
        return false;
    }
    seedRandom(2026);
    theApp().loadMap(mapPath(map), false);
    if (!theApp().game()) {
        state.SkipWithError("the map did not load");
        shutdownProgram();
        return false;
    }
    const uint32_t warmUpEnd = platform::clockMs() + kWarmUpMs;
    while (platform::clockMs() < warmUpEnd && theApp().game()) {
        handPlayersToBots(*theApp().game());
        runPass();
    }
    return true;
}
bool startArena(benchmark::State& state, int bits) { return startMap(state, bits, kArena); }

// One pass of the main loop on the map (started again if its round ended);
// returns its wall-clock seconds.
double mapPass(const std::string& map) {
    if (!theApp().game()) theApp().loadMap(mapPath(map), false);
    if (theApp().game()) handPlayersToBots(*theApp().game());
    const auto start = std::chrono::steady_clock::now();
    runPass();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}
double arenaPass() { return mapPass(kArena); }

void BM_GameFrame(benchmark::State& state) {
    const int bits = int(state.range(0));
    if (!startArena(state, bits)) return;
    std::vector<double> seconds;
    for (auto _ : state) seconds.push_back(arenaPass());
    state.counters["median_ms"] = medianMs(seconds);
    const Game* game = theApp().game();
    state.counters["soldiers"] = game ? double(game->soldiers.size()) : 0;
    shutdownProgram();
}
BENCHMARK(BM_GameFrame)
    ->ArgName("bits")
    ->Arg(16)
    ->Arg(32)
    ->Iterations(kTimedPasses)
    ->Unit(benchmark::kMillisecond);

// CLASSIC (look 0) and MODERN (look 1) on one map, taken in turns in one
// process as BM_SideBySide does, the heavy fight topped up before every pass
// when asked; x_classic is MODERN's median over CLASSIC's.
void lookSideBySide(benchmark::State& state, int bits, const std::string& map, bool heavy) {
    constexpr int kRounds = 20;
    constexpr int kTurn = 30;
    if (!startMap(state, bits, map)) return;
    std::vector<double> seconds[2];
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round)
            for (int look = 0; look < 2; ++look) {
                g_look = look == 1 ? kLookModern : kLookClassic;
                for (int i = 0; i < kTurn; ++i) {
                    if (Game* g = theApp().game(); g && heavy) keepHeavyFight(*g);
                    seconds[look].push_back(mapPass(map));
                }
            }
    }
    g_look = kLookClassic;
    state.counters["classic_ms"] = medianMs(seconds[0]);
    state.counters["modern_ms"] = medianMs(seconds[1]);
    state.counters["x_classic"] = medianMs(seconds[1]) / std::max(medianMs(seconds[0]), 1e-9);
    if (const Game* g = theApp().game()) {
        state.counters["soldiers"] = double(g->soldiers.size());
        state.counters["projectiles"] = double(g->projectiles.size());
    }
    shutdownProgram();
}

// BM_GameFrame with LOOK CLASSIC and LOOK MODERN in turns.
void BM_LookSideBySide(benchmark::State& state) {
    lookSideBySide(state, int(state.range(0)), kArena, false);
}
BENCHMARK(BM_LookSideBySide)
    ->ArgName("bits")
    ->Arg(16)
    ->Arg(32)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same in a heavy fight: before every pass ARENA is topped up to 16
// soldiers and 500 projectiles (heavy_fight.h), the same for both looks.
void BM_LookHeavySideBySide(benchmark::State& state) {
    lookSideBySide(state, int(state.range(0)), kArena, true);
}
BENCHMARK(BM_LookHeavySideBySide)
    ->ArgName("bits")
    ->Arg(16)
    ->Arg(32)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The map files shipped in Data/Maps, by file name, sorted: looked for from
// the executable's folder upwards, as the game finds its Data folder.
std::vector<std::string> shippedMaps() {
    std::vector<std::string> maps;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return maps;
    for (std::filesystem::path folder = self.parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        const std::filesystem::path data = folder / "Data" / "Maps";
        std::error_code missing;
        if (std::filesystem::is_directory(data, missing)) {
            for (const auto& e : std::filesystem::directory_iterator(data, missing))
                if (e.path().extension() == ".MAP") maps.push_back(e.path().filename().string());
            break;
        }
        if (folder == folder.root_path()) break;
    }
    std::sort(maps.begin(), maps.end());
    return maps;
}

// BM_LookMap/MAP: BM_LookSideBySide on every shipped map.
int registerMapBenchmarks() {
    for (const std::string& map : shippedMaps())
        benchmark::RegisterBenchmark(("BM_LookMap/" + map).c_str(),
                                     [map](benchmark::State& state) {
                                         lookSideBySide(state, int(state.range(0)), map, false);
                                     })
            ->ArgName("bits")
            ->Arg(16)
            ->Arg(32)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return 0;
}
const int kMapBenchmarks = registerMapBenchmarks();

// The game's frame and every bare loop for a picture of the same depth,
// taken in turns in one process (kRounds rounds of kTurn passes each), so
// that a change in the machine's load falls on all of them alike. Reports the
// median of each (game_ms; bare_T_L_ms for texture depth T and upload L, 0
// updated, 1 locked), the cheapest bare median and x_cheapest, the game's
// median over it.
void BM_SideBySide(benchmark::State& state) {
    constexpr int kRounds = 20;
    constexpr int kTurn = 30;
    const int bits = int(state.range(0));
    if (!startArena(state, bits)) return;
    struct Variant {
        int texture;
        bool lock;
        std::unique_ptr<BareLoop> loop;
        std::vector<double> seconds;
    };
    std::vector<Variant> variants;
    for (int texture : {16, 32})
        for (bool lock : {false, true})
            if (texture >= bits)
                variants.push_back(
                    {texture, lock, std::make_unique<BareLoop>(bits, texture, lock), {}});
    for (const Variant& v : variants)
        if (!v.loop->ready()) {
            state.SkipWithError("a bare loop has no window, renderer or texture");
            variants.clear();
            shutdownProgram();
            return;
        }
    std::vector<double> game;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (Variant& v : variants)
                for (int i = 0; i < kTurn; ++i) v.seconds.push_back(v.loop->pass());
            for (int i = 0; i < kTurn; ++i) game.push_back(arenaPass());
        }
    }
    const double gameMs = medianMs(game);
    double cheapest = 0;
    for (const Variant& v : variants) {
        const double ms = medianMs(v.seconds);
        state.counters["bare_" + std::to_string(v.texture) + "_" + (v.lock ? "1" : "0") + "_ms"] =
            ms;
        if (cheapest == 0 || ms < cheapest) cheapest = ms;
    }
    state.counters["game_ms"] = gameMs;
    state.counters["cheapest_ms"] = cheapest;
    state.counters["x_cheapest"] = cheapest > 0 ? gameMs / cheapest : 0;
    state.SetLabel(variants.empty() ? "" : variants.front().loop->rendererName());
    variants.clear();
    shutdownProgram();
}
BENCHMARK(BM_SideBySide)
    ->ArgName("bits")
    ->Arg(16)
    ->Arg(32)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
