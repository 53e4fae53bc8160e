// The console's view of who is in an online match, and the host's power to
// remove one, and chat from the console: STATUS, KICK and SAY.
#pragma once

#include <string>
#include <vector>

#include "record/match_record.h"

class Console;
class Game;
namespace net {
class OnlineMatch;
}

// One line per human in the match: "NAME: SLOT S, PING P MS, FRAGS F,
// DEATHS D, PLAYING" (or SPECTATING), slots numbered from 1 as the players
// are. A host knows every peer's round trip; a client knows only its own
// (the others' show as "?"). No line holds an address.
std::vector<std::string> statusLines(const net::OnlineMatch& match, const Game* game);

// What this peer knows of each human slot's round trip in ms, -1 where it
// knows none, as STATUS shows them: a host knows its own (0) and every
// peer's, a client its own and the host's (the same link).
void knownPingsMs(const net::OnlineMatch& match, int (&pings)[kMaxHumans]);

// True while this machine's player has no soldier in the online match (a
// spectator past MAXCLIENTS, or one waiting for a place).
bool spectating(const Game& game);
// A spectator's view follows a soldier: the next one after the followed one
// (Tab), or the first when it follows none or its soldier is gone. A player
// who has a soldier again follows it.
void followAsSpectator(Game& game, bool next);

// Registers STATUS, KICK and SAY (the rest of the line, as chat).
void registerMatchStatusCommands(Console* console);
