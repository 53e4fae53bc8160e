// Two runs of the same match from the same seed, with the clock stepped at a
// fixed frame delta, end in the same world.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "test_support.h"

namespace {

constexpr uint32_t kFrameMs = 16;
// At 16 ms a frame this is 160,000 ms, or 160 seconds on the stepped clock.
constexpr int kFrames = 10000;

// Running 64-bit hash: each byte is xored in, then multiplied, wrapping on overflow, so the order
// of the add calls matters as much as the values.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    template <typename T>
    void add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    }
};

// Fields are hashed by their raw bytes, so even a last-bit difference in a coordinate changes the
// result. The container sizes go in too, and elements count in their stored order.
uint64_t worldHash(const Game& game) {
    Fnv f;
    f.add(game.soldiers.size());
    for (const Soldier& s : game.soldiers) {
        f.add(s.x);
        f.add(s.y);
        f.add(s.vy);
        f.add(s.team);
        f.add(s.frags);
        f.add(s.health);
        f.add(s.armourPoints);
        f.add(s.currentWeapon);
        f.add(s.aimAngle[0]);
        f.add(s.botMode);
    }
    f.add(game.projectiles.size());
    for (const Projectile& p : game.projectiles) {
        f.add(p.x);
        f.add(p.y);
        f.add(p.vx);
        f.add(p.vy);
        f.add(p.expiryTime);
    }
    f.add(game.teamScores[1]);
    f.add(game.teamScores[2]);
    return f.h;
}

struct RunResult {
    // Stays 0 when the game is gone before the last frame.
    uint64_t hash = 0;
    int soldiers = 0;
    int scores = 0;
};

RunResult playMatch(const std::string& map, uint32_t seed) {
    startHeadlessProgram();
    // Seeded before the map loads, so that any random draws made while loading also follow the
    // seed.
    seedRandom(seed);
    theApp().loadMap(map, false);
    // The round must not end within the run.
    theApp().console()->execute("SET FRAGLIMIT 999");
    RunResult r;
    for (int i = 0; i < kFrames && theApp().game(); ++i) {
        headless::advanceClock(kFrameMs);
        runPass();
    }
    const Game* game = theApp().game();
    if (game) {
        // Taken before shutdownProgram, while the game still exists.
        r.hash = worldHash(*game);
        r.soldiers = int(game->soldiers.size());
        r.scores = game->teamScores[1] + game->teamScores[2];
    }
    shutdownProgram();
    return r;
}

TEST(Determinism, TheSameSeedGivesTheSameWorldAfterTenThousandFrames) {
    const std::string map = "Data\\Maps\\TWIN TOWERS.MAP";
    const RunResult a = playMatch(map, 4242);
    const RunResult b = playMatch(map, 4242);
    // Without this check, two runs that both ended early would compare equal at 0.
    ASSERT_NE(a.hash, 0u) << "the match ended before the last frame";
    EXPECT_GT(a.soldiers, 1);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.scores, b.scores);
    // A different seed plays a different match; otherwise the hash would not
    // show anything.
    const RunResult c = playMatch(map, 777);
    EXPECT_NE(a.hash, c.hash);
}

}  // namespace
