// The seam between the console's settings and a Game's world: the shell
// passes the values its console variables hold into the match, and takes
// back what a loaded map sets.
#pragma once

#include "record/match_record.h"

class Game;

// What a live frame runs with: the console's AI to FPC.
MatchSettings consoleSettings();
// The console's match settings take those of `settings` (a peer shows the
// host's match settings as its own while it plays online).
void setShellMatchSettings(const MatchSettings& settings);
// A map was loaded into the Game, or the editor changed one of the map's
// settings: the console's CTF, MAXCLIENTS, FRAGLIMIT and FPC take the
// world's, as loading a map has always set them.
void takeMapSettings(const Game& game);
// A Game made from a match's start (a demo, an online match): the console
// shows the settings its world runs with.
void takeWorldSettings(const Game& game);
// A Game the program starts for play or editing: its world runs with the
// console's settings and draws on from the program's generator, and the time
// spent building it is not part of the next frame delta.
void startWorld(Game& game);
// The Game ends: the program's generator goes on from where its world's
// ended, as if the two had been one.
void endWorld(const Game& game);
