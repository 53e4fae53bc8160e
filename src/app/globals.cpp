#include "app/globals.h"

#include "app/options.h"
#include "net/online_match.h"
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
    X(int32_t, g_ai, 1)                 \
    X(int32_t, g_ctf, 0)                \
    X(int32_t, g_tracers, 1)            \
    X(int32_t, g_arrow, 1)              \
    X(int32_t, g_showRank, 1)           \
    X(int32_t, g_autoswitchAmmo, 0)     \
    X(int32_t, g_autoswitchPickup, 1)   \
    X(std::string, g_demosFolder, "Data\\Demos")

#define QF_DEFINE_GLOBAL(type, name, start) type name = start;
QF_PROGRAM_GLOBALS(QF_DEFINE_GLOBAL)
#undef QF_DEFINE_GLOBAL

void restartFrameTiming() {
    g_frameDelta = 0;
    g_previousFrameTime = platform::clockMs();
}

void resetProgramGlobals() {
#define QF_RESET_GLOBAL(type, name, start) name = start;
    QF_PROGRAM_GLOBALS(QF_RESET_GLOBAL)
#undef QF_RESET_GLOBAL
    resetOptions();
    net::resetNetGlobals();
    // The file service's one setting: no user folder over the game's.
    setUserFolder("");
}
