// The Projectile: every moving thing that is not a soldier (bullets, grenades,
// rockets, sparks, blood, smoke, gibs, heads, dropped jetpacks, explosion
// pictures, pickup items). Behaviour is in its three callbacks.
#pragma once

#include <cstdint>

#include "gfx/sprite.h"

class Game;
class Platform;
class Soldier;
struct ItemSpawner;
struct Projectile;

// What a hit is put down to in the kill feed: a weapon slot (0 to 5: the
// weapon that fired the shot, or whose grenade or rocket threw the
// shrapnel), or one of these.
enum KillCause : int32_t {
    kCauseNone = -1,    // harms nobody, or nothing is known
    kCauseJetpack = 6,  // a jetpack's blast: dropped, or its owner's death
    kCauseFall = 7,     // out of the bottom of the map
};
// The name the kill feed shows for a cause ("?" for kCauseNone).
const char* killCauseName(int32_t cause);

using PlatformHitCallback = void (*)(Projectile* p, Platform* platform, int side, Game* game);
using SoldierHitCallback = void (*)(Projectile* p, Soldier* soldier, Game* game);
using ExpireCallback = void (*)(Projectile* p, Game* game);

struct Projectile {
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    float gravity = 0;
    float knockback = 0;
    bool hitsSoldiers = false;
    bool expiryCallbackEnabled = true;
    int32_t trailLength = 0;
    int32_t armourDamage = 0;
    int32_t healthDamage = 0;  // for an item: its ItemType
    bool stopsAtSoldier = false;
    float trailSpacing = 0;
    Soldier* owner = nullptr;
    int32_t cause = kCauseNone;  // see KillCause; not part of the world's checksum
    const Sprite* sprite = nullptr;
    Game* game = nullptr;
    ItemSpawner* spawner = nullptr;
    uint32_t expiryTime = 0;
    PlatformHitCallback onPlatformHit = nullptr;
    SoldierHitCallback onSoldierHit = nullptr;
    ExpireCallback onExpire = nullptr;
    // Set by the projectile pass when update returned true.
    bool removed = false;

    // Moves, collides and runs the callbacks; true: remove this projectile.
    bool update();
    // Re-arms the item spawner of a pickup item.
    void onRemoved();

    // Half the picture's size, by integer division; 0 without a picture.
    // Inline: the collision tests ask for them many times per projectile.
    int halfWidth() const { return sprite ? sprite->width() / 2 : 0; }
    int halfHeight() const { return sprite ? sprite->height() / 2 : 0; }
};
