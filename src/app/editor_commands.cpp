/*
 * Opens an existing map for editing and resizes the map being edited, both from console lines.
 * Opening uses the application's ordinary load and then switches the resulting Game to editing,
 * while resizing works only on a Game already in that state. The handlers keep no state of their
 * own: they reach the current Game through theApp().
 */
#include "app/editor_commands.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/game_commands.h"
#include "app/options.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/paths.h"

namespace {

const std::string kMapsFolder = "DATA\\MAPS\\";

// The map is loaded as LOAD loads it, then edited instead of played: its
// record stops at once, as F12 stops it.
bool handleEditMap(std::vector<std::string>& words, Console* console) {
    if (theApp().game()) {
        console->report("A GAME IS ALREADY IN PROGRESS.");
        return false;
    }
    const std::string& name = words[1];
    const std::string path = kMapsFolder + name;
    bool opens = false;
    // The name is checked before the disk is looked at, so one with a ".." part gets the same
    // answer as a missing file.
    if (staysInMapsFolder(name) && isRegularFile(path)) {
        std::ifstream probe(resolvePath(path), std::ios::binary);
        opens = bool(probe);
    }
    if (!opens) {
        console->report("MAP %s DOES NOT EXIST.", path.c_str());
        return false;
    }
    console->report("LOADING FROM %s...", path.c_str());
    theApp().loadMap(path, twoPlayersChosen());
    // Fetched only after the load, which leaves no Game when the map does not load; the null test
    // must come before editMode is set.
    Game* game = theApp().game();
    if (!game) return false;
    game->editMode = 1;
    game->stopRecording();
    console->report("EDITING %s.", path.c_str());
    return true;
}

bool handleMapSize(std::vector<std::string>& words, Console* console) {
    Game* game = theApp().game();
    if (!game || !game->isEditing()) {
        console->report("MAPSIZE CHANGES THE MAP IN THE EDITOR.");
        return false;
    }
    // Digits only, so never negative; past the int range it stays too large.
    const long width = std::min(std::strtol(words[1].c_str(), nullptr, 10), long(INT32_MAX));
    // With either a 32-bit or a 64-bit long, 3000000000 becomes 2147483647 here, so the cast below
    // cannot wrap it into a small or negative size.
    const long height = std::min(std::strtol(words[2].c_str(), nullptr, 10), long(INT32_MAX));
    std::string why;
    if (!game->resizeMap(int32_t(width), int32_t(height), why)) {
        console->report("%s", why.c_str());
        return false;
    }
    return true;
}

}  // namespace

void registerEditorCommands(Console* console) {
    console->registerCommand("EDITMAP %s", handleEditMap,
                             "OPENS THAT MAP OF DATA\\MAPS IN THE EDITOR");
    console->registerCommand("MAPSIZE %d %d", handleMapSize,
                             "MAKES THE EDITED MAP THAT WIDE AND HIGH, KEEPING WHAT FITS");
}
