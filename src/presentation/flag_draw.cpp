/*
 * Places the flag and capture point pictures on the map canvas, each shifted up and left from the
 * point it marks. Both flag functions share one helper and differ in the strip they pass; the game
 * clock picks the frame.
 */
#include "presentation/flag_draw.h"

#include "game/game.h"
#include "gfx/canvas_draw.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "soldier/soldier.h"

namespace {

constexpr int kFlagPictureOffsetX = 5;
constexpr int kFlagPictureOffsetY = 7;
constexpr int kHolderOffsetX = 4;
constexpr int kHolderOffsetY = 5;

// The flag strip: 0 RFlag (carried by a soldier facing left, and lying loose), 1 LFlag.
void drawFlagStrip(const Game& game, int strip) {
    Sprite* canvas = game.canvas();
    SpriteStrip* flag = assets::flagStrip[strip];
    if (canvas == nullptr || flag == nullptr) return;
    const FloatPoint pos = game.flagPos;
    // The shift comes off before the cast drops the fraction: x of 100.6 gives 95.6, drawn at 95.
    flag->draw(canvas, int(pos.x - kFlagPictureOffsetX), int(pos.y - kFlagPictureOffsetY), true,
               game.now());
}

}  // namespace

void drawFlag(const Game& game) {
    const Soldier* carrier = game.flagCarrier;
    drawFlagStrip(game, carrier && carrier->facing != 0 ? 1 : 0);
}

void drawFlagAtRest(const Game& game) { drawFlagStrip(game, 0); }

void drawCapturePoint(const Game& game) {
    const FloatPoint p = game.capturePoint;
    drawOnto(game.canvas(), assets::holder, int(p.x - kHolderOffsetX), int(p.y - kHolderOffsetY),
             true);
}
