// A soldier's picture on the map canvas: the figure, the aimer or the
// sniper's laser of a human's soldier, and the labels above the head; and the
// frag icons of the HUD.
#include "presentation/soldier_draw.h"

#include <cstdio>
#include <string>

#include "base/exact_math.h"
#include "console/console.h"
#include "game/game.h"
#include "gfx/canvas_draw.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "presentation/modern_actors.h"
#include "presentation/modern_text.h"
#include "presentation/picture_options.h"
#include "soldier/soldier.h"
#include "weapons/weapon.h"

namespace {

constexpr float kAimerDistance = 100;
constexpr int kLaserDots = 35;
constexpr float kLaserSpacing = 20;

constexpr int kGlyphAdvance = 8;
// The tops of the labels over a soldier, in pixels above its top.
constexpr float kRankAbove = 22;
constexpr float kNameAboveRank = 32;
constexpr uint32_t kArrowShowMs = 5000;
constexpr uint32_t kArrowCycleMs = 500;
constexpr uint32_t kArrowBobStepMs = 50;

constexpr int kFragIconSpacing = 17;
constexpr int kFragRowPlayer1 = 5;
constexpr int kFragRowPlayer2 = 23;

uint32_t worldNow(const Game* game) { return game ? game->now() : 0; }

// The soldier and where its picture stands: its world position, or off it
// by the offset of a glide after a correction (draw_smoothing.h).
struct Placed {
    const Soldier& s;
    float x, y;
    float left() const { return x - Soldier::kHalfWidth; }
    float right() const { return x + Soldier::kHalfWidth; }
    float top() const { return y - Soldier::kHalfHeight; }
};

// Keyed copy into the map canvas at a position truncated toward zero.
void drawKeyed(Sprite* canvas, const Sprite* sprite, float x, float y) {
    drawOnto(canvas, sprite, int(x), int(y), true);
}

// The sniper rifle's laser: a row of dots along the aim from the muzzle.
void drawLaser(const Placed& at, Sprite* canvas) {
    if (!canvas) return;
    const Soldier& s = at.s;
    const Weapon* w = s.weapon();
    const double theta = s.aim() * kRadiansPerDegree;
    const float dx = float(exact::sin(theta)) * kLaserSpacing;
    const float dy = float(exact::cos(theta)) * kLaserSpacing;
    float px = s.facing == 0 ? at.left() - 1 : at.right() + 1;
    float py = at.y - (w ? float(w->muzzle()) : 0);
    for (int i = 0; i < kLaserDots; ++i) {
        px += dx;
        py += dy;
        drawKeyed(canvas, assets::laser, px - 1, py - 1);
    }
}

// Torso, head, helmet, armour, gun and jetpack, at the box's top left (L, T).
void drawFigure(const Placed& at, Sprite* canvas) {
    const Soldier& s = at.s;
    const float L = at.left(), T = at.top();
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
    if (s.hasJetpack) drawKeyed(canvas, assets::jetpack, f == 0 ? at.x + 1 : at.x - 6, T);
}

// The aimer, 100 px out along the aim from the muzzle height.
void drawAimer(const Placed& at, Sprite* canvas) {
    const Soldier& s = at.s;
    const Weapon* w = s.weapon();
    const double theta = s.aim() * kRadiansPerDegree;
    const float muzzle = w ? float(w->muzzle()) : 0;
    const float a = at.x + float(exact::sin(theta)) * kAimerDistance;
    const float b = (at.y - muzzle) + float(exact::cos(theta)) * kAimerDistance;
    drawKeyed(canvas, assets::aimer, a - 3, b - 3);
}

// A label centred on x, its top at y, in whole pixels as the font draws.
// A label of the team's font centred on x; the MODERN look rings it with
// an outline.
void drawCentred(const BitmapFont& font, int team, const std::string& text, Sprite* canvas, float x,
                 float y) {
    const size_t halfAdvance = kGlyphAdvance / 2;
    const float textX = x - float(text.size() * halfAdvance);
    if (modernLook())
        look::drawLabel(*canvas, font, team, text, int(textX), int(y));
    else
        font.drawText(text.c_str(), canvas, int(textX), int(y));
}

// The beheaded countdown, the rank label and player 1's arrow, above the head.
void drawLabels(const Placed& at, Sprite* canvas) {
    if (!canvas) return;
    const Soldier& s = at.s;
    const float T = at.top();
    const uint32_t now = worldNow(s.game);

    Console* console = s.game ? s.game->console() : nullptr;
    const int countdown = s.headlessCountdown();
    if (countdown != 0 && console) {
        char text[4];
        std::snprintf(text, sizeof text, "%d", countdown);
        console->font().drawText(text, canvas, int(at.x - 3), int(T - 12));
    }

    // Online, another machine's player shows its name over the soldier,
    // always, and the rank (SHOWRANK) one line below it, where every soldier
    // has it.
    if (s.team >= 0 && s.team <= 2) {
        const int slot = s.game->humanSlotOf(&s);
        const bool named =
            slot >= 0 && slot != s.game->viewSlot && !s.game->humanNames[slot].empty();
        const bool ranked = s.game->setting(kSettingShowRank) != 0;
        const BitmapFont& font = s.game->teamFont(s.team);
        if (ranked) drawCentred(font, s.team, s.rankLabel(), canvas, at.x, T - kRankAbove);
        if (named)
            drawCentred(font, s.team, s.game->humanNames[slot], canvas, at.x,
                        T - (ranked ? kNameAboveRank : kRankAbove));
    }

    const int32_t arrow = s.game->setting(kSettingArrow);
    if (s.game->viewedSoldier() == &s &&
        ((arrow == 1 && now < s.spawnTime + kArrowShowMs) || arrow == 2)) {
        const uint32_t bob = (now % kArrowCycleMs) / kArrowBobStepMs;
        drawKeyed(canvas, assets::arrow, at.x - 8, T - 38 - float(bob));
    }
}

}  // namespace

void drawSoldier(const Soldier& s, DrawOffset offset) {
    const Game* game = s.game;
    const Placed at{s, s.x + offset.x, s.y + offset.y};
    Sprite* canvas = game ? game->canvas() : nullptr;
    if (modernLook() && canvas)
        look::drawSoldier(s, at.x, at.y, *canvas);
    else
        drawFigure(at, canvas);
    if (game && game->humanSlotOf(&s) >= 0) {
        if (s.currentWeapon == kSniperRifle)
            drawLaser(at, canvas);
        else
            drawAimer(at, canvas);
    }
    drawLabels(at, canvas);
}

void drawFragIcons(const Soldier& s) {
    const Game* game = s.game;
    Display* display = game ? game->display() : nullptr;
    if (!display) return;
    const int rowY = (game->twoPlayer() && game->player2 == &s) ? kFragRowPlayer2 : kFragRowPlayer1;
    for (int i = 0; i < game->fragLimit(); ++i) {
        const Sprite* icon = i < s.frags ? assets::frag : assets::frag2B;
        drawOnto(display, icon, 5 + kFragIconSpacing * i, rowY, true);
    }
}
