// Deaths as the world notes them: the victim's count of deaths and the kill
// feed's entry, named as every peer names the soldiers.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"
#include "soldier/soldier.h"
#include "weapons/projectile.h"

namespace {

// The kill feed keeps the newest entries only; the HUD shows what it keeps.
constexpr size_t kKillFeedLines = 4;

}  // namespace

std::string Game::soldierName(const Soldier& s) const {
    // Online, a human's soldier has the name its player joined with; every
    // peer has the same names, from the joins in the match record.
    int slot = s.humanSlot >= 0 ? s.humanSlot : humanSlotOf(&s);
    if (slot < 0 && s.isPlayer1) slot = 0;
    if (slot < 0 && s.isPlayer2) slot = 1;
    if (slot >= 0 && slot < kMaxHumans && !humanNames[slot].empty()) return humanNames[slot];
    if (s.isPlayer1) return "PLAYER 1";
    if (s.isPlayer2) return "PLAYER 2";
    return "BOT " + std::to_string(s.number);
}

void Game::noteDeath(Soldier& victim, const Soldier* killer, int32_t cause) {
    if (victim.deaths < INT32_MAX) ++victim.deaths;
    KillNote note;
    note.victim = soldierName(victim);
    note.victimTeam = victim.team;
    note.selfKill = killer == &victim;
    // What the shot came from, not what the killer holds now: a grenade
    // thrower may have switched weapons since, and shrapnel of a dying
    // soldier's jetpack is nobody's.
    note.weapon = killCauseName(cause);
    if (killer && !note.selfKill) {
        note.killer = soldierName(*killer);
        note.killerTeam = killer->team;
        note.teamKill = victim.team != 0 && killer->team == victim.team;
    }
    note.time = now();
    killFeed.push_back(note);
    while (killFeed.size() > kKillFeedLines) killFeed.pop_front();
}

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
