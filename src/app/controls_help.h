// The controls help that F1 shows over the start screen, a match or the
// editor: the
// players' keys in force (the bindings included; with mouse aim, the pointer
// and the left button), then the game's own keys. F1 again hides it.
#pragma once

#include <string>
#include <vector>

class BitmapFont;
class Display;
class Game;

struct HelpLine {
    std::string action;
    std::string keys;  // one player's key, or "P1 KEY / P2 KEY" with two players
};

// The lines of the help for the Game in progress (none: the start screen,
// which shows the keys of the match PLAYERS would start and then how to open
// the editor; the editor shows its own mouse and keys).
std::vector<HelpLine> controlsHelpLines(const Game* game);

void drawControlsHelp(Display* display, const BitmapFont& text, const BitmapFont& highlight,
                      const Game* game);
