/*
 * Paints soldiers and projectiles as plain shapes on the canvas and leaves particles in the Stage
 * for what they give off. A soldier's parts are gathered in a Figure and painted together, while a
 * projectile is sorted by its callbacks and sprite pointer into one branch of drawing. Both paths
 * get their Stage from stageFor, which carries hit memories and the particle pool from frame to
 * frame. drawEffects then ages and paints the pool, so it belongs after the actors: what they add
 * in a frame shows in that same frame.
 */
#include "presentation/modern_actors.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/game.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "presentation/look_paint.h"
#include "presentation/modern_effects.h"
#include "presentation/picture_options.h"
#include "presentation/view_hud.h"
#include "soldier/soldier.h"
#include "weapons/impacts.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"

namespace look {
namespace {

constexpr float kPi = 3.14159265f;
constexpr ColourRef kOutline = makeColour(14, 14, 20);
constexpr ColourRef kSkin = makeColour(236, 190, 150);
constexpr ColourRef kHelmetGreen = makeColour(92, 106, 64);
constexpr ColourRef kHair = makeColour(70, 44, 30);
constexpr ColourRef kBoots = makeColour(34, 30, 30);
constexpr ColourRef kBelt = makeColour(60, 44, 30);
constexpr ColourRef kSteel = makeColour(156, 166, 184);
constexpr ColourRef kSteelLight = makeColour(214, 222, 236);
constexpr ColourRef kPackGrey = makeColour(128, 132, 142);
constexpr ColourRef kGunMetal = makeColour(44, 46, 54);
constexpr ColourRef kGunLight = makeColour(136, 140, 152);
constexpr ColourRef kFlameOuter = makeColour(255, 128, 30);
constexpr ColourRef kFlameInner = makeColour(255, 236, 140);
constexpr ColourRef kBlood = makeColour(190, 20, 20);
constexpr ColourRef kSmokeGrey = makeColour(150, 150, 160);

// The map's particle of explosion light, and how the shots glow.
constexpr uint16_t kMuzzleFlashMs = 60;
constexpr uint16_t kExplosionLightMs = 420;
constexpr uint8_t kExplosionLightRadius = 72;
// An explosion's age is counted back from this: 50 ms left means an age of 100.
constexpr uint32_t kExplosionPictureMs = 150;
// Tracer lengths are flight times: at 1 pixel per ms, 12 gives a tail of 12 pixels.
constexpr float kTracerMs = 12;
constexpr float kLongTracerMs = 30;
constexpr uint32_t kGrenadePuffMs = 30;
constexpr uint32_t kRocketPuffMs = 18;
constexpr uint32_t kJetPuffMs = 45;

// Moves each channel num/den of the way from a to b, so 0 gives a and num equal to den gives b;
// den must not be 0. A channel going from 100 to 0 by 2/5 ends at 60.
ColourRef mixTo(ColourRef a, ColourRef b, int num, int den) {
    auto one = [&](int shift) {
        const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
        return uint8_t(x + (y - x) * num / den);
    };
    return makeColour(one(0), one(8), one(16));
}

ColourRef darker(ColourRef c) { return mixTo(c, kBlack, 2, 5); }

// A small hash for the look's scattered details (embers): the same inputs
// give the same scatter on every run.
uint32_t scatter(uint32_t a, uint32_t b) {
    // Unsigned arithmetic wraps by definition, so the result does not hang on the platform.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// The parts of a figure: rectangles and thick lines, each drawn once in the
// outline colour one pixel larger, then in its own colour over all outlines,
// so that the whole figure has one dark rim against any background.
struct Part {
    bool line = false;
    Rect box;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width = 1;
    ColourRef colour = 0;
};

// Collects parts in call order, where a later part covers an earlier one. Colours are tinted as
// parts are added, so the flash state has to be known at construction.
class Figure {
public:
    Figure(int cx, int top, int dir, bool flash) : cx_(cx), top_(top), dir_(dir), flash_(flash) {}
    // A rectangle in the figure's own frame: x from its centre towards
    // where it faces, y down from the top of its body.
    void rect(int lx, int ly, int w, int h, ColourRef c) {
        Part p;
        // Mirroring turns the right edge into the left one, hence the extra w, which keeps left
        // below right. With cx 100, a box at lx -8 of width 4 spans 92 to 96 facing right and 104
        // to 108 facing left.
        const int left = dir_ > 0 ? cx_ + lx : cx_ - lx - w;
        p.box = Rect{left, top_ + ly, left + w, top_ + ly + h};
        p.colour = shade(c);
        parts_.push_back(p);
    }
    void line(float lx0, float ly0, float lx1, float ly1, int width, ColourRef c) {
        Part p;
        p.line = true;
        p.x0 = float(cx_) + float(dir_) * lx0;
        p.y0 = float(top_) + ly0;
        p.x1 = float(cx_) + float(dir_) * lx1;
        p.y1 = float(top_) + ly1;
        p.width = width;
        p.colour = shade(c);
        parts_.push_back(p);
    }
    // A line in map coordinates (the weapon along the aim).
    void mapLine(float x0, float y0, float x1, float y1, int width, ColourRef c) {
        Part p;
        p.line = true;
        p.x0 = x0;
        p.y0 = y0;
        p.x1 = x1;
        p.y1 = y1;
        p.width = width;
        p.colour = shade(c);
        parts_.push_back(p);
    }
    // Mirrors in the same way as line(), for points that are needed in map coordinates, such as
    // the shoulder and the jet nozzle.
    float mapX(float lx) const { return float(cx_) + float(dir_) * lx; }
    float mapY(float ly) const { return float(top_) + ly; }
    void draw(Painter& paint) const {
        for (const Part& p : parts_) {
            if (p.line)
                paint.line(p.x0, p.y0, p.x1, p.y1, p.width + 2, kOutline, kOpaque);
            else
                paint.fill(Rect{p.box.left - 1, p.box.top - 1, p.box.right + 1, p.box.bottom + 1},
                           kOutline);
        }
        // This pass must wait until all rims are down, or the rim of a later part would cut a dark
        // line through an earlier one, as between head and body.
        for (const Part& p : parts_) {
            if (p.line)
                paint.line(p.x0, p.y0, p.x1, p.y1, p.width, p.colour, kOpaque);
            else
                paint.fill(p.box, p.colour);
        }
    }

private:
    // Going only three quarters of the way keeps a hint of the part's own colour. The rims in
    // draw() do not pass through here and stay dark during a flash.
    ColourRef shade(ColourRef c) const { return flash_ ? mixTo(c, kHitFlash, 3, 4) : c; }
    int cx_, top_, dir_;
    bool flash_;
    std::vector<Part> parts_;
};

// Joints in the figure's frame, x growing towards the facing side; the hip end is given by
// drawSoldier.
struct Leg {
    float kneeX, kneeY, footX, footY;
};

// Both legs of a pose at a run phase in the figure's frame (hips at (0, 10), feet on row 16).
void legsOf(int phase, Pose pose, Leg& front, Leg& back) {
    switch (pose) {
        case Pose::Run: {
            // Eight phases make 45 degrees each. At phase 2 the sine is 1, so the front foot is 4
            // ahead on row 16 with its knee at 3.5; at phase 0 it passes under the body, lifted
            // 2.5 to row 13.5.
            const float theta = 2 * kPi * float(phase) / float(kRunSteps);
            auto leg = [](float t) {
                const float foot = 4.0f * std::sin(t);
                // The foot moves forward while the cosine is positive, so it is lifted just then
                // and slides back along the ground for the other half of the cycle.
                const float lift = std::max(0.0f, std::cos(t)) * 2.5f;
                return Leg{foot * 0.5f + 1.5f, 13.0f - lift * 0.5f, foot, 16.0f - lift};
            };
            front = leg(theta);
            // Half a cycle behind, so one foot is on the ground while the other swings.
            back = leg(theta + kPi);
            return;
        }
        case Pose::Jump:
            front = Leg{3, 12, 2, 14};
            back = Leg{0, 13, -2, 15};
            return;
        case Pose::Fall:
            front = Leg{3, 13, 4, 15};
            back = Leg{-2, 13, -4, 16};
            return;
        case Pose::Fly:
            front = Leg{0.5f, 13, -0.5f, 16};
            back = Leg{-0.5f, 13, -1.5f, 16};
            return;
        case Pose::Stand: break;
    }
    front = Leg{1.5f, 13, 2, 16};
    back = Leg{-1.5f, 13, -2, 16};
}

// How each weapon is held: length ahead of the hand and behind it, thickness.
struct GunShape {
    float ahead, behind;
    int width;
};
// Indexed by weapon number. A missing row would be filled with zeros and leave a gun without
// length, so a new weapon needs its row here.
constexpr GunShape kGunShapes[kMaxWeapons] = {
    {5, 1, 2}, {10, 4, 2}, {14, 5, 2}, {9, 3, 3}, {6, 1, 2}, {10, 4, 3},
};

// Velocities are in pixels per ms, the unit in which EffectPool::step moves particles.
void addSmoke(Stage& stage, float x, float y, float vx, float vy, uint32_t now, uint16_t life,
              uint8_t size, ColourRef colour) {
    Particle p;
    p.x = x;
    p.y = y;
    p.vx = vx;
    p.vy = vy;
    p.born = now;
    p.life = life;
    p.size = size;
    p.kind = Effect::Smoke;
    p.colour = colour;
    stage.effects.add(p);
}

// Whether a puff every `period` ms of the world's clock falls in this frame.
bool puffDue(const Game& game, uint32_t period) {
    // Compares the period numbers at the two ends of the frame. With a period of 30 and a frame of
    // 20 ms, going from 50 to 70 crosses 60 and is due, while 60 to 80 is not. A frame longer than
    // the period still gives one puff, and a frame of no length gives none.
    const uint32_t now = game.now(), before = now - game.frameDelta();
    return now / period != before / period;
}

// Notes a fall of health, armour or helmet (the world keeps no time of the
// last hit) and says whether the soldier shows its hit flash now.
bool hitFlash(Stage& stage, const Soldier& s, uint32_t now) {
    SoldierMemory* m = stage.memoryOf(s.number);
    if (!m) return false;
    // Armour that is not worn counts as 0, so the hit that destroys it is a fall too, while
    // picking some up is a rise and shows no flash.
    const int armour = s.hasArmour ? s.armourPoints : 0;
    const int helmet = s.hasHelmet ? s.helmetPoints : 0;
    // A soldier seen for the first time or spawned again has nothing to compare with; without the
    // fresh start, new values below the old ones would pass for a hit.
    if (!m->known || m->spawnTime != s.spawnTime) {
        *m = SoldierMemory{};
        m->known = true;
        m->spawnTime = s.spawnTime;
    } else if (s.health < m->health || armour < m->armour || helmet < m->helmet) {
        m->flashUntil = now + kHitFlashMs;
    }
    // Stored after the comparison and on each call, so that one fall starts one flash; flashUntil
    // alone carries it through later frames.
    m->health = s.health;
    m->armour = armour;
    m->helmet = helmet;
    return now < m->flashUntil;
}

void jetSmoke(Stage& stage, const Soldier& s, float x, float y, uint32_t now) {
    SoldierMemory* m = stage.memoryOf(s.number);
    // The signed difference keeps the test right when the 32-bit clock wraps: now 5 against a
    // nextSmoke 10 ms earlier, before the wrap, still gives 10 and is due.
    if (!m || int32_t(now - m->nextSmoke) < 0) return;
    m->nextSmoke = now + kJetPuffMs;
    // The puff starts downwards, as y grows down. The rise applied in EffectPool::step takes
    // 0.00012 off per ms, which turns it upwards after about 333 of its 650 ms.
    addSmoke(stage, x, y, 0, 0.04f, now, 650, 3, kSmokeGrey);
}

}  // namespace

// The order decides: a firing jet wins over being airborne, and airborne wins over running.
// Upwards is negative vy, so the top of a jump, at vy 0, already counts as falling.
Pose poseOf(const Soldier& s) {
    if (s.jetFiring) return Pose::Fly;
    if (s.airborne) return s.vy < 0 ? Pose::Jump : Pose::Fall;
    return s.running ? Pose::Run : Pose::Stand;
}

int runPhase(const Soldier& s) { return runPhase(s.facing, s.x); }

int runPhase(int facing, float x) {
    // Facing left the figure is mirrored: its distance run grows as x falls.
    const float run = facing == 1 ? x : -x;
    // Rounding down and the second modulo keep the cycle even across zero, where a plain % would
    // turn negative. A run of -4 gives step -2 and so phase 6.
    const long step = std::lround(std::floor(run / float(kRunStepPx)));
    return int(((step % kRunSteps) + kRunSteps) % kRunSteps);
}

// A team number other than 1 or 2 wears khaki even with team colours on.
ColourRef uniformOf(const Soldier& s) {
    if (g_teamColours != 0 && s.team == 1) return kBlueUniform;
    if (g_teamColours != 0 && s.team == 2) return kRedUniform;
    return kKhaki;
}

// Parts are added from back to front: jetpack, rear leg, body, front leg, head, arm and weapon.
// The glint, the hand and the flame are painted after the figure and so have no rim.
void drawSoldier(const Soldier& s, float x, float y, Sprite& canvas) {
    if (!s.game) return;
    Stage& stage = stageFor(*s.game);
    const uint32_t now = s.game->now();
    // Comes before the test of the Painter, so the soldier's memory keeps up even in a frame where
    // nothing can be painted.
    const bool flash = hitFlash(stage, s, now);
    const Pose pose = poseOf(s);
    const int dir = s.facing == 1 ? 1 : -1;
    int bob = 0;
    // Taken from the drawn x, not the soldier's own, so that the feet match the ground during a
    // glide.
    const int phase = runPhase(s.facing, x);
    // Phases 2 and 6, where the feet are furthest apart, lift the upper body by one pixel.
    if (pose == Pose::Run && (phase % (kRunSteps / 2)) == kRunSteps / 4) bob = -1;
    const int cx = int(std::floor(x));
    const int top = int(std::floor(y - Soldier::kHalfHeight));
    Figure fig(cx, top, dir, flash);

    const ColourRef uniform = uniformOf(s);
    const ColourRef uniformDark = darker(uniform);
    Leg front, back;
    legsOf(phase, pose, front, back);

    if (s.hasJetpack) {
        fig.rect(-8, 1 + bob, 4, 8, kPackGrey);
        fig.rect(-8, 9 + bob, 4, 1, kGunMetal);
    }
    // The legs leave out the bob: hips and feet keep their rows while the body above them moves.
    fig.line(-1, 10, back.kneeX, back.kneeY, 2, uniformDark);
    fig.line(back.kneeX, back.kneeY, back.footX, back.footY - 1, 2, uniformDark);
    // The rear foot's x can be negative, where a plain cast would round towards zero and shift the
    // boot; footY is positive and needs no such care.
    fig.rect(int(std::floor(back.footX)) - 1, int(back.footY) - 1, 3, 2, kBoots);
    fig.rect(-4, bob, 8, 10, uniform);
    fig.rect(-4, bob, 2, 10, mixTo(uniform, kBlack, 1, 5));
    fig.rect(-4, 8 + bob, 8, 1, kBelt);
    if (s.hasArmour) {
        fig.rect(-4, 1 + bob, 8, 6, kSteel);
        fig.rect(-3, 1 + bob, 6, 1, kSteelLight);
    }
    fig.line(1, 10, front.kneeX, front.kneeY, 2, uniformDark);
    fig.line(front.kneeX, front.kneeY, front.footX, front.footY - 1, 2, uniformDark);
    fig.rect(int(std::floor(front.footX)), int(front.footY) - 1, 3, 2, kBoots);
    if (s.hasHead) {
        fig.rect(-3, -7 + bob, 6, 7, kSkin);
        fig.rect(1, -5 + bob, 1, 1, kOutline);
        if (s.hasHelmet) {
            fig.rect(-4, -9 + bob, 8, 3, kHelmetGreen);
            fig.rect(-4, -6 + bob, 9, 1, darker(kHelmetGreen));
        } else {
            fig.rect(-3, -8 + bob, 6, 2, kHair);
        }
    } else {
        fig.rect(-2, -2 + bob, 4, 2, kBlood);
    }

    // The arm and the weapon along the aim, from the shoulder.
    const double radians = double(s.aim()) * double(kPi) / 180.0;
    // Aim 0 points down, 90 to the right and 180 up. This is already a direction on the map, so
    // the arm and gun go through mapLine, without mirroring.
    const float ax = float(std::sin(radians)), ay = float(std::cos(radians));
    const float sx = fig.mapX(0), sy = fig.mapY(2.0f + float(bob));
    const float gx = sx + ax * 4, gy = sy + ay * 4;
    // Keeps an odd weapon number from reading outside kGunShapes.
    const int kind = std::clamp(s.currentWeapon, 0, kMaxWeapons - 1);
    const GunShape& gun = kGunShapes[kind];
    fig.mapLine(sx, sy, gx, gy, 2, uniformDark);
    fig.mapLine(gx - ax * gun.behind, gy - ay * gun.behind, gx + ax * gun.ahead,
                gy + ay * gun.ahead, gun.width, kGunMetal);

    // The box must hold all that is painted below. The longest gun ends 4 + 14 = 18 pixels from
    // the shoulder, within the 24 to either side.
    Painter paint(canvas, Rect{cx - 24, top - 16, cx + 25, top + 24});
    if (!paint.ok()) return;
    fig.draw(paint);
    // A glint along the barrel, and the hand over the grip.
    paint.line(gx + ax * 1, gy + ay * 1 - 0.5f, gx + ax * gun.ahead, gy + ay * gun.ahead - 0.5f, 1,
               flash ? kHitFlash : kGunLight, kOpaque);
    paint.fill(Rect{int(gx) - 1, int(gy) - 1, int(gx) + 1, int(gy) + 1}, flash ? kHitFlash : kSkin);

    if (s.jetFiring && s.hasJetpack) {
        // The middle of the pack's underside: it spans -8 to -4 and ends at row 10.
        const float nx = fig.mapX(-6), ny = fig.mapY(10.0f + float(bob));
        // Goes through 0, 1, 2 in steps of 40 ms of the world's clock, for a flame 4 to 6 pixels
        // long.
        const int flicker = int((now / 40) % 3);
        paint.glow(int(nx), int(ny) + 3, 8, kFlameOuter, 200, true);
        const Rect outer = dir > 0 ? Rect{int(nx) - 2, int(ny), int(nx) + 2, int(ny) + 4 + flicker}
                                   : Rect{int(nx) - 1, int(ny), int(nx) + 3, int(ny) + 4 + flicker};
        paint.fill(outer, kFlameOuter);
        // One pixel narrower on both sides and one shorter, so the outer colour stays visible
        // around it.
        paint.fill(Rect{outer.left + 1, outer.top, outer.right - 1, outer.bottom - 1}, kFlameInner);
        jetSmoke(stage, s, nx, ny + 6, now);
    }
}

void drawProjectile(const Game& game, const Projectile& p, bool fresh) {
    Sprite* canvas = game.canvas();
    if (!canvas) return;
    Stage& stage = stageFor(game);
    const uint32_t now = game.now();
    // Signed, so a projectile past its expiry gives a negative number, which the next line turns
    // into 0 before strengths are worked out from it.
    const int32_t left = int32_t(p.expiryTime - now);
    const int remaining = std::max(left, 0);
    const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
    auto sprite = [&]() {
        if (p.sprite)
            canvas->draw(p.sprite, int(p.x - float(p.halfWidth())),
                         int(p.y - float(p.halfHeight())), true);
    };
    auto isOneOf = [&](Sprite* const* pictures, int n) {
        for (int i = 0; i < n; ++i)
            if (p.sprite && p.sprite == pictures[i]) return true;
        return false;
    };
    // Lists the kinds that have a branch below. A new branch needs its test here as well, or the
    // projectile is drawn with its own sprite and never gets there.
    const bool known = p.spawner || p.onPlatformHit == bulletRicochet ||
                       p.onExpire == grenadeExplosion || p.onExpire == flakBurst ||
                       isOneOf(assets::explosion, 3) || isOneOf(assets::smoke, 3) ||
                       (p.sprite && p.sprite == assets::spark) || isOneOf(assets::smallFrag, 3) ||
                       isOneOf(assets::bigFrag, 3);
    if (!known) {
        // Heads, dropped jetpacks: their own pictures.
        sprite();
        return;
    }
    if (p.spawner) {
        // An item glows where it lies: nothing that flies does so.
        {
            // The block ends this Painter before sprite() draws on the same canvas.
            Painter glow(*canvas, Rect{x - 16, y - 16, x + 17, y + 17});
            // A cycle of 40 steps of 25 ms, one second: the strength climbs from 70 to 130 at step
            // 20 and falls back.
            const int pulse = int((now / 25) % 40);
            glow.glow(x, y, 14, makeColour(110, 230, 255),
                      70 + (pulse < 20 ? pulse : 40 - pulse) * 3, true);
        }
        sprite();
        return;
    }
    // Wide enough for the largest explosion glow, of radius 36, and for a long tracer at 3 pixels
    // per ms, which is 90 pixels.
    Painter paint(*canvas, Rect{x - 90, y - 90, x + 91, y + 91});
    if (!paint.ok()) return;
    const bool shot = p.owner && p.stopsAtSoldier && !p.spawner;
    if (fresh && shot) {
        // The muzzle flash where the shot left the barrel.
        Particle flash;
        // One frame's travel back from the present place: 10 pixels for 0.5 pixels per ms and a 20
        // ms frame.
        flash.x = p.x - p.vx * float(game.frameDelta());
        flash.y = p.y - p.vy * float(game.frameDelta());
        flash.born = now;
        flash.life = kMuzzleFlashMs;
        flash.size = 9;
        flash.kind = Effect::Flash;
        flash.colour = makeColour(255, 200, 110);
        stage.effects.add(flash);
    }

    if (p.onPlatformHit == bulletRicochet) {
        const float ms = game.setting(kSettingTracers) != 0 ? kLongTracerMs : kTracerMs;
        // The long faint streak goes first; the brighter one over its front 40 percent makes the
        // tail seem to fade.
        paint.line(p.x - p.vx * ms, p.y - p.vy * ms, p.x, p.y, 1, makeColour(255, 190, 90), 140);
        paint.line(p.x - p.vx * ms * 0.4f, p.y - p.vy * ms * 0.4f, p.x, p.y, 1,
                   makeColour(255, 236, 170), 230);
        paint.glow(x, y, 3, makeColour(255, 220, 140), 200, true);
        paint.fill(Rect{x, y, x + 1, y + 1}, kWhite);
        return;
    }
    if (p.onExpire == grenadeExplosion) {
        if (puffDue(game, kGrenadePuffMs)) addSmoke(stage, p.x, p.y, 0, 0, now, 500, 2, kSmokeGrey);
        paint.disc(x, y, 3, kOutline, kOpaque);
        paint.disc(x, y, 2, makeColour(80, 104, 56), kOpaque);
        paint.fill(Rect{x - 1, y - 1, x, y}, makeColour(170, 196, 130));
        if ((now / 150) % 2 == 0) paint.glow(x + 1, y - 2, 3, makeColour(255, 40, 30), 220, true);
        return;
    }
    if (p.onExpire == flakBurst) {
        if (puffDue(game, kRocketPuffMs))
            addSmoke(stage, p.x - p.vx * 8, p.y - p.vy * 8, 0, 0, now, 700, 3,
                     makeColour(180, 180, 188));
        // The lower bound avoids dividing by zero. At rest the direction becomes 0 and the body
        // shrinks to a point.
        const float speed = std::max(std::hypot(p.vx, p.vy), 0.001f);
        const float ux = p.vx / speed, uy = p.vy / speed;
        paint.glow(int(p.x - ux * 6), int(p.y - uy * 6), 7, kFlameOuter, 230, true);
        paint.line(p.x - ux * 5, p.y - uy * 5, p.x + ux * 2, p.y + uy * 2, 4, kOutline, kOpaque);
        paint.line(p.x - ux * 4, p.y - uy * 4, p.x + ux * 1, p.y + uy * 1, 2,
                   makeColour(196, 200, 210), kOpaque);
        paint.fill(Rect{int(p.x - ux * 6), int(p.y - uy * 6), int(p.x - ux * 6) + 2,
                        int(p.y - uy * 6) + 2},
                   kFlameInner);
        return;
    }
    if (isOneOf(assets::explosion, 3)) {
        // Only at the first sight of the explosion; otherwise each frame would add another light
        // and ten more embers to the pool.
        if (fresh) {
            Particle light;
            light.x = p.x;
            light.y = p.y;
            light.born = now;
            light.life = kExplosionLightMs;
            light.size = kExplosionLightRadius;
            light.kind = Effect::Light;
            light.colour = makeColour(255, 140, 50);
            stage.effects.add(light);
            for (uint32_t i = 0; i < 10; ++i) {
                // Place, time and index feed the hash, so the embers differ from each other yet
                // fly alike in a playback.
                const uint32_t h = scatter(uint32_t(x) * 31u + uint32_t(y), now + i * 977u);
                Particle ember;
                ember.x = p.x;
                ember.y = p.y;
                // One byte gives about -0.18 to 0.18 sideways. The next gives -0.29 to 0.08
                // downwards, so most embers fly up.
                ember.vx = (float(h & 0xFF) - 128.0f) / 700.0f;
                ember.vy = (float((h >> 8) & 0xFF) - 200.0f) / 700.0f;
                ember.born = now;
                ember.life = uint16_t(300 + (h >> 16) % 400);
                ember.kind = Effect::Ember;
                ember.colour = (h >> 28) % 2 ? kFlameInner : kFlameOuter;
                stage.effects.add(ember);
            }
            shakeFor(stage, p.x, p.y, now);
        }
        // With 50 ms left the age is 100: r is 24, the inner glow has strength 155 and the white
        // disc radius 6 and strength 55. While more than 150 ms are left the age stays 0.
        const int age = int(kExplosionPictureMs) - std::min(remaining, int(kExplosionPictureMs));
        const int r = 12 + age / 8;
        paint.glow(x, y, r + 6, makeColour(255, 120, 30), 230, true);
        paint.glow(x, y, r, kFlameInner, 255 - age, true);
        paint.disc(x, y, std::max(2, r / 3 - age / 40), kWhite, std::max(40, 255 - age * 2));
        return;
    }
    if (isOneOf(assets::smoke, 3)) {
        // Holds 170 until 850 ms are left, then fades evenly to nothing.
        paint.glow(x, y, 7, makeColour(112, 112, 122), std::min(170, remaining / 5), false);
        return;
    }
    if (p.sprite && p.sprite == assets::spark) {
        const int a = std::min(kOpaque, remaining * 3);
        // One sprite serves two kinds, told apart by gravity: the heavier are drawn as blood, the
        // lighter as glowing sparks.
        if (p.gravity >= 0.00005f) {
            paint.blend(Rect{x, y, x + 2, y + 2}, kBlood, a);
        } else {
            paint.glow(x, y, 3, makeColour(255, 190, 90), a * 3 / 4, true);
            paint.blend(Rect{x, y, x + 1, y + 1}, kFlameInner, a);
        }
        return;
    }
    if (isOneOf(assets::smallFrag, 3)) {
        const int a = std::min(kOpaque, remaining);
        paint.blend(Rect{x - 1, y - 1, x + 1, y + 1}, makeColour(120, 122, 132), a);
        paint.blend(Rect{x - 1, y - 1, x, y}, makeColour(220, 224, 232), a);
        return;
    }
    if (isOneOf(assets::bigFrag, 3)) {
        // Half a unit per ms, so these start to fade twice as early as the small fragments.
        const int a = std::min(kOpaque, remaining / 2);
        paint.blend(Rect{x - 1, y - 1, x + 2, y + 2}, makeColour(120, 24, 20), a);
        paint.blend(Rect{x - 1, y - 1, x + 1, y}, makeColour(180, 50, 40), a);
    }
}

void drawEffects(const Game& game, const Rect& area) {
    Sprite* canvas = game.canvas();
    if (!canvas) return;
    Stage& stage = stageFor(game);
    const uint32_t now = game.now();
    // stageFor has already renewed a Stage whose clock was ahead, so the difference cannot wrap. A
    // second call at the same time passes 0 ms and moves nothing.
    stage.effects.step(now, now - stage.lastNow);
    stage.lastNow = now;
    stage.effects.draw(*canvas, area, now);
}

}  // namespace look

void look::drawEffects(const Game& game) {
    if (!modernLook()) return;
    const ViewRect v = presentedView(game);
    drawEffects(game, Rect{v.left, v.top, v.right, v.bottom});
}
