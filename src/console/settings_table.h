// Every console variable of the program, declared once: its type, start
// value, range, flags and one line of help. The registry attaches a
// variable's row when the variable is registered under its name, so the
// range holds for every SET and HELP can explain it; the program's start
// values, its reset, the options file and a match's settings are all read
// from here. The storage stays with the code that owns each value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>

enum ConsoleVarType : int32_t { Unknown = 0, Integer = 1, Float = 2, String = 3 };

enum SettingFlag : uint32_t {
    kSettingSaved = 1u << 0,         // kept in the options file
    kSettingOfMatch = 1u << 1,       // part of a match's settings: recorded, sent to peers
    kSettingHostsOnline = 1u << 2,   // online, the host's value holds for every peer
    kSettingOfGame = 1u << 3,        // bound while a Game exists (app/shell_settings.h)
    kSettingProgramShell = 1u << 4,  // bound for the whole run by the program shell
};

struct SettingSpec {
    const char* name;
    ConsoleVarType type;
    int32_t start;          // for an Integer
    const char* startText;  // for a String
    int32_t low;            // an Integer is kept within [low, high]
    int32_t high;
    uint32_t flags;
    const char* help;  // one line, upper case as the console's font has it

    constexpr bool has(SettingFlag flag) const { return (flags & flag) != 0; }
    constexpr bool bounded() const {
        return low != std::numeric_limits<int32_t>::min() ||
               high != std::numeric_limits<int32_t>::max();
    }
};

namespace settings_detail {
constexpr int32_t kAny = std::numeric_limits<int32_t>::min();
constexpr int32_t kAll = std::numeric_limits<int32_t>::max();
constexpr uint32_t kShell = kSettingProgramShell;
constexpr uint32_t kMatch = kSettingOfMatch | kSettingHostsOnline;
}  // namespace settings_detail

// In the order the program registers them, which is the order VARLIST shows.
// A flag that is "nonzero: on" keeps the whole integer range: any nonzero
// value has always meant on.
inline constexpr SettingSpec kSettings[] = {
#define QF_ANY settings_detail::kAny, settings_detail::kAll
    {"AI", Integer, 1, "", QF_ANY, settings_detail::kShell | settings_detail::kMatch,
     "NONZERO: THE BOTS THINK, MOVE AND SHOOT"},
    {"CTF", Integer, 0, "", QF_ANY, settings_detail::kShell | settings_detail::kMatch,
     "NONZERO: CAPTURE THE FLAG IS PLAYED"},
    {"TRACERS", Integer, 1, "", QF_ANY, settings_detail::kShell | settings_detail::kMatch,
     "NONZERO: BULLETS DRAW A TRAIL OF SPARKS"},
    {"ARROW", Integer, 1, "", QF_ANY, settings_detail::kShell | settings_detail::kMatch,
     "1: AN ARROW MARKS A SOLDIER JUST SPAWNED, 2: ALWAYS, OTHERS: NEVER"},
    {"SHOWRANK", Integer, 1, "", QF_ANY, settings_detail::kShell | settings_detail::kMatch,
     "NONZERO: RANKS ARE SHOWN OVER THE SOLDIERS (TAB SWITCHES IT)"},
    {"AUTOSWITCH_AMMO", Integer, 0, "", QF_ANY, settings_detail::kShell | settings_detail::kMatch,
     "NONZERO: AN EMPTY WEAPON GIVES WAY TO THE NEXT"},
    {"AUTOSWITCH_PICKUP", Integer, 1, "", QF_ANY, settings_detail::kShell | settings_detail::kMatch,
     "NONZERO: PLAYER 1 TAKES UP A WEAPON AS IT IS PICKED UP"},
    {"VOLUME", Integer, 100, "", 0, 100, settings_detail::kShell | kSettingSaved,
     "THE LEVEL EVERY SOUND PLAYS AT (100: AS RECORDED)"},
    {"MUTE", Integer, 0, "", QF_ANY, settings_detail::kShell | kSettingSaved, "NONZERO: SILENCE"},
    {"FULLSCREEN", Integer, 1, "", QF_ANY, settings_detail::kShell | kSettingSaved,
     "NONZERO: FULL SCREEN, 0: AN 800X600 WINDOW (F11 SWITCHES IT)"},
    {"PLAYERS", Integer, 1, "", QF_ANY, settings_detail::kShell | kSettingSaved,
     "2: GAMES START FOR TWO PLAYERS ON ONE KEYBOARD, OTHERS: ONE"},
    {"MOUSEAIM", Integer, 0, "", QF_ANY, settings_detail::kShell | kSettingSaved,
     "NONZERO: PLAYER 1 AIMS AT THE POINTER AND FIRES WITH THE LEFT BUTTON"},
    {"TEAMCOLOURS", Integer, 0, "", QF_ANY, settings_detail::kShell | kSettingSaved,
     "NONZERO: SOLDIERS WEAR BLUE OR RED UNIFORMS"},
    {"KILLFEED", Integer, 0, "", QF_ANY, settings_detail::kShell | kSettingSaved,
     "NONZERO: THE LAST KILLS STAND AT THE TOP RIGHT"},
    {"ROUNDSCOREBOARD", Integer, 0, "", QF_ANY, settings_detail::kShell | kSettingSaved,
     "NONZERO: THE SCOREBOARD STANDS THROUGH THE END OF A WON ROUND"},
    {"MAPPREVIEWS", Integer, 0, "", QF_ANY, settings_detail::kShell | kSettingSaved,
     "NONZERO: THE START SCREEN SHOWS A PICTURE OF THE MAP UNDER THE POINTER"},
    {"LOOK", String, 0, "CLASSIC", QF_ANY, settings_detail::kShell | kSettingSaved,
     "CLASSIC: THE MATCH AS IT ALWAYS WAS, MODERN: A DUSK CITY, A HUD OF BARS"},
    {"SHAKE", Integer, 0, "", 0, 1, settings_detail::kShell | kSettingSaved,
     "1: NEARBY EXPLOSIONS SHAKE THE MODERN LOOK'S CAMERA"},
    {"NAME", String, 0, "PLAYER", QF_ANY, settings_detail::kShell | kSettingSaved,
     "THE NAME OTHERS SEE ONLINE, UP TO 15 CHARACTERS"},
    {"JOINADDRESS", String, 0, "", QF_ANY, settings_detail::kShell | kSettingSaved,
     "THE ADDRESS JOIN OFFERS FIRST: THE LAST ONE JOINED"},
    {"HOSTLOCAL", Integer, 0, "", QF_ANY, settings_detail::kShell,
     "NONZERO: HOST LISTENS ON 127.0.0.1 ONLY"},
    {"HOSTSPEED", Integer, 100, "", 1, 1000, settings_detail::kShell,
     "PERCENT OF THE WALL CLOCK A HOSTED MATCH RUNS AT"},
    {"HOSTFRAMES", Integer, 0, "", 0, settings_detail::kAll, settings_detail::kShell,
     "ABOVE 0: A HOSTED MATCH ENDS AT THAT FRAME"},
    {"HOSTWAIT", Integer, 0, "", 0, settings_detail::kAll, settings_detail::kShell,
     "A HOSTED MATCH WAITS FOR THAT MANY PLAYERS, THE HOST INCLUDED"},
    {"NETGRAPH", Integer, 0, "", 0, 1, settings_detail::kShell | kSettingSaved,
     "1: A CLIENT SHOWS PING, LEAD, ROLLBACK, FRAMES AND TIME STEPPED AGAIN"},
    {"EDIT", Integer, 0, "", QF_ANY, kSettingOfGame, "NONZERO: THE GAME IS THE MAP EDITOR"},
    {"MAXCLIENTS", Integer, 1, "", QF_ANY, kSettingOfGame | settings_detail::kMatch,
     "SOLDIERS IN THE MATCH, BOTS FILLING THE PLACES NO PLAYER TAKES"},
    {"FRAGLIMIT", Integer, 12, "", settings_detail::kAny, 999,
     kSettingOfGame | settings_detail::kMatch, "THE TEAM SCORE THAT ENDS THE ROUND"},
    {"FPC", Integer, 2, "", QF_ANY, kSettingOfGame | settings_detail::kMatch,
     "FRAGS FOR CARRYING THE FLAG TO THE CAPTURE POINT"},
#undef QF_ANY
};
inline constexpr size_t kSettingsCount = sizeof(kSettings) / sizeof(kSettings[0]);

constexpr bool sameSettingName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The index of a name's row, or kSettingsCount. By index rather than by
// pointer: a sanitizing build does not take pointer comparisons as constant.
constexpr size_t settingIndex(const char* name) {
    for (size_t i = 0; i < kSettingsCount; ++i)
        if (sameSettingName(kSettings[i].name, name)) return i;
    return kSettingsCount;
}

// The row of a name, or null.
inline const SettingSpec* findSetting(const char* name) {
    const size_t i = settingIndex(name);
    return i < kSettingsCount ? &kSettings[i] : nullptr;
}

// The row of a name that must be in the table: used in a constant expression
// (a start value), a name missing from it does not compile.
constexpr const SettingSpec& setting(const char* name) {
    const size_t i = settingIndex(name);
    if (i == kSettingsCount) throw std::logic_error("not a setting of the table");
    return kSettings[i];
}
