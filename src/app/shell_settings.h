// The storage of the settings table's rows that the program shell binds for
// the whole run (kSettingProgramShell): the Application registers them all,
// resetProgramGlobals puts each back to its start value, and the options file
// is written from the rows flagged kSettingSaved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/settings_table.h"

class Console;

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
void resetShellSettings();

// The SET lines of the saved integers, and of the saved strings that are not
// empty (in their saved form), each part in the table's order.
std::string savedIntegerLines();
std::string savedTextLines();
