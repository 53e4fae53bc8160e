/*
 * Copies match settings and the random generator's state between the program's globals and a Game.
 * kStorage is indexed by MatchSetting, so its order must follow that enum.
 */
#include "app/console_settings.h"

#include "app/globals.h"
#include "game/game.h"

namespace {

// Where the console keeps each of a match's settings, in MatchSetting order.
int32_t* const kStorage[kSettingCount] = {
    &g_ai,
    &g_ctf,
    &g_tracers,
    &g_arrow,
    &g_showRank,
    &g_autoswitchAmmo,
    &g_autoswitchPickup,
    &g_maxClients,
    &g_fragLimit,
    &g_fragsPerCapture,
};

}  // namespace

MatchSettings consoleSettings() {
    MatchSettings s;
    for (int i = 0; i < kSettingCount; ++i) s.values[i] = *kStorage[i];
    return s;
}

void setShellMatchSettings(const MatchSettings& s) {
    for (int i = 0; i < kSettingCount; ++i) *kStorage[i] = s.values[i];
}

void takeMapSettings(const Game& game) {
    // Goes through the world's settings one by one, leaving the console's other values, such as AI
    // and TRACERS, alone.
    for (const MatchSetting which :
         {kSettingCtf, kSettingMaxClients, kSettingFragLimit, kSettingFragsPerCapture})
        *kStorage[which] = game.setting(which);
}

void takeWorldSettings(const Game& game) {
    // CTF is not among these, so the console's own value stays.
    for (const MatchSetting which :
         {kSettingMaxClients, kSettingFragLimit, kSettingFragsPerCapture})
        *kStorage[which] = game.setting(which);
}

void startWorld(Game& game) {
    game.applySettings(consoleSettings());
    // The world draws from a copy; g_random takes up its progress only in endWorld.
    game.core.random = g_random;
    restartFrameTiming();
}

void endWorld(const Game& game) { g_random = game.core.random; }
