/*
 * Holds the picture options, each starting from its entry in the settings table, and tests which
 * look is chosen.
 */
#include "presentation/picture_options.h"

#include <cctype>

#include "console/settings_table.h"

int32_t g_teamColours = setting("TEAMCOLOURS").start;
int32_t g_killFeed = setting("KILLFEED").start;
int32_t g_roundScoreboard = setting("ROUNDSCOREBOARD").start;
std::string g_look = setting("LOOK").startText;
int32_t g_shake = setting("SHAKE").start;

bool modernLook() {
    // The length of "MODERN"; checking it first keeps the index below within kLookModern.
    if (g_look.size() != 6) return false;
    for (size_t i = 0; i < g_look.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(g_look[i])) != kLookModern[i]) return false;
    return true;
}
