#include "weapons/projectile.h"

#include "game/game.h"
#include "game/platform.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "soldier/soldier.h"

// Moves the projectile one frame, stops it at the first platform or soldier
// on its way, runs its callbacks and bounces it off the platforms it touches.
// A callback may change any field, spawn projectiles (the list is a deque, so
// this record stays in place) and end the projectile by setting expiryTime to 0.
bool Projectile::update() {
    const float x0 = x;
    const float y0 = y;
    const float dt = float(game->frameDelta());
    vy += dt * gravity;
    x += dt * vx;
    y += dt * vy;

    // Flying heads are picked up by touch only; they never stop on a soldier.
    const bool sweepSoldiers = hitsSoldiers && sprite != assets::head;
    float hitX = x;
    float hitY = y;
    game->castSegment(x0, y0, x, y, hitX, hitY, sweepSoldiers);
    x = hitX;
    y = hitY;

    // Above the top edge is still in play: the projectile may fall back.
    if (x < 0 || x > float(game->mapWidth()) || y > float(game->mapHeight())) return true;

    if (hitsSoldiers) {
        for (Soldier& s : game->soldiers) {
            if (s.hitTest(*this)) return true;
        }
    }

    const float hw = float(halfWidth());
    const float hh = float(halfHeight());
    // The box of Platform::sideHitByProjectile, as the projectile is now.
    auto box = [this] {
        const float w = float(halfWidth()), h = float(halfHeight());
        return MovingBox{x - w, y - h, x + w, y + h, x, y};
    };
    game->resolveContacts(box, [&](Platform* platform, int side) {
        const bool callback = onPlatformHit != nullptr;
        const float xBefore = x, yBefore = y, vxBefore = vx, vyBefore = vy;
        if (onPlatformHit) onPlatformHit(this, platform, side, game);
        switch (side) {
            case kSideLeft:
                if (vx > 0) vx = -vx;
                x = platform->left - hw;
                break;
            case kSideRight:
                if (vx < 0) vx = -vx;
                x = platform->right + hw;
                break;
            case kSideTop:
                if (vy > 0) vy = -vy;
                y = platform->top - hh;
                if (gravity != 0) vy *= platform->bounce();
                vx *= platform->friction();
                break;
            case kSideBottom:
                if (vy < 0) vy = -vy;
                y = platform->bottom + hh;
                break;
            default: break;
        }
        return !callback && x == xBefore && y == yBefore && vx == vxBefore && vy == vyBefore;
    });

    if (game->now() >= expiryTime) {
        if (onExpire && expiryCallbackEnabled) onExpire(this, game);
        return true;
    }
    return false;
}

void Projectile::onRemoved() {
    if (spawner == nullptr) return;
    spawner->lastTime = game ? game->now() : 0;
    spawner->active = true;
}

void Game::spawnProjectile(float x, float y, float vx, float vy, float gravity, uint32_t lifetime,
                           const Sprite* sprite, bool hitsSoldiers, float knockback,
                           PlatformHitCallback onPlatformHit, SoldierHitCallback onSoldierHit,
                           ExpireCallback onExpire, int32_t trailLength, float trailSpacing,
                           int32_t healthDamage, int32_t armourDamage, bool stopsAtSoldier,
                           ItemSpawner* spawner, Soldier* owner) {
    Projectile p;
    p.x = x;
    p.y = y;
    p.vx = vx;
    p.vy = vy;
    p.gravity = gravity;
    p.expiryTime = now() + lifetime;
    p.sprite = sprite;
    p.hitsSoldiers = hitsSoldiers;
    p.knockback = knockback;
    p.onPlatformHit = onPlatformHit;
    p.onSoldierHit = onSoldierHit;
    p.onExpire = onExpire;
    p.trailLength = trailLength;
    p.trailSpacing = trailSpacing;
    p.healthDamage = healthDamage;
    p.armourDamage = armourDamage;
    p.stopsAtSoldier = stopsAtSoldier;
    p.spawner = spawner;
    p.owner = owner;
    p.game = this;
    projectiles.push_back(p);
}
