// The editor's zoom driven through the whole program on the headless
// backend: the wheel, the middle button, the arrows and the 0 key as
// messages and held keys, then every editing action checked at the map
// point the zoomed screen shows under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/editor_select.h"
#include "game/game.h"
#include "game/platform.h"
#include "platform/headless/headless.h"
#include "test_support.h"

namespace {

using platform::MessageKind;

// The grey beyond the map, as 16-bit colour presents it too.
bool offMap(uint32_t pixel) {
    for (int shift : {0, 8, 16}) {
        const uint32_t c = (pixel >> shift) & 0xFF;
        if (c < 0x7C || c > 0x88) return false;
    }
    return true;
}
constexpr uint32_t kDelete = 46;

class EditorZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        g_ai = 0;
    }
    void TearDown() override { freshProgram(); }

    Game* edit(int width, int height) {
        theApp().console()->execute("EDIT " + std::to_string(width) + " " + std::to_string(height));
        game = theApp().game();
        EXPECT_NE(game, nullptr);
        return game;
    }
    void mouse(MessageKind kind, int x, int y) {
        headless::setCursor(x, y);
        headless::queueMessage(kind);
        runPass();
    }
    void click(int x, int y) {
        mouse(MessageKind::LeftDown, x, y);
        mouse(MessageKind::LeftUp, x, y);
    }
    void drag(int x1, int y1, int x2, int y2) {
        mouse(MessageKind::LeftDown, x1, y1);
        headless::setCursor(x2, y2);
        runPass();
        mouse(MessageKind::LeftUp, x2, y2);
    }
    void wheel(int x, int y, int notches) {
        headless::setCursor(x, y);
        headless::queueWheel(notches);
        runPass();
    }
    void key(uint32_t vk) {
        headless::queueKeyDown(vk);
        runPass();
    }
    bool logged(const std::string& line) const {
        const std::vector<std::string>& log = theApp().console()->log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    Game* game = nullptr;
};

// From the scale that shows the whole map to 4x, and no further either way;
// a map no larger than the window does not zoom out at all.
TEST_F(EditorZoomTest, TheWheelZoomsFromTheWholeMapToFourTimes) {
    const struct {
        int width, height;
        double least;
    } maps[] = {
        {2000, 1200, 0.4},  // wider than the window's aspect: the width fits
        {1600, 1200, 0.5},  // a level's own scale
        {1000, 3000, 0.2},  // taller: the height fits
        {800, 600, 1.0},    // the window's size
        {8192, 4800, 800.0 / 8192},
    };
    for (const auto& m : maps) {
        SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height));
        edit(m.width, m.height);
        EXPECT_DOUBLE_EQ(game->leastEditorScale(), m.least);
        wheel(400, 300, -1);
        if (m.least < 1) {
            EXPECT_LT(game->zoom.scale, 1);
        }
        wheel(400, 300, -40);
        EXPECT_DOUBLE_EQ(game->zoom.scale, m.least) << "the whole map in the window";
        EXPECT_LE(game->screenX(m.width), 800);
        EXPECT_LE(game->screenY(m.height), 600);
        EXPECT_TRUE(game->screenX(m.width) == 800 || game->screenY(m.height) == 600);
        wheel(400, 300, -1);
        EXPECT_DOUBLE_EQ(game->zoom.scale, m.least) << "no further out";
        // One notch back in leaves the least scale at once.
        wheel(400, 300, 1);
        if (m.least < 1) {
            EXPECT_GT(game->zoom.scale, m.least);
        }
        wheel(400, 300, 40);
        EXPECT_DOUBLE_EQ(game->zoom.scale, 4);
        wheel(400, 300, 1);
        EXPECT_DOUBLE_EQ(game->zoom.scale, 4) << "no further in";
        wheel(400, 300, -1);
        EXPECT_LT(game->zoom.scale, 4);
        theApp().endGame();
    }
}

TEST_F(EditorZoomTest, ZoomKeepsTheMapPointUnderThePointer) {
    edit(1600, 1200);
    game->centreView(800, 600);  // view 400,300
    const IntPoint before = game->editorPoint(250, 130);
    EXPECT_EQ(before.x, 650);
    EXPECT_EQ(before.y, 430);
    for (int notches : {1, 1, 2, -3, -1, -1}) {
        wheel(250, 130, notches);
        const IntPoint p = game->editorPoint(250, 130);
        EXPECT_EQ(p.x, before.x) << game->zoom.scale;
        EXPECT_EQ(p.y, before.y) << game->zoom.scale;
    }
    // 0 goes back to 1:1 about the pointer too.
    wheel(250, 130, 3);
    key('0');
    EXPECT_DOUBLE_EQ(game->zoom.scale, 1);
    EXPECT_EQ(game->view.left, 400);
    EXPECT_EQ(game->view.top, 300);
}

// At 4x the map point is the pointer over four; at the least scale, the
// pointer over it. The platform formed, the spawn point placed and the
// flag put are where the screen shows them.
TEST_F(EditorZoomTest, DrawingAndPlacingLandOnTheMapPointAtBothEnds) {
    edit(2000, 1200);
    wheel(0, 0, 4);  // 4x about the top-left corner: the view stays at 0,0
    ASSERT_DOUBLE_EQ(game->zoom.scale, 4);
    drag(100, 100, 180, 164);
    EXPECT_TRUE(logged("FORMED NEW PLATFORM 25,25 46,42"));
    headless::holdKey(platform::VK_CONTROL);
    drag(140, 260, 400, 400);  // 35,65 to 100,100, snapped
    headless::releaseKey(platform::VK_CONTROL);
    EXPECT_TRUE(logged("FORMED NEW PLATFORM 32,64 97,97"));

    wheel(0, 0, -20);
    ASSERT_DOUBLE_EQ(game->zoom.scale, 0.4);
    drag(100, 100, 300, 200);
    EXPECT_TRUE(logged("FORMED NEW PLATFORM 250,250 751,501"));
    click(299, 580);  // the spawn point's slot on the bar
    click(600, 420);
    ASSERT_EQ(game->spawnPoints.size(), 1u);
    EXPECT_FLOAT_EQ(game->spawnPoints[0].x, 1500);
    EXPECT_FLOAT_EQ(game->spawnPoints[0].y, 1050);
    headless::setCursor(799, 479);
    headless::queueChar('F');
    runPass();
    EXPECT_FLOAT_EQ(game->flagHome.x, 1997) << "799 / 0.4, the last map column shown";
    EXPECT_FLOAT_EQ(game->flagHome.y, 1197);

    // A right click at the spawn point's place on the screen removes it and
    // the platform under it.
    mouse(MessageKind::RightDown, 600, 420);
    mouse(MessageKind::RightUp, 600, 420);
    EXPECT_TRUE(game->spawnPoints.empty());
    mouse(MessageKind::RightDown, 200, 150);
    EXPECT_EQ(game->platforms().size(), 2u) << "the one about 500,375 went";
}

// Select, move, resize and delete at 2x with the view away from the map's
// corner: every map point is the screen's over two plus the view's.
TEST_F(EditorZoomTest, TheSelectToolWorksAtTheMapPointWhenZoomed) {
    edit(1600, 1200);
    game->addPlatform(600, 400, 700, 450, 1);
    auto p = [this] { return game->platforms().front(); };
    game->centreView(800, 600);  // view 400,300
    wheel(0, 0, 2);
    ASSERT_DOUBLE_EQ(game->zoom.scale, 2);
    EXPECT_EQ(game->editorPoint(0, 0).x, 400);
    key('V');
    click(2 * (650 - 400), 2 * (420 - 300));
    ASSERT_EQ(game->selection->platforms().size(), 1u);

    drag(500, 240, 540, 260);  // 20,10 on the map
    EXPECT_FLOAT_EQ(p()->left, 620);
    EXPECT_FLOAT_EQ(p()->top, 410);
    // The right border (now at 720) dragged 30 screen pixels: 15 on the map.
    drag(2 * (720 - 400), 2 * (430 - 300), 2 * (720 - 400) + 30, 2 * (430 - 300));
    EXPECT_EQ(p()->width, 115);
    key(kDelete);
    EXPECT_TRUE(game->platforms().empty());
    headless::holdKey(platform::VK_CONTROL);
    key('Z');
    headless::releaseKey(platform::VK_CONTROL);
    ASSERT_EQ(game->platforms().size(), 1u);
    EXPECT_EQ(game->platforms().front()->width, 115);
}

// The middle drag holds the map point it grabbed; the arrows scroll the
// zoomed view by the screen's pixels; both stop at the map's edges.
TEST_F(EditorZoomTest, PanAndScrollMoveTheZoomedView) {
    edit(1600, 1200);
    wheel(0, 0, 2);  // 2x at 0,0: 400x300 of the map shown
    mouse(MessageKind::MiddleDown, 400, 300);
    headless::setCursor(200, 100);
    runPass();
    EXPECT_DOUBLE_EQ(game->zoom.left, 100);
    EXPECT_DOUBLE_EQ(game->zoom.top, 100);
    headless::setCursor(0, 0);
    runPass();
    for (int i = 0; i < 3; ++i) {  // 399.5 by 299.5 each, up to the edges
        mouse(MessageKind::MiddleDown, 799, 599);
        headless::setCursor(0, 0);
        runPass();
        mouse(MessageKind::MiddleUp, 0, 0);
    }
    EXPECT_DOUBLE_EQ(game->zoom.left, 1200) << "1600 - 800 / 2: the right edge";
    EXPECT_DOUBLE_EQ(game->zoom.top, 900);

    headless::holdKey(platform::VK_LEFT);
    runPass();
    EXPECT_DOUBLE_EQ(game->zoom.left, 1199.5);
    headless::holdKey(platform::VK_SHIFT);
    runPass();
    EXPECT_DOUBLE_EQ(game->zoom.left, 1191.5);
    headless::releaseKey(platform::VK_SHIFT);
    headless::releaseKey(platform::VK_LEFT);
    headless::holdKey(platform::VK_DOWN);
    runPass();
    EXPECT_DOUBLE_EQ(game->zoom.top, 900) << "the bottom edge";
    headless::releaseKey(platform::VK_DOWN);

    // Space centres the zoomed view on the pointer's map point.
    headless::setCursor(0, 0);
    key(platform::VK_SPACE);
    EXPECT_DOUBLE_EQ(game->zoom.left, 1191 - 200);
    EXPECT_DOUBLE_EQ(game->zoom.top, 900 - 150);
}

// The zoomed editor shows the whole map with the ground beyond it; play is
// always 1:1, and the zoom is there again back in the editor.
TEST_F(EditorZoomTest, PlayIsAlwaysOneToOne) {
    edit(2000, 1200);
    wheel(400, 300, -20);
    ASSERT_DOUBLE_EQ(game->zoom.scale, 0.4);
    runPass();
    EXPECT_TRUE(offMap(headless::presentedPixel(100, 540))) << "below the map's 480 rows";
    EXPECT_EQ(headless::presentedPixel(100, 470), 0xFFFFFFu) << "the map's ground";
    key(platform::VK_F12);
    ASSERT_FALSE(game->isEditing());
    runPass();
    EXPECT_FALSE(offMap(headless::presentedPixel(100, 540)));
    headless::setCursor(250, 130);
    wheel(250, 130, 2);
    EXPECT_DOUBLE_EQ(game->zoom.scale, 0.4) << "the wheel does nothing in play";
    key(platform::VK_F12);
    runPass();
    EXPECT_TRUE(offMap(headless::presentedPixel(100, 540)));
}

// A press takes Ctrl and Shift from its message: Ctrl let go before the
// pass that takes the press still snaps its drag, and Shift held after a
// click that came without it does not add to the selection.
TEST_F(EditorZoomTest, ClicksTakeTheirModifiersFromTheirMessage) {
    edit(1600, 1200);
    headless::setCursor(37, 45);
    headless::holdKey(platform::VK_CONTROL);
    headless::queueMessage(MessageKind::LeftDown);
    headless::releaseKey(platform::VK_CONTROL);
    runPass();
    EXPECT_EQ(game->dragStart.x, 32);
    EXPECT_EQ(game->dragStart.y, 32);
    mouse(MessageKind::LeftUp, 37, 45);

    game->addPlatform(100, 100, 200, 200, 1);
    game->addPlatform(300, 100, 400, 200, 1);
    key('V');
    click(150, 150);
    headless::setCursor(350, 150);
    headless::queueMessage(MessageKind::LeftDown);
    headless::holdKey(platform::VK_SHIFT);
    runPass();
    mouse(MessageKind::LeftUp, 350, 150);
    headless::releaseKey(platform::VK_SHIFT);
    EXPECT_EQ(game->selection->platforms().size(), 1u) << "the click came without Shift";
    headless::holdKey(platform::VK_SHIFT);
    headless::queueMessage(MessageKind::LeftDown);
    headless::releaseKey(platform::VK_SHIFT);
    runPass();
    mouse(MessageKind::LeftUp, 350, 150);
    EXPECT_EQ(game->selection->platforms().size(), 0u) << "Shift+click took it out";
}

// Every message of the mouse carries the modifiers held when it is queued;
// characters and the quit request carry none.
TEST(HeadlessMessages, MouseMessagesCarryTheModifiersHeld) {
    freshProgram();
    headless::holdKey(platform::VK_CONTROL);
    headless::holdKey(platform::VK_SHIFT);
    const MessageKind kinds[] = {MessageKind::LeftDown,   MessageKind::LeftUp,
                                 MessageKind::RightDown,  MessageKind::RightUp,
                                 MessageKind::MiddleDown, MessageKind::MiddleUp,
                                 MessageKind::Wheel,      MessageKind::KeyDown,
                                 MessageKind::Char,       MessageKind::Quit};
    for (MessageKind k : kinds) headless::queueMessage(k, 7);
    headless::releaseAllKeys();
    headless::queueWheel(-2);
    platform::Message m;
    for (MessageKind k : kinds) {
        ASSERT_TRUE(platform::backend().takeMessage(m));
        EXPECT_EQ(m.kind, k);
        const bool carries = k != MessageKind::Char && k != MessageKind::Quit;
        EXPECT_EQ(m.modifiers, carries ? platform::kModCtrl | platform::kModShift : 0u) << int(k);
    }
    ASSERT_TRUE(platform::backend().takeMessage(m));
    EXPECT_EQ(m.kind, MessageKind::Wheel);
    EXPECT_EQ(int32_t(m.code), -2);
    EXPECT_EQ(m.modifiers, 0u);
    freshProgram();
}

}  // namespace
