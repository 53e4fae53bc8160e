// The editor's view aids driven through the whole program on the headless
// backend: the grid, the guides on the map's grid, Shift+arrow scrolling, the
// tool's name on the bar and the flag and capture point while CTF is off.
#include <gtest/gtest.h>

#include <string>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/edit_history.h"
#include "game/game.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "test_support.h"

namespace {

using platform::MessageKind;

uint32_t toScreenRgb(ColourRef c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

class EditorGrid : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        g_ai = 0;
        theApp().console()->execute("EDIT 1600 1200");
        game = theApp().game();
        ASSERT_NE(game, nullptr);
        white = toScreenRgb(kWhite);
    }
    void TearDown() override { freshProgram(); }
    void key(uint32_t vk) {
        headless::queueKeyDown(vk);
        runPass();
    }
    // A screen column holds the grid's grey from top to the bar, away from
    // the guide lines.
    bool gridColumn(int x) const {
        for (int y = 20; y < 560; y += 7)
            if (headless::presentedPixel(x, y) == white) return false;
        return true;
    }
    bool gridRow(int y) const {
        for (int x = 20; x < 780; x += 7)
            if (headless::presentedPixel(x, y) == white) return false;
        return true;
    }

    Game* game = nullptr;
    uint32_t white = 0;
};

// The grid follows the map at any scroll: with the view at 5,3 the map's
// x = 16 is the screen's x = 11.
TEST_F(EditorGrid, GShowsTheMapsGridAndHidesItAgain) {
    game->view = ViewRect{5, 3, 805, 603};
    headless::setCursor(790, 10);
    runPass();
    EXPECT_FALSE(gridColumn(11)) << "hidden at start";
    key('G');
    EXPECT_TRUE(gridColumn(11));
    EXPECT_TRUE(gridColumn(27));
    EXPECT_FALSE(gridColumn(10));
    EXPECT_FALSE(gridColumn(12));
    EXPECT_TRUE(gridRow(13));
    EXPECT_FALSE(gridRow(12));
    EXPECT_FALSE(gridRow(14));
    key('G');
    EXPECT_FALSE(gridColumn(11));
}

// The grid takes only white pixels: a border on a grid line keeps its black.
TEST_F(EditorGrid, TheGridLeavesPlatformBordersOnItsLines) {
    game->edits->addPlatform(400, 200, 601, 241);
    headless::setCursor(790, 10);
    key('G');
    const uint32_t border = headless::presentedPixel(500, 200);  // off the grid's columns
    ASSERT_NE(border, white);
    EXPECT_EQ(headless::presentedPixel(400, 220), border) << "the left border, on x = 400";
    EXPECT_EQ(headless::presentedPixel(500, 240), border) << "the bottom border, on y = 240";
    EXPECT_EQ(headless::presentedPixel(399, 220), white) << "beside the grid's column";
}

// The Ctrl guides cross where a snapped drag would land on the map.
TEST_F(EditorGrid, CtrlGuidesSnapToTheMapsGrid) {
    game->view = ViewRect{5, 3, 805, 603};
    headless::holdKey(platform::VK_CONTROL);
    headless::setCursor(437, 253);  // the map's 442,256 snaps to 432,256
    runPass();
    const Sprite* vBar = assets::vBar;
    const Sprite* hBar = assets::hBar;
    ASSERT_TRUE(vBar && hBar);
    auto column = [&](int x) {
        for (int j = 0; j < 500; ++j) {
            const ColourRef c = vBar->getPixel(0, j);
            if (c != kColourKey && headless::presentedPixel(x, j) != toScreenRgb(c)) return false;
        }
        return true;
    };
    EXPECT_TRUE(column(427));
    EXPECT_FALSE(column(432)) << "the screen's grid is not the map's";
    bool row = true;
    for (int i = 0; i < 400; ++i) {
        const ColourRef c = hBar->getPixel(i, 0);
        if (c != kColourKey && headless::presentedPixel(i, 253) != toScreenRgb(c)) row = false;
    }
    EXPECT_TRUE(row);
}

struct ScrollCase {
    const char* what;
    ViewRect from;
    uint32_t key;
    ViewRect to;
};

TEST_F(EditorGrid, ShiftArrowsScrollSixteenWithinTheMap) {
    const ScrollCase cases[] = {
        {"right", {0, 0, 800, 600}, platform::VK_RIGHT, {16, 0, 816, 600}},
        {"down", {0, 0, 800, 600}, platform::VK_DOWN, {0, 16, 800, 616}},
        {"left to the edge", {10, 0, 810, 600}, platform::VK_LEFT, {0, 0, 800, 600}},
        {"left, 16 from the edge", {16, 0, 816, 600}, platform::VK_LEFT, {0, 0, 800, 600}},
        {"up, 17 from the edge", {0, 17, 800, 617}, platform::VK_UP, {0, 1, 800, 601}},
        {"right to the edge", {795, 0, 1595, 600}, platform::VK_RIGHT, {800, 0, 1600, 600}},
        {"down to the edge", {0, 590, 800, 1190}, platform::VK_DOWN, {0, 600, 800, 1200}},
    };
    headless::holdKey(platform::VK_SHIFT);
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.what);
        game->view = c.from;
        headless::holdKey(c.key);
        runPass();
        headless::releaseKey(c.key);
        EXPECT_EQ(game->view.left, c.to.left);
        EXPECT_EQ(game->view.top, c.to.top);
        EXPECT_EQ(game->view.right, c.to.right);
        EXPECT_EQ(game->view.bottom, c.to.bottom);
    }
}

// The strip a 16-pixel scroll brings in shows its platforms at once.
TEST_F(EditorGrid, AFastScrollShowsThePlatformsItBringsIn) {
    game->edits->addPlatform(804, 100, 900, 200);
    headless::setCursor(10, 10);
    runPass();
    headless::holdKey(platform::VK_SHIFT);
    headless::holdKey(platform::VK_RIGHT);
    runPass();
    headless::releaseAllKeys();
    ASSERT_EQ(game->view.left, 16);
    EXPECT_NE(headless::presentedPixel(804 - 16, 150), white) << "the platform's left border";
}

// The bar names the tools without an icon; the slots stay as they were.
TEST_F(EditorGrid, TheBarNamesThePlatformAndSelectTools) {
    auto nameShown = [&](const char* name) {
        // The console font's glyphs of the name, drawn where the bar shows it.
        Sprite expected(theApp().display(), 800, 600);
        expected.fill(kWhite);
        theApp().console()->font().drawText(name, &expected, 155, 562);
        int glyphPixels = 0;
        for (int y = 562; y < 571; ++y)
            for (int x = 155; x < 155 + 8 * 8; ++x) {
                if (expected.getPixel(x, y) == kWhite) continue;
                ++glyphPixels;
                if (headless::presentedPixel(x, y) != toScreenRgb(expected.getPixel(x, y)))
                    return false;
            }
        return glyphPixels > 0;
    };
    headless::setCursor(700, 100);
    runPass();
    EXPECT_TRUE(nameShown("PLATFORM"));
    key('V');
    EXPECT_TRUE(nameShown("SELECT"));
    key('V');
    headless::setCursor(155 + 18 * 2, 580);
    headless::queueMessage(MessageKind::LeftDown);
    runPass();
    headless::setCursor(700, 100);
    runPass();
    EXPECT_FALSE(nameShown("PLATFORM"));
    EXPECT_FALSE(nameShown("SELECT"));
}

// With CTF off the editor still shows the flag and the capture point, each
// labelled UNUSED; with CTF on, as in play, without the label; in play with
// CTF off, not at all.
TEST_F(EditorGrid, FlagAndCapturePointShowWhateverCtfIs) {
    game->flagPos = game->flagHome = FloatPoint{400, 300};
    game->capturePoint = FloatPoint{200, 300};
    auto drawnNear = [&](FloatPoint p) {
        const Sprite* canvas = game->canvas();
        for (int y = int(p.y) - 8; y < int(p.y) + 8; ++y)
            for (int x = int(p.x) - 8; x < int(p.x) + 8; ++x)
                if (canvas->getPixel(x, y) != kWhite) return true;
        return false;
    };
    auto labelled = [&](FloatPoint p) {
        const Sprite* canvas = game->canvas();
        for (int y = int(p.y) + 12; y < int(p.y) + 21; ++y)
            for (int x = int(p.x) - 24; x < int(p.x) + 24; ++x)
                if (canvas->getPixel(x, y) != kWhite) return true;
        return false;
    };
    headless::setCursor(700, 500);
    g_ctf = 0;
    runPass();
    EXPECT_TRUE(drawnNear(game->flagPos));
    EXPECT_TRUE(drawnNear(game->capturePoint));
    EXPECT_TRUE(labelled(game->flagPos));
    EXPECT_TRUE(labelled(game->capturePoint));

    g_ctf = 1;
    runPass();
    EXPECT_TRUE(drawnNear(game->flagPos));
    EXPECT_TRUE(drawnNear(game->capturePoint));
    EXPECT_FALSE(labelled(game->flagPos));
    EXPECT_FALSE(labelled(game->capturePoint));

    g_ctf = 0;
    game->onKeyDown(platform::VK_F12);
    runPass();
    EXPECT_FALSE(drawnNear(game->flagPos));
    EXPECT_FALSE(drawnNear(game->capturePoint));
}

}  // namespace

namespace {

// The middle button drags the map: the map point under the pointer at the
// press stays under it, within the map's edges, until the button is let go.
TEST_F(EditorGrid, MiddleDragPansTheView) {
    game->edits->addPlatform(850, 100, 900, 200);
    headless::setCursor(400, 300);
    headless::queueMessage(MessageKind::MiddleDown);
    runPass();
    headless::setCursor(300, 250);
    runPass();
    EXPECT_EQ(game->view.left, 100);
    EXPECT_EQ(game->view.top, 50);
    EXPECT_EQ(game->view.right, 900);
    EXPECT_NE(game->canvas()->getPixel(850, 150), kWhite) << "canvas";
    EXPECT_NE(headless::presentedPixel(850 - 100, 150 - 50), white) << "the platform brought in";
    headless::setCursor(0, 0);
    runPass();
    EXPECT_EQ(game->view.left, 400);
    EXPECT_EQ(game->view.top, 300);

    game->view = ViewRect{700, 500, 1500, 1100};
    headless::setCursor(400, 300);
    headless::queueMessage(MessageKind::MiddleUp);
    runPass();
    headless::queueMessage(MessageKind::MiddleDown);
    runPass();
    headless::setCursor(0, 0);
    runPass();
    EXPECT_EQ(game->view.left, 800) << "the map's right edge";
    EXPECT_EQ(game->view.top, 600) << "the map's bottom edge";
    headless::setCursor(799, 599);  // from the press: 700 - 399, 500 - 299
    runPass();
    EXPECT_EQ(game->view.left, 301);
    EXPECT_EQ(game->view.top, 201);

    headless::queueMessage(MessageKind::MiddleUp);
    runPass();
    headless::setCursor(400, 300);
    runPass();
    EXPECT_EQ(game->view.left, 301) << "let go: the view stays";

    game->onKeyDown(platform::VK_F12);
    headless::queueMessage(MessageKind::MiddleDown);
    runPass();
    EXPECT_FALSE(game->panning()) << "only while editing";
}

}  // namespace
