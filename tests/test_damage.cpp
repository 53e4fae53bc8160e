// Hits, deaths, frag credit and the flag, on small Games without a display.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <memory>

#include "app/globals.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "weapons/impacts.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"

namespace {

// Runs one real Game at a time with a world clock that is set by hand, so timed deaths fall on
// exact milliseconds. A test adds soldiers to the Game's list, builds a projectile with shotAt and
// hands it straight to takeHit, or calls update, addFrag, takeFlag and dropFlag itself. No
// projectile flies and no frame loop runs. What follows is read back from the soldier, from the
// Game's projectile list, and from its scores, player pointers and flag.
class DamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        // The Game does not exist yet, so the pointer passed here is null. The clock has to be set
        // first because the Game's constructor is given platform::clockMs().
        setWorldClock(game.get(), 20000);
        game = std::make_unique<Game>(0, false, platform::clockMs());
        game->setMapSize(800, 600);
        game->core.frameDelta = 0;
    }

    // A soldier in the Game's list, as the spawn step makes them.
    Soldier& addSoldier(int team, float x = 400, float y = 300) {
        // Tests keep references to earlier soldiers while they add more, so the list must not move
        // its elements. The newest soldier stands at the front.
        game->soldiers.emplace_front(game.get());
        Soldier& s = game->soldiers.front();
        s.team = team;
        s.x = x;
        s.y = y;
        return s;
    }

    // A bullet of the given weapon at the target's head band or body.
    Projectile shotAt(const Soldier& target, int weapon, bool head, Soldier* owner) const {
        const Weapon* w = game->weapons[weapon];
        Projectile p;
        p.x = target.x;
        // The height is the one difference between a head shot and a body shot here, so takeHit
        // must tell them apart by the projectile's y.
        p.y = head ? target.top() - 4 : target.y;
        // The speed matters although nothing flies: a body hit shoves the target by vx times the
        // knockback.
        p.vx = 0.8f;
        p.knockback = w->knockback;
        p.healthDamage = w->healthDamage;
        p.armourDamage = w->armourDamage;
        // May be null, for a shot that belongs to nobody and can credit nobody.
        p.owner = owner;
        return p;
    }

    std::unique_ptr<Game> game;
};

// The helmet starts at 15 points and a Luger head hit takes 2, so seven hits leave 1, the eighth
// breaks the helmet and only the ninth reaches the head. Losing the head is not yet death: the
// soldier lives on for a while with full health.
TEST_F(DamageTest, LugerWearsTheHelmetDownThenTakesTheHead) {
    Soldier& shooter = addSoldier(2, 100);
    Soldier& s = addSoldier(1);
    for (int hit = 1; hit <= 7; ++hit) {
        s.takeHit(shotAt(s, kLuger, true, &shooter));
        EXPECT_EQ(s.helmetPoints, 15 - 2 * hit) << hit;
        EXPECT_TRUE(s.hasHelmet);
    }
    s.takeHit(shotAt(s, kLuger, true, &shooter));  // 1 - 2 = -1 becomes 0 and breaks
    EXPECT_EQ(s.helmetPoints, 0);
    EXPECT_FALSE(s.hasHelmet);
    EXPECT_TRUE(s.hasHead);

    // Counted after the helmet has broken, so the one projectile added by the next hit must be the
    // head.
    const size_t before = game->projectiles.size();
    s.takeHit(shotAt(s, kLuger, true, &shooter));
    EXPECT_FALSE(s.hasHead);
    EXPECT_EQ(s.killer, &shooter);
    EXPECT_EQ(s.headLostTime, 20000u);
    EXPECT_EQ(s.health, 20);
    EXPECT_FALSE(s.dead);
    ASSERT_EQ(game->projectiles.size(), before + 1);
    // The lost head is itself a projectile at the back of the list, with its own callbacks for
    // meeting a soldier and for expiring.
    const Projectile& head = game->projectiles.back();
    EXPECT_EQ(head.onSoldierHit, &headPickup);
    EXPECT_EQ(head.onExpire, &headBlood);
    EXPECT_TRUE(head.hitsSoldiers);
    EXPECT_FLOAT_EQ(head.y, s.y - 5);

    // Head-band hits on a headless soldier do nothing.
    s.takeHit(shotAt(s, kLuger, true, &shooter));
    EXPECT_EQ(s.health, 20);
    EXPECT_EQ(game->projectiles.size(), before + 1);

    // Dies 5000 ms after the beheading, crediting the one who shot the head off.
    setWorldClock(game.get(), 25000);
    // Exactly 5000 ms after the loss at 20000 the soldier still lives; death needs more than that,
    // so it comes at 25001. update() returns true for a dead soldier.
    EXPECT_FALSE(s.update());
    setWorldClock(game.get(), 25001);
    EXPECT_TRUE(s.update());
    EXPECT_TRUE(s.dead);
    EXPECT_EQ(shooter.frags, 1);
    EXPECT_EQ(game->teamScore(2), 1);

    // A dead soldier left in the world (a round winner) does not die again.
    const size_t afterDeath = game->projectiles.size();
    EXPECT_TRUE(s.update());
    EXPECT_EQ(shooter.frags, 1);
    EXPECT_EQ(game->projectiles.size(), afterDeath);
}

// Health starts at 20 and each Luger body hit takes 5, so the values run 15, 10, 5, 0 and death
// comes at exactly 0.
TEST_F(DamageTest, FourLugerBodyHitsKill) {
    Soldier& shooter = addSoldier(2, 100);
    Soldier& s = addSoldier(1);
    // The Game points at the victim, so that the death has a pointer to clear.
    game->player1 = &s;
    const float x0 = s.x;
    for (int health : {15, 10, 5}) {
        s.takeHit(shotAt(s, kLuger, false, &shooter));
        EXPECT_EQ(s.health, health);
        EXPECT_FALSE(s.dead);
    }
    // Checked before the fatal hit: three hits have each moved the soldier by 0.8 times the
    // knockback.
    EXPECT_FLOAT_EQ(s.x, x0 + 3 * 0.8f * game->weapons[kLuger]->knockback);  // the shove
    s.takeHit(shotAt(s, kLuger, false, &shooter));
    EXPECT_EQ(s.health, 0);
    EXPECT_TRUE(s.dead);
    EXPECT_FALSE(s.hasHead);
    EXPECT_EQ(game->player1, nullptr);
    EXPECT_EQ(shooter.frags, 1);

    // A dead soldier takes no more hits.
    const size_t before = game->projectiles.size();
    s.takeHit(shotAt(s, kLuger, false, &shooter));
    EXPECT_EQ(game->projectiles.size(), before);
    EXPECT_EQ(shooter.frags, 1);
}

// Armour takes the whole hit while it lasts, even the one that breaks it. Two sniper hits bring it
// to 20 and then 0 with health still 20; the third takes 15 health and leaves 5.
TEST_F(DamageTest, SniperAgainstFreshArmour) {
    Soldier& s = addSoldier(1);
    s.hasArmour = true;
    s.takeHit(shotAt(s, kSniperRifle, false, nullptr));
    EXPECT_EQ(s.armourPoints, 20);
    EXPECT_EQ(s.health, 20);
    s.takeHit(shotAt(s, kSniperRifle, false, nullptr));
    EXPECT_EQ(s.armourPoints, 0);
    EXPECT_FALSE(s.hasArmour);
    EXPECT_EQ(s.health, 20);
    s.takeHit(shotAt(s, kSniperRifle, false, nullptr));
    EXPECT_EQ(s.health, 5);
    EXPECT_FALSE(s.dead);
}

// Protection that is still worn with 0 points stops one more hit in full: the armour goes but
// health stays 20, and the helmet goes but the head stays.
TEST_F(DamageTest, ExhaustedProtectionBreaksOnTheNextHit) {
    Soldier& s = addSoldier(1);
    s.hasArmour = true;
    s.armourPoints = 0;
    s.helmetPoints = 0;
    s.takeHit(shotAt(s, kLuger, false, nullptr));
    EXPECT_FALSE(s.hasArmour);
    EXPECT_EQ(s.health, 20);
    s.takeHit(shotAt(s, kLuger, true, nullptr));
    EXPECT_FALSE(s.hasHelmet);
    EXPECT_TRUE(s.hasHead);
}

// A kill credits the shooter only when it is somebody else of another team;
// team 0 is no team.
TEST_F(DamageTest, KillCredit) {
    // With self set the shooter is also the victim, and victimTeam is not used.
    struct Case {
        const char* name;
        int victimTeam, shooterTeam;
        bool self, noOwner;
        bool credited;
    } cases[] = {
        {"other team", 1, 2, false, false, true},    {"team kill", 1, 1, false, false, false},
        {"self kill", 2, 2, true, false, false},     {"nobody's shot", 1, 2, false, true, false},
        {"both unplaced", 0, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This destroys the last case's soldiers, so each case starts with fresh frags. The scores
        // belong to the Game and have to be zeroed separately.
        game->soldiers.clear();
        game->teamScores[0] = game->teamScores[1] = game->teamScores[2] = 0;
        Soldier& shooter = addSoldier(c.shooterTeam, 100);
        Soldier& victim = c.self ? shooter : addSoldier(c.victimTeam);
        // A Luger body hit takes 5, so one is enough to kill.
        victim.health = 1;
        victim.takeHit(shotAt(victim, kLuger, false, c.noOwner ? nullptr : &shooter));
        ASSERT_TRUE(victim.dead);
        EXPECT_EQ(shooter.frags, c.credited ? 1 : 0);
        EXPECT_EQ(game->teamScores[c.shooterTeam], c.credited ? 1 : 0);
    }
}

// Here the credit goes through the stored killer and not through a projectile's owner, so the
// rules for self kills and team kills have to hold on this path as well.
TEST_F(DamageTest, BeheadedSelfAndTeamDeathsCreditNobody) {
    for (bool self : {true, false}) {
        SCOPED_TRACE(self ? "self" : "team mate");
        game->soldiers.clear();
        game->teamScores[1] = 0;
        Soldier& mate = addSoldier(1, 100);
        Soldier& s = self ? mate : addSoldier(1);
        s.hasHead = false;
        s.hasHelmet = false;
        s.killer = &mate;
        // The clock stands at 20000, so 10000 ms have passed and the first update() is already
        // beyond the 5000 ms limit.
        s.headLostTime = 10000;
        s.update();
        ASSERT_TRUE(s.dead);
        EXPECT_EQ(mate.frags, 0);
        EXPECT_EQ(game->teamScores[1], 0);
    }
}

TEST_F(DamageTest, DeathClearsTargetsDropsTheFlagAndExplodesTheJetpack) {
    Soldier& hunter = addSoldier(2, 100);
    Soldier& s = addSoldier(1, 333, 222);
    // Bots hold plain pointers to their targets, so a death must clear them in the other soldiers
    // too.
    hunter.botTarget = &s;
    s.hasJetpack = true;
    game->flagCarrier = &s;
    game->player2 = &s;
    s.health = 1;
    s.takeHit(shotAt(s, kLuger, false, nullptr));
    ASSERT_TRUE(s.dead);
    EXPECT_EQ(hunter.botTarget, nullptr);
    EXPECT_FALSE(s.hasJetpack);
    EXPECT_EQ(game->flagCarrier, nullptr);
    // Compared with the soldier's present x and not with 333, because the shot's shove comes
    // before the flag is dropped.
    EXPECT_FLOAT_EQ(game->flagPos.x, s.x);
    EXPECT_FLOAT_EQ(game->flagPos.y, 222);
    EXPECT_EQ(game->player2, nullptr);
}

TEST_F(DamageTest, BeheadedDeathDropsTheJetpackToFall) {
    Soldier& s = addSoldier(1);
    s.hasJetpack = true;
    s.hasHead = false;
    s.headLostTime = 10000;
    s.update();
    ASSERT_TRUE(s.dead);
    EXPECT_FALSE(s.hasJetpack);
    bool dropped = false;
    // The dropped jetpack is known by its callback for hitting a platform.
    for (const Projectile& p : game->projectiles)
        if (p.onPlatformHit == &jetpackExplosion) dropped = true;
    EXPECT_TRUE(dropped);
}

TEST_F(DamageTest, TheRoundWinnerCannotBeHurt) {
    Soldier& s = addSoldier(1);
    s.roundWinner = true;
    // With 1 health any body hit that counted would kill. The position and the empty projectile
    // list show that the hits leave no shove and no debris either.
    s.health = 1;
    s.takeHit(shotAt(s, kLuger, false, nullptr));
    s.takeHit(shotAt(s, kLuger, true, nullptr));
    EXPECT_EQ(s.health, 1);
    EXPECT_EQ(s.helmetPoints, 15);
    EXPECT_FLOAT_EQ(s.x, 400);
    EXPECT_FALSE(s.dead);
    EXPECT_TRUE(game->projectiles.empty());
}

TEST_F(DamageTest, FragsSaturateInsteadOfOverflowing) {
    Soldier& s = addSoldier(1);
    s.frags = INT_MAX;
    // Far above the score of 6 reached below, so the limit plays no part in the first check.
    game->core.settings.values[kSettingFragLimit] = 999;
    game->teamScores[1] = 5;
    s.addFrag();
    EXPECT_EQ(s.frags, INT_MAX);
    // The team still gains its point when the soldier's own count can go no higher.
    EXPECT_EQ(game->teamScores[1], 6);

    // A score that has somehow reached the top stays there.
    game->teamScores[2] = INT_MAX;
    Soldier& red = addSoldier(2);
    red.addFrag();
    EXPECT_EQ(game->teamScores[2], INT_MAX);
}

// The limit is compared with the team's score and is met by reaching it: at 2 of 3 there is no
// winner, and the frag that makes 3 names its scorer the round winner.
TEST_F(DamageTest, ReachingTheFragLimitEndsTheRound) {
    Soldier& s = addSoldier(2);
    game->core.settings.values[kSettingFragLimit] = 3;
    s.addFrag();
    s.addFrag();
    EXPECT_EQ(game->roundWinner, nullptr);
    s.addFrag();
    EXPECT_EQ(game->teamScores[2], 3);
    EXPECT_EQ(game->roundWinner, &s);
}

TEST_F(DamageTest, FlagIsTakenWithinTwelvePixelsAndHangsWhereDropped) {
    // The flag starts at 620, 350, so this soldier stands 11.9 pixels to its left, just inside the
    // reach.
    Soldier& s = addSoldier(1, 620 - 11.9f, 350);
    s.takeFlag();
    EXPECT_EQ(game->flagCarrier, &s);

    Soldier& other = addSoldier(2, 620, 350);
    other.takeFlag();  // already carried
    EXPECT_EQ(game->flagCarrier, &s);

    s.x = 500;
    s.y = 100;
    other.dropFlag();  // not the carrier
    EXPECT_EQ(game->flagCarrier, &s);
    s.dropFlag();
    EXPECT_EQ(game->flagCarrier, nullptr);
    // The flag stays where its carrier stood and becomes the new point to measure from.
    EXPECT_FLOAT_EQ(game->flagPos.x, 500);
    EXPECT_FLOAT_EQ(game->flagPos.y, 100);

    other.x = 500;
    other.y = 112;  // exactly 12 away
    other.takeFlag();
    EXPECT_EQ(game->flagCarrier, nullptr);
    // The reach is strictly less than 12, so a tenth of a pixel closer is enough.
    other.y = 111.9f;
    other.takeFlag();
    EXPECT_EQ(game->flagCarrier, &other);
}

TEST_F(DamageTest, UpdateTakesTheFlagOnlyWhenCtfIsOn) {
    // Standing on the flag itself, so the setting alone decides whether update() takes it.
    Soldier& s = addSoldier(1, 620, 350);
    game->core.settings.values[kSettingCtf] = 0;
    s.update();
    EXPECT_EQ(game->flagCarrier, nullptr);
    game->core.settings.values[kSettingCtf] = 1;
    s.update();
    EXPECT_EQ(game->flagCarrier, &s);
}

}  // namespace
