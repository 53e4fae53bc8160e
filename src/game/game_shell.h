// What the program lends every Game it builds: the display it draws on, the
// console its variables and reports go to, the machine's keys, pointer and
// clock, and the end of a won round. The program installs its shell before it
// builds a Game; a Game built while none is installed has no display, no
// console and no machine, and marks a won round `over` for its owner.
#pragma once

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
};

// The installed shell, or null. The shell outlives every Game built under it.
GameShell* gameShell();
void installGameShell(GameShell* shell);
