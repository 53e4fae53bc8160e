// Process-wide values of the program shell.
//
// Every value here can be brought back to its start state with
// resetProgramGlobals(), so that each test starts from a fresh program.
#pragma once

#include <cstdint>
#include <string>

#include "base/random.h"

// Milliseconds between the tops of two consecutive main-loop passes; constant
// during a pass except when a Game is started in it (restartFrameTiming sets
// it to 0). The world has its own (WorldCore::frameDelta).
extern uint32_t g_frameDelta;
// The clock reading from which the next frame delta is measured.
extern uint32_t g_previousFrameTime;
// The time spent building a Game is not part of the next frame delta: called
// by whatever starts a Game in a pass.
void restartFrameTiming();
// The program's random generator, seeded from the calendar time at start
// (tests seed it). A Game the program starts draws on from its state, and
// the program's generator goes on from where that Game's ended.
extern Random g_random;
inline int gameRand() { return g_random.next(); }
inline float randomRange(float low, float high) { return g_random.range(low, high); }
inline void seedRandom(uint32_t seed) { g_random.seed(seed); }
inline uint64_t randomState() { return g_random.state(); }
inline void setRandomState(uint64_t state) { g_random.setState(state); }
// Set by the EXIT button, QUIT and the quit message; never cleared.
extern bool g_quit;
// 0 with "/16", otherwise 1 with "/32", otherwise 2.
extern int g_colourDepthOption;

// Settings bound to console variables for the whole run.
extern int32_t g_ai;                // AI
extern int32_t g_ctf;               // CTF
extern int32_t g_tracers;           // TRACERS
extern int32_t g_arrow;             // ARROW
extern int32_t g_showRank;          // SHOWRANK
extern int32_t g_autoswitchAmmo;    // AUTOSWITCH_AMMO
extern int32_t g_autoswitchPickup;  // AUTOSWITCH_PICKUP
// Settings bound to console variables while a Game exists; each new Game's
// start from the table (see registerGameSettings).
extern int32_t g_maxClients;       // MAXCLIENTS
extern int32_t g_fragLimit;        // FRAGLIMIT
extern int32_t g_fragsPerCapture;  // FPC

// The folder demos are written to and read from (a game path); tests point
// it at a folder of their own.
extern std::string g_demosFolder;

void resetProgramGlobals();
