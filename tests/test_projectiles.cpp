// The Projectile: motion, the sweep, leaving the map, soldier and platform
// contacts, bounces, expiry, drawing with tracer dots, and spawner re-arming.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/application.h"
#include "app/globals.h"
#include "combat_support.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "presentation/projectile_draw.h"
#include "test_support.h"
#include "weapons/projectile.h"

using combat_test::addSoldier;
using combat_test::makeGame;

namespace {

// The clock starts well above 0, so an expiryTime of 0, as endOnPlatform writes, already lies in
// the past.
constexpr uint32_t kStart = 50000;

// What the callbacks saw.
int g_expiries = 0;
// Cleared in SetUp; tests that update several projectiles also clear it between them, so that each
// count belongs to one projectile.
int g_soldierHits = 0;
int g_platformHits = 0;
// The y of the latest expired projectile. SetUp does not clear it, so read it only after
// g_expiries has gone up.
float g_expiredAtY = 0;

// The record is still readable while its expiry callback runs, which lets a test learn where the
// projectile was at that moment.
void countExpiry(Projectile* p, Game*) {
    ++g_expiries;
    g_expiredAtY = p->y;
}
void countSoldierHit(Projectile*, Soldier*, Game*) { ++g_soldierHits; }
// Ends the projectile by making it overdue instead of removing it. The expiry check of the same
// update then finds it, so onExpire still runs.
void endOnPlatform(Projectile* p, Platform*, int, Game*) {
    ++g_platformHits;
    p->expiryTime = 0;
}

// An 800 by 600 game with frames of 10 ms, so a velocity of 1 moves a projectile 10 pixels per
// update. Tests call update() on one record, where true means it has ended but can still be read,
// or projectilePass(), which also takes ended records off the list.
class ProjectileTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        setWorldClock(game.get(), kStart);
        g_expiries = g_soldierHits = g_platformHits = 0;
        game = makeGame(800, 600);
        game->core.frameDelta = 10;  // after the Game, whose construction sets it to 0
    }

    // A record as spawnProjectile leaves it.
    Projectile& spawn(float x, float y, float vx, float vy, float gravity = 0,
                      uint32_t lifetime = 10000, const Sprite* sprite = nullptr) {
        game->spawnProjectile(x, y, vx, vy, gravity, lifetime, sprite);
        // The new record is the last in the list. Each test finishes with this reference before it
        // spawns again, so none depends on the reference surviving growth of the list.
        return game->projectiles.back();
    }

    std::unique_ptr<Game> game;
    // Projectiles keep the address of their sprite, so these boxes must outlive the updates. Half
    // sizes are whole numbers: 3 / 2 gives 1 and 8 / 2 gives 4, which the resting positions below
    // depend on.
    Sprite bulletBox{nullptr, 3, 3};  // a size without pixels: the collision box
    Sprite itemBox{nullptr, 8, 8};
};

// Neighbouring parameters get different values, such as 11 and 13 for the two damages, so that
// swapped arguments show up. The plain record spawned first must stay at the front, which proves
// the second was appended.
TEST_F(ProjectileTest, SpawnAppendsARecordWithEveryParameter) {
    game->itemSpawners.push_back(ItemSpawner{});
    ItemSpawner& spawner = game->itemSpawners.back();
    Soldier& owner = addSoldier(*game, 10, 10);
    spawn(1, 2, 3, 4);
    game->spawnProjectile(5, 6, 0.5f, -0.25f, 0.001f, 700, &bulletBox, true, 2.5f, endOnPlatform,
                          countSoldierHit, countExpiry, 7, 3.5f, 11, 13, true, &spawner, &owner);
    ASSERT_EQ(game->projectiles.size(), 2u);
    EXPECT_FLOAT_EQ(game->projectiles.front().x, 1);
    const Projectile& p = game->projectiles.back();
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 6);
    EXPECT_FLOAT_EQ(p.vx, 0.5f);
    EXPECT_FLOAT_EQ(p.vy, -0.25f);
    EXPECT_FLOAT_EQ(p.gravity, 0.001f);
    // Lifetime is relative but stored as an absolute time: 50000 + 700 = 50700.
    EXPECT_EQ(p.expiryTime, kStart + 700);
    EXPECT_EQ(p.sprite, &bulletBox);
    EXPECT_TRUE(p.hitsSoldiers);
    EXPECT_FLOAT_EQ(p.knockback, 2.5f);
    EXPECT_EQ(p.onPlatformHit, endOnPlatform);
    EXPECT_EQ(p.onSoldierHit, countSoldierHit);
    EXPECT_EQ(p.onExpire, countExpiry);
    EXPECT_EQ(p.trailLength, 7);
    EXPECT_FLOAT_EQ(p.trailSpacing, 3.5f);
    EXPECT_EQ(p.healthDamage, 11);
    EXPECT_EQ(p.armourDamage, 13);
    EXPECT_TRUE(p.stopsAtSoldier);
    EXPECT_EQ(p.spawner, &spawner);
    EXPECT_EQ(p.owner, &owner);
    EXPECT_EQ(p.game, game.get());
    EXPECT_TRUE(p.expiryCallbackEnabled);
    EXPECT_FALSE(p.removed);
}

// Gravity changes the velocity before the velocity moves the projectile.
TEST_F(ProjectileTest, GravityActsBeforeTheMove) {
    // With a 10 ms frame vy becomes 0.001 * 10 = 0.01, then y gains 0.01 * 10 = 0.1. Moving first
    // would leave y at 100.
    Projectile& p = spawn(100, 100, 0.2f, 0, 0.001f);
    EXPECT_FALSE(p.update());
    EXPECT_FLOAT_EQ(p.vy, 0.01f);
    EXPECT_FLOAT_EQ(p.x, 102);
    EXPECT_FLOAT_EQ(p.y, 100.1f);
}

// Each case moves 10 pixels. From 795 the projectile reaches 805 and is removed; from 790 it
// reaches exactly 800 and stays, so the limit itself still counts as on the map. At the top, 5 -
// 10 = -5 is allowed.
TEST_F(ProjectileTest, OnlyTheTopEdgeMayBeCrossed) {
    struct Case {
        const char* name;
        float x, y, vx, vy;
        bool removed;
    } cases[] = {
        {"up off the top", 400, 5, 0, -1, false},
        {"off the left", 5, 300, -1, 0, true},
        {"off the right", 795, 300, 1, 0, true},
        {"off the bottom", 400, 595, 0, 1, true},
        {"onto the right edge", 790, 300, 1, 0, false},
        {"onto the bottom edge", 400, 590, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Projectile& p = spawn(c.x, c.y, c.vx, c.vy);
        EXPECT_EQ(p.update(), c.removed);
    }
}

// The expiry time equals the current clock, and equality already counts as expired. The callback
// sees y = 100 + 10 = 110, so the move comes before the expiry check.
TEST_F(ProjectileTest, LifetimeZeroExpiresInTheFirstUpdateAfterMoving) {
    Projectile& p = spawn(100, 100, 0, 1, 0, 0);
    p.onExpire = countExpiry;
    EXPECT_TRUE(p.update());
    EXPECT_EQ(g_expiries, 1);
    EXPECT_FLOAT_EQ(g_expiredAtY, 110);
}

// Both records are due at 50050: the pass at 50020 keeps them and the one at 50090 drops them. The
// count stays at 1 because the second has its callback switched off, which does not keep it from
// being removed.
TEST_F(ProjectileTest, ExpiryCallbackRunsOnceInTheUpdateThatEndsIt) {
    game->spawnProjectile(100, 100, 0, 0, 0, 50, nullptr, false, 0, nullptr, nullptr, countExpiry);
    game->spawnProjectile(200, 100, 0, 0, 0, 50, nullptr, false, 0, nullptr, nullptr, countExpiry);
    game->projectiles.back().expiryCallbackEnabled = false;
    setWorldClock(game.get(), kStart + 20);
    game->projectilePass();
    EXPECT_EQ(g_expiries, 0);
    EXPECT_EQ(game->projectiles.size(), 2u);
    setWorldClock(game.get(), kStart + 90);
    game->projectilePass();
    EXPECT_EQ(g_expiries, 1);
    EXPECT_TRUE(game->projectiles.empty());
}

// A platform-hit callback that ends the projectile still sees it bounce in
// that update, and its expiry still runs.
TEST_F(ProjectileTest, EndingOnAPlatformStillBounces) {
    // One step takes y from 295 to 300, so the box reaches into the platform. The bounce turns vy
    // around at full speed, cuts vx to 85 percent and puts y at 300 - 1 = 299.
    game->addPlatform(0, 300, 800, 320, 1);
    Projectile& p = spawn(400, 295, 0.1f, 0.5f, 0, 10000, &bulletBox);
    p.onPlatformHit = endOnPlatform;
    p.onExpire = countExpiry;
    EXPECT_TRUE(p.update());
    EXPECT_EQ(g_platformHits, 1);
    EXPECT_EQ(g_expiries, 1);
    EXPECT_FLOAT_EQ(p.vy, -0.5f);
    EXPECT_FLOAT_EQ(p.y, 299);  // top - height / 2
    EXPECT_FLOAT_EQ(p.vx, 0.1f * 0.85f);
}

TEST_F(ProjectileTest, SideFacesTurnTheProjectileAround) {
    // Each step is 5 pixels and ends just inside: 296 to 301, 344 to 339, 504 to 499. The
    // projectile is set back to one pixel outside the face, its half size, and the speed across
    // that face is reversed without loss.
    game->addPlatform(300, 100, 340, 500, 1);
    struct Case {
        const char* name;
        float x, y, vx, vy;
        float wantX, wantY, wantVx, wantVy;
    } cases[] = {
        {"left face", 296, 300, 0.5f, 0, 299, 300, -0.5f, 0},
        {"right face", 344, 300, -0.5f, 0, 341, 300, 0.5f, 0},
        {"bottom face", 320, 504, 0, -0.5f, 320, 501, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Projectile& p = spawn(c.x, c.y, c.vx, c.vy, 0, 10000, &bulletBox);
        EXPECT_FALSE(p.update());
        EXPECT_FLOAT_EQ(p.x, c.wantX);
        EXPECT_FLOAT_EQ(p.y, c.wantY);
        EXPECT_FLOAT_EQ(p.vx, c.wantVx);
        EXPECT_FLOAT_EQ(p.vy, c.wantVy);
    }
}

// A pickup item dropped above a platform: each landing sends it back up with
// three quarters of its downward speed, until it lies on the platform.
TEST_F(ProjectileTest, PickupItemBouncesLosingAQuarterEachTime) {
    game->addPlatform(0, 400, 800, 420, 1);
    Projectile& item = spawn(300, 300, 0.02f, 0, 0.0001f, 9999999, &itemBox);
    int bounces = 0;
    // The frame limit keeps a missing bounce from looping forever. The third landing comes after
    // roughly 500 frames, well inside it.
    for (int frame = 0; frame < 2000 && bounces < 3; ++frame) {
        // update() adds gravity before it moves the item, so the landing speed is one step of
        // 0.001 more than the vy read here.
        const float before = item.vy + 0.0001f * 10;  // its speed when it lands
        const float vxBefore = item.vx;
        ASSERT_FALSE(item.update());
        // A landing is recognised by vy turning from down to up within one update. The item then
        // rests at 400 - 4 = 396.
        if (item.vy < 0 && before > 0) {
            ++bounces;
            EXPECT_NEAR(item.vy, -0.75f * before, 1e-6);
            EXPECT_FLOAT_EQ(item.vx, vxBefore * 0.85f);
            EXPECT_FLOAT_EQ(item.y, 396);
        }
    }
    EXPECT_EQ(bounces, 3);
    // Small bounces may go on, so the checks allow half a pixel and a speed below two gravity
    // steps of 0.001.
    for (int frame = 0; frame < 3000; ++frame) ASSERT_FALSE(item.update());
    EXPECT_NEAR(item.y, 396, 0.5);
    EXPECT_LT(std::fabs(item.vy), 0.002f);
}

// A fast projectile does not tunnel through a thin platform.
TEST_F(ProjectileTest, SweepStopsAtThePlatformOnTheWay) {
    game->addPlatform(100, 200, 300, 204, 1);
    // A single step now covers 100 pixels, from y 150 to 250. Testing only the end point would
    // miss the platform between 200 and 204.
    game->core.frameDelta = 100;
    Projectile& p = spawn(200, 150, 0, 1, 0, 10000, &bulletBox);
    EXPECT_FALSE(p.update());
    EXPECT_LT(p.y, 200);
    EXPECT_FLOAT_EQ(p.vy, -1);
}

// A bullet that would pass through a soldier in one frame is stopped inside
// him; heads and projectiles that do not hit soldiers fly on.
TEST_F(ProjectileTest, SweepCatchesSoldiersOnlyForSoldierHittingNonHeads) {
    assets::head = new Sprite(nullptr, 6, 6);  // released by the next fresh program
    addSoldier(*game, 400, 300);
    // At 2 pixels per ms the step runs from x 300 to 500, past the soldier at 400, so only a check
    // along the way can find him.
    game->core.frameDelta = 100;
    struct Case {
        const char* name;
        bool hitsSoldiers;
        const Sprite* sprite;
        int hits;
    } cases[] = {
        {"bullet", true, &bulletBox, 1},
        {"not hitting soldiers", false, &bulletBox, 0},
        {"flying head", true, assets::head, 0},
    };
    // The head case differs from the bullet case only in its sprite. As stopsAtSoldier is set for
    // all, update() returns true exactly when a hit is counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_soldierHits = 0;
        Projectile& p = spawn(300, 300, 2, 0, 0, 10000, c.sprite);
        p.hitsSoldiers = c.hitsSoldiers;
        p.onSoldierHit = countSoldierHit;
        p.stopsAtSoldier = true;
        EXPECT_EQ(p.update(), c.hits == 1);
        EXPECT_EQ(g_soldierHits, c.hits);
    }
}

// The soldiers stand one pixel apart, so a motionless bullet touches both in a single update: one
// that passes on reports 2 hits, one that stops reports 1.
TEST_F(ProjectileTest, OnlyAStoppingProjectileEndsAtTheFirstSoldier) {
    addSoldier(*game, 400, 300);
    addSoldier(*game, 401, 300);
    Projectile& passing = spawn(400, 300, 0, 0, 0, 10000, &bulletBox);
    passing.hitsSoldiers = true;
    passing.onSoldierHit = countSoldierHit;
    EXPECT_FALSE(passing.update());
    EXPECT_EQ(g_soldierHits, 2);

    g_soldierHits = 0;
    Projectile& stopping = spawn(400, 300, 0, 0, 0, 10000, &bulletBox);
    stopping.hitsSoldiers = true;
    stopping.stopsAtSoldier = true;
    stopping.onSoldierHit = countSoldierHit;
    EXPECT_TRUE(stopping.update());
    EXPECT_EQ(g_soldierHits, 1);
}

// A null sprite and one whose picture does not exist must behave alike. The first step alone would
// carry the point from 299 to 304.1, inside the platform; with no half size it is held at 300
// itself.
TEST_F(ProjectileTest, MissingOrEmptySpriteHasNoSizeAndDrawsNothing) {
    game->addPlatform(0, 300, 800, 320, 1);
    Sprite empty(nullptr, "Data\\Game\\NoSuchPicture.bmp", 0, 0, 5, 5);
    const Sprite* const sprites[] = {nullptr, &empty};
    for (const Sprite* sprite : sprites) {
        Projectile& p = spawn(400, 299, 0, 0.5f, 0.001f, 10000, sprite);
        p.trailLength = 3;
        EXPECT_EQ(p.halfWidth(), 0);
        EXPECT_EQ(p.halfHeight(), 0);
        // A point: the sweep holds it on the platform's face, it never passes in.
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(p.update());
            EXPECT_FLOAT_EQ(p.y, 300);
            // No pixels are compared here: the call just has to cope with a sprite that has no
            // picture, even with a trail length set.
            drawClassicProjectile(*game, p);
        }
    }
}

TEST_F(ProjectileTest, RemovalReArmsTheSpawnerOfAnItem) {
    game->itemSpawners.push_back(ItemSpawner{});
    ItemSpawner& spawner = game->itemSpawners.back();
    spawner.active = false;
    // For a pickup the healthDamage argument carries the kind of item, here kItemUzi. The spawner
    // pointer links the item to the place it came from.
    game->spawnProjectile(400, 100, 0, 0, 0, 30, nullptr, false, 0, nullptr, nullptr, nullptr, 0, 0,
                          kItemUzi, 0, false, &spawner);
    setWorldClock(game.get(), kStart + 40);
    game->projectilePass();
    EXPECT_TRUE(game->projectiles.empty());
    EXPECT_TRUE(spawner.active);
    // The time noted is that of the pass that removed the item, 50040, not its due time of 50030.
    EXPECT_EQ(spawner.lastTime, kStart + 40);
}

// These tests read pixels back, so they need a started program with a display, unlike the fixture
// above, whose sprites are bare sizes.
class ProjectileDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        display = theApp().display();
        ASSERT_NE(display, nullptr);
        game = makeGame(800, 600);
        // Pictures of known colours in place of the shared spark.
        delete assets::spark;
        // Three by three pixels, so each tracer dot adds 9 red pixels to a count.
        assets::spark = new Sprite(display, 3, 3);
        assets::spark->fill(kRed);
        blue = std::make_unique<Sprite>(display, 5, 5);
        blue->fill(kBlue);
    }

    int countPixels(ColourRef colour) const {
        const Sprite* canvas = game->canvas();
        // Compare in stored form: a canvas with fewer colour bits can return a different value
        // from the one that was filled in.
        const ColourRef want = sameFormat(colour);
        int n = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) n += canvas->getPixel(x, y) == want;
        return n;
    }
    // The colour as the canvas stores it.
    ColourRef sameFormat(ColourRef colour) const {
        Sprite probe(display, 1, 1);
        probe.fill(colour);
        return probe.getPixel(0, 0);
    }

    // Red sits in the lowest byte and blue in the highest of the three, the reverse of the usual
    // web notation.
    static constexpr ColourRef kRed = 0x0000FF;
    static constexpr ColourRef kBlue = 0xFF0000;
    Display* display = nullptr;
    std::unique_ptr<Game> game;
    std::unique_ptr<Sprite> blue;
};

TEST_F(ProjectileDrawTest, SpriteIsCentredOnThePosition) {
    // The fractions are dropped, giving 100 and 50, and half of 5 is 2, so the picture covers 98
    // to 102 and 48 to 52. Rounding 100.7 up would shift it to 99. The count of 25 shows the whole
    // sprite was drawn once.
    game->spawnProjectile(100.7f, 50.2f, 0, 0, 0, 1000, blue.get());
    drawClassicProjectile(*game, game->projectiles.back());
    const ColourRef b = sameFormat(kBlue);
    EXPECT_EQ(game->canvas()->getPixel(98, 48), b);
    EXPECT_EQ(game->canvas()->getPixel(102, 52), b);
    EXPECT_NE(game->canvas()->getPixel(97, 48), b);
    EXPECT_NE(game->canvas()->getPixel(103, 52), b);
    EXPECT_EQ(countPixels(kBlue), 25);
}

// The frame's pass draws what goes on, where it moved to, and not what ended.
TEST_F(ProjectileDrawTest, PassDrawsTheSurvivorsOnly) {
    game->core.frameDelta = 10;
    // Moves to x 110 and covers 108 to 112. A total of 25 blue pixels rules out both a second copy
    // at the old place and any trace of the projectile that ended.
    game->spawnProjectile(100, 50, 1, 0, 0, 1000, blue.get());
    game->spawnProjectile(300, 50, 0, 0, 0, 0, blue.get());  // ends in this pass
    game->projectilePass();
    ASSERT_EQ(game->projectiles.size(), 1u);
    const ColourRef b = sameFormat(kBlue);
    EXPECT_EQ(game->canvas()->getPixel(108, 50), b) << "drawn at x 110 after moving";
    EXPECT_EQ(game->canvas()->getPixel(112, 52), b);
    EXPECT_EQ(countPixels(kBlue), 25);
}

// Tracer dots lie along the velocity, trailSpacing ms of travel apart, and
// appear only with TRACERS on and a trail length.
TEST_F(ProjectileDrawTest, TracerDotsFollowTheSettingAndTheTrailLength) {
    // The last case shows that a setting of 2 switches dots on just as 1 does; their number comes
    // from the trail length alone.
    struct Case {
        int tracers;
        int trailLength;
        int dots;
    } cases[] = {{1, 4, 4}, {0, 4, 0}, {1, 0, 0}, {2, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TRACERS " << c.tracers << " length " << c.trailLength);
        // The cases share one canvas, so dots of the case before must be wiped or they would be
        // counted again.
        game->canvas()->fill(kWhite);
        game->core.settings.values[kSettingTracers] = c.tracers;
        // Without a sprite the projectile itself paints nothing, leaving the dots as the only red.
        // At 1 pixel per ms, 3.5 ms of travel puts them 3.5 pixels apart, enough for dots 3 pixels
        // wide not to overlap.
        game->spawnProjectile(100.5f, 200, 1, 0, 0, 1000, nullptr, true, 0, nullptr, nullptr,
                              nullptr, c.trailLength, 3.5f);
        drawClassicProjectile(*game, game->projectiles.back());
        EXPECT_EQ(countPixels(kRed), 9 * c.dots);
        if (c.dots == 4) {
            // Points 97, 93.5, 90 and 86.5; each dot's corner one pixel up and left.
            const ColourRef r = sameFormat(kRed);
            for (int x : {96, 92, 89, 85}) EXPECT_EQ(game->canvas()->getPixel(x, 199), r) << x;
        }
    }
}

}  // namespace
