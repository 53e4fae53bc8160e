// The scoreboard (held F2, and standing through the end of a won round) and
// the kill feed at the top right. Both only draw over the HUD: they read the
// world and change nothing in it, and draw no random numbers.
#include "presentation/scoreboard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/game.h"
#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "soldier/soldier.h"
#include "weapons/weapon.h"

namespace {

constexpr uint32_t kKillFeedMs = 4000;
constexpr int kKillFeedRight = 795;
constexpr int kKillFeedTop = 30;  // below the frames-per-second read-out
constexpr int kLineHeight = 11;
constexpr int kGlyphAdvance = 8;

constexpr int kPanelLeft = 170, kPanelTop = 318, kPanelWidth = 460, kPanelMaxHeight = 232;
constexpr int kPanelPadding = 6;
constexpr int kNameX = kPanelLeft + 10, kTeamX = kPanelLeft + 98, kRankX = kPanelLeft + 150;
constexpr int kFragsX = kPanelLeft + 326, kDeathsX = kPanelLeft + 390;
// Online: the ping column, and the local player's mark left of the names.
constexpr int kPingColumnWidth = 56;
constexpr int kPingX = kPanelLeft + kPanelWidth + 2;
constexpr int kMarkX = kPanelLeft + 2;
constexpr int kMaxPingShown = 9999;
constexpr int kPanelRows = (kPanelMaxHeight - 2 * kPanelPadding) / kLineHeight - 1;

int teamIndex(int32_t team) { return team == 1 || team == 2 ? team : 0; }
const char* teamName(int32_t team) { return team == 1 ? "BLUE" : team == 2 ? "RED" : "-"; }

// The panel's bordered box, made again when its size changes, for each Game
// that showed the scoreboard (forgotten with the Game).
std::unordered_map<const Game*, std::unique_ptr<Sprite>> g_panels;

}  // namespace

// Each line right-aligned at the top right, the newest at the top: killer in
// its team's colour, the weapon, the victim in its team's colour, and a mark
// for a team kill or a self-kill. A line stands 4 s of match time from the
// kill (the message's clock: it stands still while the match is paused).
void drawKillFeed(const Game& game) {
    Display* display = game.display();
    if (!display) return;
    const uint32_t now = game.now();
    int y = kKillFeedTop;
    for (auto it = game.killFeed.rbegin(); it != game.killFeed.rend(); ++it) {
        const KillNote& k = *it;
        if (now - k.time >= kKillFeedMs) continue;
        struct Piece {
            std::string text;
            int font;
        };
        std::vector<Piece> pieces;
        if (!k.killer.empty()) pieces.push_back({k.killer + " ", teamIndex(k.killerTeam)});
        pieces.push_back({"[" + k.weapon + "] ", 0});
        pieces.push_back({k.victim, teamIndex(k.victimTeam)});
        if (k.teamKill) pieces.push_back({" (TEAM KILL)", 0});
        if (k.selfKill) pieces.push_back({" (SELF-KILL)", 0});
        size_t length = 0;
        for (const Piece& p : pieces) length += p.text.size();
        int x = kKillFeedRight - int(length) * kGlyphAdvance;
        for (const Piece& p : pieces) {
            game.teamFonts[p.font].drawTextOnDisplay(p.text.c_str(), display, x, y);
            x += int(p.text.size()) * kGlyphAdvance;
        }
        y += kLineHeight;
    }
}

// A bordered panel below the centre, so that the round's message stays
// readable above it: a heading, then one row per soldier in the team's colour.
void drawScoreboard(const Game& game) {
    Display* display = game.display();
    if (!display) return;
    const std::vector<const Soldier*> order = game.scoreboardOrder();
    const int rows = std::min(int(order.size()), kPanelRows);
    const int height = 2 * kPanelPadding + (rows + 1) * kLineHeight;
    // Online the panel is wider by the ping column, the other columns as
    // they are offline relative to its left edge.
    const bool pings = game.scoreboardPings;
    const int shift = pings ? -kPingColumnWidth / 2 : 0;
    const int width = kPanelWidth + (pings ? kPingColumnWidth : 0);
    std::unique_ptr<Sprite>& panel = g_panels[&game];
    if (!panel || panel->height() != height || panel->width() != width) {
        panel = std::make_unique<Sprite>(display, width, height);
        panel->drawBorderedBox(1);
    }
    display->draw(panel.get(), kPanelLeft + shift, kPanelTop, false);

    const BitmapFont& plain = game.teamFonts[0];
    int y = kPanelTop + kPanelPadding;
    plain.drawTextOnDisplay("SOLDIER", display, kNameX + shift, y);
    plain.drawTextOnDisplay("TEAM", display, kTeamX + shift, y);
    plain.drawTextOnDisplay("RANK", display, kRankX + shift, y);
    plain.drawTextOnDisplay("FRAGS", display, kFragsX + shift, y);
    plain.drawTextOnDisplay("DEATHS", display, kDeathsX + shift, y);
    if (pings) plain.drawTextOnDisplay("PING", display, kPingX + shift, y);

    int row = 0;
    for (const Soldier* s : order) {
        y += kLineHeight;
        if (++row == kPanelRows && order.size() > size_t(kPanelRows)) {
            const std::string more =
                "AND " + std::to_string(order.size() - size_t(row) + 1) + " MORE";
            plain.drawTextOnDisplay(more.c_str(), display, kNameX + shift, y);
            break;
        }
        const BitmapFont& font = game.teamFonts[teamIndex(s->team)];
        char number[16];
        font.drawTextOnDisplay(game.soldierName(*s).c_str(), display, kNameX + shift, y);
        font.drawTextOnDisplay(teamName(s->team), display, kTeamX + shift, y);
        font.drawTextOnDisplay(s->rankLabel().c_str(), display, kRankX + shift, y);
        std::snprintf(number, sizeof number, "%d", s->frags);
        font.drawTextOnDisplay(number, display, kFragsX + shift, y);
        std::snprintf(number, sizeof number, "%d", s->deaths);
        font.drawTextOnDisplay(number, display, kDeathsX + shift, y);
        if (!pings) continue;
        const int slot = s->humanSlot >= 0 ? s->humanSlot : game.humanSlotOf(s);
        if (slot < 0 || slot >= kMaxHumans) continue;  // a bot: no link, no ping
        if (slot == game.viewSlot) font.drawTextOnDisplay(">", display, kMarkX + shift, y);
        const int ms = game.humanPingMs[slot];
        if (ms < 0)
            std::snprintf(number, sizeof number, "?");
        else
            std::snprintf(number, sizeof number, "%d", std::min(ms, kMaxPingShown));
        font.drawTextOnDisplay(number, display, kPingX + shift, y);
    }
}

const Sprite* scoreboardPanelOf(const Game& game) {
    const auto it = g_panels.find(&game);
    return it == g_panels.end() ? nullptr : it->second.get();
}

void forgetScoreboard(const Game& game) { g_panels.erase(&game); }
