// The map editor driven as a user drives it: the cursor, mouse buttons and
// keys go through the whole program on the headless backend, and the console
// log, the world and the presented frame are read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/map_files.h"
#include "console/console.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/platform_index.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "test_support.h"

namespace {

using platform::MessageKind;

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        g_ai = 0;
        edit(800, 600);
    }
    void TearDown() override { freshProgram(); }

    void edit(int w, int h) {
        theApp().endGame();
        theApp().console()->execute("EDIT " + std::to_string(w) + " " + std::to_string(h));
        game = theApp().game();
        ASSERT_NE(game, nullptr);
        ASSERT_TRUE(game->isEditing());
    }
    // The cursor moves, then one message and one pass of the main loop.
    void mouse(MessageKind kind, int x, int y) {
        headless::setCursor(x, y);
        headless::queueMessage(kind);
        runPass();
    }
    void drag(int x1, int y1, int x2, int y2) {
        mouse(MessageKind::LeftDown, x1, y1);
        headless::setCursor(x2, y2);
        runPass();
        mouse(MessageKind::LeftUp, x2, y2);
    }
    bool logged(const std::string& line) const {
        const std::vector<std::string>& log = theApp().console()->log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    size_t formedLines() const {
        const std::vector<std::string>& log = theApp().console()->log();
        return size_t(std::count_if(log.begin(), log.end(), [](const std::string& l) {
            return l.rfind("FORMED NEW PLATFORM", 0) == 0;
        }));
    }

    Game* game = nullptr;
};

uint32_t toScreenRgb(ColourRef c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Every pixel of the picture but its key colour is found at (x, y).
void expectOnCanvas(const Sprite* canvas, const Sprite* picture, int x, int y) {
    ASSERT_TRUE(picture && !picture->empty());
    int seen = 0;
    for (int j = 0; j < picture->height(); ++j)
        for (int i = 0; i < picture->width(); ++i) {
            const ColourRef c = picture->getPixel(i, j);
            if (c == kColourKey) continue;
            ++seen;
            ASSERT_EQ(canvas->getPixel(x + i, y + j), c) << "at " << i << "," << j;
        }
    EXPECT_GT(seen, 0);
}

// As expectOnCanvas, on the presented frame; screen pixels inside the
// `covered` rectangles (where something is drawn over the picture) are not
// compared.
void expectOnScreen(const Sprite* picture, int x, int y, const std::vector<Rect>& covered = {}) {
    ASSERT_TRUE(picture && !picture->empty());
    auto isCovered = [&](int sx, int sy) {
        for (const Rect& r : covered)
            if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) return true;
        return false;
    };
    int seen = 0;
    for (int j = 0; j < picture->height(); ++j)
        for (int i = 0; i < picture->width(); ++i) {
            const ColourRef c = picture->getPixel(i, j);
            if (c == kColourKey || isCovered(x + i, y + j)) continue;
            ++seen;
            ASSERT_EQ(headless::presentedPixel(x + i, y + j), toScreenRgb(c))
                << "at " << i << "," << j;
        }
    EXPECT_GT(seen, 0);
}

bool anyNonWhite(const Sprite* canvas, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (canvas->getPixel(x, y) != kWhite) return true;
    return false;
}

TEST_F(Editor, DragFormsAPlatformOfAtLeastSixteenPixels) {
    drag(100, 100, 115, 200);
    EXPECT_TRUE(logged("FORMED NEW PLATFORM 100,100 116,201"));
    ASSERT_EQ(game->platforms().size(), 1u);
    const Platform* p = game->platforms().front();
    EXPECT_EQ(p->width, 16);
    EXPECT_EQ(p->height, 101);
    EXPECT_FLOAT_EQ(p->left, 100);
    EXPECT_FLOAT_EQ(p->bottom, 201);

    struct Case {
        int x1, y1, x2, y2;
    } tooSmall[] = {
        {300, 100, 314, 200},  // 15 wide
        {300, 100, 400, 114},  // 15 high
        {400, 300, 300, 400},  // leftwards
        {400, 300, 500, 200},  // upwards
    };
    for (const Case& c : tooSmall) drag(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(game->platforms().size(), 1u);
    EXPECT_EQ(formedLines(), 1u);
    EXPECT_FALSE(game->dragging);
}

// The end point is the one the last frame stored, not the pointer at the
// release; a release before any frame forms nothing.
TEST_F(Editor, ReleaseUsesTheEndPointOfTheLastFrame) {
    drag(100, 100, 200, 200);
    mouse(MessageKind::LeftDown, 300, 300);
    headless::setCursor(400, 400);
    runPass();
    mouse(MessageKind::LeftUp, 600, 500);
    EXPECT_TRUE(logged("FORMED NEW PLATFORM 300,300 401,401"));

    game->onLeftButtonUp();
    headless::setCursor(100, 400);
    game->onLeftButtonDown();
    headless::setCursor(300, 550);
    game->onLeftButtonUp();
    EXPECT_EQ(game->platforms().size(), 2u);
}

TEST_F(Editor, CtrlSnapsTheDragToSixteen) {
    headless::holdKey(platform::VK_CONTROL);
    drag(37, 45, 100, 100);
    EXPECT_TRUE(logged("FORMED NEW PLATFORM 32,32 97,97"));
    game->beginDrag(-5, -20, true);
    EXPECT_EQ(game->dragStart.x, 0) << "the truncating remainder moves towards zero";
    EXPECT_EQ(game->dragStart.y, -16);
    game->dragging = false;
}

// The canvas around (x, y) is exactly the text drawn there with the
// console's font on white, a few pixels of margin included.
void expectLabel(const Sprite* canvas, const std::string& text, int x, int y) {
    constexpr int kMargin = 4;
    Sprite expected(theApp().display(), canvas->width(), canvas->height());
    expected.fill(kWhite);
    theApp().console()->font().drawText(text.c_str(), &expected, x, y);
    ASSERT_TRUE(anyNonWhite(&expected, x, y, x + 8 * int(text.size()), y + 9));
    for (int j = y - kMargin; j < y + 9 + kMargin; ++j)
        for (int i = x - kMargin; i < x + 8 * int(text.size()) + kMargin; ++i)
            ASSERT_EQ(canvas->getPixel(i, j), expected.getPixel(i, j))
                << text << " at " << i << "," << j;
}

TEST_F(Editor, DragRectangleShowsCornersAndSizes) {
    mouse(MessageKind::LeftDown, 100, 100);
    headless::setCursor(300, 250);
    runPass();
    const Sprite* canvas = game->canvas();
    expectOnCanvas(canvas, assets::drag[0], 100, 100);
    expectOnCanvas(canvas, assets::drag[1], 284, 100);
    expectOnCanvas(canvas, assets::drag[2], 100, 234);
    expectOnCanvas(canvas, assets::drag[3], 284, 234);
    // The height at (100 - 30, 100 + 150 / 2 - 4); the width centred by its
    // three glyphs of 8 pixels, 15 pixels above the start.
    expectLabel(canvas, "150", 70, 171);
    expectLabel(canvas, "200", 188, 85);
    EXPECT_FALSE(anyNonWhite(canvas, 40, 120, 66, 160));
}

struct BarClick {
    int x, y;
    int tool;  // -100: not on the bar
};

TEST_F(Editor, EditBarClicksChooseTheTool) {
    const BarClick cases[] = {
        {151, 580, 0}, {172, 580, 0},    {173, 580, 1},    {299, 594, 8},    {649, 580, 27},
        {151, 576, 0}, {150, 580, -100}, {650, 580, -100}, {400, 575, -100}, {400, 595, -100},
    };
    for (const BarClick& c : cases) {
        game->editorTool = -1;
        mouse(MessageKind::LeftDown, c.x, c.y);
        if (c.tool == -100) {
            EXPECT_EQ(game->editorTool, -1) << c.x << "," << c.y;
            EXPECT_TRUE(game->dragging) << c.x << "," << c.y << ": a click on the map";
        } else {
            EXPECT_EQ(game->editorTool, c.tool) << c.x << "," << c.y;
            EXPECT_FALSE(game->dragging);
        }
        mouse(MessageKind::LeftUp, c.x, c.y);
    }
    // Tool 27 draws platforms.
    mouse(MessageKind::LeftDown, 649, 580);
    drag(100, 100, 200, 200);
    EXPECT_EQ(game->platforms().size(), 1u);
}

TEST_F(Editor, ToolsPlaceSpawnersAndSpawnPointsAtTheMapPoint) {
    edit(1600, 1200);
    game->view = ViewRect{100, 200, 900, 800};
    headless::setClock(54321);
    mouse(MessageKind::LeftDown, 155 + 18 * 6, 580);
    mouse(MessageKind::LeftDown, 300, 250);
    mouse(MessageKind::LeftUp, 300, 250);
    mouse(MessageKind::LeftDown, 155 + 18 * 8, 580);
    mouse(MessageKind::LeftDown, 310, 260);
    ASSERT_EQ(game->itemSpawners.size(), 1u);
    const ItemSpawner& s = game->itemSpawners.front();
    EXPECT_FLOAT_EQ(s.x, 400);
    EXPECT_FLOAT_EQ(s.y, 450);
    EXPECT_EQ(s.itemType, kItemBarrage);
    EXPECT_EQ(s.period, 12000);
    EXPECT_EQ(s.lastTime, 54321u);
    EXPECT_TRUE(s.active);
    ASSERT_EQ(game->spawnPoints.size(), 1u);
    EXPECT_FLOAT_EQ(game->spawnPoints[0].x, 410);
    EXPECT_FLOAT_EQ(game->spawnPoints[0].y, 460);
    EXPECT_TRUE(game->platforms().empty());
}

TEST_F(Editor, MarksShowOnlyWhileEditing) {
    game->spawnPoints.push_back(SpawnPoint{200, 200});
    game->itemSpawners.push_back(ItemSpawner{300.7f, 200, kItemUzi, 12000, 0, false});
    game->itemSpawners.push_back(ItemSpawner{400, 200, 57, 12000, 0, false});
    headless::setCursor(700, 100);
    runPass();
    expectOnCanvas(game->canvas(), assets::spawn, 192, 192);
    expectOnCanvas(game->canvas(), assets::item[kItemUzi], 292, 192);
    EXPECT_FALSE(anyNonWhite(game->canvas(), 390, 190, 410, 210)) << "an unknown type";
    game->onKeyDown(platform::VK_F12);
    runPass();
    EXPECT_FALSE(anyNonWhite(game->canvas(), 190, 190, 310, 210));
}

TEST_F(Editor, EditBarOverlayRaisesTheCurrentTool) {
    mouse(MessageKind::LeftDown, 155 + 18 * 3, 580);
    headless::setCursor(700, 100);
    runPass();
    expectOnScreen(assets::item[3], 155 + 18 * 3, 570);
    expectOnScreen(assets::item[0], 155, 577);
    expectOnScreen(assets::spawn, 155 + 18 * 8, 577);
}

// The guide lines cross at the pointer, or at the pointer snapped to 16
// while CTRL is held. The vertical line lies over the horizontal one, and
// the edit bar and the mouse cursor over both.
TEST_F(Editor, GuideLinesCrossAtThePointer) {
    const Rect cursor{437, 253, 437 + 16, 253 + 16};
    const Rect bar{150, 570, 650, 600};
    headless::setCursor(437, 253);
    runPass();
    expectOnScreen(assets::hBar, 0, 253, {cursor});
    expectOnScreen(assets::vBar, 437, 0, {cursor, bar});
    headless::holdKey(platform::VK_CONTROL);
    runPass();
    expectOnScreen(assets::hBar, 0, 240, {Rect{432, 240, 433, 241}});
    expectOnScreen(assets::vBar, 432, 0, {bar});
}

TEST_F(Editor, RightClickDeletesWhatLiesUnderThePointer) {
    game->spawnPoints = {{200, 300}, {208, 300}, {204, 310}, {240, 300}, {100, 100}};
    game->itemSpawners.push_back(ItemSpawner{205, 296, 1, 12000, 0, false});
    game->itemSpawners.push_back(ItemSpawner{500, 500, 2, 12000, 0, false});
    ItemSpawner* doomed = &game->itemSpawners.front();
    game->spawnProjectile(205, 296, 0, 0, 0, 100000, nullptr, true, 0, nullptr, nullptr, nullptr, 0,
                          0, 1, 0, false, doomed);
    Platform* first = game->addPlatform(180, 280, 260, 320, 1);
    Platform* second = game->addPlatform(190, 290, 230, 330, 1);
    game->soldiers.emplace_back(game);
    game->soldiers.back().standingOn = first;

    mouse(MessageKind::RightDown, 204, 300);
    mouse(MessageKind::RightUp, 204, 300);
    ASSERT_EQ(game->spawnPoints.size(), 3u);
    EXPECT_FLOAT_EQ(game->spawnPoints[0].y, 310) << "10 pixels away is out of reach";
    EXPECT_FLOAT_EQ(game->spawnPoints[1].x, 240);
    EXPECT_FLOAT_EQ(game->spawnPoints[2].x, 100);
    ASSERT_EQ(game->itemSpawners.size(), 1u);
    EXPECT_FLOAT_EQ(game->itemSpawners.front().x, 500);
    EXPECT_EQ(game->projectiles[0].spawner, nullptr);
    ASSERT_EQ(game->platforms().size(), 1u);
    EXPECT_EQ(game->platforms().front(), second) << "only the first platform under the point";
    EXPECT_EQ(game->soldiers.back().standingOn, nullptr);

    game->onKeyDown(platform::VK_F12);
    mouse(MessageKind::RightDown, 204, 300);
    EXPECT_EQ(game->platforms().size(), 1u) << "the mouse edits nothing in play";
}

TEST_F(Editor, ArrowKeysScrollOnePixelPerFrameWithinTheMap) {
    headless::holdKey(platform::VK_RIGHT);
    headless::holdKey(platform::VK_DOWN);
    runPass();
    EXPECT_EQ(game->view.left, 0) << "the right edge is the map's";
    EXPECT_EQ(game->view.top, 0);
    headless::releaseAllKeys();

    edit(803, 602);
    headless::holdKey(platform::VK_RIGHT);
    for (int i = 0; i < 5; ++i) runPass();
    EXPECT_EQ(game->view.left, 3);
    EXPECT_EQ(game->view.right, 803);
    headless::releaseAllKeys();
    headless::holdKey(platform::VK_DOWN);
    headless::holdKey(platform::VK_LEFT);
    runPass();
    EXPECT_EQ(game->view.top, 1);
    EXPECT_EQ(game->view.bottom, 601);
    EXPECT_EQ(game->view.left, 2);
    headless::releaseAllKeys();
    headless::holdKey(platform::VK_UP);
    for (int i = 0; i < 3; ++i) runPass();
    EXPECT_EQ(game->view.top, 0);
}

// With the console down the arrows are the console's: Up and Down scroll its
// log, and the map stays where it is; once it is up they scroll the map.
TEST_F(Editor, WithTheConsoleDownTheArrowsScrollTheConsoleNotTheMap) {
    edit(1600, 1200);
    Console& console = *theApp().console();
    for (int i = 0; i < 8; ++i) console.report("LINE %d", i);
    headless::queueChar('`');
    for (int i = 0; i < 60 && console.state() != Open; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    ASSERT_EQ(console.state(), Open);
    const int32_t bottom = console.scroll();
    for (uint32_t key : {platform::VK_UP, platform::VK_UP, platform::VK_UP}) {
        headless::holdKey(key);
        headless::queueKeyDown(key);
        runPass();
        headless::releaseKey(key);
    }
    EXPECT_EQ(console.scroll(), bottom - 3);
    for (uint32_t key : {platform::VK_DOWN, platform::VK_RIGHT, platform::VK_DOWN}) {
        headless::holdKey(key);
        headless::queueKeyDown(key);
        runPass();
        headless::releaseKey(key);
    }
    EXPECT_EQ(console.scroll(), bottom - 1);
    EXPECT_EQ(game->view.top, 0) << "Down scrolled the map under the console";
    EXPECT_EQ(game->view.left, 0) << "Right scrolled the map under the console";

    headless::queueChar('`');
    for (int i = 0; i < 60 && console.state() != Closed; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    ASSERT_EQ(console.state(), Closed);
    headless::holdKey(platform::VK_DOWN);
    headless::holdKey(platform::VK_RIGHT);
    runPass();
    runPass();
    headless::releaseAllKeys();
    EXPECT_EQ(game->view.top, 2);
    EXPECT_EQ(game->view.left, 2);
}

// A drag survives a spell of play: the release in play does nothing, and
// the next release while editing forms the platform.
TEST_F(Editor, DragLeftOpenAcrossF12EndsAtTheNextReleaseWhileEditing) {
    mouse(MessageKind::LeftDown, 100, 100);
    headless::setCursor(300, 200);
    runPass();
    game->onKeyDown(platform::VK_F12);
    mouse(MessageKind::LeftUp, 300, 200);
    EXPECT_TRUE(game->dragging);
    EXPECT_TRUE(game->platforms().empty());
    game->onKeyDown(platform::VK_F12);
    headless::setCursor(250, 180);
    runPass();
    mouse(MessageKind::LeftUp, 250, 180);
    EXPECT_FALSE(game->dragging);
    EXPECT_TRUE(logged("FORMED NEW PLATFORM 100,100 251,181"));
}

TEST_F(Editor, F12SwitchesBetweenEditingAndPlaying) {
    headless::queueKeyDown(platform::VK_F12);
    runPass();
    EXPECT_FALSE(theApp().game()->isEditing());
    EXPECT_EQ(theApp().console()->findVariable("EDIT")->getInt(), 0);
    headless::queueKeyDown(platform::VK_F12);
    runPass();
    EXPECT_TRUE(theApp().game()->isEditing());
}

// A map made in the editor, saved and loaded with the console commands.
TEST_F(Editor, SaveAndLoadThroughTheConsole) {
    const std::string name = "WORLDTEST_" + std::to_string(getpid());
    struct Cleanup {
        std::string file;
        ~Cleanup() { std::remove(resolvePath(file).c_str()); }
    } cleanup{"DATA\\MAPS\\" + name};

    drag(100, 400, 300, 430);
    drag(280, 380, 500, 430);
    // The second platform's left border inside the first one is hidden.
    const std::unique_ptr<Sprite> picture = pictureOf(*game->platforms().back());
    const Sprite* second = picture.get();
    EXPECT_EQ(second->getPixel(0, 30), kWhite);
    EXPECT_EQ(second->getPixel(0, 10), kBlack);
    mouse(MessageKind::LeftDown, 155 + 18 * 8, 580);
    mouse(MessageKind::LeftDown, 150, 350);
    headless::setCursor(420, 330);
    headless::queueChar('F');
    runPass();
    theApp().console()->execute("SAVE " + name);
    EXPECT_TRUE(logged("GAME SAVED."));
    ASSERT_TRUE(std::filesystem::exists(resolvePath(cleanup.file)));

    theApp().console()->execute("END");
    ASSERT_EQ(theApp().game(), nullptr);
    theApp().console()->execute("LOAD " + cleanup.file);
    Game* loaded = theApp().game();
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->isEditing());
    ASSERT_EQ(loaded->platforms().size(), 2u);
    EXPECT_FLOAT_EQ(loaded->platforms().front()->left, 100);
    EXPECT_FLOAT_EQ(loaded->platforms().back()->right, 501);
    ASSERT_EQ(loaded->spawnPoints.size(), 1u);
    EXPECT_FLOAT_EQ(loaded->spawnPoints[0].x, 150);
    EXPECT_FLOAT_EQ(loaded->flagHome.x, 420);
    EXPECT_FLOAT_EQ(loaded->flagHome.y, 330);
}

// The editor never makes a map that loading would refuse: at each limit the
// next platform, item spawner or spawn point is not made, and the console
// says why. How crowded a place is limits nothing.
TEST_F(Editor, NothingBeyondTheLimitsOfLoadingIsMade) {
    // Many different platforms in one place, and one more dragged over them.
    const int crowd = 200;
    for (int i = 0; i < crowd; ++i) game->addPlatform(100 + i % 16, 100 + i / 16, 140, 140, 1);
    drag(105, 105, 130, 130);
    EXPECT_EQ(game->platforms().size(), size_t(crowd + 1));
    EXPECT_EQ(formedLines(), 1u);

    mouse(MessageKind::LeftDown, 155 + 18 * 2, 580);  // an item spawner tool
    mouse(MessageKind::LeftUp, 155 + 18 * 2, 580);
    while (game->itemSpawners.size() < kMaxItemSpawners) game->itemSpawners.emplace_back();
    mouse(MessageKind::LeftDown, 300, 200);
    EXPECT_EQ(game->itemSpawners.size(), size_t(kMaxItemSpawners));
    EXPECT_TRUE(logged("ITEM SPAWNER NOT PLACED: TOO MANY ITEM SPAWNERS"));

    mouse(MessageKind::LeftDown, 155 + 18 * 8, 580);  // the spawn point tool
    mouse(MessageKind::LeftUp, 155 + 18 * 8, 580);
    game->spawnPoints.resize(kMaxSpawnPoints);
    mouse(MessageKind::LeftDown, 300, 200);
    EXPECT_EQ(game->spawnPoints.size(), size_t(kMaxSpawnPoints));
    EXPECT_TRUE(logged("SPAWN POINT NOT PLACED: TOO MANY SPAWN POINTS"));
}

// The platform count is limited as loading limits it; their area is not.
TEST_F(Editor, PlatformCountIsLimitedAndAreaIsNot) {
    edit(8192, 4882);
    for (int i = 0; i < 8; ++i) game->addPlatform(0, 0, 8192, 4882 - i, 1);
    drag(100, 100, 700, 500);
    EXPECT_EQ(game->platforms().size(), 9u);
    EXPECT_EQ(formedLines(), 1u);
    game->clearPlatforms();
    for (int i = 0; i < kMaxPlatforms; ++i) game->addPlatform(0, 0, 16, 16, 1);
    drag(100, 100, 200, 200);
    EXPECT_EQ(game->platforms().size(), size_t(kMaxPlatforms));
    EXPECT_TRUE(logged("PLATFORM NOT FORMED: TOO MANY PLATFORMS"));
}

// A loaded map keeps the view it was saved with, however wild, until
// something centres it; until then the frame, the pointer and the keys use
// that view moved inside the map, and nothing overflows.
TEST_F(Editor, AWildStoredViewIsShownInsideTheMapUntilCentred) {
    edit(1600, 1200);
    game->addPlatform(900, 100, 1000, 150, 1)->eraseCoveredEdges();
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    game->view = ViewRect{hi - 10, lo + 5, lo, hi};
    TempDir dir;
    const std::string path = dir.path() + "/WILD.MAP";
    ASSERT_TRUE(saveMapFile(*game, path));
    theApp().endGame();
    theApp().console()->execute("LOAD " + path);
    game = theApp().game();
    ASSERT_NE(game, nullptr) << theApp().console()->log().back();
    EXPECT_EQ(game->view.left, hi - 10);
    EXPECT_EQ(game->view.bottom, hi);

    // Play without spawn points: nobody centres the view. The shown part is
    // the one at the map's top edge, as far right as the map goes.
    for (int i = 0; i < 3; ++i) runPass();
    EXPECT_EQ(game->view.left, hi - 10) << "the stored view stays as stored";
    EXPECT_EQ(headless::presentedPixel(100, 100), 0u) << "the platform's corner at (900, 100)";
    EXPECT_EQ(headless::presentedPixel(150, 125), 0xFFFFFFu);

    headless::queueKeyDown(platform::VK_F12);
    runPass();
    ASSERT_TRUE(game->isEditing());
    headless::setCursor(30, 40);
    headless::queueChar('F');
    runPass();
    EXPECT_FLOAT_EQ(game->flagPos.x, 830);
    EXPECT_FLOAT_EQ(game->flagPos.y, 40);
    drag(200, 300, 260, 340);
    ASSERT_EQ(game->platforms().size(), 2u);
    EXPECT_FLOAT_EQ(game->platforms().back()->left, 1000);
    EXPECT_FLOAT_EQ(game->platforms().back()->top, 300);

    headless::holdKey(platform::VK_LEFT);
    headless::holdKey(platform::VK_UP);
    runPass();
    headless::releaseAllKeys();
    EXPECT_EQ(game->view.left, 799) << "scrolling starts from the view as shown";
    EXPECT_EQ(game->view.right, 1599);
    EXPECT_EQ(game->view.top, 0);
    EXPECT_EQ(game->view.bottom, 600);
}

TEST_F(Editor, ADamagedMapIsRefusedByLoad) {
    theApp().endGame();
    TempDir dir;
    const std::string path = dir.write("BAD.MAP", std::vector<uint8_t>(60, 0));
    theApp().console()->execute("LOAD " + path);
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_TRUE(logged("MAP FILE " + path + " IS DAMAGED: MAP TOO SMALL"));
}

}  // namespace
