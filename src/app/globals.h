// Process-wide values of the program shell.
//
// Every value here can be brought back to its start state with
// resetProgramGlobals(), so that each test starts from a fresh program.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds between the tops of two consecutive main-loop passes; constant
// during a pass except when a Game is constructed in it (which sets it to 0).
extern uint32_t g_frameDelta;
// The clock reading from which the next frame delta is measured.
extern uint32_t g_previousFrameTime;
// The match clock: the only time the world reads. A Game starts it at the
// platform clock's reading when it is built; it then advances by the frame
// delta once per frame (by the main loop in a live match, by Game::stepFrame
// in a match replayed from its record), so that a match is a function of its
// record alone. Readings wrap and are compared as unsigned, as the timers
// always were.
extern uint32_t g_matchClock;
inline uint32_t matchNow() { return g_matchClock; }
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

// The folder demos are written to and read from (a game path); tests point
// it at a folder of their own.
extern std::string g_demosFolder;

void resetProgramGlobals();
