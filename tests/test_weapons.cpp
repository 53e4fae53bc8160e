// The six weapons: the shot each one fires, its timing and ammunition, and the
// HUD row of rounds.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/application.h"
#include "app/globals.h"
#include "combat_support.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "presentation/view_hud.h"
#include "test_support.h"
#include "weapons/impacts.h"
#include "weapons/weapon.h"

using combat_test::addSoldier;
using combat_test::makeGame;

namespace {

constexpr uint32_t kStart = 100000;

// Gives each test a new game with its clock at kStart. A test puts a soldier in it with shooter(),
// moves time by hand with setWorldClock(), calls fire(), and reads the outcome from
// game->projectiles and the soldier's current weapon slot. Time stands still between those calls,
// so intervals can be checked to the millisecond.
class WeaponTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        setWorldClock(game.get(), kStart);
        game = makeGame();
    }

    // A soldier facing right, aiming straight ahead, with weapon kind in hand.
    Soldier& shooter(int kind) {
        // The soldier belongs to the game, so the returned reference is no longer valid once a
        // test clears game->soldiers.
        Soldier& s = addSoldier(*game, 400, 300);
        s.facing = 1;
        // One aim angle for each facing, indexed by `facing`: 0 is left, 1 is right. Straight
        // ahead is 270 to the left and 90 to the right.
        s.aimAngle[0] = 270;
        s.aimAngle[1] = 90;
        // The weapon has to be in the soldier's possession before it is selected.
        s.giveWeapon(kind);
        s.selectWeapon(kind);
        return s;
    }

    std::unique_ptr<Game> game;
};

// What one weapon's shot must look like. Times are in milliseconds and come as a range; where both
// ends are equal there is no random part.
struct ShotCase {
    int kind;
    const char* name;
    int ammoPerPickup;
    bool unlimited;
    uint32_t intervalMin, intervalMax;
    uint32_t lifetimeMin, lifetimeMax;
    // `spread` is the largest turn away from the aim, in degrees to either side.
    float speed, spread, knockback, gravity;
    int trailLength;
    float trailSpacing;
    int healthDamage, armourDamage;
    bool hitsSoldiers;
    // A null callback is itself an expectation: the shot must carry no action for that event.
    PlatformHitCallback onPlatformHit;
    SoldierHitCallback onSoldierHit;
    ExpireCallback onExpire;
    // Height of the shot's start above the soldier's y, in pixels.
    int muzzle;
};

// The grenade and the flak shell pass through the same checks as the bullets but work differently:
// they don't hit soldiers, have no hit callbacks, and do their work in onExpire. Values stand in
// the order of ShotCase's fields, so a new field needs a value in every row.
const ShotCase kShots[] = {
    {kLuger, "LUGER", 0,    true, 350, 350,  1100,           1100,      0.8f,    6, 3,
     0,      4,       3.5f, 5,    2,   true, bulletRicochet, bulletHit, nullptr, 4},
    {kAk47, "AK-47", 50, false, 140, 160,  1500,           1500,      1.1f,    4.5f, 2,
     0,     7,       4,  4,     7,   true, bulletRicochet, bulletHit, nullptr, 3},
    {kSniperRifle, "SNIPER RIFLE", 12,        false,   1350, 1350, 1500, 1500,
     1.75f,        0.1f,           6,         0,       6,    7,    15,   20,
     true,         bulletRicochet, bulletHit, nullptr, 4},
    {kGrenadeLauncher,
     "GRENADE LAUNCHER",
     10,
     false,
     1000,
     1000,
     1800,
     1800,
     0.15f,
     0,
     0,
     0.00015f,
     0,
     0,
     0,
     0,
     false,
     nullptr,
     nullptr,
     grenadeExplosion,
     4},
    {kUzi, "UZI", 90,   false, 60, 60,   1100,           1100,      0.75f,   6, 1,
     0,    4,     3.5f, 4,     2,  true, bulletRicochet, bulletHit, nullptr, 2},
    {kFlakCannon, "FLAK CANNON", 40,      false,     250, 250, 450, 999,
     0.4f,        5.5f,          0,       0,         0,   0,   2,   2,
     false,       nullptr,       nullptr, flakBurst, 2},
};

// Every weapon's shot, over many shots so that the random parts show their
// whole range: interval, lifetime, speed, spread, and the fields it passes on.
TEST_F(WeaponTest, EachWeaponFiresTheShotOfItsRow) {
    for (const ShotCase& c : kShots) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(kWeaponNames[c.kind], c.name);
        // Each weapon starts with an empty field, a new soldier and the clock back at kStart, so
        // nothing of the previous row is measured.
        game->soldiers.clear();
        game->projectiles.clear();
        setWorldClock(game.get(), kStart);
        Soldier& s = shooter(c.kind);
        const Weapon* w = game->weapon(c.kind);
        EXPECT_EQ(w->ammoPerPickupCount(), c.ammoPerPickup);
        EXPECT_EQ(w->hasUnlimitedAmmo(), c.unlimited);
        EXPECT_EQ(w->muzzle(), c.muzzle);
        // One pellet a shot is what lets the loop below expect exactly one new projectile each
        // time.
        EXPECT_EQ(w->pellets, 1);

        // Each minimum starts at the largest value and each maximum at 0, so the first shot
        // replaces both.
        uint32_t intervalMin = UINT32_MAX, intervalMax = 0;
        uint32_t lifeMin = UINT32_MAX, lifeMax = 0;
        float largestDeviation = 0;
        constexpr int kShotsFired = 400;
        for (int i = 0; i < kShotsFired; ++i) {
            WeaponSlot& slot = s.currentSlot();
            // Refilled before every shot, so 400 shots can't run dry: a limited weapon must go
            // from 5 to 4, an unlimited one stay at 5.
            slot.ammo = 5;
            const uint32_t now = game->now();
            const size_t before = game->projectiles.size();
            s.fire();
            ASSERT_EQ(game->projectiles.size(), before + 1);
            EXPECT_EQ(slot.ammo, c.unlimited ? 5 : 4);
            const uint32_t interval = slot.nextFireTime - now;
            intervalMin = std::min(intervalMin, interval);
            intervalMax = std::max(intervalMax, interval);

            const Projectile& p = game->projectiles.back();
            const uint32_t life = p.expiryTime - now;
            lifeMin = std::min(lifeMin, life);
            lifeMax = std::max(lifeMax, life);
            EXPECT_NEAR(std::hypot(p.vx, p.vy), c.speed, 1e-5);
            // The arguments are (vx, vy), not the usual (vy, vx), because the game's angles start
            // at straight down and 90 is to the right. A level shot to the right, with vy = 0,
            // gives 90, so the distance from 90 is the deviation from the aim.
            const float angle = float(std::atan2(p.vx, p.vy) * 180 / M_PI);
            largestDeviation = std::max(largestDeviation, std::fabs(angle - 90));
            // These values have no random part, so the first shot is enough to check them.
            if (i == 0) {
                EXPECT_FLOAT_EQ(p.x, s.x + 6);
                EXPECT_FLOAT_EQ(p.y, s.y - float(c.muzzle));
                EXPECT_FLOAT_EQ(p.gravity, c.gravity);
                EXPECT_FLOAT_EQ(p.knockback, c.knockback);
                EXPECT_EQ(p.trailLength, c.trailLength);
                EXPECT_FLOAT_EQ(p.trailSpacing, c.trailSpacing);
                EXPECT_EQ(p.healthDamage, c.healthDamage);
                EXPECT_EQ(p.armourDamage, c.armourDamage);
                EXPECT_EQ(p.hitsSoldiers, c.hitsSoldiers);
                EXPECT_TRUE(p.stopsAtSoldier);
                EXPECT_EQ(p.onPlatformHit, c.onPlatformHit);
                EXPECT_EQ(p.onSoldierHit, c.onSoldierHit);
                EXPECT_EQ(p.onExpire, c.onExpire);
                EXPECT_EQ(p.owner, &s);
                EXPECT_EQ(p.spawner, nullptr);
                EXPECT_EQ(p.sprite, w->projectileSprite);
            }
            // Moves to the first moment the weapon may fire again. Any earlier and the next fire()
            // would add no projectile.
            setWorldClock(game.get(), slot.nextFireTime);
        }
        // Within the row's range, and reaching (near) both of its ends.
        auto expectSpans = [](uint32_t seenMin, uint32_t seenMax, uint32_t lo, uint32_t hi) {
            // Whole-number division: the AK-47's range of 20 gives 0, so both 140 and 160 must
            // occur. The flak shell's 549 gives 10, so its shortest life must be 450 to 460 and
            // its longest 989 to 999.
            const uint32_t slack = (hi - lo) / 50;
            EXPECT_GE(seenMin, lo);
            EXPECT_LE(seenMax, hi);
            EXPECT_LE(seenMin, lo + slack);
            EXPECT_GE(seenMax, hi - slack);
        };
        expectSpans(intervalMin, intervalMax, c.intervalMin, c.intervalMax);
        expectSpans(lifeMin, lifeMax, c.lifetimeMin, c.lifetimeMax);
        // The small extra allows for rounding in the float angle.
        EXPECT_LE(largestDeviation, c.spread + 1e-3);
        // At least nine tenths of the spread must be seen, for the Luger 5.4 of its 6 degrees.
        // With a spread of 0 this holds by itself.
        EXPECT_GE(largestDeviation, c.spread * 0.9f);
    }
}

TEST_F(WeaponTest, EmptyAk47NeitherFiresNorStartsItsTimer) {
    Soldier& s = shooter(kAk47);
    s.currentSlot().ammo = 0;
    // The waiting time is already over, so the lack of ammunition is the one thing that stops the
    // shot. The timer must keep this value after the failed attempt.
    s.currentSlot().nextFireTime = kStart - 1;
    s.fire();
    EXPECT_TRUE(game->projectiles.empty());
    EXPECT_EQ(s.currentSlot().nextFireTime, kStart - 1);
    EXPECT_EQ(s.currentSlot().ammo, 0);
}

TEST_F(WeaponTest, LugerFiresOnEveryIntervalWithoutAmmunition) {
    Soldier& s = shooter(kLuger);
    s.currentSlot().ammo = 0;
    // fire() shoots when the clock equals nextFireTime, so the first call at t = 0 already counts.
    s.currentSlot().nextFireTime = kStart;
    // Held fire at 10 ms frames: a shot at 0, 350, 700 ms.
    for (uint32_t t = 0; t <= 700; t += 10) {
        setWorldClock(game.get(), kStart + t);
        s.fire();
    }
    EXPECT_EQ(game->projectiles.size(), 3u);
    EXPECT_EQ(s.currentSlot().ammo, 0);
    // The third shot, at 700 ms, sets the next one 350 ms later.
    EXPECT_EQ(s.currentSlot().nextFireTime, kStart + 1050);
}

TEST_F(WeaponTest, UziAtTwentyMillisecondFramesFiresEveryThirdFrame) {
    Soldier& s = shooter(kUzi);
    int frame = 0;
    std::string pattern;
    for (; frame < 9; ++frame) {
        setWorldClock(game.get(), kStart + uint32_t(frame) * 20);
        const size_t before = game->projectiles.size();
        s.fire();
        // One character a frame, so a failure shows which frames fired and not just how many.
        pattern += game->projectiles.size() > before ? 'X' : '.';
    }
    // With 60 ms between shots and 20 ms a frame, the clock reaches the next fire time exactly at
    // frames 3 and 6.
    EXPECT_EQ(pattern, "X..X..X..");
}

// The shot starts one pixel outside the shooter's box on the side it faces,
// at the muzzle height, and flies along the aim.
TEST_F(WeaponTest, ShotLeavesOutsideTheBoxAlongTheAim) {
    struct Case {
        int facing;
        float aim;
        // Signed distance from the soldier's x: 6 to the right when facing right, 6 to the left
        // when facing left.
        float dx;
        int signVx, signVy;
    } cases[] = {
        {1, 90, 6, 1, 0},     {0, 270, -6, -1, 0},
        {1, 60, 6, 1, 1},    // below the horizontal, to the right
        {1, 120, 6, 1, -1},  // above it
        {0, 240, -6, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aim);
        game->projectiles.clear();
        game->soldiers.clear();
        // The sniper rifle has the smallest spread of the bullet weapons. Its 0.1 degree at speed
        // 1.75 moves vy by about 0.003, below the 0.01 that sign() treats as 0, so a level shot
        // still reads as level.
        Soldier& s = shooter(kSniperRifle);
        s.facing = c.facing;
        // Only the angle of the facing side is set, so `facing` must be 0 or 1.
        s.aimAngle[c.facing] = c.aim;
        s.fire();
        ASSERT_EQ(game->projectiles.size(), 1u);
        const Projectile& p = game->projectiles.back();
        EXPECT_FLOAT_EQ(p.x, s.x + c.dx);
        // 4 is the sniper rifle's muzzle height in the table above.
        EXPECT_FLOAT_EQ(p.y, s.y - 4);
        auto sign = [](float v) { return std::fabs(v) < 0.01f ? 0 : (v > 0 ? 1 : -1); };
        EXPECT_EQ(sign(p.vx), c.signVx);
        EXPECT_EQ(sign(p.vy), c.signVy);
    }
}

// The random parts are open fields: one set to 0 (or below) means no random
// part, never a division by zero.
TEST_F(WeaponTest, ZeroRandomPartsGiveTheFixedValues) {
    Soldier& s = shooter(kAk47);
    // The game's own AK-47, the one the soldier fires, so changes to its fields affect the next
    // shot.
    Weapon* ak = game->weapon(kAk47);
    for (int random : {0, -3}) {
        SCOPED_TRACE(random);
        ak->fireIntervalRandom = random;
        ak->lifetimeRandom = random;
        // Waits out the previous shot; without this the second round would add no projectile and
        // measure the old one.
        setWorldClock(game.get(), s.currentSlot().nextFireTime);
        const uint32_t now = game->now();
        s.fire();
        // 140 is the low end of the usual 140 to 160, so the fixed part remains and a negative
        // random part takes nothing off it.
        EXPECT_EQ(s.currentSlot().nextFireTime, now + 140);
        EXPECT_EQ(game->projectiles.back().expiryTime, now + 1500);
    }
}

TEST_F(WeaponTest, DeadSoldierDoesNotFire) {
    // The Luger needs no ammunition, so an empty slot can't be the reason that nothing is fired.
    Soldier& s = shooter(kLuger);
    s.dead = true;
    s.fire();
    EXPECT_TRUE(game->projectiles.empty());
}

// Every weapon finds its pictures under Data\Game, cut to the table's sizes.
TEST(WeaponPictures, EachWeaponLoadsItsPicturesAtTheirSizes) {
    // The pictures are loaded by a started program, so this test has no use for the fixture above.
    startHeadlessProgram();
    Game game(0, false, platform::clockMs());
    struct Case {
        int kind;
        // Projectile pictures are square, so one number serves for width and height.
        int projectileSize;
        int roundWidth, roundHeight;
    } cases[] = {{kLuger, 3, 6, 16},           {kAk47, 3, 6, 16}, {kSniperRifle, 3, 6, 16},
                 {kGrenadeLauncher, 6, 8, 18}, {kUzi, 3, 4, 8},   {kFlakCannon, 5, 8, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kWeaponNames[c.kind]);
        const Weapon* w = game.weapon(c.kind);
        for (const Sprite* gun : {w->gunSprite(0), w->gunSprite(1)}) {
            // An ASSERT, because the checks after it use the pointer.
            ASSERT_NE(gun, nullptr);
            EXPECT_FALSE(gun->empty());
            EXPECT_EQ(gun->width(), 16);
            EXPECT_EQ(gun->height(), 8);
        }
        // The two gun pictures must be separate objects, not one sprite returned twice.
        EXPECT_NE(w->gunSprite(0), w->gunSprite(1));
        ASSERT_FALSE(w->projectileSprite->empty());
        EXPECT_EQ(w->projectileSprite->width(), c.projectileSize);
        EXPECT_EQ(w->projectileSprite->height(), c.projectileSize);
        ASSERT_FALSE(w->roundSprite->empty());
        EXPECT_EQ(w->roundSprite->width(), c.roundWidth);
        EXPECT_EQ(w->roundSprite->height(), c.roundHeight);
    }
}

// The ammo row with 12 rounds 6 wide: icons at x = 711, 718, ... 788, top 579,
// one free column between them and the row ending left of x = 795.
TEST(WeaponHud, TwelveSniperRoundsAreRightAlignedAboveTheBottom) {
    startHeadlessProgram();
    Display* display = theApp().display();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->isReady());
    Game game(0, false, platform::clockMs());
    Weapon* rifle = game.weapon(kSniperRifle);
    // The loaded picture is freed before its pointer is overwritten; nothing would hold it
    // afterwards.
    delete rifle->roundSprite;
    // A solid block of known size, so every pixel of an icon is lit and the row's gaps come from
    // the spacing alone, not from dark parts of a picture.
    rifle->roundSprite = new Sprite(display, 6, 16);
    rifle->roundSprite->fill(makeColour(0, 255, 0));
    // Clears the buffer to 0, so any other value seen later was drawn by drawAmmo().
    SDL_FillRect(display->backBuffer(), nullptr, 0);

    drawAmmo(*rifle, 12);
    // lit() reads the presented frame, not the back buffer, so the row must be presented first.
    display->present();

    auto lit = [](int x, int y) { return headless::presentedPixel(x, y) != 0; };
    std::string row, expected;
    for (int x = 700; x < 800; ++x) {
        row += lit(x, 579) ? '#' : '.';
        // Twelve icons at a step of 7 cover 711 to 794: x = 716 is the last column of the first
        // icon, 717 the gap. The test for 711 is needed because a negative remainder would also be
        // below 6.
        const bool inIcon = x >= 711 && x < 711 + 12 * 7 && (x - 711) % 7 < 6;
        expected += inIcon ? '#' : '.';
        // 594 is the last of the 16 rows that begin at 579; the rows just outside, 578 and 595,
        // must stay dark.
        EXPECT_EQ(lit(x, 594), inIcon) << "x = " << x;
        EXPECT_FALSE(lit(x, 578)) << "x = " << x;
        EXPECT_FALSE(lit(x, 595)) << "x = " << x;
    }
    // Comparing the whole row as text shows a shifted or missing icon at a glance.
    EXPECT_EQ(row, expected);
}

}  // namespace
