// The entry sequence, the main loop and shutdown, on whatever backend is
// installed (the SDL one in the program, the headless one in tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct StartupOptions {
    int colourDepthOption = 2;  // as the command line gives it: 0 "/16", 1 "/32", 2 neither
    bool fullscreen = true;     // false with "/window"
    // A console script (game path) run with EXEC after the global pictures
    // are loaded and before the first frame time is read; none when empty.
    std::string execFile;
    // "/host MAPFILE[:PORT]" and "/connect ADDRESS[:PORT]": an online match
    // started right after the script, as HOST and CONNECT would.
    std::string hostArgument;
    std::string connectArgument;
};

// The console line for "/host MAPFILE[:PORT]": HOST with the map quoted, and
// the port when one ends the argument.
std::string hostLine(const std::string& argument);

// Reads "/16", "/32" and "/window" anywhere in the arguments.
StartupOptions parseCommandLine(const std::vector<std::string>& args);

// Start-up steps 1 to 12. False when the program must end at once (no window,
// or the display failed and its error box has been shown).
bool startProgram(const StartupOptions& options);
// One pass of the main loop: frame delta, at most one message, the frame.
void runPass();
// Passes until the quit flag is set.
void runMainLoop();
// Shutdown steps 1 to 5: the Application is reset too.
void shutdownProgram();

// The program on the headless backend, for tests, benchmarks and tools.
// resetToHeadless brings everything back to its start state (the Application,
// the shared assets, the headless backend's state, the program globals) and
// installs the headless backend. startHeadless then runs the whole start-up
// in a window at the given colour-depth option and seeds the random generator
// with `seed` (start-up seeds it from the calendar); false when start-up fails.
void resetToHeadless();
bool startHeadless(int colourDepthOption, uint32_t seed);

// What the window procedure does with one message.
void dispatchMessage(const platform::Message& message);
