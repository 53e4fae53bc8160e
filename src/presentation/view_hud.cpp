// The heads-up display, the centred message and notice, and PAUSED.
#include <algorithm>
#include <cstdio>

#include "base/virtual_keys.h"
#include "console/console.h"
#include "game/game.h"
#include "game/game_shell.h"
#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "presentation/modern_text.h"
#include "presentation/picture_options.h"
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

// One HUD line in the given font; a font that is missing draws nothing.
void hudText(Display* display, const BitmapFont* font, int x, int y, const char* format, int a,
             int b = 0) {
    if (!display || !font) return;
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    font->drawTextOnDisplay(text, display, x, y);
}

}  // namespace

void Game::drawHud() {
    Display* display = this->display();
    Console* console = this->console();
    const BitmapFont* consoleFont = console ? &console->font() : nullptr;

    if (modernLook()) {
        drawModernHud();
        drawOverlays();
        return;
    }
    if (showFps) hudText(display, consoleFont, 700, 10, "FPS: %d", display ? display->fps() : 0);
    hudText(display, &teamFonts[1], 5, 5, "SCORE: %d/%d", teamScores[1], fragLimit_);
    hudText(display, &teamFonts[2], 5, 16, "SCORE: %d/%d", teamScores[2], fragLimit_);

    if (!isEditing() && display) {
        if (!twoPlayer_) {
            if (const Soldier* s = viewedSoldier()) {
                if (Weapon* w = s->weapon()) w->drawAmmo(s->slots[s->currentWeapon].ammo);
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
                Soldier* soldier;
                int x;
            };
            for (const Readout& r : {Readout{player1, 20}, Readout{player2, 650}}) {
                Soldier* s = r.soldier;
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

    drawOverlays();
}

// Overlays that only add to the picture, each the player's choice but F2:
// the kill feed after kills, the scoreboard while F2 is held and through the
// end of a won round; in the editor, its bar.
void Game::drawOverlays() {
    if (!isEditing()) {
        if (g_killFeed != 0) drawKillFeed();
        const bool roundOver = roundWinner && g_roundScoreboard != 0;
        if (roundOver || machine_.key(platform::VK_F2)) drawScoreboard();
    }

    if (isEditing()) drawEditBar();
}

void Game::drawMessage() {
    const bool notice = now() < noticeEndTime;
    // Another machine's player 1 picked something up: not this player's news.
    const bool message = now() < messageEndTime && !(viewSlot != 0 && messageIsPlayer1s);
    if (!notice && !message) return;
    Display* display = this->display();
    if (!display) return;
    const std::string& text = notice ? noticeText : messageText;
    if (modernLook()) {
        look::drawOutlinedText(display, messageFont, text, kMessageCentreX,
                               kMessageY - look::outlinedHeight(messageFont) / 4);
        return;
    }
    const int length = int(text.size());
    messageFont.drawTextOnDisplay(text.c_str(), display,
                                  kMessageCentreX - (length * kGlyphAdvance) / 2, kMessageY);
}

// The world as the last frame left it: the map canvas still holds that
// picture, so the view is copied again (the console or the help may have
// covered it since), with the HUD, the message and PAUSED over it.
void Game::drawPaused() {
    Display* display = display_;
    const GameShell* shell = gameShell();
    if (!display || !shell) return;
    drawView();
    const char* text = "PAUSED";
    const BitmapFont& font = shell->highlightFont();
    const int left = kPausedCentreX - 3 * font.advance();
    drawPanel(display, Rect{left - kPausedMargin, kPausedY - kPausedMargin,
                            left + 6 * font.advance() + kPausedMargin,
                            kPausedY + font.glyphHeight() + kPausedMargin});
    font.drawTextOnDisplay(text, display, left, kPausedY);
}
