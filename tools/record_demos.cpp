// Records the regression demos that ./test replays, and their checksums.
//
// Run from the repository root: build/record_demos [FOLDER [FRAMES]]
// (default tests/demos; FRAMES shortens every match, for fuzz corpora).
// For every shipped map it plays a scripted match on the headless program
// (the player runs, jumps, aims, fires, flies the jetpack, changes weapons
// and drops the jetpack, by a fixed key pattern; the bots play as they do),
// and one more on a small capture-the-flag map made here, where the player
// carries the flag home. Each match is recorded through the game's own
// RECORD command and written as FOLDER/NAME.DEM; FOLDER/CHECKSUMS lists
// "CHECKSUM FRAMES NAME.DEM" per demo (the name last, since names hold
// spaces), the world as the live match left it. A change to the simulation
// changes the checksums: run this again and commit the new demos with it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/map_files.h"
#include "base/random.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"

namespace {

constexpr uint32_t kSeed = 20261218;
constexpr int kMatchFrames = 3600;    // about a minute a map
constexpr int kCaptureFrames = 1400;  // the capture, then every weapon and the jetpack

struct Recorded {
    std::string file;
    size_t frames = 0;
    uint32_t checksum = 0;
};

void pass(uint32_t ms) {
    headless::advanceClock(ms);
    runPass();
}

// The scripted player: the keys change every few frames in a fixed pattern
// that holds each of them now and then; the single actions come at their own
// periods. Frame times vary between 15 and 18 ms, as a real display's do.
void scriptedFrame(int i) {
    const uint32_t keys[] = {platform::VK_LEFT,   platform::VK_RIGHT, platform::VK_UP,
                             platform::VK_DOWN,   platform::VK_MENU,  platform::VK_SPACE,
                             platform::VK_CONTROL};
    if (i % 9 == 0) {
        headless::releaseAllKeys();
        const int phase = i / 9;
        headless::holdKey(phase % 5 < 3 ? platform::VK_RIGHT : platform::VK_LEFT);
        for (int k = 2; k < 7; ++k)
            if ((phase * 7 + k * 3) % 4 == 0) headless::holdKey(keys[k]);
        if (phase % 3 == 0) headless::holdKey(platform::VK_SPACE);
    }
    if (i % 113 == 7)
        headless::queueChar(uint32_t('1' + (i / 113) % 6));
    else if (i % 257 == 31)
        headless::queueKeyDown(platform::VK_END);
    else if (i % 701 == 400)
        headless::queueKeyDown(platform::VK_RETURN);
    pass(15 + uint32_t(i % 4));
}

// The capture map's player: runs right, over the weapon spawners, through
// the flag and on to the capture point; after the capture it stops and fires
// every weapon it picked up, in turn, then flies the jetpack.
void captureFrame(int i) {
    static int capturedAt = -1;
    if (i == 0) capturedAt = -1;
    Game* game = theApp().game();
    if (capturedAt < 0 && game && game->teamScores[1] + game->teamScores[2] > 0) capturedAt = i;
    headless::releaseAllKeys();
    if (capturedAt < 0) {
        headless::holdKey(platform::VK_RIGHT);
    } else {
        const int t = i - capturedAt;
        const int weapon = t / 80;
        if (t % 80 == 0 && weapon < 6) headless::queueChar(uint32_t('1' + weapon));
        if (weapon < 6 && t % 80 > 5) headless::holdKey(platform::VK_SPACE);
        if (weapon >= 6) headless::holdKey(platform::VK_CONTROL);
        if (weapon >= 6 && (t / 20) % 2) headless::holdKey(platform::VK_LEFT);
    }
    pass(16);
}

bool record(const std::string& name, const std::string& loadLine, int frames,
            std::vector<Recorded>& out, bool captureScript) {
    Console* console = theApp().console();
    seedRandom(kSeed);
    console->execute("RECORD \"" + name + "\"");
    console->execute(loadLine);
    Game* game = theApp().game();
    if (!game) {
        std::fprintf(stderr, "record_demos: %s does not load\n", loadLine.c_str());
        return false;
    }
    // On the capture map the bot stands still, so that the player gets there.
    if (captureScript) console->execute("SET AI 0");
    for (int i = 0; i < frames && theApp().game(); ++i) {
        if (captureScript) {
            captureFrame(i);
        } else {
            scriptedFrame(i);
        }
    }
    headless::releaseAllKeys();
    Recorded r;
    r.file = name + ".DEM";
    if (Game* g = theApp().game()) r.checksum = g->checksum();
    // The console prints "DEMO SAVED: ..." to standard output as well.
    console->execute("END");
    console->execute("SET AI 1");
    if (theApp().demos().haveLastMatch()) {
        r.frames = theApp().demos().lastMatchFrames();
        r.checksum = theApp().demos().lastMatchChecksum();
    }
    out.push_back(r);
    return true;
}

// A flat 1600 x 600 map: one spawn point at the left, the flag on the way,
// the capture point beyond it, a weapon spawner of every kind along the floor.
std::string makeCaptureMap(const std::string& folder) {
    theApp().newMap(1600, 600);
    Game* game = theApp().game();
    const int floorTop = 560;
    game->addPlatform(0, floorTop, 1600, floorTop + 20, 1);
    game->spawnPoints.push_back(SpawnPoint{100, float(floorTop - 20)});
    const float standing = float(floorTop - Soldier::kHalfHeight + 1);  // a standing soldier's y
    game->flagPos = game->flagHome = FloatPoint{400, standing};
    game->capturePoint = FloatPoint{700, standing};
    int type = kItemARifle;
    for (float x = 200; type <= kItemJetpack; x += 90, ++type) {
        ItemSpawner spawner;
        spawner.x = x;
        spawner.y = float(floorTop - 10);
        spawner.itemType = type;
        spawner.period = 500;
        game->itemSpawners.push_back(spawner);
    }
    game->core.settings.values[kSettingMaxClients] = 2;
    game->core.settings.values[kSettingFragLimit] = 12;
    game->core.settings.values[kSettingFragsPerCapture] = 2;
    game->core.settings.values[kSettingCtf] = 1;
    const std::string path = folder + "/CAPTURE_TEST.MAP";
    saveMapFile(*game, path);
    theApp().endGame();
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "tests/demos";
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    std::filesystem::create_directories(folder);
    if (!startHeadless(2, kSeed)) {
        std::fprintf(stderr, "record_demos: the headless program does not start\n");
        return 1;
    }
    g_demosFolder = std::filesystem::absolute(folder).string();

    std::vector<Recorded> recorded;
    for (const std::string& name : shippedMapNames()) {
        if (!record(name, "LOAD \"DATA\\MAPS\\" + name + ".MAP\"", frames ? frames : kMatchFrames,
                    recorded, false))
            return 1;
    }
    const std::string scratch =
        std::filesystem::temp_directory_path().string() + "/quillfray-capture-map";
    std::filesystem::create_directories(scratch);
    const std::string map = makeCaptureMap(scratch);
    if (!record("CAPTURE", "LOAD " + map, frames ? frames : kCaptureFrames, recorded, true))
        return 1;
    std::filesystem::remove_all(scratch);
    std::filesystem::remove(std::filesystem::path(folder) / "LAST.DEM");

    std::ofstream list(std::filesystem::path(folder) / "CHECKSUMS");
    for (const Recorded& r : recorded)
        list << checksumText(r.checksum) << ' ' << r.frames << ' ' << r.file << '\n';
    std::printf("wrote %zu demos and %s/CHECKSUMS\n", recorded.size(), folder.c_str());
    shutdownProgram();
    return 0;
}
