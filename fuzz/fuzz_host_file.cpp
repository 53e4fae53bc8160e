// HOST's map file, as a player may name it: the input's first byte chooses
// what the name is (the file itself, a link to it, the folder it lies in, a
// link to that folder, a name that does not exist), the rest are the file's
// bytes. HOST must end the program on none of them: a match starts on a map
// LOAD takes, and otherwise nothing is left behind but a console line saying
// why. The whole program runs on the headless backend; a match that starts
// listens on 127.0.0.1 only, on a free port, and is closed at once. Files are
// written in a temporary folder only.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/online_match.h"
#include "console/console.h"

namespace {

std::filesystem::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int savedStdout = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    const bool started = startHeadless(0, 1);
    if (savedStdout >= 0) dup2(savedStdout, STDOUT_FILENO);
    if (savedStdout >= 0) close(savedStdout);
    if (devNull >= 0) close(devNull);
    if (!started) std::abort();
    char name[] = "/tmp/quillfray-fuzz-host-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    g_folder = name;
    // The matches that start record their demos here, not where the replay runs.
    g_demosFolder = (g_folder / "DEMOS").string();
    std::atexit([] {
        std::error_code e;
        std::filesystem::remove_all(g_folder, e);
    });
    net::g_hostLocal = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    std::error_code e;
    const fs::path maps = g_folder / "MAPS";
    fs::remove_all(g_folder / "MAPS", e);
    fs::remove(g_folder / "LINK.MAP", e);
    fs::remove(g_folder / "FOLDER", e);
    fs::create_directories(maps);
    const fs::path file = maps / "FUZZ.MAP";
    {
        std::ofstream out(file, std::ios::binary);
        if (size > 1) out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    fs::path named;
    switch (size > 0 ? data[0] % 5 : 0) {
        case 0: named = file; break;
        case 1:
            fs::create_symlink(file, g_folder / "LINK.MAP", e);
            named = g_folder / "LINK.MAP";
            break;
        case 2: named = maps; break;
        case 3:
            fs::create_directory_symlink(maps, g_folder / "FOLDER", e);
            named = g_folder / "FOLDER";
            break;
        default: named = maps / "NONE.MAP"; break;
    }
    Application& app = theApp();
    net::OnlineMatch* match = net::OnlineMatch::host(named.string(), 0);
    if (match) {
        if (!app.game() || !match->isHost() || match->link().port() == 0) __builtin_trap();
        delete match;
        app.endGame();
    } else if (app.game()) {
        __builtin_trap();
    }
    return 0;
}
