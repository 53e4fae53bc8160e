// The bot: a two-mode state machine (wander, hunt) with random timing, the
// nearest visible enemy as its target, weapons chosen by distance and a
// liveliness that grows with its frags. It acts only through the soldier
// operations the keys use, so it obeys a player's limits.
#include "ai/bot.h"

#include <vector>

#include "base/exact_math.h"
#include "game/game.h"
#include "game/platform.h"
#include "soldier/soldier.h"
#include "weapons/weapon.h"

namespace {

enum BotMode { kHunt = 0, kWander = 1 };
enum MoveDirection { kMoveLeft = 0, kMoveRight = 1, kMoveStop = 2 };

constexpr float kTargetRange = 750;
constexpr uint32_t kDecisionBaseMs = 2000;
constexpr int kDecisionRandomMs = 6000;
constexpr float kAimRate = 0.008f;
constexpr float kAimTolerance = 20;
constexpr float kPlatformEndMargin = 2;
constexpr int32_t kInvalidModeMessageMs = 2000;

// rand() % k == v: the form of every chance the bot takes.
bool chance(Soldier& self, int k, int v) { return self.game->random().next() % k == v; }

bool hasWeapon(const Soldier& self, int slot) {
    return self.slots[slot].owned && self.slots[slot].ammo > 0;
}

float distanceTo(const Soldier& a, const Soldier& b) { return distance(a.x, a.y, b.x, b.y); }

void shuffleWeapon(Soldier& self) {
    if (chance(self, 250, 101) || (self.currentWeapon != kLuger && self.currentSlot().ammo <= 0)) {
        self.selectWeapon(self.game->random().next() % kMaxWeapons);
    }
}

bool isEnemy(const Soldier& self, const Soldier& other) {
    return &other != &self && (self.team == 0 || other.team != self.team);
}

// Holds a visible target within range; without one takes the nearest visible
// enemy (an equally near later one does not replace an earlier one).
void chooseTarget(Soldier& self) {
    if (self.botTarget != nullptr) {
        const Soldier& target = *self.botTarget;
        if (!self.canSee(target) || distanceTo(self, target) > kTargetRange)
            self.botTarget = nullptr;
        return;
    }
    // Soldiers in another region of sight than the bot's cannot be seen (see
    // SightRegions): they are passed over without the test of the segment,
    // which gives the same choice as testing them, in the same order.
    auto consider = [&self](Soldier& s) {
        if (!isEnemy(self, s) || !self.canSee(s)) return;
        if (self.botTarget == nullptr || distanceTo(self, s) < distanceTo(self, *self.botTarget)) {
            self.botTarget = &s;
        }
    };
    static std::vector<Soldier*> nearby;
    if (self.game->soldiersInSightOf(self, nearby)) {
        for (Soldier* s : nearby) consider(*s);
        return;
    }
    const SightRegions* sight = self.game->sightRegions();
    const int32_t own = sight ? sight->regionAt(self.x, self.y) : SightRegions::kAnyRegion;
    for (Soldier& s : self.game->soldiers) {
        if (own != SightRegions::kAnyRegion) {
            const int32_t theirs = sight->regionAt(s.x, s.y);
            if (theirs != own && theirs != SightRegions::kAnyRegion &&
                !sight->mayPassBetween(own, self.x, self.y, s.x, s.y))
                continue;
        }
        consider(s);
    }
}

// Each rule in turn; a later choice overrides an earlier one.
void chooseWeaponByDistance(Soldier& self) {
    const Soldier* target = self.botTarget;
    if (target == nullptr) return;
    const float d = distanceTo(self, *target);
    if (d > 300) {
        if (hasWeapon(self, kAk47)) {
            self.selectWeapon(kAk47);
        } else if (hasWeapon(self, kUzi)) {
            self.selectWeapon(kUzi);
        }
    }
    if (d > 500 && hasWeapon(self, kSniperRifle)) self.selectWeapon(kSniperRifle);
    if (d < 300 && !target->airborne && target->y >= self.y && hasWeapon(self, kGrenadeLauncher)) {
        self.selectWeapon(kGrenadeLauncher);
    }
    if (d > 200 && d < 550 && target->jetFiring && hasWeapon(self, kFlakCannon)) {
        self.selectWeapon(kFlakCannon);
    }
}

void decideMode(Soldier& self) {
    const uint32_t now = self.game->now();
    if (now >= self.botDecisionTime || (self.botTarget == nullptr && self.botMode == kHunt)) {
        self.botDecisionTime =
            now + kDecisionBaseMs + uint32_t(self.game->random().next() % kDecisionRandomMs);
        self.botMode = self.game->random().next() % 2;
        self.botDirection = self.game->random().next() % 2;
    }
}

// Stands, faces the target and jumps at random; the caller keeps move at stop.
void hunt(Soldier& self) {
    if (self.frags < 4) {
        if (chance(self, 350, 50)) self.jump();
    } else if (chance(self, 100, 50)) {
        self.jump();
    }
    if (chance(self, 350, 67)) self.scheduleJetBurn(3000, 4000);
    if (self.botTarget == nullptr || chance(self, 100, 50)) {
        self.botDecisionTime = 0;
    } else if (!self.blocked) {
        self.facing = self.x < self.botTarget->x ? 1 : 0;
    } else if (!self.jetFiring) {
        self.jump();
    } else {
        self.botDirection = 1 - self.botDirection;
    }
}

// Runs in botDirection; returns this frame's move, fixed before any turn.
int wander(Soldier& self) {
    if (self.edgeHit == 0) {
        self.botDirection = kMoveRight;
    } else if (self.edgeHit == 1) {
        self.botDirection = kMoveLeft;
    }
    const int move = self.botDirection;
    if (self.blocked) {
        // Turns and jumps are two branches each: the chance is drawn only on
        // the ground, and the order of the draws is part of the match.
        // NOLINTBEGIN(bugprone-branch-clone)
        if (self.jetFiring) {
            self.botDirection = 1 - self.botDirection;
        } else if (self.airborne) {
            self.jump();
        } else if (chance(self, 3, 1)) {
            self.botDirection = 1 - self.botDirection;
        } else {
            self.jump();
        }
        // NOLINTEND(bugprone-branch-clone)
    }
    if (chance(self, 500, 5)) self.botDirection = self.game->random().next() % 2;
    if (self.botTarget != nullptr && self.frags > 2 && chance(self, 50, 15)) self.botMode = kHunt;
    return move;
}

void beAggressive(Soldier& self) {
    if (self.botTarget == nullptr || self.frags <= 6 || self.airborne) return;
    if (chance(self, 100, 5)) self.jump();
    if (chance(self, 50, 5)) self.scheduleJetBurn(1000, 4000);
}

void shoot(Soldier& self) {
    if (self.botTarget == nullptr) return;
    if (Bot::aimAt(self, *self.botTarget) || self.currentWeapon == kGrenadeLauncher) self.fire();
}

// Jumps (or, with a jetpack, may start a burn) when running off its platform's end.
void handlePlatformEnd(Soldier& self, int move) {
    const Platform* p = self.standingOn;
    if (p == nullptr) return;
    const bool atLeftEnd = move == kMoveLeft && self.x < p->left + kPlatformEndMargin;
    const bool atRightEnd = move == kMoveRight && self.x > p->right - kPlatformEndMargin;
    if (!atLeftEnd && !atRightEnd) return;
    if (!self.hasJetpack || self.game->random().next() % 2 == 0) {
        self.jump();
    } else {
        self.scheduleJetBurn(3000, 8000);
    }
}

// The burn outlasts jetBurnUntil while there is no platform below.
void burnJetpack(Soldier& self) {
    if (self.jetBurnUntil == 0 || !self.hasJetpack) return;
    self.thrustJetpack();
    if (self.game->now() >= self.jetBurnUntil && !self.isOverPit()) self.jetBurnUntil = 0;
}

}  // namespace

void Bot::think(Soldier& self) {
    int move = kMoveStop;
    shuffleWeapon(self);
    chooseTarget(self);
    chooseWeaponByDistance(self);
    decideMode(self);
    if (self.botMode == kHunt) {
        hunt(self);
    } else if (self.botMode == kWander) {
        move = wander(self);
    } else {
        self.game->showMessage("ERROR: ENTERED INVALID AI MODE!", kInvalidModeMessageMs);
    }
    beAggressive(self);
    self.move(move);
    shoot(self);
    handlePlatformEnd(self, move);
    burnJetpack(self);
}

bool Bot::aimAt(Soldier& self, const Soldier& target) {
    const float d = distanceTo(self, target);
    const double theta = self.aim() * kRadiansPerDegree;
    const Weapon* weapon = self.weapon();
    const float muzzle = weapon ? float(weapon->muzzle()) : 0;
    const float ax = float(self.x + exact::sin(theta) * d);
    const float ay = float((self.y - muzzle) + exact::cos(theta) * d);
    if (ay <= target.y) {
        self.aimDown(kAimRate);
    } else {
        self.aimUp(kAimRate);
    }
    return target.x > ax - kAimTolerance && target.x < ax + kAimTolerance &&
           target.y > ay - kAimTolerance && target.y < ay + kAimTolerance;
}
