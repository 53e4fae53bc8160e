// Runs one console line on the Application's console, with the built-in and
// the game-control commands, HELP and the shell's settings registered, first
// with no Game, then with a new map in the editor. The
// program has no display here, so a Game made by EDIT or LOAD holds no
// pictures whatever its size. Each line runs in an empty folder of its own
// (the working folder is restored afterwards): no script or map can be found
// there, and SAVE has no Data\Maps\ to write to.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "app/globals.h"
#include "console/console.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

char g_sandbox[] = "/tmp/quillfray-fuzz-console-XXXXXX";
int g_home = -1;

void removeSandbox() { rmdir(g_sandbox); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_home = open(".", O_RDONLY | O_DIRECTORY);
    if (g_home < 0 || !mkdtemp(g_sandbox)) std::abort();
    std::atexit(removeSandbox);
    // Every log line also goes to standard output; the run needs none of it.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    platform::setBackend(headless::backend());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chdir(g_sandbox) != 0) std::abort();
    resetApplication();
    resetProgramGlobals();
    theApp().initConsole();
    Console* console = theApp().console();
    const bool outputWas = console->outputEnabled();
    console->execute(std::string(reinterpret_cast<const char*>(data), size));
    // A line never leaves output switched off behind it.
    if (console->outputEnabled() != outputWas) __builtin_trap();
    theApp().endGame();
    // Once more with a map open in the editor, where the editor's commands
    // (MAPSIZE) act on it.
    console->execute("EDIT 800 600");
    console->execute(std::string(reinterpret_cast<const char*>(data), size));
    if (console->outputEnabled() != outputWas) __builtin_trap();
    theApp().endGame();
    if (fchdir(g_home) != 0) std::abort();
    return 0;
}
