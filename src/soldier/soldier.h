// A Soldier: one figure on the map, driven by a player's keys or by the bot.
// Physics (soldier.cpp), damage, death and the flag (damage.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "weapons/projectile.h"

class Game;
class Platform;
class Weapon;
struct Projectile;

struct WeaponSlot {
    uint32_t nextFireTime = 0;
    int ammo = 0;
    bool owned = false;
};

extern const char* const kRankNames[13];

class Soldier {
public:
    explicit Soldier(Game* game);

    // Physics, once per frame after think and keys; true: remove this soldier.
    // A frame longer than kMaxPhysicsStepMs moves in equal steps no longer
    // than that, so that a stalled frame cannot carry a soldier through a
    // floor; a frame up to that length is one step.
    bool update();
    static constexpr float kMaxPhysicsStepMs = 50;
    // One step of update's movement over `ms`: fall, the map's edges, the
    // sweep and the platform contacts; false when it left the map below.
    bool physicsStep(float ms);
    // The end of the soldier's frame: the animation clock moves by the
    // frame's delta, then (after the picture of a drawn frame, which shows
    // the clock moved and whether the jetpack fired) the jetpack's frame flag
    // is cleared.
    void advanceAnimation();
    void endJetFrame() { jetFiring = false; }
    bool jump();
    void move(int direction);  // 0 left, 1 right, 2 stop
    // rate: degrees per ms squared as turned at 60 frames per second; the
    // turn per second of a held key is the same at every frame rate.
    void aimUp(float rate);
    void aimDown(float rate);
    // Mouse aim: faces the point and aims at it, as far as the aim's limits
    // reach; both facings keep mirrored angles, as the aim keys leave them.
    void aimAt(float targetX, float targetY);
    void fire();
    void thrustJetpack();
    void dropJetpack();
    void scheduleJetBurn(uint32_t minMs, uint32_t maxMs);
    void selectWeapon(int i);
    void giveWeapon(int i);
    void selectBestWeapon();
    Weapon* weapon() const;
    bool hitTest(Projectile& p);
    bool segmentHit(float x1, float y1, float x2, float y2, float& outX, float& outY) const;
    bool canSee(const Soldier& other) const;
    bool isOverPit() const;
    void centreView() const;
    // The rank shown above the soldier: the rank name by frags, and from 13
    // frags on "FRAGMEISTER LVL n".
    std::string rankLabel() const;
    // The beheaded countdown shown above the soldier, 5..1; 0 when none shows.
    int headlessCountdown() const;

    // Damage, death and the flag.
    void takeHit(const Projectile& p);
    void addFrag();
    void takeFlag();
    void dropFlag();
    // The death of a soldier whose head has been gone 5000 ms.
    void dieBeheaded();

    // The box: position +- half the torso frame (10 x 16).
    float left() const { return x - kHalfWidth; }
    float right() const { return x + kHalfWidth; }
    float top() const { return y - kHalfHeight; }
    float bottom() const { return y + kHalfHeight; }
    float aim() const { return aimAngle[facing]; }
    WeaponSlot& currentSlot() { return slots[currentWeapon]; }
    const WeaponSlot& currentSlot() const { return slots[currentWeapon]; }

    static constexpr int kHalfWidth = 5;
    static constexpr int kHalfHeight = 8;
    // The hit box reaches this far above the torso box: the head sits there.
    static constexpr float kHeadBandHeight = 8;

    Soldier* botTarget = nullptr;
    int team = 0;
    float x = 0, y = 0;
    float runSpeed = 0.085f;
    float vy = 0;
    float gravity = 0.0005f;
    bool dead = false;
    bool isPlayer1 = false, isPlayer2 = false;
    // The human slot of an online player beyond the first two; -1 otherwise.
    int humanSlot = -1;
    // A bot now, whose online player left that slot at `leftAt` (match
    // time): theirs again if they come back in time; -1 for none.
    int formerHumanSlot = -1;
    uint32_t leftAt = 0;
    bool blocked = false;
    bool roundWinner = false;
    float jumpSpeed = 0.3f;
    float aimAngle[2] = {270, 90};
    int frags = 0;
    int botMode = 1;
    uint32_t botDecisionTime = 0;
    int botDirection = 0;
    Soldier* killer = nullptr;
    int32_t killerCause = kCauseNone;  // what took the head off, for the kill feed
    int health = 20;
    int armourPoints = 40;
    int helmetPoints = 15;
    int edgeHit = 2;
    bool airborne = true;
    bool hasHelmet = true;
    bool hasHead = true;
    bool hasArmour = false;
    bool hasJetpack = false;
    uint32_t jetBurnUntil = 0;
    float jetFuel = 999;
    bool jetFiring = false;
    bool running = false;
    Platform* standingOn = nullptr;
    int facing = 0;
    Game* game;
    int animClock = 0;
    uint32_t headLostTime = 0;
    uint32_t spawnTime = 0;
    int currentWeapon = 0;
    WeaponSlot slots[6];
    // For the scoreboard and the kill feed only: the soldier's number in its
    // match (kept across respawns, as frags are) and its deaths so far.
    int number = 0;
    int deaths = 0;
};

// Every projectile asks these of every soldier each frame: inline.
inline bool Soldier::hitTest(Projectile& p) {
    if (p.x < left() || p.x > right() || p.y < top() - kHeadBandHeight || p.y > bottom())
        return false;
    if (p.onSoldierHit) p.onSoldierHit(&p, this, game);
    return p.stopsAtSoldier;
}

inline bool Soldier::segmentHit(float x1, float y1, float x2, float y2, float& outX,
                                float& outY) const {
    // The hit box: the torso box with the head band above it.
    const float bl = left(), bt = top() - kHeadBandHeight, br = right(), bb = bottom();
    if ((bl > x1 && bl > x2) || (br < x1 && br < x2) || (bt > y1 && bt > y2) ||
        (bb < y1 && bb < y2))
        return false;

    const float m = (y2 - y1) / (x2 - x1);
    const float faceX = x2 > x1 ? bl : br;
    const float crossY = y1 + (faceX - x1) * m;
    if (bt <= crossY && crossY <= bb) {
        outX = x;
        outY = crossY;
        return true;
    }
    const float faceY = y2 > y1 ? bt : bb;
    const float crossX = x1 + (faceY - y1) / m;
    if (bl <= crossX && crossX <= br) {
        outX = x;
        outY = faceY;
        return true;
    }
    return false;
}
