// Soldier: construction, per-frame physics, the actions the controls and the
// bots call and the hit-box queries. Its picture is drawn by
// presentation/soldier_draw.cpp.
#include "soldier/soldier.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/exact_math.h"
#include "game/game.h"
#include "game/platform.h"
#include "media/assets.h"
#include "weapons/impacts.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"

// Moves, arms and draws one soldier. The controls first turn input into calls such as move, jump,
// aimUp and fire; update then applies gravity, sweeps the path against platforms, resolves
// contacts and tells its caller when to remove the soldier. After that either draw or finishFrame
// closes the frame by advancing the animation clock and clearing the jetpack flag. These steps
// communicate through plain fields: airborne decides whether update integrates vy, facing picks
// one of two mirrored aim angles, and currentWeapon picks both the slot and the weapon. Times are
// match milliseconds, speeds are pixels per millisecond, and y grows downward.
const char* const kRankNames[13] = {
    "CADET",   "PRIVATE", "CORPORAL",    "SERGEANT", "SERGEANT", "2ND LT.",     "1ST LT.",
    "CAPTAIN", "MAJOR",   "LT. COLONEL", "COLONEL",  "GENERAL",  "FRAGMEISTER",
};

namespace {

// Map edges: update keeps the centre this far beyond the half width; move has
// its own, looser limits.
constexpr int kEdgeMargin = 5;
// With a half width of 5, move stops the centre at 8 on the left, while update stops it at 10. The
// gap matters: a soldier can run past update's limit, be put back and have edgeHit set.
constexpr int kMoveMargin = 3;

constexpr float kJetThrust = 0.001f;     // px/ms per ms
constexpr float kJetTopClimb = -0.095f;  // px/ms
// A full tank of 999 lasts about 9990 ms of thrust.
constexpr float kJetFuelUse = 0.1f;      // per ms
constexpr uint32_t kHeadlessLifeMs = 5000;

// Angles point along (sin, cos), so 0 is down, 90 right, 180 up and 270 left. Each side may swing
// 30 degrees either way from level. The limits mirror each other: 300 + 60 and 240 + 120 both make
// 360.
constexpr float kAimDownLimitLeft = 300, kAimUpLimitLeft = 240;
constexpr float kAimDownLimitRight = 60, kAimUpLimitRight = 120;
constexpr float kSniperAimRate = 0.003f;

constexpr int kRankCount = 13;
constexpr int kFragmeisterLevelOffset = 11;

// The order in which selectBestWeapon looks for a loaded weapon.
constexpr int kBestWeaponOrder[] = {kUzi, kAk47, kFlakCannon, kSniperRifle, kGrenadeLauncher};

// The world's time as a soldier reads it; a soldier made without a Game
// (tests of its parts) stands at time 0.
float frameDelta(const Game* game) { return game ? float(game->frameDelta()) : 0; }
uint32_t worldNow(const Game* game) { return game ? game->now() : 0; }

}  // namespace

Soldier::Soldier(Game* owner) : game(owner) {
    uint32_t now = worldNow(game);
    for (int i = 0; i < kMaxWeapons; ++i) {
        slots[i].nextFireTime = now;
        Weapon* w = game ? game->weapon(i) : nullptr;
        slots[i].ammo = w ? w->ammoPerPickupCount() : 0;
        slots[i].owned = false;
    }
    slots[kLuger].owned = true;
}

bool Soldier::update() {
    const float fd = frameDelta(game);
    blocked = false;
    int steps = 1;
    float step = fd;
    if (fd > kMaxPhysicsStepMs) {
        steps = int(std::ceil(fd / kMaxPhysicsStepMs));
        step = fd / float(steps);
    }
    for (int i = 0; i < steps; ++i)
        if (!physicsStep(step)) return true;

    // A soldier that is already dead (a round winner stays in the world) must
    // not die again every frame.
    if (!hasHead && !dead && worldNow(game) > headLostTime + kHeadlessLifeMs) dieBeheaded();
    return dead;
}

bool Soldier::physicsStep(float ms) {
    const float x0 = x, y0 = y;
    if (airborne) {
        vy += gravity * ms;
        y += vy * ms;
        standingOn = nullptr;
    }
    if (y < 0) y = 0;
    if (y > float(game->mapHeight())) return false;

    edgeHit = 2;
    const float edgeLeft = float(kHalfWidth + kEdgeMargin);
    const float edgeRight = float(game->mapWidth() - (kHalfWidth + kEdgeMargin));
    if (x < edgeLeft) {
        x = edgeLeft;
        edgeHit = 0;
    }
    if (x > edgeRight) {
        x = edgeRight;
        edgeHit = 1;
    }

    float hx = x, hy = y;
    game->castSegment(x0, y0, x, y, hx, hy, false);
    x = hx;
    y = hy;

    if (game && game->setting(kSettingCtf) != 0) takeFlag();

    bool landed = false;
    // The box of Platform::sideHitBySoldier, as the soldier is now.
    auto box = [this] { return MovingBox{left(), top(), right(), bottom(), x, y}; };
    game->resolveContacts(box, [&](Platform* plat, int side) {
        const float xBefore = x, yBefore = y, vyBefore = vy;
        switch (side) {
            case kSideLeft:
                blocked = true;
                x = plat->left - kHalfWidth;
                break;
            case kSideRight:
                blocked = true;
                x = plat->right + kHalfWidth;
                break;
            case kSideTop:
                if (vy > 0) {
                    standingOn = plat;
                    vy = 0;
                    landed = true;
                    // Sink one pixel so that the next frame's test still finds contact.
                    y = plat->top - kHalfHeight + 1;
                }
                break;
            case kSideBottom:
                if (vy < 0) {
                    vy = 0;
                    y = plat->bottom + kHalfHeight + 1;
                }
                break;
            default: break;
        }
        return x == xBefore && y == yBefore && vy == vyBefore;
    });
    airborne = !landed;
    return true;
}

void Soldier::move(int direction) {
    const float fd = frameDelta(game);
    const float oldX = x;
    if (direction == 0) {
        x -= fd * runSpeed;
        if (x < float(kHalfWidth + kMoveMargin)) x = float(kHalfWidth + kMoveMargin);
    } else if (direction == 1) {
        x += fd * runSpeed;
        const float limit = float(game->mapWidth() - (kHalfWidth - kMoveMargin));
        if (x > limit) x = limit;
    } else {
        running = false;
        return;
    }
    float hx = x, hy = y;
    game->castSegment(oldX, y, x, y, hx, hy, false);
    x = hx;
    facing = direction;
    running = true;
}

// Refused in mid-air; the result tells whether the jump began. With the default speed and gravity
// the climb lasts 600 ms and reaches about 90 pixels.
bool Soldier::jump() {
    if (airborne) return false;
    vy = -jumpSpeed;
    airborne = true;
    return true;
}

namespace {
// The aim rates were tuned as rate x delta x delta per frame at 60 frames per
// second; the step is that turn per millisecond at 60 frames per second times
// this frame's delta, so a held key turns as far per second at any frame rate.
constexpr float kAimReferenceFrameMs = 1000.0f / 60.0f;

float aimStep(const Soldier& s, float rate) {
    if (s.currentWeapon == kSniperRifle) rate = kSniperAimRate;
    return rate * kAimReferenceFrameMs * frameDelta(s.game);
}
}  // namespace

// Both angles move by the same step in opposite directions, so they keep adding up to 360 and
// reach their limits together. Turning round therefore keeps the height of the aim.
void Soldier::aimDown(float rate) {
    const float step = aimStep(*this, rate);
    aimAngle[0] += step;
    if (aimAngle[0] > kAimDownLimitLeft) aimAngle[0] = kAimDownLimitLeft;
    aimAngle[1] -= step;
    if (aimAngle[1] < kAimDownLimitRight) aimAngle[1] = kAimDownLimitRight;
}

void Soldier::aimUp(float rate) {
    const float step = aimStep(*this, rate);
    aimAngle[0] -= step;
    if (aimAngle[0] < kAimUpLimitLeft) aimAngle[0] = kAimUpLimitLeft;
    aimAngle[1] += step;
    if (aimAngle[1] > kAimUpLimitRight) aimAngle[1] = kAimUpLimitRight;
}

void Soldier::aimAt(float targetX, float targetY) {
    const float dx = targetX - x;
    const float dy = targetY - y;
    if (dx == 0 && dy == 0) return;
    facing = dx < 0 ? 0 : 1;
    // An angle points along (sin, cos): atan2(dx, dy), with y downward.
    float angle = float(exact::atan2(double(dx), double(dy)) / kRadiansPerDegree);
    if (angle < 0) angle += 360;
    if (facing == 1) {
        aimAngle[1] = std::clamp(angle, kAimDownLimitRight, kAimUpLimitRight);
        aimAngle[0] = 360 - aimAngle[1];
    } else {
        aimAngle[0] = std::clamp(angle, kAimUpLimitLeft, kAimDownLimitLeft);
        aimAngle[1] = 360 - aimAngle[0];
    }
}

void Soldier::fire() {
    if (dead) return;
    if (Weapon* w = weapon()) w->fire(*this, currentSlot());
}

void Soldier::thrustJetpack() {
    if (!hasJetpack) return;
    jetFiring = true;
    airborne = true;
    const float fd = frameDelta(game);
    if (vy > kJetTopClimb)
        vy -= kJetThrust * fd;
    else
        vy = kJetTopClimb;

    // The flame: the draws are made in a fixed order (offset, drift, lifetime).
    float fx, fy;
    if (facing == 1) {
        fx = x - 3;
        fy = y;
    } else {
        const int r = game->random().next() % 5 - 2;
        fx = x + 4 + float(r);
        fy = y - 2;
    }
    const float vx = game->random().range(-0.05f, 0.05f);
    const uint32_t lifetime = 200 + uint32_t(game->random().next() % 350);
    game->spawnProjectile(fx, fy, vx, 0.05f, 0.000001f, lifetime, assets::spark);

    jetFuel -= kJetFuelUse * fd;
    if (jetFuel < 0) dropJetpack();
}

// Spawns the pack as a falling projectile behind the soldier. Clearing hasJetpack makes a second
// call harmless, for instance when a beheaded soldier has already run out of fuel.
void Soldier::dropJetpack() {
    if (!hasJetpack) return;
    const float px = facing == 1 ? x - 3 : x + 4;
    game->spawnProjectile(px, y, 0, 0.05f, 0.0002f, 6500, assets::jetpack, false, 0,
                          jetpackExplosion, nullptr, nullptr, 0, 0, 0, 0, false, nullptr, this);
    hasJetpack = false;
    jetFuel = 0;
}

void Soldier::scheduleJetBurn(uint32_t minMs, uint32_t maxMs) {
    if (!hasJetpack || jetBurnUntil != 0) return;
    jetBurnUntil = game->now() + minMs + uint32_t(game->random().next()) % (maxMs - minMs + 1);
}

void Soldier::selectWeapon(int i) {
    if (i < 0 || i >= kMaxWeapons) return;
    if (slots[i].owned) currentWeapon = i;
}

void Soldier::giveWeapon(int i) {
    if (i < 0 || i >= kMaxWeapons) return;
    WeaponSlot& slot = slots[i];
    slot.owned = true;
    slot.nextFireTime = worldNow(game);
    Weapon* w = game ? game->weapon(i) : nullptr;
    slot.ammo = w ? w->ammoPerPickupCount() : 0;
}

void Soldier::selectBestWeapon() {
    for (int i : kBestWeaponOrder) {
        if (slots[i].owned && slots[i].ammo > 0) {
            currentWeapon = i;
            return;
        }
    }
    // The Luger is missing from the order and is taken without an ammo check, so some weapon is
    // always selected.
    currentWeapon = kLuger;
}

Weapon* Soldier::weapon() const { return game ? game->weapon(currentWeapon) : nullptr; }

bool Soldier::canSee(const Soldier& other) const {
    return game->isPathClear(x, y, other.x, other.y);
}

// Looks straight down from the centre to two pixels below the map's bottom edge.
bool Soldier::isOverPit() const {
    if (!airborne) return false;
    return game->isPathClear(x, y, x, float(game->mapHeight() + 2));
}

void Soldier::centreView() const { game->centreView(int32_t(x), int32_t(y)); }

void Soldier::advanceAnimation() { animClock += int(frameDelta(game)); }

int Soldier::headlessCountdown() const {
    if (hasHead) return 0;
    const uint32_t n = (kHeadlessLifeMs - (worldNow(game) - headLostTime)) / 1000;
    return n >= 1 && n <= 5 ? int(n) : 0;
}

std::string Soldier::rankLabel() const {
    if (frags >= 0 && frags < kRankCount) return kRankNames[frags];
    char text[32];
    std::snprintf(text, sizeof text, "FRAGMEISTER LVL %d", frags - kFragmeisterLevelOffset);
    return text;
}
