// The bot: mode decisions, targets, weapon choice, hunting, wandering off
// platform ends, jetpack burns, and aiming.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "ai/bot.h"
#include "app/globals.h"
#include "base/random.h"
#include "combat_support.h"
#include "platform/headless/headless.h"
#include "test_support.h"
#include "weapons/weapon.h"

using combat_test::addSoldier;
using combat_test::makeGame;

namespace {

constexpr uint32_t kStart = 400000;
constexpr float kFloorTop = 800;
constexpr float kStandingY = kFloorTop - 8 + 1;  // feet one pixel into the floor

class BotTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        headless::setClock(kStart);
        game = makeGame(1600, 1200);
        floor = game->addPlatform(0, int(kFloorTop), 1600, int(kFloorTop) + 20, 1);
        game->core.frameDelta = 0;  // nobody moves unless a test says so
    }

    // A soldier standing on the floor, its next mode decision far off.
    Soldier& standing(float x, int team, int mode = 1) {
        Soldier& s = addSoldier(*game, x, kStandingY, team);
        s.airborne = false;
        s.standingOn = floor;
        s.botMode = mode;
        s.botDecisionTime = kStart + 100000;
        s.botDirection = 0;
        return s;
    }

    std::unique_ptr<Game> game;
    Platform* floor = nullptr;
};

// A new bot decides at once: mode and direction each drawn at random, the
// next decision 2000 to 7999 ms away (in hunt mode without a target it asks
// for a new decision straight away).
TEST_F(BotTest, FirstThinkDrawsModeAndDirection) {
    std::set<int> modes, directions;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        game->soldiers.clear();
        game->core.random.seed(seed);
        Soldier& bot = addSoldier(*game, 400, kStandingY, 1);
        ASSERT_EQ(bot.botDecisionTime, 0u);
        ASSERT_EQ(bot.botMode, 1);
        Bot::think(bot);
        modes.insert(bot.botMode);
        directions.insert(bot.botDirection);
        if (bot.botMode == 1) {
            EXPECT_GE(bot.botDecisionTime, kStart + 2000);
            EXPECT_LE(bot.botDecisionTime, kStart + 7999);
        } else {
            EXPECT_EQ(bot.botDecisionTime, 0u);
        }
    }
    EXPECT_EQ(modes, (std::set<int>{0, 1}));
    EXPECT_EQ(directions, (std::set<int>{0, 1}));
}

// Hunting, the bot stands and faces its target; with the GRENADE LAUNCHER it
// fires whether its aim is on the target or not, with others only when it is.
TEST_F(BotTest, HuntStandsFacesAndFires) {
    struct Case {
        const char* name;
        int weapon;
        float aim;
        bool fires;
    } cases[] = {
        {"luger on target", kLuger, 90, true},
        {"luger off target", kLuger, 60, false},
        {"grenade launcher off target", kGrenadeLauncher, 60, true},
    };
    game->core.frameDelta = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->soldiers.clear();
        game->projectiles.clear();
        Soldier& bot = standing(400, 1, 0);
        Soldier& enemy = standing(600, 2);
        bot.facing = 0;
        bot.aimAngle[1] = c.aim;
        if (c.weapon != kLuger) bot.giveWeapon(c.weapon);
        bot.selectWeapon(c.weapon);
        Bot::think(bot);
        EXPECT_EQ(bot.botTarget, &enemy);
        EXPECT_EQ(bot.facing, 1);
        EXPECT_FLOAT_EQ(bot.x, 400);
        EXPECT_FALSE(bot.running);
        EXPECT_EQ(bot.currentWeapon, c.weapon);
        EXPECT_EQ(game->projectiles.size(), c.fires ? 1u : 0u);
    }
}

// An empty AK-47 is swapped at random until an owned kind comes up; with only
// the LUGER otherwise, that is the LUGER.
TEST_F(BotTest, EmptyAk47IsShuffledAwayToAnOwnedWeapon) {
    for (bool ownsUzi : {false, true}) {
        SCOPED_TRACE(ownsUzi ? "owns the UZI" : "only the LUGER");
        game->soldiers.clear();
        Soldier& bot = standing(400, 1);
        bot.giveWeapon(kAk47);
        bot.selectWeapon(kAk47);
        bot.currentSlot().ammo = 0;
        if (ownsUzi) bot.giveWeapon(kUzi);
        int frames = 0;
        while (bot.currentWeapon == kAk47 && frames < 200) {
            Bot::think(bot);
            ++frames;
            ASSERT_TRUE(bot.slots[bot.currentWeapon].owned);
        }
        EXPECT_TRUE(bot.currentWeapon == kLuger || (ownsUzi && bot.currentWeapon == kUzi))
            << bot.currentWeapon;
    }
}

TEST_F(BotTest, TargetIsTheNearestVisibleEnemy) {
    struct Case {
        const char* name;
        int botTeam;
        int otherTeam;
        float otherX;
        bool wall;
        bool targeted;
    } cases[] = {
        {"enemy in sight", 1, 2, 700, false, true},
        {"team-mate", 1, 1, 700, false, false},
        {"enemy behind a platform", 1, 2, 700, true, false},
        {"a bot of no team sees everybody", 0, 0, 700, false, true},
        {"a soldier of no team is nobody's mate", 1, 0, 700, false, true},
        {"far but in sight", 1, 2, 1300, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->soldiers.clear();
        while (game->platforms().size() > 1) game->removePlatform(game->platforms().back());
        if (c.wall) game->addPlatform(550, 600, 560, int(kFloorTop), 1);
        Soldier& bot = standing(400, c.botTeam);
        Soldier& other = standing(c.otherX, c.otherTeam);
        Bot::think(bot);
        EXPECT_EQ(bot.botTarget, c.targeted ? &other : nullptr);
    }
}

TEST_F(BotTest, NearerEnemyWinsAndAnEquallyNearOneDoesNot) {
    Soldier& bot = standing(400, 1);
    standing(700, 2);
    Soldier& near = standing(250, 2);
    standing(550, 2);  // as near as the one before it
    Bot::think(bot);
    EXPECT_EQ(bot.botTarget, &near);
}

// A held target stays while visible within 750 pixels, and is dropped in the
// frame it goes out of range or out of sight.
TEST_F(BotTest, HeldTargetIsDroppedBeyond750OrOutOfSight) {
    struct Case {
        const char* name;
        float targetX;
        bool wall;
        bool kept;
    } cases[] = {
        {"at 750", 1150, false, true},
        {"at 751", 1151, false, false},
        {"behind a platform", 700, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->soldiers.clear();
        Soldier& bot = standing(400, 1);
        Soldier& target = standing(c.targetX, 2);
        bot.botTarget = &target;
        Platform* wall = c.wall ? game->addPlatform(550, 600, 560, int(kFloorTop), 1) : nullptr;
        Bot::think(bot);
        EXPECT_EQ(bot.botTarget, c.kept ? &target : nullptr);
        if (wall) game->removePlatform(wall);
    }
}

// Weapons by distance: far for the rifles, near and level or below for the
// launcher, a jetpack flier in mid range for the flak; a weapon without
// ammunition is not chosen. Each distance bound with the rows on both sides.
TEST_F(BotTest, WeaponIsChosenByDistanceToTheTarget) {
    struct Case {
        const char* name;
        float dx, dy;
        bool targetJetFiring;
        bool ownsAk;
        int expected;
        bool sniperEmpty = false;
    } cases[] = {
        {"near and level", 250, 0, false, true, kGrenadeLauncher},
        {"near, above", 250, -50, false, true, kLuger},
        {"mid range", 350, 0, false, true, kAk47},
        {"mid range without the AK-47", 350, 0, false, false, kUzi},
        {"far", 600, 0, false, true, kSniperRifle},
        {"far, the sniper rifle empty", 600, 0, false, true, kAk47, true},
        {"far, the sniper rifle empty, no AK-47", 600, 0, false, false, kUzi, true},
        {"a jetpack flier", 350, 0, true, true, kFlakCannon},
        {"a jetpack flier too near", 190, 0, true, true, kGrenadeLauncher},
        {"299: the launcher", 299, 0, false, true, kGrenadeLauncher},
        {"300: neither", 300, 0, false, true, kLuger},
        {"301: the AK-47", 301, 0, false, true, kAk47},
        {"500: still the AK-47", 500, 0, false, true, kAk47},
        {"501: the sniper rifle", 501, 0, false, true, kSniperRifle},
        {"a flier at 200: the launcher", 200, 0, true, true, kGrenadeLauncher},
        {"a flier at 201: the flak", 201, 0, true, true, kFlakCannon},
        {"a flier at 549: the flak", 549, 0, true, true, kFlakCannon},
        {"a flier at 550: the sniper rifle", 550, 0, true, true, kSniperRifle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->soldiers.clear();
        Soldier& bot = standing(400, 1);
        Soldier& target = standing(400 + c.dx, 2);
        target.y += c.dy;
        target.jetFiring = c.targetJetFiring;
        for (int w : {kAk47, kSniperRifle, kGrenadeLauncher, kUzi, kFlakCannon})
            if (w != kAk47 || c.ownsAk) bot.giveWeapon(w);
        if (c.sniperEmpty) bot.slots[kSniperRifle].ammo = 0;
        bot.botTarget = &target;
        Bot::think(bot);
        EXPECT_EQ(bot.currentWeapon, c.expected);
    }
}

// Running onto the end of its platform the bot jumps; with a jetpack it either
// jumps or starts a 3000 to 8000 ms burn.
TEST_F(BotTest, PlatformEndMakesItJumpOrBurn) {
    Platform* ledge = game->addPlatform(300, 600, 500, 620, 1);
    struct Case {
        float x;
        int direction;
        bool atEnd;
    } cases[] = {{499, 1, true}, {497, 1, false}, {301, 0, true}, {303, 0, false}, {301, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " direction " << c.direction);
        game->soldiers.clear();
        Soldier& bot = standing(c.x, 1);
        bot.y = 600 - 8 + 1;
        bot.standingOn = ledge;
        bot.botDirection = c.direction;
        Bot::think(bot);
        EXPECT_EQ(bot.airborne, c.atEnd);
        EXPECT_FLOAT_EQ(bot.vy, c.atEnd ? -0.3f : 0);
    }

    bool jumped = false, burned = false;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        game->core.random.seed(seed);
        game->soldiers.clear();
        Soldier& bot = standing(499, 1);
        bot.y = 600 - 8 + 1;
        bot.standingOn = ledge;
        bot.botDirection = 1;
        bot.hasJetpack = true;
        Bot::think(bot);
        if (bot.vy < 0) jumped = true;
        if (bot.jetBurnUntil != 0) {
            burned = true;
            EXPECT_GE(bot.jetBurnUntil, kStart + 3000);
            EXPECT_LE(bot.jetBurnUntil, kStart + 8000);
        }
    }
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(burned);
}

// A burn whose time is up goes on while there is no platform below, and ends
// over ground; a burn still running goes on over ground too.
TEST_F(BotTest, JetBurnOutlastsItsTimeOverAPit) {
    struct Case {
        const char* name;
        float x;
        uint32_t burnUntil;
        bool stillSet;
    } cases[] = {
        {"over a pit, time up", 1500, kStart, true},
        {"over ground, time up", 400, kStart, false},
        {"over ground, time to go", 400, kStart + 1, true},
    };
    game->core.frameDelta = 10;
    // The pit: the floor ends at 1200.
    game->clearPlatforms();
    game->addPlatform(0, int(kFloorTop), 1200, int(kFloorTop) + 20, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->soldiers.clear();
        Soldier& bot = addSoldier(*game, c.x, 300, 1);
        bot.botDecisionTime = kStart + 100000;
        bot.hasJetpack = true;
        bot.jetBurnUntil = c.burnUntil;
        Bot::think(bot);
        EXPECT_TRUE(bot.jetFiring);
        EXPECT_EQ(bot.jetBurnUntil != 0, c.stillSet);
    }
}

TEST_F(BotTest, JetBurnOverAPitEndsWhenTheFuelRunsOut) {
    game->core.frameDelta = 10;
    Soldier& bot = addSoldier(*game, 1500, 300, 1);
    game->clearPlatforms();
    bot.botDecisionTime = kStart + 100000;
    bot.hasJetpack = true;
    bot.jetFuel = 1.5f;
    bot.jetBurnUntil = kStart;
    int thrusts = 0;
    for (int frame = 0; frame < 5; ++frame) {
        bot.jetFiring = false;
        Bot::think(bot);
        thrusts += bot.jetFiring;
    }
    EXPECT_EQ(thrusts, 2);  // 1.5 -> 0.5 -> -0.5, dropped
    EXPECT_FALSE(bot.hasJetpack);
}

TEST_F(BotTest, InvalidModeIsReported) {
    Soldier& bot = standing(400, 1, 2);
    Bot::think(bot);
    EXPECT_EQ(game->messageText, "ERROR: ENTERED INVALID AI MODE!");
}

// The aim point lies the target's distance along the aim from the muzzle; the
// aim steps toward the target, and the answer is for the point before the step.
TEST_F(BotTest, AimAtStepsTowardTheTargetAndTestsTheOldAimPoint) {
    struct Case {
        const char* name;
        float tx, ty;
        bool onTarget;
        bool aimsDown;
    } cases[] = {
        {"on the aim line", 600, 296, true, true},
        {"just inside below", 600, 315.9f, true, true},
        {"20 below", 600, 316, false, true},
        {"well above", 600, 250, false, false},
        {"just inside above", 600, 276.1f, true, false},
        {"far, the step overshoots", 2400, 297, true, true},
    };
    game->core.frameDelta = 10;  // 0.008 x 16.67 x 10 = 1.33 degrees
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->soldiers.clear();
        Soldier& self = addSoldier(*game, 400, 300, 1);
        self.facing = 1;
        self.aimAngle[0] = 270;
        self.aimAngle[1] = 90;
        Soldier& target = addSoldier(*game, c.tx, c.ty, 2);
        EXPECT_EQ(Bot::aimAt(self, target), c.onTarget);
        const float step = 4.0f / 3;
        EXPECT_NEAR(self.aimAngle[1], c.aimsDown ? 90 - step : 90 + step, 1e-4);
        EXPECT_NEAR(self.aimAngle[0], c.aimsDown ? 270 + step : 270 - step, 1e-4);
    }
}

// A bot turning toward a target far above turns as far in 400 ms at 10, 16.7
// and 40 ms frames, at the players' rate.
TEST_F(BotTest, AimTurnPerSecondDoesNotDependOnTheFrameRate) {
    struct Case {
        const char* name;
        std::vector<uint32_t> cycle;
    } cases[] = {{"10 ms", {10}}, {"16.7 ms", {17, 17, 16}}, {"40 ms", {40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->soldiers.clear();
        Soldier& self = addSoldier(*game, 400, 300, 1);
        self.facing = 1;
        self.aimAngle[0] = 300;
        self.aimAngle[1] = 60;
        Soldier& target = addSoldier(*game, 420, 10, 2);  // steeply above: aim up all along
        uint32_t elapsed = 0;
        for (size_t i = 0; elapsed < 400; ++i) {
            game->core.frameDelta = c.cycle[i % c.cycle.size()];
            elapsed += game->core.frameDelta;
            Bot::aimAt(self, target);
        }
        EXPECT_NEAR(self.aimAngle[1] - 60, 0.008f * 1000 / 60 * 400, 1e-3);
    }
}

}  // namespace
