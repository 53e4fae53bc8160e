// The editor's map properties panel (P) driven through the whole program on
// the headless backend: keys and clicks as messages, the values read back
// from the world, the console and the file SAVE writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/map_files.h"
#include "console/console.h"
#include "game/edit_history.h"
#include "game/editor_properties.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using platform::MessageKind;
using Row = EditorProperties::Row;

class EditorPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        g_ai = 0;
        edit(1600, 1200);
    }
    void TearDown() override {
        std::remove(resolvePath(path).c_str());
        freshProgram();
    }

    void edit(int width, int height) {
        if (theApp().game()) theApp().endGame();
        theApp().console()->execute("EDIT " + std::to_string(width) + " " + std::to_string(height));
        game = theApp().game();
        ASSERT_NE(game, nullptr);
    }
    void key(uint32_t vk) {
        headless::queueKeyDown(vk);
        runPass();
    }
    void shiftKey(uint32_t vk) {
        headless::holdKey(platform::VK_SHIFT);
        key(vk);
        headless::releaseKey(platform::VK_SHIFT);
    }
    void click(const Rect& r) { clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    void clickAt(int x, int y) {
        headless::setCursor(x, y);
        headless::queueMessage(MessageKind::LeftDown);
        runPass();
        headless::queueMessage(MessageKind::LeftUp);
        runPass();
    }
    // Opens the panel on the row.
    void choose(Row row) {
        if (!panel().isOpen()) key('P');
        while (panel().row() != row) key(platform::VK_DOWN);
    }
    EditorProperties& panel() { return *game->properties; }
    size_t steps() const { return game->edits->undoSteps(); }
    int32_t consoleCtf() const { return g_ctf; }

    Game* game = nullptr;
    std::string path = "DATA\\MAPS\\PROPERTIES_" + std::to_string(getpid()) + ".MAP";
};

TEST_F(EditorPropertiesTest, POpensAndClosesThePanelOverTheEditor) {
    const Rect a = EditorProperties::area();
    runPass();
    const uint32_t before = headless::presentedPixel(a.left + 3, a.bottom - 3);
    key('P');
    EXPECT_TRUE(panel().isOpen());
    EXPECT_EQ(headless::presentedPixel(a.left, a.top), 0u) << "the box's edge";
    EXPECT_NE(headless::presentedPixel(a.left + 3, a.bottom - 3), before) << "its face";
    key(platform::VK_RETURN);
    EXPECT_FALSE(panel().isOpen());
    key('P');
    key('P');
    EXPECT_FALSE(panel().isOpen());
    EXPECT_EQ(headless::presentedPixel(a.left + 3, a.bottom - 3), before);
    EXPECT_EQ(steps(), 0u) << "opening and closing is no edit";
}

// Each row stops at both of its bounds: the press past a bound changes
// nothing and makes no undo step; the press back is one step again.
TEST_F(EditorPropertiesTest, EveryRowKeepsWithinItsBounds) {
    const struct {
        Row row;
        int32_t least, most, step;
    } rows[] = {
        {EditorProperties::kWidth, 800, 8192, 16}, {EditorProperties::kHeight, 600, 8192, 16},
        {EditorProperties::kMaxClients, 1, 64, 1}, {EditorProperties::kFragLimit, 1, 999, 1},
        {EditorProperties::kFpc, 0, 999, 1},       {EditorProperties::kCtf, 0, 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.row));
        edit(1600, 1200);  // a history of its own, far from its 200 steps
        choose(r.row);
        // Shift moves ten steps a press.
        const int32_t start = panel().value(r.row);
        shiftKey(platform::VK_LEFT);
        EXPECT_EQ(panel().value(r.row), std::max(start - 10 * r.step, r.least));
        for (int i = 0; i < 200 && panel().value(r.row) > r.least; ++i) shiftKey(platform::VK_LEFT);
        ASSERT_EQ(panel().value(r.row), r.least);
        size_t before = steps();
        key(platform::VK_LEFT);
        EXPECT_EQ(panel().value(r.row), r.least);
        EXPECT_EQ(steps(), before) << "no step at the least value";
        key(platform::VK_RIGHT);
        EXPECT_EQ(panel().value(r.row), r.least + r.step);
        EXPECT_EQ(steps(), before + 1);

        for (int i = 0; i < 200 && panel().value(r.row) < r.most; ++i) shiftKey(platform::VK_RIGHT);
        ASSERT_EQ(panel().value(r.row), r.most);
        before = steps();
        key(platform::VK_RIGHT);
        EXPECT_EQ(panel().value(r.row), r.most);
        EXPECT_EQ(steps(), before) << "no step at the most value";
        key(platform::VK_LEFT);
        EXPECT_EQ(panel().value(r.row), r.most - r.step);
        EXPECT_EQ(steps(), before + 1);
    }
}

// A map may hold 40000000 pixels: a wide map's height stops below 8192.
TEST_F(EditorPropertiesTest, TheSizeKeepsTheMapWithinItsPixels) {
    edit(8192, 600);
    EXPECT_EQ(panel().most(EditorProperties::kHeight), 4882);
    choose(EditorProperties::kHeight);
    for (int i = 0; i < 40; ++i) shiftKey(platform::VK_RIGHT);
    EXPECT_EQ(game->mapHeight(), 4882);
    EXPECT_EQ(panel().most(EditorProperties::kWidth), 8192);
    edit(800, 4882);
    EXPECT_EQ(panel().most(EditorProperties::kWidth), 8192);
}

// The buttons change their row by one step; a click elsewhere on the box
// does nothing, one beside it edits as ever.
TEST_F(EditorPropertiesTest, TheButtonsChangeTheirRow) {
    key('P');
    click(EditorProperties::plusButton(EditorProperties::kMaxClients));
    click(EditorProperties::plusButton(EditorProperties::kMaxClients));
    EXPECT_EQ(game->maxClients(), 3);
    EXPECT_EQ(panel().row(), EditorProperties::kMaxClients);
    click(EditorProperties::minusButton(EditorProperties::kWidth));
    EXPECT_EQ(game->mapWidth(), 1584);
    click(EditorProperties::plusButton(EditorProperties::kCtf));
    EXPECT_EQ(consoleCtf(), 1) << "the console's CTF follows";
    EXPECT_EQ(steps(), 4u);

    const Rect a = EditorProperties::area();
    clickAt(a.left + 5, a.top + 5);
    EXPECT_EQ(steps(), 4u);
    EXPECT_TRUE(game->platforms().empty());
    game->editorTool = 8;  // the spawn point
    clickAt(100, 100);
    EXPECT_EQ(game->spawnPoints.size(), 1u);
}

// While the panel is open the arrows are its own: the view stays.
TEST_F(EditorPropertiesTest, TheArrowsDoNotScrollWhileItIsOpen) {
    key('P');
    headless::holdKey(platform::VK_RIGHT);
    runPass();
    runPass();
    headless::releaseKey(platform::VK_RIGHT);
    runPass();
    EXPECT_EQ(game->usableView().left, 0);
    key('P');
    headless::holdKey(platform::VK_RIGHT);
    runPass();
    headless::releaseKey(platform::VK_RIGHT);
    EXPECT_GT(game->usableView().left, 0);
}

// Every change is a step of undo and redo, the console's CTF included, and
// the file saved holds what the panel shows.
TEST_F(EditorPropertiesTest, ChangesAreUndoneRedoneAndSaved) {
    choose(EditorProperties::kFragLimit);
    key(platform::VK_LEFT);
    choose(EditorProperties::kFpc);
    key(platform::VK_RIGHT);
    choose(EditorProperties::kCtf);
    key(platform::VK_RIGHT);
    choose(EditorProperties::kHeight);
    key(platform::VK_RIGHT);
    EXPECT_EQ(game->fragLimit(), 11);
    EXPECT_EQ(game->fragsPerCapture(), 3);
    EXPECT_EQ(consoleCtf(), 1);
    EXPECT_EQ(game->mapHeight(), 1216);
    ASSERT_EQ(steps(), 4u);

    theApp().console()->execute("SAVE " + path.substr(std::string("DATA\\MAPS\\").size()));
    Game loaded(1, false, platform::clockMs());
    ASSERT_EQ(loadMapFile(loaded, path), MapLoadResult::Loaded) << loaded.loadError;
    EXPECT_EQ(loaded.fragLimit(), 11);
    EXPECT_EQ(loaded.fragsPerCapture(), 3);
    EXPECT_EQ(loaded.setting(kSettingCtf), 1);
    EXPECT_EQ(loaded.mapHeight(), 1216);

    key('P');  // closed: Ctrl+Z is the editor's as ever
    headless::holdKey(platform::VK_CONTROL);
    key('Z');
    EXPECT_EQ(game->mapHeight(), 1200);
    key('Z');
    EXPECT_EQ(consoleCtf(), 0);
    runPass();
    EXPECT_EQ(game->setting(kSettingCtf), 0) << "the next frame runs with it";
    key('Z');
    EXPECT_EQ(game->fragsPerCapture(), 2);
    key('Z');
    EXPECT_EQ(game->fragLimit(), 12);
    key('Y');
    key('Y');
    key('Y');
    headless::releaseKey(platform::VK_CONTROL);
    EXPECT_EQ(consoleCtf(), 1);
    EXPECT_EQ(game->fragsPerCapture(), 3);
    EXPECT_EQ(game->mapHeight(), 1200);
}

}  // namespace
