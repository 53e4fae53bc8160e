// What the program lends every Game it builds: the display it draws on, the
// console its variables and reports go to, the machine's keys, pointer and
// clock, the map files, and the end of a won round. The program installs its
// shell before it builds a Game; a Game built while none is installed has no
// display, no console, no machine and no map files, and marks a won round
// `over` for its owner.
#pragma once

#include <cstdint>
#include <string>

#include "game/machine_input.h"

class BitmapFont;
class Console;
class Display;
class Game;

class GameShell {
public:
    virtual ~GameShell() = default;
    virtual Display* display() const = 0;
    virtual Console* console() const = 0;
    virtual MachineInput machineInput() const = 0;
    // The font of PAUSED and the boxes over a match.
    virtual const BitmapFont& highlightFont() const = 0;
    // The round of `game` is over. True when the shell ended the match and so
    // destroyed `game`; false when `game` is not the shell's to end.
    virtual bool endRound(Game& game) = 0;

    // What a Game does on the console it was given (the one console() gave when
    // it was built): the variables that exist while it lives (EDIT, and the
    // match's MAXCLIENTS, FRAGLIMIT and FPC, whose values the shell keeps and
    // hands to the world with its frames), its report lines, and whether the
    // console holds the keys (down, or on its way up or down).
    virtual void bindSettings(Console& console, Game& game) = 0;
    virtual void unbindSettings(Console& console, Game& game) = 0;
    virtual void report(Console& console, const char* line) = 0;
    virtual bool consoleShown(const Console& console) const = 0;
    // Writes `game`'s map to the file `path` (the editor's save); false when
    // nothing was saved.
    virtual bool saveMap(Game& game, const std::string& path) = 0;
};

// The installed shell, or null. The shell outlives every Game built under it.
GameShell* gameShell();
void installGameShell(GameShell* shell);
