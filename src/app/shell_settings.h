// The storage of the settings table's rows: those the program shell binds for
// the whole run (kSettingProgramShell), which the Application registers,
// resetProgramGlobals puts back to their start values and the options file is
// written from (the rows flagged kSettingSaved); and those bound while a Game
// exists (kSettingOfGame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/settings_table.h"

class Console;
class Game;

struct ShellSetting {
    const SettingSpec* spec;
    int32_t* integer;   // an Integer row's storage, else null
    std::string* text;  // a String row's storage, else null
    // A String row's text as the options file keeps it (LOOK writes the look
    // it shows, whatever was typed); null: the text as it stands.
    std::string (*savedForm)(const std::string& text) = nullptr;
};

// In the table's order.
const std::vector<ShellSetting>& shellSettings();
void registerShellSettings(Console* console);
// Every shell row, and the match's rows of a Game (MAXCLIENTS, FRAGLIMIT,
// FPC), back to their start values.
void resetShellSettings();

// The rows a Game binds while it lives (kSettingOfGame), in the table's
// order: EDIT is the Game's own mode; MAXCLIENTS, FRAGLIMIT and FPC are kept
// by the shell, as AI and the others are, and reach the world with the live
// frames.
std::vector<ShellSetting> gameSettings(Game& game);
// Registers the Game's rows the console does not hold yet; the match's rows
// among them start again from the table's start values, as every new Game's
// always have.
void registerGameSettings(Console& console, Game& game);
void unregisterGameSettings(Console& console, Game& game);

// The SET lines of the saved integers, and of the saved strings that are not
// empty (in their saved form), each part in the table's order.
std::string savedIntegerLines();
std::string savedTextLines();
