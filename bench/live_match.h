// A live match recorded for the demo benchmarks: TWIN TOWERS with a player
// that changes keys every few frames and weapons every few seconds, played
// on the headless backend and ended, so that the game writes LAST.DEM into
// the given folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "platform/headless/headless.h"

constexpr uint32_t kLiveFrameMs = 16;

// A folder of the system's temporary one, made once.
inline std::string liveMatchFolder(const char* name) {
    const std::string f = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::create_directories(f);
    return f;
}

inline void playLiveMatch(int frames, uint32_t seed, const std::string& folder) {
    startHeadless(2, seed);
    g_demosFolder = folder;
    Console* console = theApp().console();
    console->execute("LOAD \"DATA\\MAPS\\TWIN TOWERS.MAP\"");
    console->execute("SET FRAGLIMIT 999");
    const uint32_t keys[] = {platform::VK_LEFT,  platform::VK_RIGHT,   platform::VK_MENU,
                             platform::VK_SPACE, platform::VK_CONTROL, platform::VK_UP};
    for (int i = 0; i < frames && theApp().game(); ++i) {
        if (i % 11 == 0) {
            headless::releaseAllKeys();
            headless::holdKey(keys[(i / 11) % 2]);
            headless::holdKey(keys[2 + (i / 7) % 4]);
        }
        if (i % 300 == 1) headless::queueChar(uint32_t('1' + (i / 300) % 6));
        headless::advanceClock(kLiveFrameMs);
        runPass();
    }
    headless::releaseAllKeys();
    console->execute("END");
}
