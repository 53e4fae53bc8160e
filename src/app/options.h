// The player's options: sound volume and mute, full screen, one or two
// players, key bindings, mouse aim, team-coloured uniforms, the kill feed
// and the scoreboard at a round's end (the options of the picture are the
// presentation's, presentation/picture_options.h). Each is a
// console variable (or, for the keys, BIND); the options screen changes the
// same values. They are kept in Data\OPTIONS.CFG as console lines, run after
// GAME.CFG at start and written again when the options screen is left and
// when the program ends with options changed.
#pragma once

#include <cstdint>
#include <string>

#include "presentation/picture_options.h"

class Console;
class Game;

// Bound to console variables for the whole run.
extern int32_t g_volume;      // VOLUME: 0 to 100, the level every sound plays at
extern int32_t g_mute;        // MUTE: nonzero silences every sound
extern int32_t g_fullscreen;  // FULLSCREEN: nonzero full screen, 0 an 800x600 window
extern int32_t g_players;     // PLAYERS: 2 starts games with two players, anything else one
extern int32_t g_mouseAim;  // MOUSEAIM: player 1 aims at the pointer and fires with the left button
// MAPPREVIEWS: the start screen shows a small picture of the highlighted map.
extern int32_t g_mapPreviews;

// The options file, a game path; none when empty (the headless program, until
// a test names one).
extern std::string g_optionsFile;
constexpr const char* kDefaultOptionsFile = "DATA\\OPTIONS.CFG";
// A larger options file is refused unread: the program writes about a kilobyte.
constexpr long long kMaxOptionsFileBytes = 16 * 1024;

// BIND and BINDLIST (the variables are among the shell's settings).
void registerOptions(Console* console);

// Runs the options file through the console as EXEC does (its lines are
// console lines, subject to the console's own checks). A missing file is
// silent; a file over kMaxOptionsFileBytes, or one that is not a regular
// file, is refused with a console line.
void runOptionsFile(Console* console);

// The console lines that restore the current options.
std::string optionsText();

// Writes optionsText() to the options file: a new file beside the old one,
// every write checked, synced and renamed over it, so the old file stays
// whole when anything fails. Reports success or the reason on the console.
bool saveOptions(Console* console);
// Saves only when the options differ from what the file last held.
void saveOptionsIfChanged(Console* console);

// After the start-up scripts: the window as it was opened, and "/window",
// which wins over the file for this run.
void settleStartupOptions(bool windowFullscreen);

// Once per frame, before anything reads input or sound: the master volume,
// the full-screen state (F11 changes it too, and FULLSCREEN follows), and the
// key map of the current match's control scheme (none on the start screen
// and in the editor).
void applyOptions(const Game* game);

// Whether a Game the player starts has two players.
bool twoPlayersChosen();

// What the options keep beside their variables: the window's state as last
// applied, the file's last text, the key bindings and the mixer's level.
void resetOptions();
