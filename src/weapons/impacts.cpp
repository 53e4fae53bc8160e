/*
 * Carries out what happens when projectiles strike platforms or soldiers, burst, or are picked up
 * as heads and items. The explosions share one routine driven by a table: it emits a sound, throws
 * damaging shrapnel, then adds smoke and perhaps a picture, all as new projectiles in the game.
 * Shrapnel is spawned with the same hit handler as bullets, so its wounds take the same path into
 * the soldier. Handlers end a projectile by setting its expiry time to 0 rather than removing it
 * themselves.
 */
#include "weapons/impacts.h"

#include <string>

#include "game/game.h"
#include "game/platform.h"
#include "media/assets.h"
#include "soldier/soldier.h"

namespace {

constexpr int kRicochetSparks = 5;
constexpr float kRicochetSparkSpeed = 0.8f;
constexpr uint32_t kRicochetSparkLifeMs = 100;
constexpr int kRicochetChance = 3;  // rand() % 3 == 1 ricochets
constexpr int kRicochetValue = 1;

constexpr int kHeadBloodDrops = 8;
constexpr float kHeadBloodSpeed = 0.05f;
constexpr float kParticleGravity = 0.0001f;
constexpr uint32_t kHeadBloodLifeBaseMs = 1000;
constexpr int kHeadBloodLifeRandom = 1000;
constexpr uint32_t kHeadPickupDelayMs = 1500;

constexpr uint32_t kExplosionPictureLifeMs = 150;
constexpr int32_t kItemMessageMs = 2000;
constexpr int kHelmetPoints = 15;
constexpr int kArmourPoints = 40;
constexpr float kFullJetFuel = 999;

// Gives 0 to range - 1, so range must not be 0. The cast comes before the remainder, which keeps a
// negative random number from giving a negative part.
uint32_t randomPart(Random& random, int range) { return uint32_t(random.next()) % uint32_t(range); }

Sprite* oneOfThree(Random& random, Sprite* const sprites[3]) { return sprites[random.next() % 3]; }

// One kind of damaging debris of an explosion.
struct ShrapnelRecipe {
    int count;
    float speedX, speedY;  // velocity r(-speed, speed) on each axis
    // A piece lives lifeBase plus 0 to lifeRandom - 1: 350 and 250 give 350 to 599 ms.
    uint32_t lifeBase;
    int lifeRandom;
    int healthDamage, armourDamage;
};

// The four explosions share this recipe; only their values differ.
struct ExplosionRecipe {
    SoundId sound;
    ShrapnelRecipe sparks;
    ShrapnelRecipe smallFrags;
    int smokeCount;
    float smokeOffset;  // puffs start r(-offset, offset) from the centre on each axis; 0: at it
    float smokeSpeedX, smokeSpeedY;
    uint32_t smokeLifeBase;
    int smokeLifeRandom;
    bool picture;
};

// These values index kExplosions, so the order here and the order of the rows there must change
// together.
enum ExplosionKind { kGrenadeBlast, kJetpackLanding, kJetpackAtDeath, kFlakBurst };

const ExplosionRecipe kExplosions[4] = {
    // grenadeExplosion
    {kSoundExplode,
     {30, 0.35f, 0.35f, 350, 250, 6, 4},
     {5, 0.35f, 0.35f, 400, 300, 7, 7},
     8,
     9.0f,
     0.05f,
     0.05f,
     160,
     120,
     true},
    // jetpackExplosion
    {kSoundExplode,
     {30, 0.35f, 0.15f, 350, 250, 6, 4},
     {7, 0.35f, 0.15f, 400, 300, 7, 7},
     20,
     9.0f,
     0.15f,
     0.05f,
     160,
     120,
     true},
    // jetpackDeathExplosion
    {kSoundExplode,
     {30, 0.35f, 0.35f, 350, 250, 6, 4},
     {5, 0.35f, 0.35f, 400, 300, 7, 7},
     16,
     9.0f,
     0.05f,
     0.05f,
     160,
     120,
     true},
    // flakBurst
    {kSoundFlak,
     {14, 0.25f, 0.25f, 120, 200, 8, 4},
     {0, 0, 0, 0, 1, 0, 0},
     3,
     0.0f,
     0.02f,
     0.02f,
     180,
     160,
     false},
};

// Shrapnel wounds through bulletHit and flies on through the soldiers it hits.
void throwShrapnel(Game* game, const ShrapnelRecipe& r, float x, float y, Sprite* const* sprites,
                   int spriteChoices, Soldier* owner, int32_t cause) {
    for (int i = 0; i < r.count; ++i) {
        // Each random number is drawn in a statement of its own, which fixes the order. As
        // arguments of one call they could be evaluated in any order, and the same random sequence
        // could give different debris.
        const float vx = game->random().range(-r.speedX, r.speedX);
        const float vy = game->random().range(-r.speedY, r.speedY);
        const uint32_t life = r.lifeBase + randomPart(game->random(), r.lifeRandom);
        // With a single sprite no random number is spent on the choice, and only sprites[0] is
        // read, so the address of one pointer will do as the array.
        const Sprite* sprite =
            spriteChoices == 1 ? sprites[0] : oneOfThree(game->random(), sprites);
        game->spawnProjectile(x, y, vx, vy, 0, life, sprite, true, 0, nullptr, bulletHit, nullptr,
                              0, 0, r.healthDamage, r.armourDamage, false, nullptr, owner);
        // The spawn call is not given the cause, so it is set afterwards on the newest projectile.
        // This relies on the spawn having appended to the back, with nothing else spawned in
        // between.
        game->projectiles.back().cause = cause;
    }
}

// The shrapnel is put down to `cause`: the weapon of the grenade or rocket,
// or the jetpack.
void explode(Game* game, ExplosionKind kind, float x, float y, Soldier* owner, int32_t cause) {
    const ExplosionRecipe& r = kExplosions[kind];
    game->emitSoundAt(r.sound, x, y);
    throwShrapnel(game, r.sparks, x, y, &assets::spark, 1, owner, cause);
    throwShrapnel(game, r.smallFrags, x, y, assets::smallFrag, 3, owner, cause);
    for (int i = 0; i < r.smokeCount; ++i) {
        float px = x;
        float py = y;
        // An offset of 0 also skips the two random draws, so the flak burst's puffs start exactly
        // at its centre.
        if (r.smokeOffset != 0) {
            px += game->random().range(-r.smokeOffset, r.smokeOffset);
            py += game->random().range(-r.smokeOffset, r.smokeOffset);
        }
        const float vx = game->random().range(-r.smokeSpeedX, r.smokeSpeedX);
        const float vy = game->random().range(-r.smokeSpeedY, r.smokeSpeedY);
        const uint32_t life = r.smokeLifeBase + randomPart(game->random(), r.smokeLifeRandom);
        // Smoke, like the picture below, is spawned without a hit handler, damage or owner; only
        // the shrapnel is given those.
        game->spawnProjectile(px, py, vx, vy, 0, life, oneOfThree(game->random(), assets::smoke));
    }
    if (r.picture) {
        game->spawnProjectile(x, y, 0, 0, 0, kExplosionPictureLifeMs,
                              oneOfThree(game->random(), assets::explosion));
    }
}

struct ItemEffect {
    int weapon;  // slot given, or -1
    const char* message;
};

// Indexed by item type, so the rows must keep the order of the item constants. A row with weapon
// -1 needs its own case in itemPickup, as the default case there hands the slot straight to
// giveWeapon.
const ItemEffect kItemEffects[kItemTypeCount] = {
    {-1, "YOU GOT A HELMET"},
    {-1, "YOU GOT THE ARMOUR"},
    {kAk47, "YOU GOT THE AK47"},
    {kSniperRifle, "YOU GOT THE SNIPER RIFLE"},
    {kGrenadeLauncher, "YOU GOT THE GRENADE LAUNCHER"},
    {kUzi, "YOU GOT THE UZI"},
    {kFlakCannon, "YOU GOT THE FLAK CANNON"},
    {-1, "YOU GOT THE JETPACK"},
};

}  // namespace

void bulletRicochet(Projectile* bullet, Platform* platform, int side, Game* game) {
    float cx = bullet->x;
    float cy = bullet->y;
    // Moves the sparks and the sound one unit outside the side that was struck: a left edge at 200
    // gives cx = 199. The other coordinate stays the bullet's, and an unknown side leaves both as
    // they were.
    switch (side) {
        case kSideLeft: cx = platform->left - 1; break;
        case kSideRight: cx = platform->right + 1; break;
        case kSideTop: cy = platform->top - 1; break;
        case kSideBottom: cy = platform->bottom + 1; break;
        default: break;
    }
    for (int i = 0; i < kRicochetSparks; ++i) {
        const float vx = game->random().range(-kRicochetSparkSpeed, kRicochetSparkSpeed);
        const float vy = game->random().range(-kRicochetSparkSpeed, kRicochetSparkSpeed);
        game->spawnProjectile(cx, cy, vx, vy, 0, kRicochetSparkLifeMs, assets::spark);
    }
    // A remainder of 1 out of 0, 1 and 2 lets the bullet live on with the ricochet sound; the
    // other two end it silently. Its velocity is not changed here.
    if (game->random().next() % kRicochetChance == kRicochetValue) {
        game->emitSoundAt(kSoundRicochet, cx, cy);
    } else {
        bullet->expiryTime = 0;
    }
}

// A soldier who already died this frame still stops the bullet but takes no harm.
void bulletHit(Projectile* p, Soldier* soldier, Game* game) {
    if (soldier->dead) return;
    p->expiryTime = 0;
    // Set before takeHit, which is handed the projectile itself and so finds it at the soldier's
    // x, with y still where it struck.
    p->x = soldier->x;
    soldier->takeHit(*p);
}

void grenadeExplosion(Projectile* grenade, Game* game) {
    explode(game, kGrenadeBlast, grenade->x, grenade->y, grenade->owner, grenade->cause);
}

void flakBurst(Projectile* rocket, Game* game) {
    explode(game, kFlakBurst, rocket->x, rocket->y, rocket->owner, rocket->cause);
}

// Goes off at the jetpack's first platform contact; a second platform touched in
// the same update finds the callback gone and only bounces the jetpack.
void jetpackExplosion(Projectile* jetpack, Platform* platform, int side, Game* game) {
    // The cause is the jetpack whatever the projectile's own cause says, while the owner is
    // carried over from it.
    explode(game, kJetpackLanding, jetpack->x, jetpack->y, jetpack->owner, kCauseJetpack);
    jetpack->expiryTime = 0;
    jetpack->onPlatformHit = nullptr;
}

void jetpackDeathExplosion(Game* game, float x, float y) {
    // There is no projectile to take an owner from here, so the shrapnel belongs to nobody.
    explode(game, kJetpackAtDeath, x, y, nullptr, kCauseJetpack);
}

void headBlood(Projectile* head, Game* game) {
    const float x = head->x;
    const float y = head->y;
    for (int i = 0; i < kHeadBloodDrops; ++i) {
        const float vx = game->random().range(-kHeadBloodSpeed, kHeadBloodSpeed);
        const float vy = game->random().range(-kHeadBloodSpeed, kHeadBloodSpeed);
        // Each drop lives 1000 to 1999 ms, and unlike the other debris here it falls, since it is
        // given gravity.
        const uint32_t life =
            kHeadBloodLifeBaseMs + randomPart(game->random(), kHeadBloodLifeRandom);
        game->spawnProjectile(x, y, vx, vy, kParticleGravity, life, assets::spark);
    }
}

// Any flying head restores a headless soldier, once 1500 ms have passed since
// it lost its own; the beheading then credits nobody.
void headPickup(Projectile* head, Soldier* soldier, Game* game) {
    if (soldier->hasHead || soldier->dead) return;
    // The comparison is strict: a head lost at 10000 can be replaced from 11501 on, not at 11500.
    if (!(game->now() > soldier->headLostTime + kHeadPickupDelayMs)) return;
    game->emitSoundAt(kSoundPop, head->x, head->y);
    head->expiryTime = 0;
    // The head is used up, not timed out, so its expiry callback must not run when the zero expiry
    // time takes effect.
    head->expiryCallbackEnabled = false;
    soldier->hasHead = true;
    soldier->killer = nullptr;
}

void itemPickup(Projectile* item, Soldier* soldier, Game* game) {
    // The item is used up and heard before its type is checked, so one with an unknown type still
    // disappears but gives nothing and shows no message.
    item->expiryTime = 0;
    game->emitSoundAt(kSoundPowerup, item->x, item->y);
    // An item does no damage; its healthDamage field carries the item type instead.
    const int32_t type = item->healthDamage;
    if (type < 0 || type >= kItemTypeCount) return;

    switch (type) {
        case kItemHelmet:
            // A helmet needs a head to sit on; without one the soldier's helmet and its points
            // stay as they were.
            if (soldier->hasHead) {
                soldier->hasHelmet = true;
                soldier->helmetPoints = kHelmetPoints;
            }
            break;
        case kItemArmour:
            soldier->hasArmour = true;
            // Points are set, not added: armour worn down to 10 goes back to 40, and a second full
            // one gains nothing. Helmet points and jet fuel work the same way.
            soldier->armourPoints = kArmourPoints;
            break;
        case kItemJetpack:
            soldier->hasJetpack = true;
            soldier->jetFuel = kFullJetFuel;
            break;
        default: {
            const int slot = kItemEffects[type].weapon;
            // The weapon is given before it may be selected, so the slot is already the soldier's
            // when selectWeapon runs.
            soldier->giveWeapon(slot);
            // Player 1 may keep the weapon in hand; everybody else takes the new one.
            if (soldier != game->player1 || game->setting(kSettingAutoswitchPickup) != 0)
                soldier->selectWeapon(slot);
            break;
        }
    }
    game->showPickupMessage(soldier, kItemEffects[type].message, kItemMessageMs);
}
