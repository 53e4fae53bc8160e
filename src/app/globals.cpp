#include "app/globals.h"

#include "net/online_match.h"

uint32_t g_frameDelta = 0;
uint32_t g_previousFrameTime = 0;
uint32_t g_matchClock = 0;
bool g_quit = false;
int g_colourDepthOption = 2;

int32_t g_ai = 1;
int32_t g_ctf = 0;
int32_t g_tracers = 1;
int32_t g_arrow = 1;
int32_t g_showRank = 1;
int32_t g_autoswitchAmmo = 0;
int32_t g_autoswitchPickup = 1;
std::string g_demosFolder = "Data\\Demos";

void resetProgramGlobals() {
    net::resetNetGlobals();
    g_frameDelta = 0;
    g_previousFrameTime = 0;
    g_matchClock = 0;
    g_quit = false;
    g_colourDepthOption = 2;
    g_ai = 1;
    g_ctf = 0;
    g_tracers = 1;
    g_arrow = 1;
    g_showRank = 1;
    g_autoswitchAmmo = 0;
    g_autoswitchPickup = 1;
    g_demosFolder = "Data\\Demos";
}
