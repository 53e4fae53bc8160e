/*
 * Ties rows of the settings table to the variables that hold their values. The list from
 * shellSettings() drives registration, reset and the saved SET lines alike, so a row added to
 * makeBindings() reaches all three. The rows of a Game are listed anew by gameSettings(), because
 * one of them points into the Game itself.
 */
#include "app/shell_settings.h"

#include "app/globals.h"
#include "app/online_match.h"
#include "app/options.h"
#include "console/console.h"
#include "game/game.h"

namespace {

// The type of the storage pointer picks the overload, and the other pointer stays null. The
// functions below tell an integer row from a text row by that null.
ShellSetting bind(const char* name, int32_t* storage) { return {&setting(name), storage, nullptr}; }
ShellSetting bind(const char* name, std::string* storage,
                  std::string (*savedForm)(const std::string&) = nullptr) {
    return {&setting(name), nullptr, storage, savedForm};
}

// Ignores the stored text and names the look modernLook() reports, so the saved line holds one of
// the two known names.
std::string lookShown(const std::string&) { return modernLook() ? kLookModern : kLookClassic; }

std::vector<ShellSetting> makeBindings() {
    std::vector<ShellSetting> b = {
        bind("AI", &g_ai),
        bind("CTF", &g_ctf),
        bind("TRACERS", &g_tracers),
        bind("ARROW", &g_arrow),
        bind("SHOWRANK", &g_showRank),
        bind("AUTOSWITCH_AMMO", &g_autoswitchAmmo),
        bind("AUTOSWITCH_PICKUP", &g_autoswitchPickup),
        bind("VOLUME", &g_volume),
        bind("MUTE", &g_mute),
        bind("FULLSCREEN", &g_fullscreen),
        bind("PLAYERS", &g_players),
        bind("MOUSEAIM", &g_mouseAim),
        bind("TEAMCOLOURS", &g_teamColours),
        bind("KILLFEED", &g_killFeed),
        bind("ROUNDSCOREBOARD", &g_roundScoreboard),
        bind("MAPPREVIEWS", &g_mapPreviews),
        bind("LOOK", &g_look, lookShown),
        bind("SHAKE", &g_shake),
        bind("NAME", &net::g_playerName),
        bind("JOINADDRESS", &net::g_lastAddress),
        bind("HOSTLOCAL", &net::g_hostLocal),
        bind("HOSTSPEED", &net::g_hostSpeed),
        bind("HOSTFRAMES", &net::g_hostFrames),
        bind("HOSTWAIT", &net::g_hostWait),
        bind("NETGRAPH", &net::g_netGraph),
    };
    return b;
}

// The match's rows of a Game: their storage needs no Game.
std::vector<ShellSetting> gameMatchBindings() {
    return {
        bind("MAXCLIENTS", &g_maxClients),
        bind("FRAGLIMIT", &g_fragLimit),
        bind("FPC", &g_fragsPerCapture),
    };
}

std::string quoted(const std::string& text) {
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

}  // namespace

const std::vector<ShellSetting>& shellSettings() {
    // Built at the first call and kept for the rest of the run, so callers may hold the reference.
    static const std::vector<ShellSetting> bindings = makeBindings();
    return bindings;
}

void registerShellSettings(Console* console) {
    for (const ShellSetting& s : shellSettings()) {
        if (s.integer)
            console->registerIntVariable(s.spec->name, s.integer);
        else
            console->registerStringVariable(s.spec->name, s.text);
    }
}

void resetShellSettings() {
    for (const ShellSetting& s : shellSettings()) {
        if (s.integer)
            *s.integer = s.spec->start;
        else
            *s.text = s.spec->startText;
    }
    // The match's rows are not in shellSettings(), so they need a pass of their own; all of them
    // are integers.
    for (const ShellSetting& s : gameMatchBindings()) *s.integer = s.spec->start;
}

std::vector<ShellSetting> gameSettings(Game& game) {
    // EDIT points at a member of this Game, so the list must not be used after the Game is gone.
    std::vector<ShellSetting> b = {bind("EDIT", &game.editMode)};
    for (const ShellSetting& s : gameMatchBindings()) b.push_back(s);
    return b;
}

void registerGameSettings(Console& console, Game& game) {
    for (const ShellSetting& s : gameSettings(game)) {
        // A name the console already holds is skipped along with its reset below, so its current
        // value survives.
        if (console.findVariable(s.spec->name)) continue;
        console.registerIntVariable(s.spec->name, s.integer);
        // EDIT keeps the value the Game gave it unless its row carries this flag.
        if (s.spec->has(kSettingOfMatch)) *s.integer = s.spec->start;
    }
}

void unregisterGameSettings(Console& console, Game& game) {
    for (const ShellSetting& s : gameSettings(game)) console.unregisterVariable(s.spec->name);
}

std::string savedIntegerLines() {
    std::string text;
    for (const ShellSetting& s : shellSettings())
        if (s.integer && s.spec->has(kSettingSaved))
            text += std::string("SET ") + s.spec->name + " " + std::to_string(*s.integer) + "\n";
    return text;
}

std::string savedTextLines() {
    std::string text;
    for (const ShellSetting& s : shellSettings()) {
        if (!s.text || !s.spec->has(kSettingSaved)) continue;
        const std::string saved = s.savedForm ? s.savedForm(*s.text) : *s.text;
        // Emptiness is judged on the saved form, not on the stored text.
        if (!saved.empty()) text += std::string("SET ") + s.spec->name + " " + quoted(saved) + "\n";
    }
    return text;
}
