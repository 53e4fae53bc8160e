// The heads-up display, the centred message and notice, and PAUSED.
#include "presentation/view_hud.h"

#include <algorithm>
#include <cstdio>

#include "base/virtual_keys.h"
#include "console/console.h"
#include "game/game.h"
#include "game/game_shell.h"
#include "gfx/bitmap_font.h"
#include "gfx/canvas_draw.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "presentation/draw_smoothing.h"
#include "presentation/editor_marks.h"
#include "presentation/editor_zoom_view.h"
#include "presentation/modern_effects.h"
#include "presentation/modern_look.h"
#include "presentation/modern_text.h"
#include "presentation/picture_options.h"
#include "presentation/scoreboard.h"
#include "presentation/soldier_draw.h"
#include "soldier/soldier.h"
#include "ui/plate.h"
#include "weapons/weapon.h"

namespace {

constexpr int kGlyphAdvance = 8;
constexpr int kMessageCentreX = 400;
constexpr int kMessageY = 296;
constexpr int kFullHealth = 20;
constexpr int kFullArmour = 40;
constexpr int kPausedCentreX = 400;
constexpr int kPausedY = 280;
constexpr int kPausedMargin = 8;
constexpr int kAmmoRowRight = 795;
constexpr int kAmmoRowBottom = 595;

// One HUD line in the given font; a font that is missing draws nothing.
void hudText(Display* display, const BitmapFont* font, int x, int y, const char* format, int a,
             int b = 0) {
    if (!display || !font) return;
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    font->drawTextOnDisplay(text, display, x, y);
}

}  // namespace

// The frame is the canvas's view itself where the Display can show it so;
// the HUD and whatever comes after are drawn over it there.
void drawView(const Game& game) {
    Display* display = game.display();
    Sprite* canvas = game.canvas();
    if (game.isEditing() && game.zoom.zoomed()) {
        if (display) display->takeBackView(canvas, false);
        drawZoomedEditor(game);
        drawHud(game);
        drawMessage(game);
        return;
    }
    const ViewRect v = presentedView(game);
    const Rect shown{v.left, v.top, v.right, v.bottom};
    if (!display || !display->showView(canvas, shown))
        drawOnto(display, canvas, 0, 0, false, &shown);
    drawHud(game);
    drawMessage(game);
}

void drawAmmo(const Weapon& weapon, int count) {
    Display* display = weapon.game ? weapon.game->display() : nullptr;
    const Sprite* round = weapon.roundSprite;
    if (display == nullptr || round == nullptr || count <= 0) return;
    const int w = round->width();
    const int h = round->height();
    int x = kAmmoRowRight - count * (w + 1);
    for (int i = 0; i < count; ++i) {
        display->draw(round, x, kAmmoRowBottom - h, true);
        x += w + 1;
    }
}

void drawHud(const Game& game) {
    Display* display = game.display();
    Console* console = game.console();
    const BitmapFont* consoleFont = console ? &console->font() : nullptr;

    if (modernLook()) {
        look::drawHud(game);
        drawOverlays(game);
        return;
    }
    if (game.showFps)
        hudText(display, consoleFont, 700, 10, "FPS: %d", display ? display->fps() : 0);
    hudText(display, &game.teamFonts[1], 5, 5, "SCORE: %d/%d", game.teamScores[1],
            game.fragLimit());
    hudText(display, &game.teamFonts[2], 5, 16, "SCORE: %d/%d", game.teamScores[2],
            game.fragLimit());

    if (!game.isEditing() && display) {
        if (!game.twoPlayer()) {
            if (const Soldier* s = game.viewedSoldier()) {
                if (const Weapon* w = s->weapon()) drawAmmo(*w, s->slots[s->currentWeapon].ammo);
                if (s->hasJetpack)
                    hudText(display, consoleFont, 20, 555, "JET FUEL: %d", int(s->jetFuel));
                hudText(display, consoleFont, 20, 585, "HEALTH: %d%%",
                        s->health * 100 / kFullHealth);
                if (s->hasArmour)
                    hudText(display, consoleFont, 20, 570, "ARMOUR: %d%%",
                            s->armourPoints * 100 / kFullArmour);
            }
        } else {
            struct Readout {
                const Soldier* soldier;
                int x;
            };
            for (const Readout& r : {Readout{game.player1, 20}, Readout{game.player2, 650}}) {
                const Soldier* s = r.soldier;
                if (!s) continue;
                drawFragIcons(*s);
                if (s->hasJetpack)
                    hudText(display, consoleFont, r.x, 570, "JET FUEL: %d", int(s->jetFuel));
                hudText(display, consoleFont, r.x, 585, "HEALTH: %d%%",
                        s->health * 100 / kFullHealth);
                hudText(display, consoleFont, r.x, 555, "AMMO: %d", s->currentSlot().ammo);
            }
        }
    }

    drawOverlays(game);
}

// Overlays that only add to the picture, each the player's choice but F2:
// the kill feed after kills, the scoreboard while F2 is held and through the
// end of a won round; in the editor, its bar.
void drawOverlays(const Game& game) {
    if (!game.isEditing()) {
        if (g_killFeed != 0) drawKillFeed(game);
        const bool roundOver = game.roundWinner && g_roundScoreboard != 0;
        if (roundOver || game.machine().key(platform::VK_F2)) drawScoreboard(game);
    }

    if (game.isEditing()) drawEditBar(game);
}

void drawMessage(const Game& game) {
    const bool notice = game.now() < game.noticeEndTime;
    // Another machine's player 1 picked something up: not this player's news.
    const bool message =
        game.now() < game.messageEndTime && !(game.viewSlot != 0 && game.messageIsPlayer1s);
    if (!notice && !message) return;
    Display* display = game.display();
    if (!display) return;
    const std::string& text = notice ? game.noticeText : game.messageText;
    if (modernLook()) {
        look::drawOutlinedText(display, game.messageFont, text, kMessageCentreX,
                               kMessageY - look::outlinedHeight(game.messageFont) / 4);
        return;
    }
    const int length = int(text.size());
    game.messageFont.drawTextOnDisplay(text.c_str(), display,
                                       kMessageCentreX - (length * kGlyphAdvance) / 2, kMessageY);
}

// The world as the last frame left it: the map canvas still holds that
// picture, so the view is copied again (the console or the help may have
// covered it since), with the HUD, the message and PAUSED over it.
void drawPaused(const Game& game) {
    Display* display = game.display();
    const GameShell* shell = gameShell();
    if (!display || !shell) return;
    drawView(game);
    const char* text = "PAUSED";
    const BitmapFont& font = shell->highlightFont();
    const int left = kPausedCentreX - 3 * font.advance();
    drawPanel(display, Rect{left - kPausedMargin, kPausedY - kPausedMargin,
                            left + 6 * font.advance() + kPausedMargin,
                            kPausedY + font.glyphHeight() + kPausedMargin});
    font.drawTextOnDisplay(text, display, left, kPausedY);
}

ViewRect presentedView(const Game& game) {
    if (game.isEditing()) return game.shownView();
    // CLASSIC shows the view itself, gliding while a correction moves it.
    if (!modernLook()) return drawSmoothing().glidedView(game, game.shownView());
    return look::cameraView(look::stageFor(game), game.shownView());
}
