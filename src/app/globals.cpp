#include "app/globals.h"

#include "app/online_match.h"
#include "app/options.h"
#include "app/shell_settings.h"
#include "platform/paths.h"
#include "platform/platform.h"

// Every program global with its start value, written once: the definitions
// and resetProgramGlobals are both made from this table, so a global cannot
// be defined without being reset. One declared in globals.h but missing here
// fails to link.
#define QF_PROGRAM_GLOBALS(X)           \
    X(uint32_t, g_frameDelta, 0)        \
    X(uint32_t, g_previousFrameTime, 0) \
    X(Random, g_random, Random{})       \
    X(bool, g_quit, false)              \
    X(int, g_colourDepthOption, 2)      \
    X(std::string, g_demosFolder, "Data\\Demos")

#define QF_DEFINE_GLOBAL(type, name, start) type name = start;
QF_PROGRAM_GLOBALS(QF_DEFINE_GLOBAL)
#undef QF_DEFINE_GLOBAL

// The console-bound ones start as the settings table says, and are reset from
// it by resetShellSettings.
int32_t g_ai = setting("AI").start;
int32_t g_ctf = setting("CTF").start;
int32_t g_tracers = setting("TRACERS").start;
int32_t g_arrow = setting("ARROW").start;
int32_t g_showRank = setting("SHOWRANK").start;
int32_t g_autoswitchAmmo = setting("AUTOSWITCH_AMMO").start;
int32_t g_autoswitchPickup = setting("AUTOSWITCH_PICKUP").start;
int32_t g_maxClients = setting("MAXCLIENTS").start;
int32_t g_fragLimit = setting("FRAGLIMIT").start;
int32_t g_fragsPerCapture = setting("FPC").start;

void restartFrameTiming() {
    g_frameDelta = 0;
    g_previousFrameTime = platform::clockMs();
}

void resetProgramGlobals() {
#define QF_RESET_GLOBAL(type, name, start) name = start;
    QF_PROGRAM_GLOBALS(QF_RESET_GLOBAL)
#undef QF_RESET_GLOBAL
    resetShellSettings();
    net::resetNetGlobals();
    resetOptions();
    // The file service's one setting: no user folder over the game's.
    setUserFolder("");
}
