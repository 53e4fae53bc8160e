// A Game's map on disk, by the game's paths ("Data\Maps\ARENA.MAP", or a
// path of the host): the Game gives and takes the bytes, these read and write
// the files. Tools that build Games without an Application use them as well.
#pragma once

#include <string>

#include "game/game.h"

// Writes a fresh file beside the old one and renames it over, so a failed
// save leaves the old map as it was; false when nothing was saved (also for a
// MAXCLIENTS above kMaxSoldiers, which loading would refuse).
bool saveMapFile(Game& game, const std::string& path);
// On Refused or CannotOpen the Game is left as constructed and its
// `loadError` says why.
MapLoadResult loadMapFile(Game& game, const std::string& path);
