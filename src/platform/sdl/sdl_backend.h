// The SDL2 backend of the real program: window, presenter, keyboard, mouse,
// game controller, clock, message box and audio device.
//
// The 800x600 back buffer is shown scaled with its aspect kept (nearest
// pixel, black bars). F11 toggles full screen and window inside the backend;
// the game never sees it. SIGINT, SIGTERM and the window's close box arrive as
// the Quit message, ahead of any input still waiting. Under SDL's dummy video driver the window
// opens and present does nothing, so scripted runs need no display.
#pragma once

#include "platform/platform.h"

namespace sdl {

const platform::Backend& backend();

// Makes SIGINT and SIGTERM post the Quit message instead of killing the
// process, and ignores SIGPIPE. openWindow installs them too; main installs
// them first so that a signal during start-up is not lost.
void installSignalHandlers();

// Whether openWindow succeeded and the window is still open.
bool windowOpen();

// Whether the window shows nothing anywhere (SDL's dummy video driver):
// present then waits for no retrace.
bool screenless();

}  // namespace sdl
