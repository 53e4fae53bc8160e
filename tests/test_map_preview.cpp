// The start screen's map pictures: the cells made from a map, the cache file
// beside it (kept, or made again when missing, damaged or stale), the picture
// shown for the highlighted entry with MAPPREVIEWS on, Ctrl+click opening a
// map in the editor, and F1's word about the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/controls_help.h"
#include "app/main_loop.h"
#include "app/map_preview.h"
#include "app/options.h"
#include "console/console.h"
#include "game/game.h"
#include "game/map_outline.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"
#include "ui/list_box.h"

namespace {

// A left press as the window sends it: the message carries the modifier
// keys held now.
void pressLeftButton() {
    headless::queueMessage(platform::MessageKind::LeftDown);
    platform::Message message;
    ASSERT_TRUE(platform::backend().takeMessage(message));
    dispatchMessage(message);
}

uint8_t cellAt(const MapPreview& p, int x, int y) {
    return p.cells[size_t(y) * kPreviewWidth + size_t(x)];
}

MapOutline outline(int w, int h) {
    MapOutline o;
    o.width = w;
    o.height = h;
    o.maxClients = 4;
    o.flagX = -1;  // no flag on the map
    o.flagY = -1;
    return o;
}

std::vector<uint8_t> readBytes(const std::string& gamePath) {
    std::ifstream in(resolvePath(gamePath), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
    std::ofstream out(resolveWritePath(gamePath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(MapPreviewCells, TheWholeMapFitsWithItsShapeKept) {
    // 800x600: 5 map pixels a cell, every cell on the map.
    MapPreview p = previewOf(outline(800, 600));
    EXPECT_EQ(p.width, 800);
    EXPECT_EQ(p.height, 600);
    EXPECT_EQ(p.maxClients, 4);
    ASSERT_EQ(p.cells.size(), size_t(kPreviewWidth) * kPreviewHeight);
    EXPECT_EQ(cellAt(p, 0, 0), kCellGround);
    EXPECT_EQ(cellAt(p, kPreviewWidth - 1, kPreviewHeight - 1), kCellGround);

    // 1600x600 is wider: 10 pixels a cell, 60 rows used, the rest outside.
    p = previewOf(outline(1600, 600));
    EXPECT_EQ(cellAt(p, kPreviewWidth - 1, 59), kCellGround);
    EXPECT_EQ(cellAt(p, kPreviewWidth - 1, 60), kCellOutside);
    EXPECT_EQ(cellAt(p, 0, kPreviewHeight - 1), kCellOutside);

    // 800x1200 is taller: 10 pixels a cell, 80 columns used.
    p = previewOf(outline(800, 1200));
    EXPECT_EQ(cellAt(p, 79, kPreviewHeight - 1), kCellGround);
    EXPECT_EQ(cellAt(p, 80, 0), kCellOutside);
}

TEST(MapPreviewCells, PlatformsSpawnsAndFlagLandInTheirCells) {
    MapOutline o = outline(800, 600);
    o.platforms.push_back({100, 200, 149, 204});    // cells 20..29, row 40
    o.platforms.push_back({-50, -50, -1, -1});      // wholly off the map: not drawn
    o.platforms.push_back({790, 590, 2000, 2000});  // reaches past the corner: clamped
    o.spawns.push_back({400, 300, 400, 300});       // cell (80, 60)
    o.spawns.push_back({800, 0, 800, 0});           // just off the right edge: not drawn
    o.flagX = 799;                                  // the last column
    o.flagY = 0;
    const MapPreview p = previewOf(o);
    EXPECT_EQ(cellAt(p, 19, 40), kCellGround);
    EXPECT_EQ(cellAt(p, 20, 40), kCellPlatform);
    EXPECT_EQ(cellAt(p, 29, 40), kCellPlatform);
    EXPECT_EQ(cellAt(p, 30, 40), kCellGround);
    EXPECT_EQ(cellAt(p, 20, 39), kCellGround);
    EXPECT_EQ(cellAt(p, 20, 41), kCellGround);
    EXPECT_EQ(cellAt(p, 0, 0), kCellGround);
    EXPECT_EQ(cellAt(p, 158, 118), kCellPlatform);
    EXPECT_EQ(cellAt(p, 159, 119), kCellPlatform);
    EXPECT_EQ(cellAt(p, 157, 119), kCellGround);
    // A point is a 3 by 3 mark about its cell, cut at the edges.
    for (int y = 59; y <= 61; ++y)
        for (int x = 79; x <= 81; ++x) EXPECT_EQ(cellAt(p, x, y), kCellSpawn) << x << "," << y;
    EXPECT_EQ(cellAt(p, 78, 60), kCellGround);
    EXPECT_EQ(cellAt(p, 82, 60), kCellGround);
    EXPECT_EQ(cellAt(p, 80, 58), kCellGround);
    EXPECT_EQ(cellAt(p, 80, 62), kCellGround);
    EXPECT_EQ(std::count(p.cells.begin(), p.cells.end(), uint8_t(kCellSpawn)), 9);
    EXPECT_EQ(cellAt(p, 159, 0), kCellFlag);
    EXPECT_EQ(cellAt(p, 158, 1), kCellFlag);
    EXPECT_EQ(cellAt(p, 157, 0), kCellGround);
    EXPECT_EQ(std::count(p.cells.begin(), p.cells.end(), uint8_t(kCellFlag)), 4);
}

TEST(MapPreviewCache, RoundTripsAndRefusesEveryDamage) {
    MapOutline o = outline(1600, 1200);
    o.platforms.push_back({0, 1100, 1600, 1200});
    o.flagX = 800;
    o.flagY = 1000;
    const MapPreview made = previewOf(o);
    const std::vector<uint8_t> bytes = encodePreview(made, 1234, 0xABCD1234u);
    MapPreview back;
    ASSERT_TRUE(decodePreview(bytes.data(), bytes.size(), 1234, 0xABCD1234u, back));
    EXPECT_EQ(back.width, 1600);
    EXPECT_EQ(back.height, 1200);
    EXPECT_EQ(back.maxClients, 4);
    EXPECT_EQ(back.cells, made.cells);

    // Stale: another map length or checksum.
    EXPECT_FALSE(decodePreview(bytes.data(), bytes.size(), 1235, 0xABCD1234u, back));
    EXPECT_FALSE(decodePreview(bytes.data(), bytes.size(), 1233, 0xABCD1234u, back));
    EXPECT_FALSE(decodePreview(bytes.data(), bytes.size(), 1234, 0xABCD1235u, back));
    // Cut short by one byte, or one byte too long.
    EXPECT_FALSE(decodePreview(bytes.data(), bytes.size() - 1, 1234, 0xABCD1234u, back));
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decodePreview(longer.data(), longer.size(), 1234, 0xABCD1234u, back));
    // Any byte changed: the magic, the header, a cell, the trailing checksum.
    for (size_t at : {size_t(0), size_t(5), size_t(20), size_t(40), bytes.size() - 1}) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> damaged = bytes;
        damaged[at] ^= 0x01;
        EXPECT_FALSE(decodePreview(damaged.data(), damaged.size(), 1234, 0xABCD1234u, back));
    }
    // A cell beyond the last kind, even with a checksum that matches it.
    MapPreview odd = made;
    odd.cells[7] = kLastCell;
    std::vector<uint8_t> fine = encodePreview(odd, 1, 2);
    EXPECT_TRUE(decodePreview(fine.data(), fine.size(), 1, 2, back));
    odd.cells[7] = kLastCell + 1;
    std::vector<uint8_t> bad = encodePreview(odd, 1, 2);
    EXPECT_FALSE(decodePreview(bad.data(), bad.size(), 1, 2, back));
    // The previous contents stay when a cache is refused.
    EXPECT_EQ(back.cells[7], kLastCell);

    // Any MAXCLIENTS the loader takes is kept; a map of no width or height
    // is none the loader makes.
    MapPreview odd2 = made;
    odd2.maxClients = -3;
    fine = encodePreview(odd2, 1, 2);
    ASSERT_TRUE(decodePreview(fine.data(), fine.size(), 1, 2, back));
    EXPECT_EQ(back.maxClients, -3);
    for (const auto& [w, h] : {std::pair{0, 600}, std::pair{800, 0}, std::pair{1, 1}}) {
        odd2.width = w;
        odd2.height = h;
        fine = encodePreview(odd2, 1, 2);
        EXPECT_EQ(decodePreview(fine.data(), fine.size(), 1, 2, back), w > 0 && h > 0)
            << w << "x" << h;
    }
}

TEST(MapPreviewCache, PathSitsBesideTheMap) {
    EXPECT_EQ(previewCachePath("Data\\Maps\\ARENA.MAP"), "Data\\Maps\\ARENA.PVW");
    EXPECT_EQ(previewCachePath("Data\\Maps\\A.B C.MAP"), "Data\\Maps\\A.B C.PVW");
    EXPECT_EQ(previewCachePath("Data\\Maps.X\\NAME"), "Data\\Maps.X\\NAME.PVW");
}

// The files are written to a user folder of the test's own, so that other
// tests, which list the repository's maps at the same time, never see them.
class MapPreviewFiles : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        setUserFolder(user_.path());
    }
    void TearDown() override {
        setUserFolder("");
        freshProgram();
    }
    TempDir user_;
    const std::string map_ = "Data\\Maps\\PREVIEW TEST.MAP";
    const std::string cache_ = "Data\\Maps\\PREVIEW TEST.PVW";
};

TEST_F(MapPreviewFiles, CacheIsMadeKeptAndMadeAgainWhenDamagedOrStale) {
    std::vector<uint8_t> map = readBytes("Data\\Maps\\ARENA.MAP");
    ASSERT_FALSE(map.empty());
    writeBytes(map_, map);
    MapOutline o;
    std::string why;
    ASSERT_TRUE(readMapOutline(map.data(), map.size(), o, why)) << why;
    const MapPreview expected = previewOf(o);

    MapPreview p;
    EXPECT_EQ(loadPreview(map_, p), PreviewSource::kMade);
    EXPECT_EQ(p.cells, expected.cells);
    const std::vector<uint8_t> cache = readBytes(cache_);
    ASSERT_FALSE(cache.empty());
    EXPECT_EQ(loadPreview(map_, p), PreviewSource::kCache);
    EXPECT_EQ(p.cells, expected.cells);
    EXPECT_EQ(p.maxClients, o.maxClients);

    // Damaged: cut short, then one cell changed.
    writeBytes(cache_, std::vector<uint8_t>(cache.begin(), cache.end() - 1));
    EXPECT_EQ(loadPreview(map_, p), PreviewSource::kMade);
    EXPECT_EQ(readBytes(cache_), cache);
    std::vector<uint8_t> flipped = cache;
    flipped[100] ^= 0x02;
    writeBytes(cache_, flipped);
    EXPECT_EQ(loadPreview(map_, p), PreviewSource::kMade);
    EXPECT_EQ(readBytes(cache_), cache);
    // A cache far larger than any is not read whole, and is made again.
    writeBytes(cache_, std::vector<uint8_t>(cache.size() * 100, 0x41));
    EXPECT_EQ(loadPreview(map_, p), PreviewSource::kMade);
    EXPECT_EQ(readBytes(cache_), cache);

    // Stale: the map changed (its MAXCLIENTS, at byte 40) under the cache.
    map[40] = uint8_t(map[40] == 3 ? 5 : 3);
    writeBytes(map_, map);
    EXPECT_EQ(loadPreview(map_, p), PreviewSource::kMade);
    EXPECT_EQ(p.maxClients, map[40]);
    EXPECT_EQ(loadPreview(map_, p), PreviewSource::kCache);
    EXPECT_EQ(p.maxClients, map[40]);

    // A map that would not load has no picture, whatever the cache says.
    writeBytes(map_, std::vector<uint8_t>(map.begin(), map.begin() + 20));
    EXPECT_EQ(loadPreview(map_, p), PreviewSource::kNoMap);
    std::remove(resolvePath(map_).c_str());
    EXPECT_EQ(loadPreview(map_, p), PreviewSource::kNoMap);
}

// The list's rows: item i's text is at y = 247 + 12 i, 9 pixels high; the
// box is 287 < x < 514.
constexpr int kRowX = 300;
int rowY(int item) { return 247 + 12 * item + 4; }
constexpr int kPreviewInsideX = 580;
constexpr int kPreviewInsideY = 400;

class StartScreenPreview : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        setUserFolder(user_.path());  // where the caches go
    }
    void TearDown() override {
        headless::releaseKey(platform::VK_CONTROL);
        setUserFolder("");
        freshProgram();
    }
    TempDir user_;
    void run(const std::string& line) { theApp().console()->execute(line); }
    uint32_t shownAt(int mx, int my) {
        headless::setCursor(mx, my);
        theApp().frame();
        return headless::presentedPixel(kPreviewInsideX, kPreviewInsideY);
    }
    int indexOf(const std::string& entry) const {
        const std::vector<std::string>& items = theApp().mapList()->items();
        return int(std::find(items.begin(), items.end(), entry) - items.begin());
    }
};

TEST_F(StartScreenPreview, HighlightedMapShowsItsPictureOnlyWithTheOptionOn) {
    ASSERT_NE(theApp().mapList(), nullptr);
    const int arena = indexOf("ARENA");
    ASSERT_LT(arena, int(theApp().mapList()->items().size()));
    const uint32_t background = shownAt(kRowX, rowY(arena));
    // Off (the default): nothing read, nothing drawn.
    EXPECT_EQ(theApp().mapPreviews().size(), 0u);

    run("SET MAPPREVIEWS 1");
    const uint32_t shown = shownAt(kRowX, rowY(arena));
    EXPECT_NE(shown, background);
    EXPECT_GE(theApp().mapPreviews().size(), 1u);
    ASSERT_NE(theApp().mapPreviews().find("ARENA"), nullptr);
    EXPECT_EQ(theApp().mapPreviews().find(kNewMapEntry), nullptr);
    // The game's maps are found beside the user folder; their caches go there.
    EXPECT_TRUE(std::ifstream(user_.path() + "/Data/Maps/ARENA.PVW").good());
    EXPECT_FALSE(std::ifstream("Data/Maps/ARENA.PVW").good());
    // The new map's entry has no picture.
    EXPECT_EQ(shownAt(kRowX, rowY(indexOf(kNewMapEntry))), background);
    // The box's edges: strictly inside from x = 288 to 513.
    headless::setCursor(kRowX, rowY(arena));
    theApp().frame();  // highlights ARENA
    EXPECT_EQ(shownAt(287, rowY(arena)), background);
    EXPECT_NE(shownAt(288, rowY(arena)), background);
    EXPECT_NE(shownAt(513, rowY(arena)), background);
    EXPECT_EQ(shownAt(514, rowY(arena)), background);
    // The demos' list shows none.
    theApp().showDemoList(true);
    EXPECT_EQ(shownAt(kRowX, rowY(0)), background);
    theApp().showDemoList(false);
    EXPECT_NE(shownAt(kRowX, rowY(arena)), background);

    run("SET MAPPREVIEWS 0");
    EXPECT_EQ(shownAt(kRowX, rowY(arena)), background);
}

TEST_F(StartScreenPreview, CtrlClickOpensTheMapInTheEditor) {
    const int arena = indexOf("ARENA");
    headless::setCursor(kRowX, rowY(arena));
    headless::holdKey(platform::VK_CONTROL);
    pressLeftButton();
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_TRUE(theApp().game()->isEditing());
    const std::vector<std::string>& log = theApp().console()->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "EDITING DATA\\MAPS\\ARENA.MAP."), log.end());
    theApp().endGame();

    // A plain click plays it.
    headless::releaseKey(platform::VK_CONTROL);
    pressLeftButton();
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_FALSE(theApp().game()->isEditing());
    theApp().endGame();

    // Ctrl+click on the new map's entry opens the editor on a new map.
    headless::setCursor(kRowX, rowY(indexOf(kNewMapEntry)));
    headless::holdKey(platform::VK_CONTROL);
    pressLeftButton();
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_TRUE(theApp().game()->isEditing());
    theApp().endGame();

    // Between two rows: no entry, nothing opens.
    headless::setCursor(kRowX, 247 + 12 * arena + 10);
    pressLeftButton();
    EXPECT_EQ(theApp().game(), nullptr);
}

TEST_F(StartScreenPreview, F1OnTheStartScreenTellsOfTheEditor) {
    auto has = [](const std::vector<HelpLine>& lines, const std::string& keys) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const HelpLine& l) { return l.keys == keys; });
    };
    const std::vector<HelpLine> start = controlsHelpLines(nullptr);
    EXPECT_TRUE(has(start, "CTRL+CLICK ITS NAME"));
    EXPECT_TRUE(has(start, "F1 IN THE EDITOR"));
    EXPECT_TRUE(has(start, "CLICK NEW MAP (800X600)"));
    // The lines fit the panel even with two players and mouse aim.
    run("SET PLAYERS 2");
    run("SET MOUSEAIM 1");
    EXPECT_LE(controlsHelpLines(nullptr).size(), 28u);
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_FALSE(has(controlsHelpLines(theApp().game()), "F1 IN THE EDITOR"));
}

}  // namespace
