// Soldier physics, actions and queries on small Games without a display.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/globals.h"
#include "game/game.h"
#include "game/platform.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "weapons/impacts.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"

namespace {

// Checks one soldier at a time against a small Game: how it moves, aims, flies, picks weapons, is
// hit and sees. The fixture builds a fresh 800 x 600 world for each test with the clock at 10000
// ms, the base of the absolute times in the checks. soldierAt places a soldier that is not added
// to the game's own list, so nothing here updates it but the test itself. step runs a frame with
// the clock moving; tests that set core.frameDelta by hand leave the clock still. In both cases
// frameDelta must be set before the call whose movement depends on it.
class SoldierTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        // The clock is set before the Game is built because the constructor is handed
        // platform::clockMs() as its time.
        setWorldClock(game.get(), 10000);
        game = std::make_unique<Game>(0, false, platform::clockMs());
        game->setMapSize(800, 600);
    }

    // One frame of physics at the given frame delta.
    bool step(Soldier& s, uint32_t delta = 10) {
        // The frame delta and the clock advance together, so movement and anything timed by the
        // clock cover the same span. The result is update's own: true asks for the soldier to be
        // removed.
        game->core.frameDelta = delta;
        advanceWorldClock(game.get(), delta);
        return s.update();
    }

    Soldier soldierAt(float x, float y) {
        Soldier s(game.get());
        s.x = x;
        s.y = y;
        return s;
    }

    // Every Soldier here keeps a pointer to this Game. Soldiers are locals of the test bodies, so
    // they are gone before the fixture releases it.
    std::unique_ptr<Game> game;
};

TEST_F(SoldierTest, ConstructorFillsSlotsFromTheWeapons) {
    Soldier s(game.get());
    for (int i = 0; i < kMaxWeapons; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.slots[i].nextFireTime, 10000u);
        EXPECT_EQ(s.slots[i].ammo, game->weapon(i)->ammoPerPickupCount());
        // Ammo is filled in every slot but only the luger is owned, so a full slot alone does not
        // mean the soldier has the weapon.
        EXPECT_EQ(s.slots[i].owned, i == kLuger);
    }
    EXPECT_EQ(s.currentWeapon, kLuger);
    EXPECT_TRUE(s.airborne);
}

TEST_F(SoldierTest, ConstructorToleratesAMissingWeapon) {
    // The table entry is saved and put back before the checks, so the game reaches teardown with
    // the weapons it was built with. With no weapon to ask for a pickup size, giveWeapon still
    // marks the slot owned and leaves its ammo at 0.
    Weapon* sniper = game->weapons[kSniperRifle];
    game->weapons[kSniperRifle] = nullptr;
    Soldier s(game.get());
    s.giveWeapon(kSniperRifle);
    game->weapons[kSniperRifle] = sniper;
    EXPECT_EQ(s.slots[kSniperRifle].ammo, 0);
    EXPECT_TRUE(s.slots[kSniperRifle].owned);
}

// Standing still alternates between landed and airborne, and a jump starts
// only on the landed frames.
TEST_F(SoldierTest, StandingAlternatesAndJumpsOnlyFromTheGround) {
    game->addPlatform(100, 300, 700, 320, 1);
    Soldier s = soldierAt(400, 280);
    for (int i = 0; i < 100 && s.airborne; ++i) step(s);
    ASSERT_FALSE(s.airborne) << "never landed";
    // The feet are 8 pixels below the centre and rest one pixel inside the floor: 300 - 8 + 1 =
    // 293. That overlap is the resting height the later checks compare with.
    EXPECT_FLOAT_EQ(s.y, 300 - 8 + 1);
    EXPECT_EQ(s.standingOn, game->platforms().front());

    for (int i = 0; i < 6; ++i) {
        const bool wasAirborne = s.airborne;
        step(s);
        EXPECT_NE(s.airborne, wasAirborne) << "frame " << i;
        EXPECT_NEAR(s.y, 293, 0.1);
    }

    // A jump fails on an airborne frame and succeeds on the next.
    if (!s.airborne) step(s);
    ASSERT_TRUE(s.airborne);
    EXPECT_FALSE(s.jump());
    step(s);
    ASSERT_FALSE(s.airborne);
    EXPECT_TRUE(s.jump());
    EXPECT_FLOAT_EQ(s.vy, -0.3f);
    EXPECT_TRUE(s.airborne);
    step(s);
    EXPECT_LT(s.y, 293);
}

TEST_F(SoldierTest, FallingOutOfTheMapAsksForRemoval) {
    Soldier s = soldierAt(400, 600);
    // A zero delta keeps gravity from moving the soldier, so only the limit is tested: exactly
    // 600, the map's height, is still inside, and 600.5 is out. Leaving the map asks for removal
    // without setting dead, so a caller has to look at the result of update.
    game->core.frameDelta = 0;
    EXPECT_FALSE(s.update());
    s.y = 600.5f;
    EXPECT_TRUE(s.update());
    EXPECT_FALSE(s.dead);
}

// A frame of up to 50 ms moves in one step (vy += g d; y += vy d), as every
// steady frame rate always has; a longer one in equal steps of at most 50 ms.
TEST_F(SoldierTest, AFrameOfUpTo50MsIsOneStepALongerOneIsSplit) {
    // The number of steps is the delta divided by 50, rounded up: 101 ms gives 3 steps of 33.67
    // ms, 600 ms gives 12 of 50.
    const struct {
        uint32_t delta;
        int steps;
    } cases[] = {{16, 1}, {49, 1}, {50, 1}, {51, 2}, {100, 2}, {101, 3}, {600, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        Soldier s = soldierAt(400, 100);
        s.vy = 0.1f;
        const float piece = float(c.delta) / float(c.steps);
        float vy = 0.1f, y = 100;
        // Speed is changed before position in each step, so the number of steps affects where the
        // soldier ends. A different split of the same delta would miss the expected y.
        for (int i = 0; i < c.steps; ++i) {
            vy += s.gravity * piece;
            y += vy * piece;
        }
        ASSERT_FALSE(step(s, c.delta));
        EXPECT_NEAR(s.vy, vy, 1e-5f);
        EXPECT_NEAR(s.y, y, 1e-3f);
    }
}

// A soldier on a floor near the map's bottom stays on it through a stalled
// frame, standing or landing; the same frame over a pit is a fall.
TEST_F(SoldierTest, ALongFrameNeverCarriesASoldierThroughAFloor) {
    game->addPlatform(0, 560, 800, 580, 1);
    for (uint32_t stall : {150u, 307u, 600u, 2000u}) {
        SCOPED_TRACE(stall);
        Soldier standing = soldierAt(400, 560 - 8 + 1);
        standing.vy = 0;
        standing.airborne = true;  // the frame after a landed one
        EXPECT_FALSE(step(standing, stall));
        EXPECT_FLOAT_EQ(standing.y, 560 - 8 + 1);
        EXPECT_EQ(standing.vy, 0);

        // In a single step, 0.3 x 600 ms is 180 pixels: from 500 to 680 before gravity is added,
        // past both the floor at 560..580 and the map's bottom at 600. Short steps let the floor
        // be met on the way.
        Soldier landing = soldierAt(300, 500);
        landing.vy = 0.3f;
        EXPECT_FALSE(step(landing, stall));
        EXPECT_FLOAT_EQ(landing.y, 560 - 8 + 1);
    }
    Soldier overThePit = soldierAt(400, 560);
    overThePit.vy = 0.3f;
    game->clearPlatforms();
    EXPECT_TRUE(step(overThePit, 600));
    EXPECT_FALSE(overThePit.dead);
}

TEST_F(SoldierTest, RisingAboveTheTopStopsAtTheEdge) {
    Soldier s = soldierAt(400, 2);
    // Without the limit, 20 ms at -0.3 would carry the centre from 2 to about -4.
    s.vy = -0.3f;
    step(s, 20);
    EXPECT_FLOAT_EQ(s.y, 0);
}

TEST_F(SoldierTest, MapEdgesClampTheCentre) {
    struct Case {
        float x;
        float expectedX;
        int expectedEdge;
    } cases[] = {
        {2, 10, 0}, {10, 10, 2}, {400, 400, 2}, {790, 790, 2}, {799, 790, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Soldier s = soldierAt(c.x, 100);
        // 7 is none of the expected results, so a pass proves that update writes edgeHit on every
        // call: 0 for the left edge, 1 for the right, 2 for neither. A centre exactly on the
        // margin, at 10 or 790, counts as neither.
        s.edgeHit = 7;
        game->core.frameDelta = 0;
        s.update();
        EXPECT_FLOAT_EQ(s.x, c.expectedX);
        EXPECT_EQ(s.edgeHit, c.expectedEdge);
    }
}

TEST_F(SoldierTest, RunningIntoTheEdgeEndsAtTheMargin) {
    Soldier s = soldierAt(12, 100);
    game->core.frameDelta = 50;
    // move may leave the centre inside the 10-pixel margin. The following update pulls it back to
    // 10 or 790 and records the side, so edgeHit is meaningful only after update.
    s.move(0);
    EXPECT_FLOAT_EQ(s.x, 8);  // move's own limit
    EXPECT_TRUE(s.running);
    EXPECT_EQ(s.facing, 0);
    s.update();
    EXPECT_FLOAT_EQ(s.x, 10);
    EXPECT_EQ(s.edgeHit, 0);

    s.x = 796;
    s.move(1);
    EXPECT_FLOAT_EQ(s.x, 798);
    EXPECT_EQ(s.facing, 1);
    s.update();
    EXPECT_FLOAT_EQ(s.x, 790);
    EXPECT_EQ(s.edgeHit, 1);

    // A direction of 2 means no movement: running ends, but the soldier keeps facing the way it
    // last ran.
    s.move(2);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.facing, 1);
}

TEST_F(SoldierTest, RunningIntoAWallStopsAgainstIt) {
    // The wall fills the map's height, so the soldier cannot drop below it while falling through
    // the 20 frames. The body reaches 5 pixels to each side of the centre, which gives 300 - 5 =
    // 295 here and 340 + 5 = 345 from the right.
    game->addPlatform(300, 0, 340, 600, 1);
    Soldier s = soldierAt(290, 300);
    for (int i = 0; i < 20; ++i) {
        s.move(1);
        step(s);
        ASSERT_LE(s.x, 295.0f) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(s.x, 295);
    EXPECT_TRUE(s.blocked);

    // The same wall from the other side.
    s = soldierAt(350, 300);
    for (int i = 0; i < 20; ++i) {
        s.move(0);
        step(s);
    }
    EXPECT_FLOAT_EQ(s.x, 345);
    EXPECT_TRUE(s.blocked);
}

TEST_F(SoldierTest, HeadHitsTheUnderside) {
    game->addPlatform(100, 200, 700, 220, 1);
    Soldier s = soldierAt(400, 230);  // head 2 px below the underside
    s.vy = -0.3f;
    // Ten milliseconds at -0.3 would lift the head about 3 pixels, from 222 to 219 and into the
    // platform. The soldier is set one pixel clear of the underside instead, and its upward speed
    // is lost.
    step(s);
    EXPECT_FLOAT_EQ(s.vy, 0);
    EXPECT_FLOAT_EQ(s.y, 220 + 8 + 1);
}

// The step is rate x (1000 / 60) x delta: what rate x delta x delta gives at
// 60 frames per second; the sniper rifle forces its own rate.
TEST_F(SoldierTest, AimStepIsTheSixtyFramesTurnScaledByTheFrameDelta) {
    // For the luger at 10 ms the step is 0.008 x 16.67 x 10 = 1.33 degrees. The sniper rifle turns
    // 0.5 degrees whatever rate is passed, shown by the last case asking for 5.0.
    struct Case {
        uint32_t delta;
        int weapon;
        float rate;
        float step;
    } cases[] = {
        {10, kLuger, 0.008f, 0.008f * 1000 / 60 * 10},
        {20, kLuger, 0.008f, 0.008f * 1000 / 60 * 20},
        {10, kSniperRifle, 0.008f, 0.003f * 1000 / 60 * 10},
        {20, kSniperRifle, 5.0f, 0.003f * 1000 / 60 * 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta << " ms, weapon " << c.weapon);
        Soldier s(game.get());
        s.currentWeapon = c.weapon;
        game->core.frameDelta = c.delta;
        s.aimDown(c.rate);
        // The two angles mirror each other, index 0 for facing left and 1 for facing right, and
        // both turn whichever way the soldier faces. One step down and two up end one step above
        // the start.
        EXPECT_NEAR(s.aimAngle[0], 270 + c.step, 1e-4);
        EXPECT_NEAR(s.aimAngle[1], 90 - c.step, 1e-4);
        s.aimUp(c.rate);
        s.aimUp(c.rate);
        EXPECT_NEAR(s.aimAngle[0], 270 - c.step, 1e-4);
        EXPECT_NEAR(s.aimAngle[1], 90 + c.step, 1e-4);
    }
}

// A held key turns the same angle in 400 ms whether the frames take 10 ms,
// 16.7 ms (17, 17, 16) or 40 ms: 0.008 x (1000 / 60) degrees per ms, as the
// squared step gave at 60 frames per second; the sniper rifle at 0.003.
TEST_F(SoldierTest, AimTurnPerSecondDoesNotDependOnTheFrameRate) {
    struct Case {
        const char* name;
        std::vector<uint32_t> cycle;  // frame deltas repeated until 400 ms
    } cases[] = {{"10 ms", {10}}, {"16.7 ms", {17, 17, 16}}, {"40 ms", {40}}};
    for (int weapon : {kLuger, kSniperRifle}) {
        const float perMs = (weapon == kSniperRifle ? 0.003f : 0.008f) * 1000 / 60;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", weapon " << weapon);
            Soldier s(game.get());
            s.currentWeapon = weapon;
            // The luger turns 53.3 degrees in 400 ms, which fits the 60 available. Starting from
            // level would leave only 30, and the limit would hide any difference between the frame
            // rates.
            s.aimAngle[0] = 300;  // fully down: 60 degrees of room upwards
            s.aimAngle[1] = 60;
            uint32_t elapsed = 0;
            for (size_t i = 0; elapsed < 400; ++i) {
                game->core.frameDelta = c.cycle[i % c.cycle.size()];
                elapsed += game->core.frameDelta;
                s.aimUp(0.008f);
            }
            // Each cycle must add up to 400 exactly, as eight rounds of 17 + 17 + 16 do; an
            // overshoot would compare different lengths of time.
            ASSERT_EQ(elapsed, 400u);
            EXPECT_NEAR(s.aimAngle[1] - 60, perMs * 400, 1e-3);
            EXPECT_NEAR(300 - s.aimAngle[0], perMs * 400, 1e-3);
        }
    }
}

TEST_F(SoldierTest, AimStopsAtItsLimitsAndKeepsTheElevationWhenTurning) {
    Soldier s(game.get());
    // A 500 ms frame turns 66.7 degrees, more than the 30 from level to a limit and more than the
    // 60 between the limits, so each call must end on a limit.
    game->core.frameDelta = 500;
    s.aimDown(0.008f);  // 66.7 degrees in one step
    EXPECT_FLOAT_EQ(s.aimAngle[0], 300);
    EXPECT_FLOAT_EQ(s.aimAngle[1], 60);
    s.aimUp(0.008f);
    EXPECT_FLOAT_EQ(s.aimAngle[0], 240);
    EXPECT_FLOAT_EQ(s.aimAngle[1], 120);

    // Facing left aimed up 30 degrees; after turning right it is still up 30.
    EXPECT_FLOAT_EQ(s.aim(), 240);
    s.move(1);
    EXPECT_FLOAT_EQ(s.aim(), 120);
}

TEST_F(SoldierTest, JetpackClimbIsHeldAtTheTopSpeed) {
    Soldier s(game.get());
    s.hasJetpack = true;
    game->core.frameDelta = 10;
    s.airborne = false;
    s.vy = -0.05f;
    s.thrustJetpack();
    EXPECT_NEAR(s.vy, -0.06f, 1e-6);
    EXPECT_TRUE(s.airborne);
    EXPECT_TRUE(s.jetFiring);

    // Thrust adds 0.001 per millisecond and may overshoot the top speed by one step. The next call
    // brings the speed back to -0.095 rather than adding to it.
    s.vy = -0.0945f;  // just above the top speed: this step overshoots
    s.thrustJetpack();
    EXPECT_NEAR(s.vy, -0.1045f, 1e-6);
    s.thrustJetpack();
    EXPECT_FLOAT_EQ(s.vy, -0.095f);
}

TEST_F(SoldierTest, JetpackIsDroppedOnlyWhenFuelFallsBelowZero) {
    Soldier s = soldierAt(400, 300);
    s.hasJetpack = true;
    // Ten milliseconds burn exactly 1 unit, so the first thrust ends at 0 and keeps the jetpack.
    // The second goes below zero, which drops it and sets the fuel back to 0.
    s.jetFuel = 1;
    s.facing = 1;
    game->core.frameDelta = 10;
    s.thrustJetpack();
    EXPECT_FLOAT_EQ(s.jetFuel, 0);
    EXPECT_TRUE(s.hasJetpack);
    // Counted after the first thrust, so the two new projectiles both come from the second.
    const size_t before = game->projectiles.size();

    s.thrustJetpack();
    EXPECT_FALSE(s.hasJetpack);
    EXPECT_FLOAT_EQ(s.jetFuel, 0);
    ASSERT_EQ(game->projectiles.size(), before + 2);  // the flame, then the jetpack
    const Projectile& pack = game->projectiles.back();
    // The pack appears 3 pixels behind a soldier facing right, 400 - 3. It explodes on a platform
    // and does not hit soldiers.
    EXPECT_FLOAT_EQ(pack.x, 397);
    EXPECT_FLOAT_EQ(pack.y, 300);
    EXPECT_EQ(pack.onPlatformHit, &jetpackExplosion);
    EXPECT_EQ(pack.owner, &s);
    EXPECT_FALSE(pack.hitsSoldiers);

    // Without a jetpack neither thrust nor drop does anything.
    s.jetFiring = false;
    s.thrustJetpack();
    s.dropJetpack();
    EXPECT_EQ(game->projectiles.size(), before + 2);
    EXPECT_FALSE(s.jetFiring);
}

TEST_F(SoldierTest, ScheduledJetBurnIsSetOnceWithinItsBounds) {
    Soldier s(game.get());
    s.scheduleJetBurn(100, 200);
    EXPECT_EQ(s.jetBurnUntil, 0u);  // no jetpack
    s.hasJetpack = true;
    s.scheduleJetBurn(100, 200);
    EXPECT_GE(s.jetBurnUntil, 10100u);
    EXPECT_LE(s.jetBurnUntil, 10200u);
    const uint32_t first = s.jetBurnUntil;
    // A burn already scheduled is kept, so repeated calls cannot push its end further away.
    s.scheduleJetBurn(5000, 6000);
    EXPECT_EQ(s.jetBurnUntil, first);
}

TEST_F(SoldierTest, BestWeaponIsTheFirstLoadedOneInOrder) {
    // Entries left out of the arrays are false or 0. The luger is chosen with no ammo at all, as
    // the fallback when no other owned weapon is loaded; ammo in a slot that is not owned counts
    // for nothing.
    struct Case {
        const char* name;
        bool owned[6];
        int ammo[6];
        int expected;
    } cases[] = {
        {"luger only", {true}, {0}, kLuger},
        {"all loaded", {true, true, true, true, true, true}, {0, 1, 1, 1, 1, 1}, kUzi},
        {"empty uzi", {true, true, false, false, true}, {0, 5, 0, 0, 0}, kAk47},
        {"flak before sniper",
         {true, false, true, false, false, true},
         {0, 0, 3, 0, 0, 3},
         kFlakCannon},
        {"grenades last", {true, false, true, true}, {0, 0, 0, 2}, kGrenadeLauncher},
        {"ammo but not owned",
         {true, false, false, false, false, false},
         {0, 9, 9, 9, 9, 9},
         kLuger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Soldier s(game.get());
        for (int i = 0; i < 6; ++i) {
            s.slots[i].owned = c.owned[i];
            s.slots[i].ammo = c.ammo[i];
        }
        // No case expects the sniper rifle, so each one must change the selection to pass.
        s.currentWeapon = kSniperRifle;
        s.selectBestWeapon();
        EXPECT_EQ(s.currentWeapon, c.expected);
    }
}

TEST_F(SoldierTest, WeaponPickupRefillsAndSelectionNeedsOwnership) {
    Soldier s(game.get());
    s.selectWeapon(kAk47);
    EXPECT_EQ(s.currentWeapon, kLuger);
    s.selectWeapon(17);
    EXPECT_EQ(s.currentWeapon, kLuger);

    advanceWorldClock(game.get(), 500);
    s.giveWeapon(kAk47);
    const int full = game->weapon(kAk47)->ammoPerPickupCount();
    EXPECT_TRUE(s.slots[kAk47].owned);
    EXPECT_EQ(s.slots[kAk47].ammo, full);
    EXPECT_EQ(s.slots[kAk47].nextFireTime, 10500u);
    // A second pickup sets the ammo to the full count and does not add to it: 3 becomes full, not
    // full + 3.
    s.slots[kAk47].ammo = 3;
    s.giveWeapon(kAk47);
    EXPECT_EQ(s.slots[kAk47].ammo, full);
    EXPECT_EQ(s.currentWeapon, kLuger);  // a pickup does not select
    s.selectWeapon(kAk47);
    EXPECT_EQ(s.currentWeapon, kAk47);
    EXPECT_EQ(s.weapon(), game->weapon(kAk47));
}

TEST_F(SoldierTest, DeadSoldiersDoNotFire) {
    Soldier s = soldierAt(400, 300);
    s.dead = true;
    s.fire();
    EXPECT_TRUE(game->projectiles.empty());
    // The same soldier fires once alive, which shows that only the dead flag held back the first
    // shot.
    s.dead = false;
    s.fire();
    EXPECT_FALSE(game->projectiles.empty());
}

// The callback gets no argument through which a test could receive a result, so it reports through
// this flag. It must be cleared before each hitTest.
bool g_callbackRan = false;
void noteHit(Projectile*, Soldier*, Game*) { g_callbackRan = true; }

// The hit box reaches 8 pixels above the torso box; edges count as inside.
TEST_F(SoldierTest, HitTestCoversTheHeadBand) {
    Soldier s = soldierAt(100, 100);  // box 95..105 x 92..108, head band from 84
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {95, 84, true},       {105, 108, true},    {100, 88, true},      {94.9f, 100, false},
        {105.1f, 100, false}, {100, 83.9f, false}, {100, 108.1f, false},
    };
    for (const Case& c : cases) {
        for (bool stops : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " stops " << stops);
            Projectile p;
            p.x = c.x;
            p.y = c.y;
            p.stopsAtSoldier = stops;
            p.onSoldierHit = noteHit;
            g_callbackRan = false;
            // The callback runs on every hit, but the result is true only if the projectile also
            // stops at soldiers. A false result therefore does not mean a miss.
            EXPECT_EQ(s.hitTest(p), c.inside && stops);
            EXPECT_EQ(g_callbackRan, c.inside);
        }
    }
}

TEST_F(SoldierTest, SegmentHitReportsTheSoldiersOwnCentreX) {
    Soldier s = soldierAt(100, 100);
    // The box is 95..105 x 84..108, head band included. Only y is taken from the crossing point; x
    // is the soldier's centre, so the line straight down at 97 still reports 100. The diagonal
    // passes x = 95 at y = 75, above the box, and enters by the top face at (104, 84).
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        bool hit;
        float outY;
    } cases[] = {
        {"from the left", 50, 100, 150, 100, true, 100},
        {"from the right into the head band", 150, 86, 50, 86, true, 86},
        {"straight down", 97, 50, 97, 150, true, 84},
        {"straight up", 103, 150, 103, 50, true, 108},
        {"passes above", 50, 83, 150, 83, false, 0},
        {"stops short", 50, 100, 94, 100, false, 0},
        {"diagonal through the top face", 90, 70, 110, 90, true, 84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float ox = -1, oy = -1;
        EXPECT_EQ(s.segmentHit(c.x1, c.y1, c.x2, c.y2, ox, oy), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(ox, 100);
            EXPECT_FLOAT_EQ(oy, c.outY);
        }
    }
}

TEST_F(SoldierTest, SightAndPitsFollowThePlatforms) {
    // The wall spans y 250..350 between a and b, while c is straight above a with nothing between.
    // It is also the only platform, so the column at x = 310 has ground below it and the one at
    // 600 has none.
    game->addPlatform(300, 250, 320, 350, 1);
    Soldier a = soldierAt(200, 300), b = soldierAt(400, 300), c = soldierAt(200, 100);
    EXPECT_FALSE(a.canSee(b));
    EXPECT_TRUE(a.canSee(c));

    Soldier overPlatform = soldierAt(310, 100), overPit = soldierAt(600, 100);
    EXPECT_FALSE(overPlatform.isOverPit());
    EXPECT_TRUE(overPit.isOverPit());
    // A soldier that is not airborne is never over a pit, whatever lies below it.
    overPit.airborne = false;
    EXPECT_FALSE(overPit.isOverPit());
}

TEST_F(SoldierTest, RankLabelsByFrags) {
    // From 13 frags on the level is frags - 11: 13 gives 2 and 111 gives 100. Neighbouring counts
    // may share a rank, as 3 and 4 do.
    struct Case {
        int frags;
        const char* label;
    } cases[] = {
        {0, "CADET"},
        {3, "SERGEANT"},
        {4, "SERGEANT"},
        {9, "LT. COLONEL"},
        {12, "FRAGMEISTER"},
        {13, "FRAGMEISTER LVL 2"},
        {111, "FRAGMEISTER LVL 100"},
    };
    for (const Case& c : cases) {
        Soldier s(game.get());
        s.frags = c.frags;
        EXPECT_EQ(s.rankLabel(), c.label) << c.frags;
    }
}

TEST_F(SoldierTest, BeheadedCountdownRunsFiveToOne) {
    Soldier s(game.get());
    EXPECT_EQ(s.headlessCountdown(), 0);
    s.hasHead = false;
    s.headLostTime = game->now();
    // The number shown is 5 less the elapsed seconds rounded up, and never below 0: 1000 ms gives
    // 5 - 1 = 4, 1001 ms gives 5 - 2 = 3. So 5 shows only at the very instant the head is lost,
    // and 0 from 4001 ms on.
    struct Case {
        uint32_t elapsed;
        int shown;
    } cases[] = {{0, 5},    {1, 4},    {1000, 4}, {1001, 3}, {3999, 1},
                 {4000, 1}, {4001, 0}, {5000, 0}, {5001, 0}, {60000, 0}};
    for (const Case& c : cases) {
        setWorldClock(game.get(), s.headLostTime + c.elapsed);
        EXPECT_EQ(s.headlessCountdown(), c.shown) << c.elapsed;
    }
}

}  // namespace
