// The scoreboard (held F2, and standing through the end of a won round) and
// the kill feed at the top right. Both only draw over the HUD: they read the
// world and change nothing in it, and draw no random numbers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.h"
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

}  // namespace

std::vector<const Soldier*> Game::scoreboardOrder() const {
    std::vector<const Soldier*> all;
    for (const Soldier& s : soldiers) all.push_back(&s);
    for (const Soldier& s : respawnQueue) all.push_back(&s);
    auto teamRank = [](const Soldier* s) { return s->team == 1 ? 0 : s->team == 2 ? 1 : 2; };
    std::stable_sort(all.begin(), all.end(), [&](const Soldier* a, const Soldier* b) {
        if (teamRank(a) != teamRank(b)) return teamRank(a) < teamRank(b);
        if (a->frags != b->frags) return a->frags > b->frags;
        if (a->deaths != b->deaths) return a->deaths < b->deaths;
        return a->number < b->number;
    });
    return all;
}

// Each line right-aligned at the top right, the newest at the top: killer in
// its team's colour, the weapon, the victim in its team's colour, and a mark
// for a team kill or a self-kill. A line stands 4 s of match time from the
// kill (the message's clock: it stands still while the match is paused).
void Game::drawKillFeed() {
    Display* display = this->display();
    if (!display) return;
    const uint32_t now = core.clock;
    int y = kKillFeedTop;
    for (auto it = killFeed.rbegin(); it != killFeed.rend(); ++it) {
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
            teamFonts[p.font].drawTextOnDisplay(p.text.c_str(), display, x, y);
            x += int(p.text.size()) * kGlyphAdvance;
        }
        y += kLineHeight;
    }
}

// A bordered panel below the centre, so that the round's message stays
// readable above it: a heading, then one row per soldier in the team's colour.
void Game::drawScoreboard() {
    Display* display = this->display();
    if (!display) return;
    const std::vector<const Soldier*> order = scoreboardOrder();
    const int rows = std::min(int(order.size()), kPanelRows);
    const int height = 2 * kPanelPadding + (rows + 1) * kLineHeight;
    // Online the panel is wider by the ping column, the other columns as
    // they are offline relative to its left edge.
    const bool pings = scoreboardPings;
    const int shift = pings ? -kPingColumnWidth / 2 : 0;
    const int width = kPanelWidth + (pings ? kPingColumnWidth : 0);
    if (!scoreboardPanel || scoreboardPanel->height() != height ||
        scoreboardPanel->width() != width) {
        scoreboardPanel = std::make_unique<Sprite>(display, width, height);
        scoreboardPanel->drawBorderedBox(1);
    }
    display->draw(scoreboardPanel.get(), kPanelLeft + shift, kPanelTop, false);

    const BitmapFont& plain = teamFonts[0];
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
        const BitmapFont& font = teamFonts[teamIndex(s->team)];
        char number[16];
        font.drawTextOnDisplay(soldierName(*s).c_str(), display, kNameX + shift, y);
        font.drawTextOnDisplay(teamName(s->team), display, kTeamX + shift, y);
        font.drawTextOnDisplay(s->rankLabel().c_str(), display, kRankX + shift, y);
        std::snprintf(number, sizeof number, "%d", s->frags);
        font.drawTextOnDisplay(number, display, kFragsX + shift, y);
        std::snprintf(number, sizeof number, "%d", s->deaths);
        font.drawTextOnDisplay(number, display, kDeathsX + shift, y);
        if (!pings) continue;
        const int slot = s->humanSlot >= 0 ? s->humanSlot : humanSlotOf(s);
        if (slot < 0 || slot >= kMaxHumans) continue;  // a bot: no link, no ping
        if (slot == viewSlot) font.drawTextOnDisplay(">", display, kMarkX + shift, y);
        const int ms = humanPingMs[slot];
        if (ms < 0)
            std::snprintf(number, sizeof number, "?");
        else
            std::snprintf(number, sizeof number, "%d", std::min(ms, kMaxPingShown));
        font.drawTextOnDisplay(number, display, kPingX + shift, y);
    }
}
