// The player's options of the picture: what the presentation reads to draw a
// match, and nothing the world plays by. Console variables for the whole run,
// registered with the shell's settings.
#pragma once

#include <cstdint>
#include <string>

extern int32_t g_teamColours;  // TEAMCOLOURS: soldiers wear blue or red
extern int32_t g_killFeed;     // KILLFEED: the last kills stand at the top right
// ROUNDSCOREBOARD: the scoreboard stands through the end of a won round.
extern int32_t g_roundScoreboard;
// LOOK: how the match is drawn, "CLASSIC" (the default) or "MODERN". Only
// the picture changes; the world plays the same in both.
extern std::string g_look;
constexpr const char* kLookClassic = "CLASSIC";
constexpr const char* kLookModern = "MODERN";
// Whether LOOK names the MODERN look (in any case); any other value draws
// the CLASSIC one.
bool modernLook();
// SHAKE: 1 shakes the MODERN look's camera at nearby explosions.
extern int32_t g_shake;
