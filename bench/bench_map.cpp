// The cost of big maps, each beside its small reference:
//   - loading a 6400x4800 map of 300 platforms (the Game built, the canvas
//     made white, every platform's picture made and its covered edges
//     erased) beside the same map cut down to its first 10 platforms;
//   - one frame of an idle editor on that big map beside one frame of an idle
//     editor on an empty 800x600 map: only the view is cleared and drawn, so
//     the two should be close.
// The program is started on the headless backend (16-bit display, the
// repository's pictures), so the pictures are real.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "game/game.h"
#include "game/platform.h"
#include "headless_start.h"
#include "map_cases.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "presentation/map_scene.h"

namespace {

constexpr int kBigWidth = 6400;
constexpr int kBigHeight = 4800;

struct Writer {
    std::vector<uint8_t> b;
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
};

// A map file of the given size with `platforms` platforms that overlap as
// hand-made maps do: long floors, ledges and blocks scattered over the map,
// the same layout for every call (the first n of a bigger map are the map
// of n).
std::vector<uint8_t> makeMap(int width, int height, int platforms) {
    seedRandom(42);
    Writer w;
    w.i32(width);
    w.i32(height);
    w.i32(0);
    w.i32(0);
    w.i32(800);
    w.i32(600);
    for (float v : {620.f, 350.f, 300.f, 400.f}) w.f32(v);
    w.i32(8);
    w.u32(0);
    w.u32(0);
    w.i32(platforms);
    for (int i = 0; i < platforms; ++i) {
        const int pw = 40 + gameRand() % 560, ph = 16 + gameRand() % 104;
        const int x = gameRand() % (width - pw), y = gameRand() % (height - ph);
        w.i32(pw);
        w.i32(ph);
        w.f32(float(x));
        w.f32(float(y));
        w.f32(float(x + pw));
        w.f32(float(y + ph));
    }
    w.i32(0);
    w.i32(2);
    w.i32(12);
    return w.b;
}

void BM_LoadMap(benchmark::State& state) {
    startHeadlessOnce();
    const std::vector<uint8_t> image = makeMap(kBigWidth, kBigHeight, int(state.range(0)));
    for (auto _ : state) {
        Game game(0, false);
        if (game.loadMapFromMemory(image.data(), image.size()) != MapLoadResult::Loaded)
            state.SkipWithError("the map was refused");
        benchmark::DoNotOptimize(game.platforms().size());
    }
}
BENCHMARK(BM_LoadMap)->Arg(10)->Arg(300)->Unit(benchmark::kMillisecond);

// Arguments: map width, height, platforms.
void BM_IdleEditorFrame(benchmark::State& state) {
    startHeadlessOnce();
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::vector<uint8_t> image = makeMap(width, height, int(state.range(2)));
    Game game(1, false);
    if (game.loadMapFromMemory(image.data(), image.size()) != MapLoadResult::Loaded) {
        state.SkipWithError("the map was refused");
        return;
    }
    game.editMode = 1;
    game.centreView(width / 2, height / 2);
    headless::setCursor(400, 300);
    for (auto _ : state) game.frame();
    int visible = 0;
    for (const Platform* p : game.platforms())
        if (p->right > game.view.left && p->left < game.view.right && p->bottom > game.view.top &&
            p->top < game.view.bottom)
            ++visible;
    state.counters["visible"] = visible;
}
BENCHMARK(BM_IdleEditorFrame)
    ->Args({800, 600, 0})
    ->Args({kBigWidth, kBigHeight, 300})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// What every load pays before its first platform: the Game itself, and the
// white canvas of the big map.
void BM_NewGame(benchmark::State& state) {
    startHeadlessOnce();
    for (auto _ : state) {
        Game game(0, false);
        benchmark::DoNotOptimize(game.weapons[0]);
    }
}
BENCHMARK(BM_NewGame)->Unit(benchmark::kMillisecond);

void BM_BigCanvas(benchmark::State& state) {
    startHeadlessOnce();
    Game game(0, false);
    for (auto _ : state) game.setMapSize(kBigWidth, kBigHeight);
}
BENCHMARK(BM_BigCanvas)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// From the file's bytes to the first frame, for each hostile layout and each
// shipped map: the Game built, the whole file checked and applied (pictures
// and covered edges included), and the first frame of play drawn. The Game's
// destruction afterwards is not timed. The slow layouts of the old loader
// run once.
void BM_LoadCase(benchmark::State& state, const std::vector<uint8_t>& image) {
    startHeadlessOnce();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto game = std::make_unique<Game>(0, false);
        if (game->loadMapFromMemory(image.data(), image.size()) != MapLoadResult::Loaded) {
            state.SkipWithError(game->loadError.c_str());
            return;
        }
        headless::advanceClock(16);
        game->core.frameDelta = 16;
        game->frame();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        benchmark::DoNotOptimize(game->platforms().size());
    }
    state.counters["KB"] = double(image.size()) / 1024;
}

// Every shipped map and generated layout, by name, read or made once; `slow`
// marks the layouts the old loader took long over (more than 500 platforms).
struct MapCase {
    std::string name;
    std::vector<uint8_t> bytes;
    bool slow;
};
const std::vector<MapCase>& mapCases() {
    static const std::vector<MapCase> cases = [] {
        std::vector<MapCase> all;
        char exe[PATH_MAX] = {};
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0 || !enterGameFolder(exe)) return all;
        for (const std::string& name : shippedMapNames())
            all.push_back({name, fileBytes(resolvePath("Data\\Maps\\" + name + ".MAP")), false});
        for (const bench_maps::Case& c : bench_maps::hostileCases())
            all.push_back({c.name, bench_maps::encode(c.layout), c.layout.platforms.size() > 500});
        return all;
    }();
    return cases;
}

bool registerLoadCases() {
    for (const MapCase& c : mapCases()) {
        auto* b =
            benchmark::RegisterBenchmark(("BM_LoadCase/" + c.name).c_str(), BM_LoadCase, c.bytes);
        b->UseManualTime()->Unit(benchmark::kMillisecond);
        if (c.slow) b->Iterations(3);
    }
    return true;
}

const bool g_loadCasesRegistered = registerLoadCases();

// The cost of one Projectile::update against the number of platforms: n
// platforms at random over the largest canvas (the first argument: 0 for
// 16x16 blocks, as thin as real maps are; 1 for sizes up to 400x48, which at
// 20000 cover every point three times over), 2000 falling, bouncing sparks
// and items scattered over it, every one updated once per 16 ms frame. The
// records are put back to their start before each frame, so every frame does
// the same work; only the updates are timed.
void BM_ProjectileCost(benchmark::State& state) {
    startHeadlessOnce();
    const int platforms = int(state.range(1));
    const int w = bench_maps::kHugeWidth, h = bench_maps::kHugeHeight;
    const std::vector<uint8_t> image =
        bench_maps::encode(state.range(0) == 0 ? bench_maps::smallBlocks(platforms, w, h, 21)
                                               : bench_maps::scattered(platforms, w, h, 21));
    Game game(0, false);
    if (game.loadMapFromMemory(image.data(), image.size()) != MapLoadResult::Loaded) {
        state.SkipWithError(game.loadError.c_str());
        return;
    }
    seedRandom(5);
    for (int i = 0; i < 2000; ++i) {
        const float x = randomRange(10, bench_maps::kHugeWidth - 10);
        const float y = randomRange(10, bench_maps::kHugeHeight - 10);
        game.spawnProjectile(x, y, randomRange(-0.3f, 0.3f), randomRange(-0.3f, 0.3f), 0.0002f,
                             1000000, i % 2 ? assets::spark : assets::item[i % 8]);
    }
    const std::deque<Projectile> start = game.projectiles;
    double seconds = 0;
    size_t updates = 0;
    for (auto _ : state) {
        game.projectiles = start;
        headless::advanceClock(16);
        game.core.frameDelta = 16;
        const auto t0 = std::chrono::steady_clock::now();
        for (Projectile& p : game.projectiles) benchmark::DoNotOptimize(p.update());
        const auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        seconds += s;
        updates += game.projectiles.size();
    }
    state.counters["ns_per_projectile"] = updates ? seconds * 1e9 / double(updates) : 0;
}
BENCHMARK(BM_ProjectileCost)
    ->ArgNames({"dense", "platforms"})
    ->ArgsProduct({{0, 1}, {10, 100, 1000, 20000}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// What a platform added in the editor costs the next step of the world on
// the dense map of 20000: the index enters it, and the first cast after
// it lays the changed cells out again for the steps (then the platform is
// removed and the next cast does the same), so that an iteration is two
// edits and two casts. Beside it, the same cast with no edit between.
void BM_CastAfterEdit(benchmark::State& state) {
    startHeadlessOnce();
    const bool edit = state.range(0) != 0;
    const std::vector<uint8_t> image = bench_maps::encode(
        bench_maps::scattered(20000, bench_maps::kHugeWidth, bench_maps::kHugeHeight, 21));
    Game game(0, false);
    if (game.loadMapFromMemory(image.data(), image.size()) != MapLoadResult::Loaded) {
        state.SkipWithError(game.loadError.c_str());
        return;
    }
    float x = 0, y = 0;
    for (auto _ : state) {
        Platform* p = edit ? game.addPlatform(4000, 2000, 4100, 2030, 1) : nullptr;
        benchmark::DoNotOptimize(game.castSegment(4050, 1900, 4050, 2100, x, y, false));
        if (p) game.removePlatform(p);
        benchmark::DoNotOptimize(game.castSegment(4050, 1900, 4050, 2100, x, y, false));
    }
    state.counters["cell_places"] = double(game.platformIndex().entryCount());
}
BENCHMARK(BM_CastAfterEdit)->ArgName("edit")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One frame's clearing of the view and drawing of the platforms into it, on
// each generated layout and shipped map, the view at the middle of the map:
// the part of the frame the platform count and overlap decide. The argument
// is the way: 0 as the game chooses, -1 every picture copied, 1 the view
// copied from the platform layer (its blocks drawn in the first pass).
void BM_ViewPlatforms(benchmark::State& state, const std::vector<uint8_t>& image) {
    startHeadlessOnce();
    Game game(0, false);
    if (game.loadMapFromMemory(image.data(), image.size()) != MapLoadResult::Loaded) {
        state.SkipWithError(game.loadError.c_str());
        return;
    }
    scenePictureOf(game).layerUse = int(state.range(0));
    game.centreView(game.mapWidth() / 2, game.mapHeight() / 2);
    const ViewRect view = game.usableView();
    for (auto _ : state) {
        clearAndDrawPlatforms(game, view);
        benchmark::ClobberMemory();
    }
}

bool registerViewPlatforms() {
    for (const MapCase& c : mapCases())
        benchmark::RegisterBenchmark(("BM_ViewPlatforms/" + c.name).c_str(), BM_ViewPlatforms,
                                     c.bytes)
            ->ArgName("way")
            ->Arg(0)
            ->Arg(-1)
            ->Arg(1)
            ->Unit(benchmark::kMicrosecond);
    return true;
}

const bool g_viewPlatformsRegistered = registerViewPlatforms();

}  // namespace

namespace {

// A whole frame (drawn) of a 3200x1200 map whose floor holds n item
// spawners and nothing else: every item lies on the floor, so the frame's
// cost beyond an empty map's is the items'. ns_per_item shows whether that
// cost grows linearly with their number (the same figure for every n).
void BM_ItemsFrame(benchmark::State& state) {
    startHeadlessOnce();
    const int items = int(state.range(0));
    bench_maps::MapLayout m;
    m.width = 3200;
    m.height = 1200;
    m.platforms.push_back({0, m.height - 40, m.width, m.height});
    bench_maps::addItems(m, items);
    const std::vector<uint8_t> image = bench_maps::encode(m);
    Game game(0, false);
    if (game.loadMapFromMemory(image.data(), image.size()) != MapLoadResult::Loaded) {
        state.SkipWithError(game.loadError.c_str());
        return;
    }
    // The items appear in the first frame and fall onto the floor.
    for (int i = 0; i < 300; ++i) {
        headless::advanceClock(16);
        g_frameDelta = 16;
        game.frame();
    }
    if (game.projectiles.size() != size_t(items)) {
        state.SkipWithError("the items are not all lying on the map");
        return;
    }
    for (auto _ : state) {
        headless::advanceClock(16);
        g_frameDelta = 16;
        game.frame();
    }
    state.counters["ns_per_item"] =
        benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate |
                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_ItemsFrame)->Arg(0)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
