// The maps a joiner keeps of the hosts it played with: their names, the
// places they take beside the player's own maps, the bound on how many are
// kept, and a kept map played offline from the start screen's list. Files go
// to a user folder of the test's own, so that the repository's Data/ stays
// as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/downloaded_maps.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/map_files.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"
#include "ui/list_box.h"

namespace {

std::vector<uint8_t> readBytes(const std::string& gamePath) {
    std::ifstream in(resolvePath(gamePath), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
    const std::string path = resolveWritePath(gamePath);
    ensureParentFolder(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool exists(const std::string& gamePath) { return isRegularFile(gamePath); }

std::string kept(const std::string& name) { return "DATA\\MAPS\\DOWNLOADED\\" + name + ".MAP"; }

class DownloadedMaps : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        setUserFolder(user_.path());
        g_ai = 0;
    }
    void TearDown() override {
        setUserFolder("");
        freshProgram();
    }

    // A map the loader takes, different for each number: its width.
    std::vector<uint8_t> map(int n) {
        Game g(1, false, platform::clockMs());
        g.setMapSize(800 + n, 600);
        const std::string path = "DATA\\MAPS\\DOWNLOADED TEST SOURCE.MAP";
        EXPECT_TRUE(saveMapFile(g, path));
        std::vector<uint8_t> bytes = readBytes(path);
        std::remove(resolvePath(path).c_str());
        return bytes;
    }
    size_t listedLines() {
        const std::vector<uint8_t> text = readBytes(kDownloadedList);
        return size_t(std::count(text.begin(), text.end(), '\n'));
    }

    TempDir user_;
};

// Whatever the host calls its map, the name kept is a plain file name of at
// most 15 characters in the folder: no folder, no dot, no control byte.
TEST(DownloadedMapNames, NoNameLeavesTheFolder) {
    const struct {
        std::string host, kept;
    } cases[] = {
        {"ARENA.MAP", "ARENA"},
        {"twin towers.map", "TWIN TOWERS"},
        {"../../../etc/passwd", "PASSWD"},
        {"..\\..\\OUT.MAP", "OUT"},
        {"/abs/Data/Maps/X.MAP", "X"},
        {"..", "__"},
        {"DOWNLOADED\\", "HOST MAP"},
        {"", "HOST MAP"},
        {"   .MAP", "HOST MAP"},
        {std::string("A\0B", 3) + "\x01\xFF.MAP", "A_B__"},
        {"A.B.C.MAP", "A_B_C"},
        {"X.MAP.MAP", "X_MAP"},
        {"THE LONGEST NAME OF ALL.MAP", "THE LONGEST NAM"},
        {"FOURTEEN CHARS .MAP", "FOURTEEN CHARS"},
        {"KEPT.TXT", "KEPT_TXT"},
    };
    for (const auto& c : cases) {
        const std::string name = downloadedMapName(c.host);
        EXPECT_EQ(name, c.kept) << c.host;
        EXPECT_EQ(name.find_first_of("/\\.:"), std::string::npos);
        EXPECT_GE(name.size(), 1u);
        EXPECT_LE(name.size(), kMaxDownloadedNameLength);
        EXPECT_EQ(downloadedMapName(name), name) << "a kept name is its own";
    }
}

// Kept under its name, listed last on the start screen, and played from
// there with the match's network gone.
TEST_F(DownloadedMaps, AKeptMapIsListedAndPlayedOffline) {
    const std::vector<uint8_t> bytes = map(160);
    keepHostMap("TRAVEL.MAP", bytes);
    const std::vector<std::string>& log = theApp().console()->log();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "KEPT THE HOST'S MAP AS DATA\\MAPS\\DOWNLOADED\\TRAVEL.MAP"),
              log.end());
    EXPECT_EQ(readBytes(kept("TRAVEL")), bytes);

    theApp().buildMapList();
    const std::vector<std::string>& items = theApp().mapList()->items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back(), "DOWNLOADED\\TRAVEL");
    EXPECT_NE(items[items.size() - 2].rfind("DOWNLOADED", 0), 0u) << "one entry of its own";
    // A click on its row plays it: the list's row i is at y = 247 + 12 i.
    headless::setCursor(300, 247 + 12 * int(items.size() - 1) + 4);
    headless::queueMessage(platform::MessageKind::LeftDown);
    runPass();
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->isEditing());
    EXPECT_EQ(game->mapWidth(), 960);
    runPass();
    EXPECT_NE(theApp().game(), nullptr) << "it plays";

    // Kept again, the same map is no new file and no new line.
    theApp().endGame();
    const size_t lines = listedLines();
    const KeptMap again = keepDownloadedMap("TRAVEL.MAP", bytes);
    EXPECT_TRUE(again.kept);
    EXPECT_FALSE(again.written);
    EXPECT_EQ(listedLines(), lines);
}

// A different map of a taken name goes beside it with a checksum suffix;
// the player's own map, in Data/Maps or in the folder itself, is never
// written over, and a map the player has already is not copied.
TEST_F(DownloadedMaps, ADifferentMapOfTheSameNameGoesBesideIt) {
    const std::vector<uint8_t> mine = map(1), theirs = map(2), third = map(3);
    writeBytes("DATA\\MAPS\\CLASH.MAP", mine);

    KeptMap k = keepDownloadedMap("CLASH.MAP", mine);
    EXPECT_TRUE(k.kept);
    EXPECT_FALSE(k.written);
    EXPECT_EQ(k.path, "DATA\\MAPS\\CLASH.MAP") << "the player has it";

    k = keepDownloadedMap("CLASH.MAP", theirs);
    ASSERT_TRUE(k.written) << k.why;
    EXPECT_EQ(k.path.rfind("DATA\\MAPS\\DOWNLOADED\\CLASH-", 0), 0u) << k.path;
    EXPECT_EQ(k.path.size(), kept("CLASH-XXXX").size());
    EXPECT_EQ(readBytes("DATA\\MAPS\\CLASH.MAP"), mine);
    EXPECT_FALSE(exists(kept("CLASH")));
    EXPECT_EQ(readBytes(k.path), theirs);

    // Kept before under its plain name, then another map of that name.
    k = keepDownloadedMap("DUEL", theirs);
    ASSERT_TRUE(k.written);
    EXPECT_EQ(k.path, kept("DUEL"));
    k = keepDownloadedMap("DUEL", third);
    ASSERT_TRUE(k.written);
    EXPECT_NE(k.path, kept("DUEL"));
    EXPECT_EQ(readBytes(kept("DUEL")), theirs);
    EXPECT_EQ(readBytes(k.path), third);

    // A map the player saved into the folder itself stays too; with both
    // names taken the map is not kept.
    writeBytes(kept("OWN"), mine);
    k = keepDownloadedMap("OWN", theirs);
    ASSERT_TRUE(k.written);
    writeBytes(k.path, mine);  // the player saved over the suffixed one
    k = keepDownloadedMap("OWN", theirs);
    EXPECT_FALSE(k.kept);
    EXPECT_EQ(k.why, "ANOTHER MAP HAS ITS NAME");
    EXPECT_EQ(readBytes(kept("OWN")), mine);
}

// What the loader refuses is not kept, nor what is larger than a map may be.
TEST_F(DownloadedMaps, DamagedOrOversizedMapsAreNotKept) {
    std::vector<uint8_t> bytes = map(4);
    KeptMap k = keepDownloadedMap("CUT", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
    EXPECT_FALSE(k.kept);
    EXPECT_EQ(k.why.rfind("THE MAP IS DAMAGED: ", 0), 0u) << k.why;
    k = keepDownloadedMap("HUGE", std::vector<uint8_t>(kMaxDownloadedMapBytes + 1, 0));
    EXPECT_EQ(k.why, "THE MAP IS TOO LARGE TO KEEP");
    k = keepDownloadedMap("NONE", {});
    EXPECT_FALSE(k.kept);
    keepHostMap("CUT", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
    EXPECT_EQ(theApp().console()->log().back().rfind("THE HOST'S MAP WAS NOT KEPT: ", 0), 0u);
    EXPECT_TRUE(downloadedMapEntries().empty());
}

// Up to kMaxDownloadedMaps are kept; one more removes the oldest kept, never
// a map the player put there or changed.
TEST_F(DownloadedMaps, TheOldestKeptMapGoesPastTheBound) {
    writeBytes(kept("MINE"), map(999));
    for (size_t i = 0; i < kMaxDownloadedMaps; ++i)
        ASSERT_TRUE(keepDownloadedMap("M" + std::to_string(i), map(int(i))).written);
    EXPECT_EQ(listedLines(), kMaxDownloadedMaps);
    EXPECT_TRUE(exists(kept("M0"))) << "at the bound nothing goes";
    EXPECT_EQ(downloadedMapEntries().size(), kMaxDownloadedMaps + 1);

    ASSERT_TRUE(keepDownloadedMap("NEXT", map(100)).written);
    EXPECT_FALSE(exists(kept("M0"))) << "one past it the oldest goes";
    EXPECT_TRUE(exists(kept("M1")));
    EXPECT_EQ(listedLines(), kMaxDownloadedMaps);

    // The player changed the oldest kept one: it leaves the list, not the disk.
    writeBytes(kept("M1"), map(500));
    ASSERT_TRUE(keepDownloadedMap("LAST", map(101)).written);
    EXPECT_TRUE(exists(kept("M1")));
    EXPECT_TRUE(exists(kept("M2"))) << "M1 went from the list in its place";
    EXPECT_TRUE(exists(kept("MINE")));
    EXPECT_EQ(listedLines(), kMaxDownloadedMaps);
}

// KEPT.TXT is read with care: lines that are not "CHECKSUM NAME" with a name
// the keeping could make name nothing, so nothing outside is ever removed.
TEST_F(DownloadedMaps, ADamagedListNamesNothing) {
    writeBytes("DATA\\MAPS\\VICTIM.MAP", map(7));
    std::string list;
    for (size_t i = 0; i < 3 * kMaxDownloadedMaps; ++i)
        list += "00000000 ..\\VICTIM\nZZZZZZZZ X\n" + std::string(200, 'A') + "\n";
    const std::vector<uint8_t> text(list.begin(), list.end());
    writeBytes(kDownloadedList, text);
    ASSERT_TRUE(keepDownloadedMap("SAFE", map(8)).written);
    EXPECT_TRUE(exists("DATA\\MAPS\\VICTIM.MAP"));
    EXPECT_EQ(listedLines(), 1u);
}

}  // namespace
