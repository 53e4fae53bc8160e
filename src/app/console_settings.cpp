#include "app/console_settings.h"

#include "app/globals.h"
#include "game/game.h"

MatchSettings consoleSettings(const Game& game) {
    MatchSettings s = game.matchSettings();
    s.values[kSettingAi] = g_ai;
    s.values[kSettingCtf] = g_ctf;
    s.values[kSettingTracers] = g_tracers;
    s.values[kSettingArrow] = g_arrow;
    s.values[kSettingShowRank] = g_showRank;
    s.values[kSettingAutoswitchAmmo] = g_autoswitchAmmo;
    s.values[kSettingAutoswitchPickup] = g_autoswitchPickup;
    return s;
}

void setShellMatchSettings(const MatchSettings& s) {
    g_ai = s.values[kSettingAi];
    g_ctf = s.values[kSettingCtf];
    g_tracers = s.values[kSettingTracers];
    g_arrow = s.values[kSettingArrow];
    g_showRank = s.values[kSettingShowRank];
    g_autoswitchAmmo = s.values[kSettingAutoswitchAmmo];
    g_autoswitchPickup = s.values[kSettingAutoswitchPickup];
}

void takeMapSettings(const Game& game) { g_ctf = game.setting(kSettingCtf); }

void startWorld(Game& game) {
    game.applySettings(consoleSettings(game));
    game.core.random = g_random;
    restartFrameTiming();
}

void endWorld(const Game& game) { g_random = game.core.random; }
