/*
 * Tells who is in an online match, with pings and scores, and serves the console commands about
 * it. Everything is read anew from the session and the game on each call. A host session lists its
 * players with each peer's round trip; a client has just the names in the game and its own link.
 * One lookup, soldierOfSlot, decides whether a slot has a soldier, both for the status line and
 * for the spectator's view.
 */
#include "app/match_status.h"

#include <algorithm>
#include <iterator>

#include "app/application.h"
#include "app/online_match.h"
#include "console/console.h"
#include "game/game.h"
#include "soldier/soldier.h"

namespace {

constexpr int kUnknownPing = -1;

// The soldier of a human slot, dead (waiting to respawn) or alive; none when
// the slot has no soldier.
const Soldier* soldierOfSlot(const Game& game, int slot) {
    if (const Soldier* s = game.humans[slot].soldier) return s;
    for (const Soldier* s : game.scoreboardOrder()) {
        if (s->humanSlot == slot) return s;
        // The first two slots are also matched by their player marks, in case humanSlot does not
        // name the slot.
        if ((slot == 0 && s->isPlayer1) || (slot == 1 && s->isPlayer2)) return s;
    }
    return nullptr;
}

std::string statusLine(const Game* game, int slot, const std::string& name, int pingMs) {
    const Soldier* s = game ? soldierOfSlot(*game, slot) : nullptr;
    const std::string ping = pingMs < 0 ? std::string("?") : std::to_string(pingMs);
    // Slot 1 with 3 frags and an unknown ping reads "RED: SLOT 2, PING ? MS, FRAGS 3, DEATHS 0,
    // PLAYING". Without a soldier the scores are 0.
    return name + ": SLOT " + std::to_string(slot + 1) + ", PING " + ping + " MS, FRAGS " +
           std::to_string(s ? s->frags : 0) + ", DEATHS " + std::to_string(s ? s->deaths : 0) +
           (s ? ", PLAYING" : ", SPECTATING");
}

bool handleStatus(std::vector<std::string>&, Console* console) {
    const net::OnlineMatch* match = theApp().online();
    if (!match || !match->drivesGame()) {
        console->report("NO ONLINE MATCH IS BEING PLAYED.");
        return true;
    }
    for (const std::string& line : statusLines(*match, theApp().game()))
        console->report("%s", line.c_str());
    return true;
}

// The order of the tests matters: kick itself is the last condition, so it is reached only on a
// host whose match is being played. A successful kick prints nothing here.
bool handleKick(std::vector<std::string>& words, Console* console) {
    net::OnlineMatch* match = theApp().online();
    if (!match || !match->drivesGame()) {
        console->report("NO ONLINE MATCH IS BEING PLAYED.");
    } else if (!match->isHost()) {
        console->report("ONLY THE HOST CAN REMOVE A PLAYER.");
    } else if (!match->kick(words[1])) {
        console->report("NO PLAYER IS CALLED %s.", net::cleanName(words[1]).c_str());
    }
    return true;
}

bool handleSay(std::vector<std::string>& words, Console* console) {
    net::OnlineMatch* match = theApp().online();
    if (!match || !match->drivesGame()) {
        console->report("NO ONLINE MATCH IS BEING PLAYED.");
        return true;
    }
    match->say(words[1]);
    return true;
}

}  // namespace

bool spectating(const Game& game) {
    // The range is tested first because soldierOfSlot indexes `humans` with the slot.
    return game.viewSlot >= 0 && game.viewSlot < kMaxHumans && !soldierOfSlot(game, game.viewSlot);
}

void followAsSpectator(Game& game, bool next) {
    if (!spectating(game)) {
        // 0 stands for following nobody, which is why soldiers numbered 0 are passed over below.
        game.followedNumber = 0;
        return;
    }
    std::vector<int> numbers;
    for (const Soldier& s : game.soldiers)
        if (s.number != 0) numbers.push_back(s.number);
    // Sorting gives Tab a fixed round by number. With 3, 7 and 9 present, next after 9 is 3; if
    // the followed 7 is gone, the view also goes to 3.
    std::sort(numbers.begin(), numbers.end());
    if (numbers.empty()) return;
    const auto at = std::find(numbers.begin(), numbers.end(), game.followedNumber);
    if (at == numbers.end())
        game.followedNumber = numbers.front();
    else if (next)
        game.followedNumber = std::next(at) == numbers.end() ? numbers.front() : *std::next(at);
}

std::vector<std::string> statusLines(const net::OnlineMatch& match, const Game* game) {
    std::vector<std::string> lines;
    if (const net::HostSession* host = match.hostSession()) {
        // The host has no link to itself, so its ping is 0. A host that does not play gets no
        // line.
        if (host->hostPlays()) lines.push_back(statusLine(game, 0, host->slotName(0), 0));
        for (const net::HostSession::Player& p : host->players())
            lines.push_back(statusLine(game, p.slot, p.name, match.roundTripMs(p.peer)));
        return lines;
    }
    const net::ClientSession* client = match.clientSession();
    // A client needs the game for the names, whereas a host's lines are made even without one,
    // with zero scores.
    if (!client || !game) return lines;
    for (int slot = 0; slot < kMaxHumans; ++slot) {
        // On a client, a slot without a name counts as empty.
        if (game->humanNames[slot].empty()) continue;
        // This player's link is to the host: its round trip is the one to
        // the host too.
        const bool known = slot == client->slot() || slot == 0;
        lines.push_back(statusLine(game, slot, game->humanNames[slot],
                                   known ? int(client->roundTripMs()) : kUnknownPing));
    }
    return lines;
}

void knownPingsMs(const net::OnlineMatch& match, int (&pings)[kMaxHumans]) {
    // Filled first, so slots not set below stay unknown on either side.
    for (int& p : pings) p = kUnknownPing;
    if (const net::HostSession* host = match.hostSession()) {
        if (host->hostPlays()) pings[0] = 0;
        for (const net::HostSession::Player& p : host->players())
            if (p.slot >= 0 && p.slot < kMaxHumans) pings[p.slot] = match.roundTripMs(p.peer);
        return;
    }
    const net::ClientSession* client = match.clientSession();
    if (!client) return;
    const int own = client->slot();
    if (own >= 0 && own < kMaxHumans) pings[own] = int(client->roundTripMs());
    // Slot 0 is the host's, at the other end of this same link.
    pings[0] = int(client->roundTripMs());
}

void registerMatchStatusCommands(Console* console) {
    console->registerCommand("STATUS", handleStatus,
                             "LISTS THE PLAYERS OF THE ONLINE MATCH: SLOT, PING, FRAGS, DEATHS");
    // The handlers of KICK and SAY read words[1] without a length test, so their patterns must
    // keep an argument.
    console->registerCommand("KICK %s", handleKick, "THE HOST REMOVES THAT PLAYER FROM THE MATCH");
    console->registerCommand("SAY %r", handleSay, "SENDS THE REST OF THE LINE TO EVERY PLAYER");
}
