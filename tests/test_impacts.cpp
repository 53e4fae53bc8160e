// The impact callbacks: ricochets, bullet hits, the four explosions, heads
// and pickup items.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "app/globals.h"
#include "combat_support.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "test_support.h"
#include "weapons/impacts.h"
#include "weapons/weapon.h"

using combat_test::addSoldier;
using combat_test::countWithSprite;
using combat_test::makeGame;
using combat_test::timesHeard;

namespace {

// The clock stands here when a test starts, so lifetimes are read as expiryTime minus kStart. It
// is also large enough to take 3000 off without the unsigned value wrapping below zero.
constexpr uint32_t kStart = 200000;

// Sprites and sounds of the whole program, so that the kinds of particles can
// be told apart by their pictures and sounds counted.
class ImpactTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        setWorldClock(game.get(), kStart);
        game = makeGame(1600, 1200);
        game->core.frameDelta = 10;
    }

    Projectile& spawnAt(float x, float y, const Sprite* sprite = nullptr) {
        game->spawnProjectile(x, y, 0, 0, 0, 10000, sprite);
        // New projectiles go to the end of the list, so this is the one just made. After a clear
        // it is number 0, and particles a callback adds follow from 1.
        return game->projectiles.back();
    }

    static bool isOneOf(const Sprite* s, Sprite* const three[3]) {
        return s == three[0] || s == three[1] || s == three[2];
    }

    std::unique_ptr<Game> game;
};

TEST_F(ImpactTest, RicochetSparksAtTheContactPointOfEachSide) {
    Platform* platform = game->addPlatform(100, 200, 300, 260, 1);
    struct Case {
        int side;
        float x, y;
    } cases[] = {{kSideLeft, 99, 230},
                 {kSideRight, 301, 230},
                 {kSideTop, 150, 199},
                 {kSideBottom, 150, 261}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        game->projectiles.clear();
        Projectile& bullet = spawnAt(150, 230);
        // The side passed in decides where the sparks start, 1 px outside that side, and the other
        // coordinate is the bullet's own. The platform spans 100 to 300 by 200 to 260, so
        // kSideLeft with the bullet at 150,230 gives 99,230.
        bulletRicochet(&bullet, platform, c.side, game.get());
        ASSERT_EQ(game->projectiles.size(), 6u);
        for (size_t i = 1; i < 6; ++i) {
            const Projectile& spark = game->projectiles[i];
            EXPECT_EQ(spark.sprite, assets::spark);
            EXPECT_FLOAT_EQ(spark.x, c.x);
            EXPECT_FLOAT_EQ(spark.y, c.y);
            EXPECT_LE(std::fabs(spark.vx), 0.8f);
            EXPECT_LE(std::fabs(spark.vy), 0.8f);
            EXPECT_EQ(spark.gravity, 0);
            EXPECT_EQ(spark.expiryTime, kStart + 100);
            EXPECT_FALSE(spark.hitsSoldiers);
        }
    }
}

// About one bullet in three flies on (with the RICOCHET sound); the rest end.
TEST_F(ImpactTest, AboutOneBulletInThreeRicochets) {
    Platform* platform = game->addPlatform(100, 200, 300, 260, 1);
    // With a true rate of 1/3, 6000 trials have a standard error of about 0.006. The tolerance of
    // 0.03 is some five times that, so chance alone will hardly fail the test.
    constexpr int kTrials = 6000;
    int flewOn = 0;
    int firstRicochetPlays = -1;
    for (int i = 0; i < kTrials; ++i) {
        game->projectiles.clear();
        Projectile& bullet = spawnAt(150, 199);
        const int before = timesHeard(*game, kSoundRicochet);
        bulletRicochet(&bullet, platform, kSideTop, game.get());
        // An expiryTime of 0 marks a projectile as finished. The sound is counted just for the
        // first bullet that flies on; for later ones nothing is claimed about it, while a bullet
        // that ends must add no play.
        if (bullet.expiryTime != 0) {
            ++flewOn;
            if (firstRicochetPlays < 0)
                firstRicochetPlays = timesHeard(*game, kSoundRicochet) - before;
        } else {
            EXPECT_EQ(timesHeard(*game, kSoundRicochet), before);
        }
    }
    EXPECT_NEAR(double(flewOn) / kTrials, 1.0 / 3, 0.03);
    EXPECT_EQ(firstRicochetPlays, 1);
}

// A bullet reaching a soldier who already died this frame still ends there but
// does him no harm; a living one is hit where the bullet is, at his own x.
TEST_F(ImpactTest, BulletStopsAtADeadSoldierWithoutHarm) {
    for (bool dead : {true, false}) {
        SCOPED_TRACE(dead ? "dead" : "alive");
        game->soldiers.clear();
        game->projectiles.clear();
        Soldier& target = addSoldier(*game, 400, 300, 2);
        target.dead = dead;
        // The bullet starts 8 px left of the soldier, flies right and carries 5 health damage,
        // which takes a living target from 20 to 15.
        game->spawnProjectile(392, 303, 1, 0, 0, 1100, assets::spark, true, 3, nullptr, bulletHit,
                              nullptr, 0, 0, 5, 2, true);
        // Stopping shows in two ways. update() returns true for both soldiers, but expiryTime
        // becomes 0 just for the living one, so the return value is what reports the end at a dead
        // one. front() still finds the bullet if the hit has appended particles behind it.
        EXPECT_TRUE(game->projectiles.back().update());
        EXPECT_EQ(target.health, dead ? 20 : 15);
        EXPECT_EQ(game->projectiles.front().expiryTime == 0, !dead);
    }
}

// What one explosion must produce. Speeds and smokeOffset are upper bounds on the absolute value
// per axis, and lifetimes are inclusive ranges in milliseconds. Fragments share sparkVx but have
// their own vertical bound; their lifetime and damage are the same wherever fragments occur and
// stand in the test itself.
struct RecipeCase {
    const char* name;
    std::function<void(Game*, Projectile*)> setOff;
    SoundId sound;
    int sparks;
    float sparkVx, sparkVy;
    uint32_t sparkLifeMin, sparkLifeMax;
    int sparkHealth, sparkArmour;
    int smallFrags;
    float fragVy;
    int smokes;
    float smokeOffset, smokeVx, smokeVy;
    uint32_t smokeLifeMin, smokeLifeMax;
    bool picture;
    // False where the explosion is told a position and no projectile, and so has no owner to pass
    // on.
    bool ownerCredited;
};

// Each explosion by its recipe: sound, damaging sparks and fragments with
// their speeds, lifetimes, damage and owner, smoke puffs, the picture.
TEST_F(ImpactTest, ExplosionsFollowTheirRecipes) {
    // The rows differ in telling places: the landing jetpack throws its sparks and fragments
    // flatter (0.15 instead of 0.35 vertically) and makes 20 smoke puffs; flak has no fragments
    // and no picture, so its fragVy of 0 is not compared with anything.
    const RecipeCase cases[] = {
        {"grenade",
         [](Game* g, Projectile* p) { grenadeExplosion(p, g); },
         kSoundExplode,
         30,
         0.35f,
         0.35f,
         350,
         599,
         6,
         4,
         5,
         0.35f,
         8,
         9,
         0.05f,
         0.05f,
         160,
         279,
         true,
         true},
        {"jetpack landing",
         [](Game* g, Projectile* p) { jetpackExplosion(p, g->platforms().front(), kSideTop, g); },
         kSoundExplode,
         30,
         0.35f,
         0.15f,
         350,
         599,
         6,
         4,
         7,
         0.15f,
         20,
         9,
         0.15f,
         0.05f,
         160,
         279,
         true,
         true},
        {"jetpack at death",
         [](Game* g, Projectile* p) { jetpackDeathExplosion(g, p->x, p->y); },
         kSoundExplode,
         30,
         0.35f,
         0.35f,
         350,
         599,
         6,
         4,
         5,
         0.35f,
         16,
         9,
         0.05f,
         0.05f,
         160,
         279,
         true,
         false},
        {"flak",     [](Game* g, Projectile* p) { flakBurst(p, g); },
         kSoundFlak, 14,
         0.25f,      0.25f,
         120,        319,
         8,          4,
         0,          0,
         3,          0,
         0.02f,      0.02f,
         180,        339,
         false,      true},
    };
    game->addPlatform(0, 1000, 1600, 1020, 1);
    Soldier& owner = addSoldier(*game, 100, 100);
    for (const RecipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        game->projectiles.clear();
        // The exploding projectile has no sprite and a speed of its own, 0.1 each way. The owner
        // is the last argument; the explosions that take the projectile must pass him on to their
        // sparks and fragments.
        game->spawnProjectile(700, 500, 0.1f, 0.1f, 0, 1000, nullptr, false, 0, nullptr, nullptr,
                              nullptr, 0, 0, 0, 0, false, nullptr, &owner);
        const int soundsBefore = timesHeard(*game, c.sound);
        c.setOff(game.get(), &game->projectiles.front());
        EXPECT_EQ(timesHeard(*game, c.sound), soundsBefore + 1);

        int sparks = 0, frags = 0, smokes = 0, pictures = 0;
        // Number 0 is the projectile that exploded; what the callback added starts at 1. The clock
        // does not move in this test, so expiryTime minus kStart is the full lifetime.
        for (size_t i = 1; i < game->projectiles.size(); ++i) {
            const Projectile& p = game->projectiles[i];
            const uint32_t life = p.expiryTime - kStart;
            if (p.sprite == assets::spark || isOneOf(p.sprite, assets::smallFrag)) {
                const bool spark = p.sprite == assets::spark;
                spark ? ++sparks : ++frags;
                EXPECT_TRUE(p.hitsSoldiers);
                EXPECT_EQ(p.onSoldierHit, bulletHit);
                EXPECT_FALSE(p.stopsAtSoldier);
                EXPECT_EQ(p.knockback, 0);
                EXPECT_EQ(p.gravity, 0);
                EXPECT_EQ(p.owner, c.ownerCredited ? &owner : nullptr);
                EXPECT_FLOAT_EQ(p.x, 700);
                EXPECT_FLOAT_EQ(p.y, 500);
                EXPECT_LE(std::fabs(p.vx), c.sparkVx);
                EXPECT_LE(std::fabs(p.vy), spark ? c.sparkVy : c.fragVy);
                if (spark) {
                    EXPECT_GE(life, c.sparkLifeMin);
                    EXPECT_LE(life, c.sparkLifeMax);
                    EXPECT_EQ(p.healthDamage, c.sparkHealth);
                    EXPECT_EQ(p.armourDamage, c.sparkArmour);
                } else {
                    EXPECT_GE(life, 400u);
                    EXPECT_LE(life, 699u);
                    EXPECT_EQ(p.healthDamage, 7);
                    EXPECT_EQ(p.armourDamage, 7);
                }
            } else if (isOneOf(p.sprite, assets::smoke)) {
                ++smokes;
                EXPECT_FALSE(p.hitsSoldiers);
                EXPECT_EQ(p.gravity, 0);
                EXPECT_LE(std::fabs(p.x - 700), c.smokeOffset);
                EXPECT_LE(std::fabs(p.y - 500), c.smokeOffset);
                EXPECT_LE(std::fabs(p.vx), c.smokeVx);
                EXPECT_LE(std::fabs(p.vy), c.smokeVy);
                EXPECT_GE(life, c.smokeLifeMin);
                EXPECT_LE(life, c.smokeLifeMax);
            } else if (isOneOf(p.sprite, assets::explosion)) {
                ++pictures;
                EXPECT_FLOAT_EQ(p.x, 700);
                EXPECT_FLOAT_EQ(p.y, 500);
                EXPECT_EQ(p.vx, 0);
                EXPECT_EQ(p.vy, 0);
                EXPECT_EQ(life, 150u);
                EXPECT_FALSE(p.hitsSoldiers);
            } else {
                // A particle that fits no group fails here; otherwise an extra one would slip past
                // the four counts below.
                ADD_FAILURE() << "unexpected particle " << i;
            }
        }
        EXPECT_EQ(sparks, c.sparks);
        EXPECT_EQ(frags, c.smallFrags);
        EXPECT_EQ(smokes, c.smokes);
        EXPECT_EQ(pictures, c.picture ? 1 : 0);
    }
}

// Fired from a platform, the grenade comes to rest and goes off exactly 1800
// ms after the shot; it kills the thrower without crediting him, and credits
// him for the enemy beside him.
TEST_F(ImpactTest, GrenadeLyingStillExplodesAt1800AndCreditsNobodyForTheThrower) {
    game->addPlatform(0, 600, 1600, 620, 1);
    Soldier& thrower = addSoldier(*game, 400, 593, 1);
    // One point of health lets a single particle kill, so the test does not hang on how many of
    // the scattered ones hit.
    thrower.health = 1;
    thrower.facing = 1;
    thrower.aimAngle[1] = 60;
    thrower.giveWeapon(kGrenadeLauncher);
    thrower.selectWeapon(kGrenadeLauncher);
    thrower.fire();
    ASSERT_EQ(game->projectiles.size(), 1u);
    EXPECT_EQ(game->projectiles.front().onExpire, grenadeExplosion);

    // It has come to rest on the platform a little way off.
    Projectile& grenade = game->projectiles.front();
    // Set down by hand 3 px above the platform's top at 600, instead of waiting for the throw to
    // settle. The passes up to 1780 ms must neither move it by more than 1 px nor end it.
    grenade.x = 450;
    grenade.y = 597;
    grenade.vx = grenade.vy = 0;
    for (uint32_t t = 10; t < 1790; t += 10) {
        setWorldClock(game.get(), kStart + t);
        game->projectilePass();
        ASSERT_EQ(countWithSprite(*game, game->weapon(kGrenadeLauncher)->projectileSprite), 1u);
    }
    EXPECT_NEAR(grenade.y, 597, 1);
    EXPECT_NEAR(grenade.x, 450, 1);

    // The thrower and an enemy stand on the grenade when it goes off.
    thrower.x = grenade.x;
    Soldier& enemy = addSoldier(*game, grenade.x, 593, 2);
    enemy.health = 1;
    const int explosions = timesHeard(*game, kSoundExplode);
    setWorldClock(game.get(), kStart + 1790);
    game->projectilePass();
    EXPECT_EQ(timesHeard(*game, kSoundExplode), explosions);
    setWorldClock(game.get(), kStart + 1800);
    game->projectilePass();
    EXPECT_EQ(timesHeard(*game, kSoundExplode), explosions + 1);
    EXPECT_EQ(countWithSprite(*game, game->weapon(kGrenadeLauncher)->projectileSprite), 0u);
    // One pass has run since the 1800 ms were full, so the harm reaches the soldiers in the same
    // pass that sets the grenade off.
    EXPECT_TRUE(thrower.dead);
    EXPECT_TRUE(enemy.dead);
    // One frag for the enemy and none for himself: his own death adds neither to the other team's
    // score nor to the enemy's frags.
    EXPECT_EQ(thrower.frags, 1);
    EXPECT_EQ(game->teamScores[1], 1);
    EXPECT_EQ(game->teamScores[2], 0);
    EXPECT_EQ(enemy.frags, 0);
}

// Rockets burst wherever they are, 450 to 999 ms after the shot.
TEST_F(ImpactTest, FlakRocketBurstsBetween450And999Ms) {
    Soldier& s = addSoldier(*game, 100, 1000);
    s.facing = 1;
    s.aimAngle[1] = 120;  // up into the empty map
    s.giveWeapon(kFlakCannon);
    s.selectWeapon(kFlakCannon);
    // The clock moves by 1 ms per pass here, to find the burst to the millisecond, and frameDelta
    // has to agree with it.
    game->core.frameDelta = 1;
    uint32_t earliest = UINT32_MAX, latest = 0;
    // Enough shots that the earliest and latest bursts come near both ends.
    for (int shot = 0; shot < 200; ++shot) {
        game->projectiles.clear();
        const uint32_t firedAt = kStart + uint32_t(shot) * 2000;
        setWorldClock(game.get(), firedAt);
        // The slot is made ready by hand: no wait left over from the last shot, and one round to
        // fire.
        s.currentSlot().nextFireTime = 0;
        s.currentSlot().ammo = 1;
        s.fire();
        const Sprite* rocket = game->weapon(kFlakCannon)->projectileSprite;
        const int bursts = timesHeard(*game, kSoundFlak);
        uint32_t t = 0;
        // t is raised before the pass, so it ends as the age at which the rocket was gone. The cap
        // of 1100 keeps a rocket that never bursts from hanging the test; the missing sound then
        // fails it.
        while (countWithSprite(*game, rocket) == 1 && t < 1100) {
            setWorldClock(game.get(), firedAt + ++t);
            game->projectilePass();
        }
        EXPECT_EQ(timesHeard(*game, kSoundFlak), bursts + 1);
        earliest = std::min(earliest, t);
        latest = std::max(latest, t);
    }
    EXPECT_GE(earliest, 450u);
    EXPECT_LE(latest, 999u);
    // If the 550 delays from 450 to 999 are equally likely, one shot misses the 50 below 500 with
    // a chance of 10/11, and 200 shots in a row do so about 5 times in a billion.
    EXPECT_LT(earliest, 500u);
    EXPECT_GT(latest, 950u);
}

// A dropped jetpack that never touches a platform vanishes quietly, whether it
// falls out of the map or its 6500 ms run out in the air.
TEST_F(ImpactTest, DroppedJetpackThatNeverLandsVanishesWithoutExploding) {
    for (int height : {1200, 8000}) {
        SCOPED_TRACE(height);
        setWorldClock(game.get(), kStart);
        game = makeGame(800, height);
        game->core.frameDelta = 10;
        Soldier& s = addSoldier(*game, 400, 100);
        s.hasJetpack = true;
        s.dropJetpack();
        ASSERT_EQ(game->projectiles.size(), 1u);
        const int explosions = timesHeard(*game, kSoundExplode);
        uint32_t t = 0;
        while (!game->projectiles.empty() && t < 7000) {
            t += 10;
            setWorldClock(game.get(), kStart + t);
            game->projectilePass();
        }
        EXPECT_TRUE(game->projectiles.empty());
        EXPECT_EQ(timesHeard(*game, kSoundExplode), explosions);
        // The map of height 8000 is deep enough that the time runs out first. In the shallow one
        // the jetpack may leave earlier, at a moment the test does not fix.
        if (height == 8000) {
            EXPECT_EQ(t, 6500u);
        }
    }
}

// Landing in the corner of a floor and a wall touches both in one update; the
// jetpack still explodes once.
TEST_F(ImpactTest, JetpackLandingInACornerExplodesOnce) {
    game->addPlatform(0, 600, 800, 620, 1);
    // The wall's left side is at 402 and the floor's top at 600, so an 8 by 8 picture falling from
    // 400,594 comes against both in a single pass.
    game->addPlatform(402, 300, 450, 600, 1);
    const Sprite jetpack(nullptr, 8, 8);  // the size of the picture, without its pixels
    game->spawnProjectile(400, 594, 0, 0.5f, 0.0002f, 6500, &jetpack, false, 0, jetpackExplosion);
    game->projectilePass();
    size_t pictures = 0;
    // The explosion shows one of three pictures, so their counts are added up; a second explosion
    // would make the sum 2.
    for (const Sprite* picture : assets::explosion) pictures += countWithSprite(*game, picture);
    EXPECT_EQ(pictures, 1u);
    EXPECT_EQ(countWithSprite(*game, &jetpack), 0u);
}

TEST_F(ImpactTest, HeadRestoresAHeadlessLivingSoldierAfter1500Ms) {
    struct Case {
        const char* name;
        bool hasHead;
        bool dead;
        // The comparison with 1500 is strict: at exactly 1500 ms the head is refused, at 1501 it
        // is taken.
        uint32_t sinceLost;
        bool restored;
    } cases[] = {
        {"at 1500 ms", false, false, 1500, false},
        {"after 1500 ms", false, false, 1501, true},
        {"dead", false, true, 3000, false},
        {"with a head", true, false, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->soldiers.clear();
        game->projectiles.clear();
        Soldier& s = addSoldier(*game, 400, 300);
        Soldier& shooter = addSoldier(*game, 100, 300, 2);
        s.hasHead = c.hasHead;
        s.dead = c.dead;
        s.headLostTime = kStart - c.sinceLost;
        // A killer is set so that a change shows: getting the head back clears it, and a refused
        // head leaves it.
        s.killer = &shooter;
        game->spawnProjectile(400, 290, 0, 0, 0.0001f, 5000, assets::head, true, 0, nullptr,
                              headPickup, headBlood);
        Projectile& head = game->projectiles.back();
        const int pops = timesHeard(*game, kSoundPop);
        headPickup(&head, &s, game.get());
        EXPECT_EQ(s.hasHead, c.hasHead || c.restored);
        EXPECT_EQ(s.killer, c.restored ? nullptr : &shooter);
        EXPECT_EQ(head.expiryTime == 0, c.restored);
        // A head that is taken ends with its expiry callback switched off, so headBlood does not
        // run for it; a refused one keeps both its time and its callback.
        EXPECT_EQ(head.expiryCallbackEnabled, !c.restored);
        EXPECT_EQ(timesHeard(*game, kSoundPop), pops + (c.restored ? 1 : 0));
    }
}

TEST_F(ImpactTest, HeadBloodIsEightFallingDrops) {
    Projectile& head = spawnAt(300, 200, assets::head);
    headBlood(&head, game.get());
    ASSERT_EQ(game->projectiles.size(), 9u);
    for (size_t i = 1; i < 9; ++i) {
        const Projectile& drop = game->projectiles[i];
        EXPECT_EQ(drop.sprite, assets::spark);
        EXPECT_FLOAT_EQ(drop.x, 300);
        EXPECT_FLOAT_EQ(drop.y, 200);
        EXPECT_FLOAT_EQ(drop.gravity, 0.0001f);
        EXPECT_LE(std::fabs(drop.vx), 0.05f);
        EXPECT_LE(std::fabs(drop.vy), 0.05f);
        EXPECT_GE(drop.expiryTime, kStart + 1000);
        EXPECT_LE(drop.expiryTime, kStart + 1999);
    }
}

class ItemPickupTest : public ImpactTest {
protected:
    Projectile& item(int type) {
        // The item type travels in the argument that holds the health damage of a bullet. The
        // lifetime is long enough that the item does not expire on its own during a test.
        game->spawnProjectile(400, 300, 0, 0, 0.0001f, 9999999, nullptr, true, 0, nullptr,
                              itemPickup, nullptr, 0, 0, type);
        return game->projectiles.back();
    }
};

TEST_F(ItemPickupTest, EachItemGivesItsEffectAndTellsPlayerOne) {
    struct Case {
        int type;
        const char* message;
        // Checks the soldier's new state. The row for type 8 accepts any state, since a type
        // without an effect is still used up with its sound but gives no message.
        std::function<bool(const Soldier&)> given;
    } cases[] = {
        {kItemHelmet, "YOU GOT A HELMET",
         [](const Soldier& s) { return s.hasHelmet && s.helmetPoints == 15; }},
        {kItemArmour, "YOU GOT THE ARMOUR",
         [](const Soldier& s) { return s.hasArmour && s.armourPoints == 40; }},
        {kItemARifle, "YOU GOT THE AK47",
         [](const Soldier& s) { return s.slots[kAk47].owned && s.slots[kAk47].ammo == 50; }},
        {kItemRifle, "YOU GOT THE SNIPER RIFLE",
         [](const Soldier& s) {
             return s.slots[kSniperRifle].owned && s.slots[kSniperRifle].ammo == 12;
         }},
        {kItemGLaunch, "YOU GOT THE GRENADE LAUNCHER",
         [](const Soldier& s) {
             return s.slots[kGrenadeLauncher].owned && s.slots[kGrenadeLauncher].ammo == 10;
         }},
        {kItemUzi, "YOU GOT THE UZI",
         [](const Soldier& s) { return s.slots[kUzi].owned && s.slots[kUzi].ammo == 90; }},
        {kItemBarrage, "YOU GOT THE FLAK CANNON",
         [](const Soldier& s) {
             return s.slots[kFlakCannon].owned && s.slots[kFlakCannon].ammo == 40;
         }},
        {kItemJetpack, "YOU GOT THE JETPACK",
         [](const Soldier& s) { return s.hasJetpack && s.jetFuel == 999; }},
        {8, "", [](const Soldier&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        game->soldiers.clear();
        // Cleared for the sake of type 8, whose expected message is empty: the text of the row
        // before would fail it.
        game->messageText.clear();
        Soldier& s = addSoldier(*game, 400, 300);
        game->player1 = &s;
        s.hasHelmet = false;
        s.helmetPoints = 0;
        s.armourPoints = 0;
        s.jetFuel = 0;
        // Three rounds beforehand show that the pickup sets the ammunition: 50 afterwards, not 53.
        s.slots[kAk47].ammo = 3;
        Projectile& p = item(c.type);
        const int powerups = timesHeard(*game, kSoundPowerup);
        itemPickup(&p, &s, game.get());
        EXPECT_EQ(p.expiryTime, 0u);
        EXPECT_EQ(timesHeard(*game, kSoundPowerup), powerups + 1);
        EXPECT_TRUE(c.given(s));
        EXPECT_EQ(game->messageText, c.message);
    }
}

TEST_F(ItemPickupTest, HelmetForAHeadlessSoldierIsUsedUpWithoutEffect) {
    Soldier& s = addSoldier(*game, 400, 300);
    s.hasHead = false;
    s.hasHelmet = false;
    Projectile& p = item(kItemHelmet);
    itemPickup(&p, &s, game.get());
    EXPECT_FALSE(s.hasHelmet);
    EXPECT_EQ(p.expiryTime, 0u);
}

// Player 1 keeps his weapon in hand when AUTOSWITCH_PICKUP is 0; everybody
// else always takes the new one; only player 1 is told.
TEST_F(ItemPickupTest, OnlyPlayerOneMayKeepHisWeaponInHand) {
    struct Case {
        const char* who;
        int autoswitch;
        int inHand;
        bool told;
    } cases[] = {
        {"player 1", 0, kLuger, true},
        {"player 1", 1, kUzi, true},
        {"player 2", 0, kUzi, false},
        {"bot", 0, kUzi, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.who << " AUTOSWITCH_PICKUP " << c.autoswitch);
        game->soldiers.clear();
        game->messageText.clear();
        // soldiers.clear() has destroyed the last row's soldier, so pointers to him must not stay.
        game->player1 = game->player2 = nullptr;
        Soldier& s = addSoldier(*game, 400, 300);
        if (std::string(c.who) == "player 1") game->player1 = &s;
        if (std::string(c.who) == "player 2") game->player2 = &s;
        game->core.settings.values[kSettingAutoswitchPickup] = c.autoswitch;
        Projectile& p = item(kItemUzi);
        itemPickup(&p, &s, game.get());
        EXPECT_TRUE(s.slots[kUzi].owned);
        EXPECT_EQ(s.currentWeapon, c.inHand);
        EXPECT_EQ(game->messageText == "YOU GOT THE UZI", c.told);
    }
}

TEST_F(ItemPickupTest, TwoSoldiersOnTheSameItemBothGetIt) {
    Soldier& a = addSoldier(*game, 400, 300);
    Soldier& b = addSoldier(*game, 402, 300, 2);
    game->itemSpawners.push_back(ItemSpawner{});
    game->spawnProjectile(401, 300, 0, 0, 0.0001f, 9999999, assets::item[kItemArmour], true, 0,
                          nullptr, itemPickup, nullptr, 0, 0, kItemArmour, 0, false,
                          &game->itemSpawners.back());
    // Switched off by hand, so that finding it active again shows the pickup did it; lastTime then
    // holds the time of the pickup.
    game->itemSpawners.back().active = false;
    // The first soldier to take the item sets its expiryTime to 0, yet the pass goes on to the
    // second before the item is removed.
    game->projectilePass();
    EXPECT_TRUE(a.hasArmour);
    EXPECT_TRUE(b.hasArmour);
    EXPECT_TRUE(game->projectiles.empty());
    EXPECT_TRUE(game->itemSpawners.back().active);
    EXPECT_EQ(game->itemSpawners.back().lastTime, kStart);
}

}  // namespace
