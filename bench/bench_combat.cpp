// A play frame of a busy match beside an empty one, on the same 1600x1200 map
// with 10 platforms: 16 bots and 2000 live projectiles (falling particles,
// shrapnel flying through soldiers, bullets that ricochet and wound). The
// soldiers are made unhurtable so that every iteration sees the same crowd.
// Also: a frame in which every projectile ends, for lists of growing length,
// to show that removal stays linear.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "game/game.h"
#include "game/platform.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "soldier/soldier.h"
#include "weapons/impacts.h"

namespace {

constexpr int kMapWidth = 1600;
constexpr int kMapHeight = 1200;
constexpr uint32_t kFrameMs = 16;
constexpr size_t kLiveProjectiles = 2000;

struct PlatformBox {
    int x1, y1, x2, y2;
};
const PlatformBox kPlatforms[10] = {
    {0, 1150, 1600, 1190},  {100, 950, 500, 970},  {700, 950, 1100, 970}, {1200, 950, 1550, 970},
    {300, 750, 800, 770},   {950, 750, 1400, 770}, {50, 550, 450, 570},   {600, 500, 1000, 520},
    {1150, 550, 1550, 570}, {780, 300, 820, 500},
};

std::unique_ptr<Game> buildMap() {
    // The whole start-up on the headless backend, so that the frame draws into
    // a real canvas and display with the shared pictures.
    startHeadless(2, 1);
    headless::setClock(1000000);
    auto game = std::make_unique<Game>(0, false);
    game->setMapSize(kMapWidth, kMapHeight);
    for (const PlatformBox& b : kPlatforms) game->addPlatform(b.x1, b.y1, b.x2, b.y2, 1);
    return game;
}

void addCrowd(Game& game) {
    for (int i = 0; i < 16; ++i) {
        const PlatformBox& b = kPlatforms[i % 9];
        game.soldiers.emplace_back(&game);
        Soldier& s = game.soldiers.back();
        s.x = float(b.x1 + 20 + (i * 37) % (b.x2 - b.x1 - 40));
        s.y = float(b.y1 - 7);
        s.team = 1 + i % 2;
        s.roundWinner = true;  // cannot be hurt or removed
    }
}

void topUpProjectiles(Game& game) {
    while (game.projectiles.size() < kLiveProjectiles) {
        const float x = randomRange(20, kMapWidth - 20);
        const float y = randomRange(20, kMapHeight - 100);
        const float vx = randomRange(-0.4f, 0.4f);
        const float vy = randomRange(-0.4f, 0.4f);
        switch (gameRand() % 4) {
            case 0:
            case 1:
                game.spawnProjectile(x, y, vx * 0.2f, vy * 0.2f, 0.0001f, 3000, assets::spark);
                break;
            case 2:
                game.spawnProjectile(x, y, vx, vy, 0, 600, assets::smallFrag[0], true, 0, nullptr,
                                     bulletHit, nullptr, 0, 0, 6, 4, false);
                break;
            default:
                game.spawnProjectile(x, y, vx * 2, vy * 2, 0, 1100, assets::spark, true, 3,
                                     bulletRicochet, bulletHit, nullptr, 4, 3.5f, 5, 2, true);
                break;
        }
    }
}

void playFrame(Game& game) {
    headless::advanceClock(kFrameMs);
    game.core.frameDelta = kFrameMs;
    game.frame();
}

void BM_BusyPlayFrame(benchmark::State& state) {
    auto game = buildMap();
    addCrowd(*game);
    topUpProjectiles(*game);
    for (auto _ : state) {
        playFrame(*game);
        state.PauseTiming();
        topUpProjectiles(*game);
        state.ResumeTiming();
    }
    state.counters["projectiles"] = double(game->projectiles.size());
}
BENCHMARK(BM_BusyPlayFrame)->Unit(benchmark::kMillisecond);

void BM_EmptyPlayFrame(benchmark::State& state) {
    auto game = buildMap();
    for (auto _ : state) playFrame(*game);
}
BENCHMARK(BM_EmptyPlayFrame)->Unit(benchmark::kMillisecond);

// Every projectile of a list of n ends in the same frame.
void BM_FrameRemovingEveryProjectile(benchmark::State& state) {
    auto game = buildMap();
    const size_t n = size_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        game->projectiles.clear();
        for (size_t i = 0; i < n; ++i)
            game->spawnProjectile(float(i % kMapWidth), 100, 0, 0, 0, 0, assets::spark);
        state.ResumeTiming();
        playFrame(*game);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FrameRemovingEveryProjectile)
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
