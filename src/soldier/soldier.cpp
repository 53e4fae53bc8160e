// Soldier: construction, per-frame physics, the actions the controls and the
// bots call, the hit-box queries, and drawing.
#include "soldier/soldier.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/options.h"
#include "base/exact_math.h"
#include "console/console.h"
#include "game/game.h"
#include "game/platform.h"
#include "gfx/canvas_draw.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/platform.h"
#include "weapons/impacts.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"

const char* const kRankNames[13] = {
    "CADET",   "PRIVATE", "CORPORAL",    "SERGEANT", "SERGEANT", "2ND LT.",     "1ST LT.",
    "CAPTAIN", "MAJOR",   "LT. COLONEL", "COLONEL",  "GENERAL",  "FRAGMEISTER",
};

namespace {

// Map edges: update keeps the centre this far beyond the half width; move has
// its own, looser limits.
constexpr int kEdgeMargin = 5;
constexpr int kMoveMargin = 3;

constexpr float kJetThrust = 0.001f;     // px/ms per ms
constexpr float kJetTopClimb = -0.095f;  // px/ms
constexpr float kJetFuelUse = 0.1f;      // per ms
constexpr uint32_t kHeadlessLifeMs = 5000;

constexpr float kAimDownLimitLeft = 300, kAimUpLimitLeft = 240;
constexpr float kAimDownLimitRight = 60, kAimUpLimitRight = 120;
constexpr float kSniperAimRate = 0.003f;

constexpr float kAimerDistance = 100;
constexpr int kLaserDots = 35;
constexpr float kLaserSpacing = 20;

constexpr int kRankCount = 13;
constexpr int kFragmeisterLevelOffset = 11;
constexpr int kGlyphAdvance = 8;
constexpr uint32_t kArrowShowMs = 5000;
constexpr uint32_t kArrowCycleMs = 500;
constexpr uint32_t kArrowBobStepMs = 50;

constexpr int kFragIconSpacing = 17;
constexpr int kFragRowPlayer1 = 5;
constexpr int kFragRowPlayer2 = 23;

// The order in which selectBestWeapon looks for a loaded weapon.
constexpr int kBestWeaponOrder[] = {kUzi, kAk47, kFlakCannon, kSniperRifle, kGrenadeLauncher};

// The world's time as a soldier reads it; a soldier made without a Game
// (tests of its parts) stands at time 0.
float frameDelta(const Game* game) { return game ? float(game->frameDelta()) : 0; }
uint32_t worldNow(const Game* game) { return game ? game->now() : 0; }

// Keyed copy into the map canvas at a position truncated toward zero.
void drawKeyed(Sprite* canvas, const Sprite* sprite, float x, float y) {
    drawOnto(canvas, sprite, int(x), int(y), true);
}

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
    currentWeapon = kLuger;
}

Weapon* Soldier::weapon() const { return game ? game->weapon(currentWeapon) : nullptr; }

bool Soldier::canSee(const Soldier& other) const {
    return game->isPathClear(x, y, other.x, other.y);
}

bool Soldier::isOverPit() const {
    if (!airborne) return false;
    return game->isPathClear(x, y, x, float(game->mapHeight() + 2));
}

void Soldier::centreView() const { game->centreView(int32_t(x), int32_t(y)); }

namespace {

// Torso, head, helmet, armour, gun and jetpack, at the box's top left (L, T).
void drawFigure(const Soldier& s, Sprite* canvas) {
    const float L = s.left(), T = s.top();
    const int f = s.facing;
    // With TEAMCOLOURS the uniform shows the soldier's team.
    const bool teamColours = g_teamColours != 0 && (s.team == 1 || s.team == 2);
    const int t = s.team - 1;
    Sprite* jetTorso = teamColours ? assets::teamJetTorso[t][f] : assets::jetTorso[f];
    const SpriteStrip* strip = teamColours ? assets::teamTorsoStrip[t][f] : assets::torsoStrip[f];
    Sprite* torso = teamColours ? assets::teamTorso[t] : assets::torso;
    Sprite* armour = teamColours ? assets::teamArmour[t] : assets::armour;
    if (s.jetFiring) {
        drawKeyed(canvas, jetTorso, L, T);
    } else if (s.running) {
        if (canvas && strip) strip->draw(canvas, int(L), int(T), true, uint32_t(s.animClock));
    } else {
        drawKeyed(canvas, torso, L, T);
    }
    if (s.hasHead) drawKeyed(canvas, assets::head, L + 1, T - 8);
    if (s.hasHelmet) drawKeyed(canvas, assets::helmet, L, T - 9);
    if (s.hasArmour) drawKeyed(canvas, armour, L + 2, T);
    if (const Weapon* w = s.weapon())
        drawKeyed(canvas, w->gunSprite(f), f == 0 ? L - 4 : L - 2, T + 2);
    if (s.hasJetpack) drawKeyed(canvas, assets::jetpack, f == 0 ? s.x + 1 : s.x - 6, T);
}

// The aimer, 100 px out along the aim from the muzzle height.
void drawAimer(const Soldier& s, Sprite* canvas) {
    const Weapon* w = s.weapon();
    const double theta = s.aim() * kRadiansPerDegree;
    const float muzzle = w ? float(w->muzzle()) : 0;
    const float a = s.x + float(exact::sin(theta)) * kAimerDistance;
    const float b = (s.y - muzzle) + float(exact::cos(theta)) * kAimerDistance;
    drawKeyed(canvas, assets::aimer, a - 3, b - 3);
}

// The beheaded countdown, the rank label and player 1's arrow, above the head.
void drawLabels(const Soldier& s, Sprite* canvas) {
    if (!canvas) return;
    const float T = s.top();
    const uint32_t now = worldNow(s.game);

    Console* console = s.game ? s.game->console() : nullptr;
    const int countdown = s.headlessCountdown();
    if (countdown != 0 && console) {
        char text[4];
        std::snprintf(text, sizeof text, "%d", countdown);
        console->font().drawText(text, canvas, int(s.x - 3), int(T - 12));
    }

    // Another machine's player shows its name where a soldier shows its rank.
    const int slot = s.game->humanSlotOf(&s);
    const bool named = slot >= 0 && slot != s.game->viewSlot && !s.game->humanNames[slot].empty();
    if (s.game->setting(kSettingShowRank) != 0 && s.team >= 0 && s.team <= 2) {
        const std::string text = named ? s.game->humanNames[slot] : s.rankLabel();
        const size_t halfAdvance = kGlyphAdvance / 2;  // whole pixels, as drawn
        const float textX = s.x - float(text.size() * halfAdvance);
        s.game->teamFont(s.team).drawText(text.c_str(), canvas, int(textX), int(T - 22));
    }

    const int32_t arrow = s.game->setting(kSettingArrow);
    if (s.game->viewedSoldier() == &s &&
        ((arrow == 1 && now < s.spawnTime + kArrowShowMs) || arrow == 2)) {
        const uint32_t bob = (now % kArrowCycleMs) / kArrowBobStepMs;
        drawKeyed(canvas, assets::arrow, s.x - 8, T - 38 - float(bob));
    }
}

}  // namespace

void Soldier::finishFrame() {
    animClock += int(frameDelta(game));
    jetFiring = false;
}

void Soldier::draw() {
    animClock += int(frameDelta(game));
    Sprite* canvas = game ? game->canvas() : nullptr;
    drawFigure(*this, canvas);
    if (game && game->humanSlotOf(this) >= 0) {
        if (currentWeapon == kSniperRifle)
            drawLaser();
        else
            drawAimer(*this, canvas);
    }
    drawLabels(*this, canvas);
    jetFiring = false;
}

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

void Soldier::drawLaser() {
    Sprite* canvas = game ? game->canvas() : nullptr;
    if (!canvas) return;
    Weapon* w = weapon();
    const double theta = aim() * kRadiansPerDegree;
    const float dx = float(exact::sin(theta)) * kLaserSpacing;
    const float dy = float(exact::cos(theta)) * kLaserSpacing;
    float px = facing == 0 ? left() - 1 : right() + 1;
    float py = y - (w ? float(w->muzzle()) : 0);
    for (int i = 0; i < kLaserDots; ++i) {
        px += dx;
        py += dy;
        drawKeyed(canvas, assets::laser, px - 1, py - 1);
    }
}

void Soldier::drawFragIcons() const {
    Display* display = game ? game->display() : nullptr;
    if (!display) return;
    const int rowY =
        (game->twoPlayer() && game->player2 == this) ? kFragRowPlayer2 : kFragRowPlayer1;
    for (int i = 0; i < game->fragLimit(); ++i) {
        const Sprite* icon = i < frags ? assets::frag : assets::frag2B;
        drawOnto(display, icon, 5 + kFragIconSpacing * i, rowY, true);
    }
}
