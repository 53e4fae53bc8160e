/*
 * Builds the weapons from a constant table and turns a soldier's trigger pull into projectiles.
 * createWeapons makes one Weapon per table row and configure copies the row into its open fields,
 * which fire later reads. Ammunition and the fire timer are taken from the slot the caller passes,
 * so the same Weapon can serve several soldiers. Random parts are drawn from the Game's generator,
 * so the number and order of draws in a shot affect what later draws return.
 */
#include "weapons/weapon.h"

#include "base/exact_math.h"
#include "game/game.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "soldier/soldier.h"
#include "weapons/impacts.h"

// Indexed by WeaponKind, and by the kill causes 0 to 5; another order would put the wrong weapon
// in the kill feed.
const char* const kWeaponNames[6] = {"LUGER", "AK-47",      "SNIPER RIFLE", "GRENADE LAUNCHER",
                                     "UZI",   "FLAK CANNON"};

const char* killCauseName(int32_t cause) {
    // The lower bound keeps kCauseNone (-1) from indexing the array. Cause 3 gives "GRENADE
    // LAUNCHER", 6 gives "JETPACK" and 8 falls through to "?".
    if (cause >= 0 && cause < int32_t(sizeof kWeaponNames / sizeof kWeaponNames[0]))
        return kWeaponNames[cause];
    if (cause == kCauseJetpack) return "JETPACK";
    if (cause == kCauseFall) return "FALL";
    return "?";
}

namespace {

constexpr int kGunWidth = 16;
constexpr int kGunHeight = 8;
// The HUD row of rounds ends left of this x with its bottom on this y.

// rand() % range, as the table's random parts are drawn. A range of 1 still
// draws (the sequence of draws stays that of the table); a range below 1 is
// no random part at all rather than a division by zero.
uint32_t randomPart(Random& random, int range) {
    if (range < 1) return 0;
    // The result is 0 to range - 1, so the AK-47's interval range of 21 adds 0 to 20.
    return uint32_t(random.next()) % uint32_t(range);
}

// Without a ready display (unit tests) the Sprite is empty and draws nothing.
Sprite* loadPicture(Display* display, const std::string& file, int width, int height) {
    // The caller owns the new Sprite.
    return new Sprite(display, "Data\\Game\\" + file + ".bmp", 0, 0, width, height);
}

}  // namespace

Weapon::Weapon(Game* owner) : game(owner) {}

// The four pictures belong to the Weapon, which cannot be copied. Projectiles keep a plain pointer
// to projectileSprite, so none may be updated after its Weapon is gone.
Weapon::~Weapon() {
    delete leftSprite;
    delete rightSprite;
    delete projectileSprite;
    delete roundSprite;
}

void Weapon::loadGunSprites(Display* display, const std::string& leftFile,
                            const std::string& rightFile) {
    // Null before the first load, when delete does nothing; a later load replaces the pair.
    delete leftSprite;
    delete rightSprite;
    leftSprite = loadPicture(display, leftFile, kGunWidth, kGunHeight);
    rightSprite = loadPicture(display, rightFile, kGunWidth, kGunHeight);
}

void Weapon::loadProjectileSprite(Display* display, const std::string& file, int width,
                                  int height) {
    // Projectiles already in flight still point to the old picture, so load before firing.
    delete projectileSprite;
    projectileSprite = loadPicture(display, file, width, height);
}

void Weapon::loadRoundSprite(Display* display, const std::string& file, int width, int height) {
    delete roundSprite;
    roundSprite = loadPicture(display, file, width, height);
}

void Weapon::fire(Soldier& s, WeaponSlot& slot) {
    const uint32_t now = game->now();
    // A refused shot returns before it changes the slot, makes a sound or draws a random number. A
    // shot exactly at nextFireTime is allowed.
    if (now < slot.nextFireTime) return;
    if (slot.ammo == 0 && !unlimitedAmmo) return;
    if (!unlimitedAmmo) --slot.ammo;
    // The AK-47 (140 and 21) may fire again 140 to 160 later; the Luger (350 and 1) after exactly
    // 350.
    slot.nextFireTime =
        now + uint32_t(fireIntervalBase) + randomPart(game->random(), fireIntervalRandom);
    if (fireSound >= 0) game->emitSoundAt(fireSound, s.x, s.y);

    // The shot starts one unit beyond the side the soldier faces, not within his own width.
    const float x0 = s.facing == 0 ? s.left() - 1 : s.right() + 1;
    // y grows downwards, so subtracting raises the muzzle above s.y.
    const float y0 = s.y - float(muzzleHeight);
    // One round, one timer step and one sound cover the whole loop, however many pellets there
    // are. Speed, angle and lifetime are drawn in separate statements because C++ does not fix the
    // order in which the arguments of one call are evaluated.
    for (int i = 0; i < pellets; ++i) {
        const float speed = game->random().range(speedMin, speedMin + speedRange);
        const float angle = s.aim() + game->random().range(-spread, spread);
        const double radians = angle * kRadiansPerDegree;
        const uint32_t lifetime =
            uint32_t(lifetimeBase) + randomPart(game->random(), lifetimeRandom);
        // Sine goes to x and cosine to y, so angle 0 points straight down and 90 to the right: at
        // speed 0.8, 90 degrees gives vx 0.8 and vy about 0.
        game->spawnProjectile(x0, y0, float(exact::sin(radians) * speed),
                              float(exact::cos(radians) * speed), gravity, lifetime,
                              projectileSprite, hitsSoldiers, knockback, onPlatformHit,
                              onSoldierHit, onExpire, trailLength, trailSpacing, healthDamage,
                              armourDamage, true, nullptr, &s);
        // spawnProjectile takes no cause and appends to the list, so the new shot is the last
        // element only until something else is spawned.
        game->projectiles.back().cause = kind;
    }
}

namespace {

// One row of the weapon table.
struct WeaponRecipe {
    // Picture names lack folder and extension, which loadPicture adds.
    const char* leftGun;
    const char* rightGun;
    const char* projectile;
    int projectileSize;  // square
    const char* round;
    int roundWidth, roundHeight;
    int ammoPerPickup;
    bool unlimitedAmmo;
    int intervalBase, intervalRandom;
    int lifetimeBase, lifetimeRandom;
    float speed;
    // Degrees to either side of the aim: 6 allows a cone of 12.
    float spread;
    float knockback;
    float gravity;
    int trailLength;
    float trailSpacing;
    int healthDamage, armourDamage;
    bool hitsSoldiers;
    PlatformHitCallback onPlatformHit;
    SoldierHitCallback onSoldierHit;
    ExpireCallback onExpire;
    int muzzleHeight;
    SoundId sound;
};

// A random part of 1 is a fixed value (rand() % 1 is 0).
const WeaponRecipe kWeaponTable[kMaxWeapons] = {
    {"LPistol", "RPistol", "Bullet", 3,    "Round",        6,         16,      0,    true,
     350,       1,         1100,     1,    0.8f,           6.0f,      3.0f,    0.0f, 4,
     3.5f,      5,         2,        true, bulletRicochet, bulletHit, nullptr, 4,    kSound9mm},
    {"LARifle", "RARifle", "Bullet", 3,    "Round",        6,         16,      50,   false,
     140,       21,        1500,     1,    1.1f,           4.5f,      2.0f,    0.0f, 7,
     4.0f,      4,         7,        true, bulletRicochet, bulletHit, nullptr, 3,    kSoundARifle},
    {"LRifle", "RRifle", "Bullet", 3,    "Round",        6,         16,      12,   false,
     1350,     1,        1500,     1,    1.75f,          0.1f,      6.0f,    0.0f, 6,
     7.0f,     15,       20,       true, bulletRicochet, bulletHit, nullptr, 4,    kSoundSRifle},
    {"LGLaunch", "RGLaunch",   "Grenade", 6,       "Round_G",
     8,          18,           10,        false,   1000,
     1,          1800,         1,         0.15f,   0.0f,
     0.0f,       0.00015f,     0,         0.0f,    0,
     0,          false,        nullptr,   nullptr, grenadeExplosion,
     4,          kSoundGrenade},
    {"LUzi", "RUzi", "Bullet", 3,    "Round_U",      4,         8,       90,   false,
     60,     1,      1100,     1,    0.75f,          6.0f,      1.0f,    0.0f, 4,
     3.5f,   4,      2,        true, bulletRicochet, bulletHit, nullptr, 2,    kSoundUzi},
    {"LBarrage", "RBarrage", "Rocket", 5,     "Round_F", 8,       18,        40,   false,
     250,        1,          450,      550,   0.4f,      5.5f,    0.0f,      0.0f, 0,
     0.0f,       2,          2,        false, nullptr,   nullptr, flakBurst, 2,    kSoundRocket},
};

void configure(Weapon& w, const WeaponRecipe& r, Display* display) {
    w.loadGunSprites(display, r.leftGun, r.rightGun);
    w.loadProjectileSprite(display, r.projectile, r.projectileSize, r.projectileSize);
    w.loadRoundSprite(display, r.round, r.roundWidth, r.roundHeight);
    w.ammoPerPickup = r.ammoPerPickup;
    w.unlimitedAmmo = r.unlimitedAmmo;
    w.fireIntervalBase = r.intervalBase;
    w.fireIntervalRandom = r.intervalRandom;
    w.lifetimeBase = r.lifetimeBase;
    w.lifetimeRandom = r.lifetimeRandom;
    w.speedMin = r.speed;
    // The table holds a single speed, so fire draws between two equal ends.
    w.speedRange = 0;
    w.spread = r.spread;
    w.knockback = r.knockback;
    w.gravity = r.gravity;
    w.trailLength = r.trailLength;
    w.trailSpacing = r.trailSpacing;
    w.healthDamage = r.healthDamage;
    w.armourDamage = r.armourDamage;
    w.hitsSoldiers = r.hitsSoldiers;
    w.onPlatformHit = r.onPlatformHit;
    w.onSoldierHit = r.onSoldierHit;
    w.onExpire = r.onExpire;
    w.muzzleHeight = r.muzzleHeight;
    // One projectile per round, for the flak cannon too: its flakBurst runs when the rocket
    // expires.
    w.pellets = 1;
    w.fireSound = r.sound;
}

}  // namespace

// Overwrites the six pointers without looking at them; the new Weapons are the caller's to delete.
void createWeapons(Game* game, Weapon* weapons[6]) {
    Display* display = game ? game->display() : nullptr;
    for (int i = 0; i < kMaxWeapons; ++i) {
        weapons[i] = new Weapon(game);
        // The row index becomes the kind, so the rows of kWeaponTable must stay in WeaponKind
        // order.
        weapons[i]->kind = i;
        configure(*weapons[i], kWeaponTable[i], display);
    }
}
