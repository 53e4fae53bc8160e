// Process-wide values of the program shell.
//
// Every value here can be brought back to its start state with
// resetProgramGlobals(), so that each test starts from a fresh program.
#pragma once

#include <cstdint>

// Milliseconds between the tops of two consecutive main-loop passes; constant
// during a pass except when a Game is constructed in it (which sets it to 0).
extern uint32_t g_frameDelta;
// The clock reading from which the next frame delta is measured.
extern uint32_t g_previousFrameTime;
// Set by the EXIT button, QUIT and the quit message; never cleared.
extern bool g_quit;
// 0 with "/16", otherwise 1 with "/32", otherwise 2.
extern int g_colourDepthOption;

// Settings bound to console variables for the whole run.
extern int32_t g_ai;                 // AI
extern int32_t g_ctf;                // CTF
extern int32_t g_tracers;            // TRACERS
extern int32_t g_arrow;              // ARROW
extern int32_t g_showRank;           // SHOWRANK
extern int32_t g_autoswitchAmmo;     // AUTOSWITCH_AMMO
extern int32_t g_autoswitchPickup;   // AUTOSWITCH_PICKUP

void resetProgramGlobals();
