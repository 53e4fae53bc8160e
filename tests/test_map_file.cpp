// The map file: exact byte images, the round trip, the optional settings, and
// damaged files that must be refused without touching the Game.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/map_files.h"
#include "console/console.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/platform_index.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// Builds map images field by field, little-endian.
struct Bytes {
    // The image so far. The builder calls return the same object, so a chain ends in .b, which
    // copies the bytes out before the temporary Bytes dies at the end of the statement.
    std::vector<uint8_t> b;
    // The cast wraps modulo 2^32, so a negative number is stored in two's complement: -1 becomes
    // FF FF FF FF.
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& u32(uint32_t v) {
        // Lowest byte first, whatever the host's order: 800 is 0x320 and goes in as 20 03 00 00.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& f32(float v) {
        uint32_t bits;
        // Copying the bits rather than converting the value lets NaN and infinity reach the image
        // for the damage cases.
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Width, height, view, flag, capture point, MAXCLIENTS.
    Bytes& header(int32_t w = 800, int32_t h = 600, int32_t maxClients = 1) {
        // These 44 bytes set the offsets used below: width at 0, height at 4, the view at 8 to 23,
        // the flag at 24 and 28, the capture point at 32 and 36, MAXCLIENTS at 40. The view stays
        // 0, 0, 800, 600 whatever w and h are, so a test of the map's size changes nothing else.
        return i32(w)
            .i32(h)
            .i32(0)
            .i32(0)
            .i32(800)
            .i32(600)
            .f32(620)
            .f32(350)
            .f32(300)
            .f32(400)
            .i32(maxClients);
    }
    Bytes& spawner(float x, float y, int32_t type, int32_t period, uint32_t last, uint8_t active) {
        // A record is 24 bytes: x, y, type, period, last time at 16, active at 20, then three
        // filler bytes. The filler is deliberately not zero: images holding it must still load, so
        // the loader may not insist on its value.
        return f32(x).f32(y).i32(type).i32(period).u32(last).u8(active).u8(0xAB).u8(0xCD).u8(0xEF);
    }
    // The size and the bounds are separate arguments and may disagree, which the tests of stored
    // bounds and of bad sizes depend on. The record is 24 bytes long.
    Bytes& platform(int32_t w, int32_t h, float l, float t, float r, float bo) {
        return i32(w).i32(h).f32(l).f32(t).f32(r).f32(bo);
    }
    // Overwrites four bytes in place and leaves the length alone, so later fields keep their
    // offsets. The caller must pass an offset with four bytes after it, as std::copy checks no
    // bounds.
    Bytes& patchI32(size_t at, int32_t v) {
        const uint8_t le[4] = {uint8_t(uint32_t(v)), uint8_t(uint32_t(v) >> 8),
                               uint8_t(uint32_t(v) >> 16), uint8_t(uint32_t(v) >> 24)};
        std::copy(le, le + 4, b.begin() + long(at));
        return *this;
    }
    Bytes& patchF32(size_t at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        // The trip through int32_t only carries the bits; patchI32 turns them back to unsigned
        // before it splits them.
        return patchI32(at, int32_t(bits));
    }
};

std::vector<uint8_t> readFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, not an error, so a comparison with
    // non-empty contents fails when the file is gone.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// The Game as constructed: what a refused file must leave.
void expectUntouched(const Game& g) {
    // A constructed Game has no size, no canvas and empty lists. These checks show a load that got
    // part way before it refused, because header() stores the same view, flag, capture point and
    // MAXCLIENTS as the constructed Game has.
    EXPECT_EQ(g.mapWidth(), 0);
    EXPECT_EQ(g.mapHeight(), 0);
    EXPECT_EQ(g.canvas(), nullptr);
    EXPECT_TRUE(g.platforms().empty());
    EXPECT_TRUE(g.spawnPoints.empty());
    EXPECT_TRUE(g.itemSpawners.empty());
    EXPECT_EQ(g.maxClients(), 1);
    EXPECT_EQ(g.fragLimit(), 12);
    EXPECT_EQ(g.fragsPerCapture(), 2);
    EXPECT_EQ(g.view.left, 0);
    EXPECT_EQ(g.view.right, 800);
    EXPECT_FLOAT_EQ(g.flagPos.x, 620);
    EXPECT_FLOAT_EQ(g.capturePoint.y, 400);
}

// freshProgram() runs on both sides of each test because some tests here work on state shared by
// the whole process, theApp() and g_quit. The fixture is built anew for each test, so each has its
// own TempDir.
class MapFile : public ::testing::Test {
protected:
    void SetUp() override { freshProgram(); }
    void TearDown() override { freshProgram(); }
    TempDir dir;
};

TEST_F(MapFile, FreshMapIsTheSixtyEightByteImage) {
    Game g(1, false, platform::clockMs());
    g.setMapSize(800, 600);
    // Set to 1 so that the first of the three trailing settings in the expected image is not zero;
    // the other two, 2 and 12, are the constructed Game's own.
    g.core.settings.values[kSettingCtf] = 1;
    const std::string path = dir.path() + "/EMPTY.MAP";
    ASSERT_TRUE(saveMapFile(g, path));
    // 44 bytes of header, three zero counts of 4 bytes (spawn points, spawners, platforms) and
    // three settings of 4 bytes make 68.
    const std::vector<uint8_t> expected =
        Bytes().header().u32(0).u32(0).i32(0).i32(1).i32(2).i32(12).b;
    EXPECT_EQ(readFile(path), expected);
    // The save goes through a temporary file named after the map; once it succeeds nothing may
    // remain under that name.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

struct SettingsCase {
    // How many leading bytes of the full image the loader is given; the other fields are the
    // settings expected after that load.
    size_t size;
    int32_t ctf, fpc, fragLimit;
};

// The three settings are each optional; the file stops at a field boundary.
TEST_F(MapFile, MissingSettingsTakeTheirDefaultsIndependently) {
    // The counts end at byte 56, so the settings lie at 56, 60 and 64. Their values 1, 5 and 30
    // differ from the defaults 0, 2 and 12, which tells a value that was read from one that was
    // filled in.
    const std::vector<uint8_t> full = Bytes().header().u32(0).u32(0).i32(0).i32(1).i32(5).i32(30).b;
    const SettingsCase cases[] = {{56, 0, 2, 12}, {60, 1, 2, 12}, {64, 1, 5, 12}, {68, 1, 5, 30}};
    for (const SettingsCase& c : cases) {
        Game g(0, false, platform::clockMs());
        // Neither the default nor the stored value. With 56 bytes the result must be 0, so a
        // missing setting is reset to its default and does not keep what the Game held before.
        g.core.settings.values[kSettingCtf] = 7;
        // The buffer is the full one in each case and only the length shrinks, so the loader has
        // to go by the length it is given.
        ASSERT_EQ(g.loadMapFromMemory(full.data(), c.size), MapLoadResult::Loaded) << c.size;
        EXPECT_EQ(g.setting(kSettingCtf), c.ctf) << c.size;
        EXPECT_EQ(g.fragsPerCapture(), c.fpc) << c.size;
        EXPECT_EQ(g.fragLimit(), c.fragLimit) << c.size;
        EXPECT_EQ(g.mapWidth(), 800);
        EXPECT_EQ(g.mapHeight(), 600);
    }
}

TEST_F(MapFile, SpawnersComeBackActiveWithLastTimeZero) {
    // The stored last times are 123456, 0xFFFFFFFF and 1, and two of the three records are marked
    // inactive, so the values expected below cannot have come from the file.
    const std::vector<uint8_t> image = Bytes()
                                           .header()
                                           .u32(0)
                                           .u32(3)
                                           .spawner(100, 200, 3, 12000, 123456, 0)
                                           .spawner(300, 250, 99, 500, 0xFFFFFFFF, 1)
                                           .spawner(50, 60, -4, 12000, 1, 0)
                                           .i32(0)
                                           .b;
    Game g(0, false, platform::clockMs());
    ASSERT_EQ(g.loadMapFromMemory(image.data(), image.size()), MapLoadResult::Loaded)
        << g.loadError;
    ASSERT_EQ(g.itemSpawners.size(), 3u);
    const int32_t types[] = {3, 99, -4};
    const int32_t periods[] = {12000, 500, 12000};
    int i = 0;
    // The spawners must come back in the order of their records, as the expected types and periods
    // are matched by position.
    for (const ItemSpawner& s : g.itemSpawners) {
        EXPECT_EQ(s.itemType, types[i]) << "unknown types are kept";
        EXPECT_EQ(s.period, periods[i]);
        EXPECT_EQ(s.lastTime, 0u);
        EXPECT_TRUE(s.active);
        ++i;
    }
    EXPECT_FLOAT_EQ(g.itemSpawners.front().x, 100);
    EXPECT_FLOAT_EQ(g.itemSpawners.front().y, 200);
}

TEST_F(MapFile, StoredPlatformBoundsAreTakenAsStored) {
    // The sizes disagree with the bounds on purpose: right minus left is 59.5 against a width of
    // 40, and bottom minus top is 15 against a height of 20. A loader that worked out one from the
    // other would fail here.
    const std::vector<uint8_t> image =
        Bytes().header().u32(0).u32(0).i32(1).platform(40, 20, 10.5f, 30, 70, 45).b;
    Game g(0, false, platform::clockMs());
    ASSERT_EQ(g.loadMapFromMemory(image.data(), image.size()), MapLoadResult::Loaded)
        << g.loadError;
    ASSERT_EQ(g.platforms().size(), 1u);
    const Platform* p = g.platforms().front();
    EXPECT_EQ(p->width, 40);
    EXPECT_EQ(p->height, 20);
    EXPECT_FLOAT_EQ(p->left, 10.5f);
    EXPECT_FLOAT_EQ(p->top, 30);
    EXPECT_FLOAT_EQ(p->right, 70);
    EXPECT_FLOAT_EQ(p->bottom, 45);
}

// Everything a map holds survives a save and a load, the platform order too,
// and with it the merged look of overlapping platforms.
TEST_F(MapFile, RoundTripKeepsEverythingInOrder) {
    startHeadlessProgram();
    const std::string path = dir.path() + "/ROUND.MAP";
    // The pixels of each platform as the writing Game shows them, kept outside the block because
    // that Game is gone before the file is loaded.
    std::vector<std::vector<uint32_t>> pictures;
    {
        Game g(1, false, platform::clockMs());
        g.setMapSize(1600, 1200);
        g.view = ViewRect{400, 300, 1200, 900};
        g.flagPos = FloatPoint{700.5f, 80};
        g.capturePoint = FloatPoint{90, 1100};
        // This and the next three settings differ from a fresh Game's values, so the checks after
        // the load cannot pass on defaults.
        g.core.settings.values[kSettingMaxClients] = 6;
        g.core.settings.values[kSettingFragsPerCapture] = 3;
        g.core.settings.values[kSettingFragLimit] = 25;
        g.core.settings.values[kSettingCtf] = 1;
        g.spawnPoints = {{100, 100}, {1500, 200}, {800, 1000}};
        // A last time of 777 and an inactive spawner are easy to find again in the raw bytes
        // below.
        g.itemSpawners.push_back(ItemSpawner{200, 300, kItemUzi, 12000, 777, false});
        g.itemSpawners.push_back(ItemSpawner{250, 300, 42, 9000, 0, true});
        // The second platform overlaps the first from x 90 to 100, and the third crosses the
        // second from y 80 to 140, so the pictures depend on neighbours as well as on each
        // platform's own size.
        const int rects[][4] = {{0, 100, 100, 116}, {90, 100, 200, 116}, {150, 80, 180, 140}};
        for (const auto& r : rects) g.addPlatform(r[0], r[1], r[2], r[3], 1)->eraseCoveredEdges();
        for (const Platform* p : g.platforms()) {
            std::vector<uint32_t> px;
            const std::unique_ptr<Sprite> picture = pictureOf(*p);
            for (int y = 0; y < p->height; ++y)
                for (int x = 0; x < p->width; ++x) px.push_back(picture->getPixel(x, y));
            pictures.push_back(px);
        }
        ASSERT_TRUE(saveMapFile(g, path));
    }
    const std::vector<uint8_t> saved = readFile(path);
    // The 68 bytes of an empty map, plus three spawn points of 8 bytes, two spawners of 24 and
    // three platforms of 24: 212 in all.
    EXPECT_EQ(saved.size(), 68u + 8 * 3 + 24 * 2 + 24 * 3);
    // The spawners' records carry the writer's last time and active byte.
    const size_t firstSpawner = 52 + 8 * 3;
    // Stops the test here if the file is too short, since the iterators and the index below would
    // otherwise run past its end.
    ASSERT_GE(saved.size(), firstSpawner + 48);
    // Skips x, y, type and period, 4 bytes each, to reach the last time; the active byte follows
    // it directly.
    const auto lastTimeAndActive = saved.begin() + firstSpawner + 16;
    // 777 is 0x309, so it is stored as 09 03 00 00; the fifth byte is the active flag, 0.
    EXPECT_EQ(std::vector<uint8_t>(lastTimeAndActive, lastTimeAndActive + 5),
              (std::vector<uint8_t>{0x09, 0x03, 0, 0, 0}))
        << "last time 777, not active";
    // The second record begins 24 bytes after the first and has its active flag at offset 20,
    // which is byte 120 of the file.
    EXPECT_EQ(saved[firstSpawner + 24 + 20], 1);

    Game g(0, false, platform::clockMs());
    // The opposite of what was saved, so the 1 checked below has to come from the file.
    g.core.settings.values[kSettingCtf] = 0;
    ASSERT_EQ(loadMapFile(g, path), MapLoadResult::Loaded) << g.loadError;
    EXPECT_EQ(g.mapWidth(), 1600);
    EXPECT_EQ(g.mapHeight(), 1200);
    ASSERT_NE(g.canvas(), nullptr);
    EXPECT_EQ(g.canvas()->width(), 1600);
    EXPECT_EQ(g.view.left, 400);
    EXPECT_EQ(g.view.bottom, 900);
    EXPECT_FLOAT_EQ(g.flagPos.x, 700.5f);
    // The writer set only flagPos. The file holds one flag position, and loading puts it in both
    // flagPos and flagHome.
    EXPECT_FLOAT_EQ(g.flagHome.x, 700.5f);
    EXPECT_FLOAT_EQ(g.flagHome.y, 80);
    EXPECT_FLOAT_EQ(g.capturePoint.y, 1100);
    EXPECT_EQ(g.maxClients(), 6);
    EXPECT_EQ(g.fragsPerCapture(), 3);
    EXPECT_EQ(g.fragLimit(), 25);
    EXPECT_EQ(g.setting(kSettingCtf), 1);
    ASSERT_EQ(g.spawnPoints.size(), 3u);
    EXPECT_FLOAT_EQ(g.spawnPoints[1].x, 1500);
    EXPECT_FLOAT_EQ(g.spawnPoints[2].y, 1000);
    ASSERT_EQ(g.itemSpawners.size(), 2u);
    EXPECT_EQ(g.itemSpawners.front().itemType, kItemUzi);
    EXPECT_EQ(g.itemSpawners.back().itemType, 42);
    EXPECT_EQ(g.itemSpawners.back().period, 9000);
    ASSERT_EQ(g.platforms().size(), 3u);
    size_t i = 0;
    // The left edges in the order the platforms were added; the pictures are compared by the same
    // position.
    const float lefts[] = {0, 90, 150};
    for (const Platform* p : g.platforms()) {
        EXPECT_FLOAT_EQ(p->left, lefts[i]);
        std::vector<uint32_t> px;
        const std::unique_ptr<Sprite> picture = pictureOf(*p);
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) px.push_back(picture->getPixel(x, y));
        EXPECT_EQ(px, pictures[i]) << "platform " << i;
        ++i;
    }
}

TEST_F(MapFile, SavingReplacesTheOldFile) {
    // Longer than the 68 bytes of the new map, so a save that wrote over the old file without
    // shortening it would leave 500 bytes and fail the size check.
    const std::string path = dir.write("OLD.MAP", std::string(500, 'x'));
    Game g(1, false, platform::clockMs());
    g.setMapSize(800, 600);
    ASSERT_TRUE(saveMapFile(g, path));
    EXPECT_EQ(readFile(path).size(), 68u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// A write that fails (here: past the file-size limit, as on a full disk) or a
// rename that fails leaves the old map as it was and no temporary file.
TEST_F(MapFile, FailedSaveLeavesTheOldMapByteForByte) {
    const std::vector<uint8_t> old = {1, 2, 3, 4, 5};
    const std::string path = dir.write("KEEP.MAP", old);
    Game g(1, false, platform::clockMs());
    g.setMapSize(800, 600);
    {
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, the
        // write fails with an error instead, and that is the path saveMapFile must handle.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        rlimit small = saved;
        small.rlim_cur = 16;  // bytes; a map is at least 68
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit holds for the whole process, so the result is only kept here. The limit and
        // the signal handler are put back before the checks run, since a failing check writes
        // output of its own.
        const bool written = saveMapFile(g, path);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(written);
        EXPECT_EQ(readFile(path), old);
        // Lists the whole folder instead of looking for one name, so a leftover under any name is
        // noticed.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"KEEP.MAP"}) << "no temporary file is left";
    }
    const std::string folderInTheWay = dir.path() + "/FOLDER.MAP";
    // A file cannot be renamed over a directory, and the folder inside makes this one non-empty as
    // well. The save must fail and leave both in place.
    std::filesystem::create_directories(folderInTheWay + "/inside");
    EXPECT_FALSE(saveMapFile(g, folderInTheWay));
    EXPECT_TRUE(std::filesystem::is_directory(folderInTheWay + "/inside"));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2u) << "KEEP.MAP and FOLDER.MAP, no temporary file";

    // The parent folder does not exist, so no file can be created there at all; this must be
    // reported as a failed save too.
    EXPECT_FALSE(saveMapFile(g, dir.path() + "/NO SUCH FOLDER/X.MAP"));
}

TEST_F(MapFile, MissingFileCannotBeOpened) {
    Game g(0, false, platform::clockMs());
    // A missing file has its own result, apart from Refused, which is for bytes that were read and
    // rejected. It still sets loadError and leaves the Game alone.
    EXPECT_EQ(loadMapFile(g, dir.path() + "/NOTHERE.MAP"), MapLoadResult::CannotOpen);
    EXPECT_FALSE(g.loadError.empty());
    expectUntouched(g);
}

// Every cut of a valid file before the end of its counted records is refused;
// cuts inside the settings load when they fall on a field boundary.
TEST_F(MapFile, EveryTruncationIsRefusedOrLoadsCleanly) {
    // One record of each kind, so the cuts fall inside counts, points, spawners, platforms and
    // settings alike. The image is 124 bytes long.
    const std::vector<uint8_t> full = Bytes()
                                          .header()
                                          .u32(1)
                                          .f32(10)
                                          .f32(20)
                                          .u32(1)
                                          .spawner(30, 40, 1, 12000, 0, 1)
                                          .i32(1)
                                          .platform(100, 20, 0, 500, 100, 520)
                                          .i32(1)
                                          .i32(2)
                                          .i32(12)
                                          .b;
    // The three settings take the last 12 bytes, so the counted records end at byte 112.
    const size_t counted = full.size() - 12;
    // Runs from no bytes at all up to and including the whole file.
    for (size_t n = 0; n <= full.size(); ++n) {
        Game g(0, false, platform::clockMs());
        const MapLoadResult r = g.loadMapFromMemory(full.data(), n);
        // Loads are expected at 112, 116, 120 and 124 bytes only. At 113, for example, one byte of
        // the first setting is left over and the file is refused.
        if (n < counted || (n - counted) % 4 != 0) {
            EXPECT_EQ(r, MapLoadResult::Refused) << n << " bytes";
            EXPECT_NE(g.loadError.find("IS DAMAGED"), std::string::npos) << n;
            expectUntouched(g);
        } else {
            EXPECT_EQ(r, MapLoadResult::Loaded) << n << " bytes: " << g.loadError;
            EXPECT_EQ(g.platforms().size(), 1u);
        }
    }
}

struct DamageCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // Text that must appear somewhere in loadError, so that a case refused for another reason than
    // the intended one fails.
    const char* why;
};

std::vector<DamageCase> damageCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A valid image of 56 bytes without settings. Bytes{empty} copies it, so a patch in one case
    // does not reach the next.
    const std::vector<uint8_t> empty = Bytes().header().u32(0).u32(0).i32(0).b;
    // Takes the size and the bounds separately, so a case can damage one and keep the rest
    // plausible.
    auto withPlatform = [](int32_t w, int32_t h, float l, float t, float r, float b) {
        return Bytes().header().u32(0).u32(0).i32(1).platform(w, h, l, t, r, b).b;
    };
    // Most cases break one rule. 8193 by 600 breaks the limit on a side, while 8000 by 8000 keeps
    // to it and fails on its 64,000,000 pixels. A count of 0x7FFFFFFF times 8 or 24 bytes does not
    // fit in 32 bits, so the loader's size check must not wrap. Three spawn points need 24 bytes
    // where 16 follow. The last case is 61 bytes long: one whole setting and one byte of the next.
    return {
        {"no width", Bytes{empty}.patchI32(0, 0).b, "MAP TOO SMALL"},
        {"no height", Bytes{empty}.patchI32(4, 0).b, "MAP TOO SMALL"},
        {"negative width", Bytes{empty}.patchI32(0, -800).b, "MAP TOO SMALL"},
        {"wider than 8192", Bytes().header(8193, 600).u32(0).u32(0).i32(0).b, "MAP TOO LARGE"},
        {"too many pixels", Bytes().header(8000, 8000).u32(0).u32(0).i32(0).b, "MAP TOO LARGE"},
        {"NaN flag", Bytes{empty}.patchF32(24, nan).b, "FLAG POSITION OUT OF RANGE"},
        {"huge flag", Bytes{empty}.patchF32(28, 3e9f).b, "FLAG POSITION OUT OF RANGE"},
        {"infinite capture point", Bytes{empty}.patchF32(36, -inf).b, "CAPTURE POINT OUT OF RANGE"},
        {"spawn count -1", Bytes().header().u32(0xFFFFFFFF).b, "TOO MANY SPAWN POINTS"},
        {"spawn count 0x7fffffff", Bytes().header().u32(0x7FFFFFFF).u32(0).u32(0).i32(0).b,
         "TOO MANY SPAWN POINTS"},
        {"spawn point count past the end", Bytes().header().u32(3).f32(1).f32(1).u32(0).i32(0).b,
         "TOO MANY SPAWN POINTS"},
        {"NaN spawn point", Bytes().header().u32(1).f32(nan).f32(1).u32(0).i32(0).b,
         "SPAWN POINT 0 OUT OF RANGE"},
        {"spawner count -1", Bytes().header().u32(0).u32(0xFFFFFFFF).i32(0).b,
         "TOO MANY ITEM SPAWNERS"},
        {"huge spawner", Bytes().header().u32(0).u32(1).spawner(1e30f, 5, 0, 1, 0, 1).i32(0).b,
         "ITEM SPAWNER 0 OUT OF RANGE"},
        {"platform count 0x7fffffff", Bytes().header().u32(0).u32(0).i32(0x7FFFFFFF).b,
         "TOO MANY PLATFORMS FOR ITS SIZE"},
        {"negative width", withPlatform(-1, 20, 0, 0, -1, 20), "PLATFORM 0 HAS A BAD SIZE"},
        {"negative height", withPlatform(20, -5, 0, 0, 20, -5), "PLATFORM 0 HAS A BAD SIZE"},
        {"wider than 2^30", withPlatform((1 << 30) + 1, 20, 0, 0, 1e9f, 20),
         "PLATFORM 0 HAS A BAD SIZE"},
        {"higher than 2^30", withPlatform(20, (1 << 30) + 1, 0, 0, 20, 1e9f),
         "PLATFORM 0 HAS A BAD SIZE"},
        {"NaN platform bound", withPlatform(20, 20, 0, nan, 20, 20), "PLATFORM 0 OUT OF RANGE"},
        {"infinite platform bound", withPlatform(20, 20, 0, 0, inf, 20), "PLATFORM 0 OUT OF RANGE"},
        {"a setting cut short", Bytes{empty}.i32(1).u8(2).b, "ENDS INSIDE A SETTING"},
    };
}

// The view is taken as stored, whatever it holds; it is made usable where it
// is used (Game::usableView) until something centres it.
TEST_F(MapFile, AnyStoredViewIsTakenAsStored) {
    // Larger than the 800 by 600 view both ways, so there is room for the view to lie off the
    // corner and to be clamped.
    const std::vector<uint8_t> empty = Bytes().header(1600, 1200).u32(0).u32(0).i32(0).b;
    struct Case {
        ViewRect stored;
        ViewRect usable;
    };
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    // The usable view is 800 by 600 in each row: the stored left is clamped to 0..800 (1600 - 800)
    // and the top to 0..600 (1200 - 600). So 900, 700 becomes 800, 600, and the last row's largest
    // left and smallest top become 800 and 0. The stored right and bottom do not affect it.
    const Case cases[] = {
        {{10, 20, 810, 620}, {10, 20, 810, 620}},          // a proper view is used as it is
        {{10, 0, 810, 700}, {10, 0, 810, 600}},            // the wrong height
        {{900, 700, 1700, 1300}, {800, 600, 1600, 1200}},  // past the far corner
        {{-50, -1, 750, 599}, {0, 0, 800, 600}},           // before the near corner
        {{hi, lo, lo, hi}, {800, 0, 1600, 600}},           // nothing like a rectangle
    };
    for (const Case& c : cases) {
        const ViewRect& v = c.stored;
        std::vector<uint8_t> bytes = empty;
        const int32_t fields[] = {v.left, v.top, v.right, v.bottom};
        // The view's four fields start at byte 8, after the width and the height.
        for (size_t i = 0; i < 4; ++i) std::memcpy(bytes.data() + 8 + 4 * i, &fields[i], 4);
        Game g(0, false, platform::clockMs());
        ASSERT_EQ(g.loadMapFromMemory(bytes.data(), bytes.size()), MapLoadResult::Loaded)
            << v.left << "," << v.top << ": " << g.loadError;
        EXPECT_EQ(g.view.left, v.left);
        EXPECT_EQ(g.view.top, v.top);
        EXPECT_EQ(g.view.right, v.right);
        EXPECT_EQ(g.view.bottom, v.bottom);
        const ViewRect u = g.usableView();
        EXPECT_EQ(u.left, c.usable.left) << v.left;
        EXPECT_EQ(u.top, c.usable.top) << v.top;
        EXPECT_EQ(u.right, c.usable.right) << v.left;
        EXPECT_EQ(u.bottom, c.usable.bottom) << v.top;
        // Centring on the map's near corner gives 0, 0, 800, 600, and unlike usableView() it
        // writes the result into view.
        g.centreView(0, 0);
        EXPECT_EQ(g.view.left, 0) << "centring clamps the view itself";
        EXPECT_EQ(g.view.bottom, 600);
    }
}

// P is a signed count: a negative one reads as no platforms, and the three
// settings after it are read as usual.
TEST_F(MapFile, NegativePlatformCountMeansNoPlatforms) {
    // Read as unsigned these would be huge counts and be refused, as 0x7FFFFFFF is in the damage
    // cases; the sign has to be looked at first.
    for (int32_t count : {-1, -24, std::numeric_limits<int32_t>::min()}) {
        const std::vector<uint8_t> withSettings =
            Bytes().header().u32(0).u32(0).i32(count).i32(1).i32(5).i32(30).b;
        Game g(0, false, platform::clockMs());
        ASSERT_EQ(g.loadMapFromMemory(withSettings.data(), withSettings.size()),
                  MapLoadResult::Loaded)
            << count << ": " << g.loadError;
        EXPECT_TRUE(g.platforms().empty());
        EXPECT_EQ(g.setting(kSettingCtf), 1);
        EXPECT_EQ(g.fragsPerCapture(), 5);
        EXPECT_EQ(g.fragLimit(), 30);

        // The same count with nothing after it, 56 bytes long: the settings are then missing and
        // take their defaults, which replace the 3 put in h beforehand.
        const std::vector<uint8_t> bare = Bytes().header().u32(0).u32(0).i32(count).b;
        Game h(0, false, platform::clockMs());
        h.core.settings.values[kSettingCtf] = 3;
        ASSERT_EQ(h.loadMapFromMemory(bare.data(), bare.size()), MapLoadResult::Loaded) << count;
        EXPECT_EQ(h.setting(kSettingCtf), 0);
        EXPECT_EQ(h.fragsPerCapture(), 2);
        EXPECT_EQ(h.fragLimit(), 12);
    }
}

TEST_F(MapFile, DamagedFilesAreRefusedAndSayWhy) {
    for (const DamageCase& c : damageCases()) {
        Game g(0, false, platform::clockMs());
        // A successful load of a file without settings would turn this into 0, so finding 3
        // afterwards shows that a refusal comes before any setting is written.
        g.core.settings.values[kSettingCtf] = 3;
        EXPECT_EQ(g.loadMapFromMemory(c.bytes.data(), c.bytes.size()), MapLoadResult::Refused)
            << c.name;
        EXPECT_NE(g.loadError.find(c.why), std::string::npos) << c.name << ": " << g.loadError;
        expectUntouched(g);
        EXPECT_EQ(g.setting(kSettingCtf), 3) << c.name;
    }
}

TEST_F(MapFile, RefusalThroughTheFileNamesIt) {
    const std::vector<uint8_t> bad = Bytes().header(0, 480).u32(0).u32(0).i32(0).b;
    const std::string path = dir.write("SMALL.MAP", bad);
    Game g(0, false, platform::clockMs());
    EXPECT_EQ(loadMapFile(g, path), MapLoadResult::Refused);
    // The whole message is compared, so its wording, the path as it was passed in and the reason
    // are all fixed here.
    EXPECT_EQ(g.loadError, "MAP FILE " + path + " IS DAMAGED: MAP TOO SMALL");
    expectUntouched(g);
}

// A map with n spawn points, m item spawners and the given platforms.
std::vector<uint8_t> mapWithCounts(uint32_t n, uint32_t m,
                                   const std::vector<std::vector<float>>& platforms) {
    Bytes bytes;
    // The largest map the loader takes in this shape, so the counts are tested together with the
    // greatest size.
    bytes.header(8192, 4882).u32(n);
    // The remainder keeps x inside the map however many points are asked for: point 8001 is at x =
    // 1 again.
    for (uint32_t i = 0; i < n; ++i) bytes.f32(float(i % 8000)).f32(100);
    bytes.u32(m);
    for (uint32_t i = 0; i < m; ++i)
        bytes.spawner(float(i % 8000), 200, int32_t(i % 8), 12000, 0, 1);
    bytes.i32(int32_t(platforms.size()));
    // Each entry is left, top, right, bottom, and the size is worked out from them: {0, 300, 8000,
    // 301} is stored as 8000 by 1.
    for (const std::vector<float>& p : platforms)
        bytes.platform(int32_t(p[2] - p[0]), int32_t(p[3] - p[1]), p[0], p[1], p[2], p[3]);
    return bytes.b;
}

// n platforms of 16x16 a tenth of a pixel apart: all different, all in one
// place.
std::vector<std::vector<float>> crowd(int n) {
    std::vector<std::vector<float>> platforms;
    for (int i = 0; i < n; ++i) {
        const float x = 70 + 0.1f * float(i);
        platforms.push_back({x, 100, x + 16, 116});
    }
    return platforms;
}

// The counts no frame can afford are refused with the loader's message; the
// counts at the limits load. Identical platforms are one shape, so a stack of
// the most platforms a map may hold loads.
TEST_F(MapFile, CountsAtTheLimitsLoadAndBeyondAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;  // empty: loads
    } cases[] = {
        {"the most spawn points", mapWithCounts(kMaxSpawnPoints, 0, {}), ""},
        {"one spawn point more", mapWithCounts(kMaxSpawnPoints + 1, 0, {}),
         ": TOO MANY SPAWN POINTS"},
        {"the most item spawners", mapWithCounts(0, kMaxItemSpawners, {}), ""},
        {"one item spawner more", mapWithCounts(0, kMaxItemSpawners + 1, {}),
         ": TOO MANY ITEM SPAWNERS"},
        {"the most platforms, all different, all in one place",
         mapWithCounts(0, 0, crowd(kMaxPlatforms)), ""},
        {"one platform more", mapWithCounts(0, 0, crowd(kMaxPlatforms + 1)),
         ": TOO MANY PLATFORMS"},
        {"the most soldiers", Bytes().header(800, 600, kMaxSoldiers).u32(0).u32(0).i32(0).b, ""},
        {"one soldier more", Bytes().header(800, 600, kMaxSoldiers + 1).u32(0).u32(0).i32(0).b,
         ": TOO MANY SOLDIERS"},
        {"the most platforms, all identical",
         mapWithCounts(0, 0,
                       std::vector<std::vector<float>>(size_t(kMaxPlatforms), {0, 300, 8000, 301})),
         ""},
    };
    for (const Case& c : cases) {
        Game g(0, false, platform::clockMs());
        const MapLoadResult r = g.loadMapFromMemory(c.bytes.data(), c.bytes.size());
        // An empty string has its terminator first, which marks a case that must load.
        if (*c.why == 0) {
            EXPECT_EQ(r, MapLoadResult::Loaded) << c.name << ": " << g.loadError;
            continue;
        }
        EXPECT_EQ(r, MapLoadResult::Refused) << c.name;
        const std::string why = c.why;
        // An ends-with test. It keeps ": TOO MANY PLATFORMS" apart from the longer "TOO MANY
        // PLATFORMS FOR ITS SIZE", which a plain search would also accept. The length is checked
        // first because the subtraction would wrap on a shorter message and compare() would throw.
        EXPECT_TRUE(g.loadError.size() >= why.size() &&
                    g.loadError.compare(g.loadError.size() - why.size(), why.size(), why) == 0)
            << c.name << ": " << g.loadError;
        expectUntouched(g);
    }
}

// A map the game saves always loads again: a MAXCLIENTS above what loading
// takes is not saved, and the old file stays as it was.
TEST_F(MapFile, SavingRefusesMoreSoldiersThanLoadingTakes) {
    startHeadlessProgram();
    Game g(1, false, platform::clockMs());
    g.setMapSize(800, 600);
    const std::string path = dir.path() + "/CROWD.MAP";
    // Exactly at the limit the save must succeed; its bytes are then the old file that the refused
    // save has to leave alone.
    g.core.settings.values[kSettingMaxClients] = kMaxSoldiers;
    ASSERT_TRUE(saveMapFile(g, path));
    const std::vector<uint8_t> saved = readFile(path);
    g.core.settings.values[kSettingMaxClients] = kMaxSoldiers + 1;
    EXPECT_FALSE(saveMapFile(g, path));
    EXPECT_EQ(theApp().console()->log().back(),
              "MAXCLIENTS IS AT MOST " + std::to_string(kMaxSoldiers) + " IN A MAP.");
    EXPECT_EQ(readFile(path), saved);
    // Loads the file again after the refused save, to show that it is still a whole map with the
    // permitted number of soldiers.
    Game again(0, false, platform::clockMs());
    EXPECT_EQ(loadMapFile(again, path), MapLoadResult::Loaded) << again.loadError;
    EXPECT_EQ(again.maxClients(), kMaxSoldiers);
}

// A quit request or Esc that arrives while a big map loads is answered
// during the load: the load stops, the start screen returns, and the quit
// request ends the program. Input of no meaning to the load is dropped. A
// map whose load is not interrupted loads whole.
TEST_F(MapFile, QuitAndEscapeStopALoadHalfWay) {
    startHeadlessProgram();
    std::vector<std::vector<float>> platforms;
    // Six rows of 500 platforms. Neighbours start 16 pixels apart and are 32 wide, so each
    // overlaps the next in its row; platform 501 starts at x 16, y 140. The last column ends at
    // 8016, inside the map's 8192.
    for (int i = 0; i < 3000; ++i)
        platforms.push_back({float(i % 500) * 16, float(i / 500) * 40 + 100,
                             float(i % 500) * 16 + 32, float(i / 500) * 40 + 120});
    const std::string path = dir.write("BIG.MAP", mapWithCounts(1, 0, platforms));
    struct Case {
        const char* name;
        std::vector<platform::Message> messages;
        // loads tells whether a game must exist afterwards, quits whether g_quit must be set. Esc
        // stops the load without ending the program, so both are false for it.
        bool loads, quits;
    } cases[] = {
        {"nothing", {}, true, false},
        {"a click", {{platform::MessageKind::LeftDown, 0}}, true, false},
        {"quit", {{platform::MessageKind::Quit, 0}}, false, true},
        {"Esc",
         {{platform::MessageKind::KeyDown, platform::VK_ESCAPE}, {platform::MessageKind::Char, 27}},
         false,
         false},
    };
    for (const Case& c : cases) {
        // Clears what the case before left: its game, which would make a stopped load look
        // finished, and g_quit, which the quit case leaves true just before Esc expects false.
        theApp().endGame();
        g_quit = false;
        // The messages are queued before loadMap() is called, so the load finds them waiting, and
        // no second thread or timing is needed.
        for (const platform::Message& m : c.messages) headless::queueMessage(m.kind, m.code);
        theApp().loadMap(path, false);
        EXPECT_EQ(theApp().game() != nullptr, c.loads) << c.name;
        EXPECT_EQ(g_quit, c.quits) << c.name;
        if (theApp().game()) {
            EXPECT_EQ(theApp().game()->platforms().size(), platforms.size()) << c.name;
            // Once the load is over the hook that could stop it must be cleared from the Game.
            EXPECT_EQ(theApp().game()->stopLoading, nullptr) << c.name;
        } else {
            const std::vector<std::string>& log = theApp().console()->log();
            EXPECT_EQ(log.back(), "LOADING STOPPED.") << c.name;
        }
        // The queue must be empty even after a stopped load. For Esc that includes the Char
        // message behind the KeyDown, which would otherwise reach the start screen.
        EXPECT_FALSE(platform::backend().peekMessage()) << c.name << ": the messages were read";
    }
    // g_quit is global and outlives this test, so it is put back for whatever runs next.
    g_quit = false;
}

// The edges of what the loader accepts: the largest maps and the largest
// platform a map can hold.
TEST_F(MapFile, LimitsThemselvesLoad) {
    // 8192 by 4882 is 39,993,344 pixels with the longest side allowed, tried both ways round
    // because the limit on a side holds for width and height. The third image has one platform
    // that covers its whole map.
    const std::vector<std::vector<uint8_t>> images = {
        Bytes().header(8192, 4882).u32(0).u32(0).i32(0).b,
        Bytes().header(4882, 8192).u32(0).u32(0).i32(0).b,
        Bytes().header(800, 600).u32(0).u32(0).i32(1).platform(800, 600, 0, 0, 800, 600).b,
    };
    for (const std::vector<uint8_t>& image : images) {
        Game g(0, false, platform::clockMs());
        EXPECT_EQ(g.loadMapFromMemory(image.data(), image.size()), MapLoadResult::Loaded)
            << g.loadError;
    }
}

}  // namespace
