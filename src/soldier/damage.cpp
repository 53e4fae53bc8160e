// Soldier: what a hit does, the two deaths and what they leave behind, frag
// credit, and taking and dropping the capture-the-flag flag.
#include <cstdint>
#include <limits>

#include "game/game.h"
#include "media/assets.h"
#include "soldier/soldier.h"
#include "weapons/impacts.h"
#include "weapons/projectile.h"

namespace {

constexpr float kChestOffset = 5;  // the chest point lies this far above the centre
constexpr float kFlagReach = 12;   // a soldier this close takes a loose flag
constexpr uint32_t kHeadLifetimeMs = 5000;
constexpr float kGoreGravity = 0.0001f;

// The picture of one gib: one of three, drawn per particle.
const Sprite* smallFragSprite(Random& random) { return assets::smallFrag[random.next() % 3]; }
const Sprite* bigFragSprite(Random& random) { return assets::bigFrag[random.next() % 3]; }

// A plain particle. The draws are made in the written order: x velocity,
// y velocity, lifetime, picture.
struct Burst {
    Game* game;
    float x, y;

    void spawn(float vx, float vy, float gravity, uint32_t lifetime, const Sprite* sprite) const {
        game->spawnProjectile(x, y, vx, vy, gravity, lifetime, sprite);
    }
    // count particles with velocity (r(-sx, sx), r(-sy, sy)) and lifetime base + n % spread.
    void scatter(int count, float sx, float sy, float gravity, uint32_t base, int spread,
                 const Sprite* (*pick)(Random&)) const {
        Random& random = game->random();
        for (int i = 0; i < count; ++i) {
            const float vx = random.range(-sx, sx);
            const float vy = random.range(-sy, sy);
            const uint32_t lifetime = base + uint32_t(random.next() % spread);
            spawn(vx, vy, gravity, lifetime, pick(random));
        }
    }
};

const Sprite* sparkSprite(Random&) { return assets::spark; }

// Sideways speed of sparks and blood thrown away from the shot.
float awaySpeed(Random& random, const Projectile& p) {
    return p.vx > 0 ? random.range(0.1f, 0.15f) : random.range(-0.15f, -0.1f);
}

// Sparks and blood drops thrown off a hit: `count` at the burst point.
void splash(const Burst& at, const Projectile& p, int count) {
    Random& random = at.game->random();
    for (int i = 0; i < count; ++i) {
        const float vx = awaySpeed(random, p);
        const float vy = random.range(-0.05f, 0.05f);
        const uint32_t lifetime = 200 + uint32_t(random.next() % 200);
        at.spawn(vx, vy, 0.00005f, lifetime, assets::spark);
    }
}

// The severed head: a pickup that gives the head back, bleeding when it expires.
void throwHead(Game* game, float x, float y, float vx, float vy) {
    game->spawnProjectile(x, y, vx, vy, kGoreGravity, kHeadLifetimeMs, assets::head, true, 0,
                          nullptr, headPickup, headBlood);
}

void add(int32_t& value) {
    if (value < std::numeric_limits<int32_t>::max()) ++value;
}

// A kill counts for somebody else of another team; team 0 is no team.
void creditKill(const Soldier& victim, Soldier* killer) {
    if (killer && killer != &victim && !(victim.team != 0 && killer->team == victim.team))
        killer->addFrag();
}

// A hit in the 8-pixel band above the torso: the helmet takes it, or the head
// flies off, or (with neither) nothing happens.
void hitHeadBand(Soldier& s, const Projectile& p) {
    const Burst chest{s.game, s.x, s.y - kChestOffset};
    if (s.hasHelmet) {
        bool breaks = s.helmetPoints == 0;
        if (!breaks) {
            s.game->emitSoundAt(kSoundChink, s.x, s.y);
            s.helmetPoints -= p.armourDamage;
            if (s.helmetPoints < 1) {
                s.helmetPoints = 0;
                breaks = true;
            } else {
                chest.scatter(4, 0.5f, 0.5f, 0, 1500, 1000, sparkSprite);
            }
        }
        if (breaks) {
            chest.scatter(10, 0.1f, 0.1f, kGoreGravity, 1500, 1000, sparkSprite);
            chest.scatter(3, 0.05f, 0.1f, kGoreGravity, 1500, 1000, smallFragSprite);
            s.hasHelmet = false;
        }
    } else if (s.hasHead) {
        s.headLostTime = s.game->now();
        const float vx = s.game->random().range(-0.03f, 0.03f) + p.vx / 13;
        throwHead(s.game, chest.x, chest.y, vx, -0.08f);
        s.hasHead = false;
        s.killer = p.owner;
        s.killerCause = p.cause;
    }
}

// A body hit on armour wears it down or breaks it; the health is spared.
void hitArmour(Soldier& s, const Projectile& p) {
    bool breaks = s.armourPoints == 0;
    if (!breaks) {
        s.armourPoints -= p.armourDamage;
        if (s.armourPoints < 1) {
            s.armourPoints = 0;
            breaks = true;
        } else {
            splash(Burst{s.game, s.x, s.y}, p, 4);
        }
    }
    if (breaks) {
        const Burst chest{s.game, s.x, s.y - kChestOffset};
        chest.scatter(10, 0.1f, 0.1f, kGoreGravity, 1500, 1000, sparkSprite);
        chest.scatter(3, 0.05f, 0.1f, kGoreGravity, 1500, 1000, smallFragSprite);
        chest.scatter(2, 0.05f, 0.1f, kGoreGravity, 2500, 1000, bigFragSprite);
        s.hasArmour = false;
    }
}

// A body hit on the health; true when it kills.
bool hitHealth(Soldier& s, const Projectile& p) {
    if (s.health == 0) return true;
    s.health -= p.healthDamage;
    if (s.health < 1) {
        s.health = 0;
        return true;
    }
    s.game->emitSoundAt(kSoundManHit, s.x, s.y);
    splash(Burst{s.game, s.x, s.y - kChestOffset}, p, 3);
    return false;
}

// Death by a hit: the head flies if still on, the body bursts.
void burstByHit(Soldier& s) {
    const Burst chest{s.game, s.x, s.y - kChestOffset};
    if (s.hasHead) {
        const float vx = s.game->random().range(-0.03f, 0.03f);
        const float vy = s.game->random().range(-0.02f, -0.01f);
        throwHead(s.game, chest.x, chest.y, vx, vy);
        s.hasHead = false;
    }
    chest.scatter(20, 0.03f, 0.1f, kGoreGravity, 1000, 1500, sparkSprite);
    chest.scatter(5, 0.05f, 0.1f, kGoreGravity, 1500, 1000, smallFragSprite);
    chest.scatter(3, 0.05f, 0.1f, kGoreGravity, 2500, 1000, bigFragSprite);
    s.game->emitSoundAt(kSoundDie, s.x, s.y);
}

}  // namespace

void Soldier::takeHit(const Projectile& p) {
    if (dead || roundWinner) return;
    if (p.y < top()) {
        hitHeadBand(*this, p);
        return;
    }
    x += p.vx * p.knockback;  // the shove, not swept against platforms
    if (hasArmour) {
        hitArmour(*this, p);
        return;
    }
    if (!hitHealth(*this, p)) return;

    burstByHit(*this);
    dead = true;
    game->noteDeath(*this, p.owner, p.cause);
    creditKill(*this, p.owner);
    if (hasJetpack) {
        jetpackDeathExplosion(game, x, y);
        hasJetpack = false;
    }
    for (Soldier& s : game->soldiers)
        if (s.botTarget == this) s.botTarget = nullptr;
    dropFlag();
    game->releaseHuman(this);
}

void Soldier::dieBeheaded() {
    dropJetpack();
    game->emitSoundAt(kSoundSplat, x, y);
    dead = true;
    const Burst chest{game, x, y - kChestOffset};
    chest.scatter(5, 0.05f, 0.1f, kGoreGravity, 1500, 1000, smallFragSprite);
    chest.scatter(3, 0.05f, 0.1f, kGoreGravity, 2500, 1000, bigFragSprite);
    chest.scatter(20, 0.03f, 0.1f, kGoreGravity, 1000, 1500, sparkSprite);
    game->emitSoundAt(kSoundDie, x, y);
    game->noteDeath(*this, killer, killerCause);
    creditKill(*this, killer);
}

// Counts saturate: a score never wraps round to negative.
void Soldier::addFrag() {
    add(frags);
    if (team < 0 || team > 2) return;
    int32_t& score = game->teamScore(team);
    add(score);
    if (score >= game->fragLimit()) game->endRound(this);
}

void Soldier::takeFlag() {
    if (game->flagCarrier) return;
    if (distance(x, y, game->flagPos.x, game->flagPos.y) < kFlagReach) game->flagCarrier = this;
}

void Soldier::dropFlag() {
    if (game->flagCarrier != this) return;
    game->flagCarrier = nullptr;
    game->flagPos = FloatPoint{x, y};
}
