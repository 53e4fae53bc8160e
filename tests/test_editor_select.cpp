// The editor's select tool driven as a map maker drives it: the cursor,
// buttons and keys go through the whole program on the headless backend, and
// the map is read back from the world and from the file SAVE writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/map_files.h"
#include "console/console.h"
#include "game/edit_history.h"
#include "game/editor_select.h"
#include "game/game.h"
#include "game/platform.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using platform::MessageKind;

// The virtual-key code that key() queues for the Delete key.
constexpr uint32_t kDelete = 46;
// A height inside the tool bar. A slot is hit at x = 155 + 18 * tool, so tool 5 is at 245.
constexpr int kBarY = 580;

// The edges as a platform stores them: left and top are its first pixels, right and bottom lie one
// past its last, so 100,100 200,150 covers x 100..199 and y 100..149.
struct Box {
    float left, top, right, bottom;
    // Exact comparison will do, as the tests expect whole-number coordinates.
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Lets gtest print the edges when a comparison fails. It must stay in Box's namespace, where the
// lookup by argument type finds it.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.left << "," << b.top << " " << b.right << "," << b.bottom;
}

Box boxOf(const Platform* p) { return Box{p->left, p->top, p->right, p->bottom}; }

// Keeps the platforms' list order, so comparing two results checks the order as well as the edges.
std::vector<Box> platformBoxes(const Game& g) {
    std::vector<Box> boxes;
    for (const Platform* p : g.platforms()) boxes.push_back(boxOf(p));
    return boxes;
}

// Drives the program one pass at a time: a helper sets the cursor or held keys, queues a message
// and runs the pass that takes it. Tests then read the world through game, or the file through
// saved().
class EditorSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        g_ai = 0;
        theApp().console()->execute("EDIT 1600 1200");
        game = theApp().game();
        ASSERT_NE(game, nullptr);
    }
    // The file's removal may fail, as not every test saves; the result is ignored on purpose.
    void TearDown() override {
        std::remove(resolvePath(path).c_str());
        freshProgram();
    }

    // The cursor is placed before the message is queued, so the pass that takes the message finds
    // it there.
    void mouse(MessageKind kind, int x, int y) {
        headless::setCursor(x, y);
        headless::queueMessage(kind);
        runPass();
    }
    void click(int x, int y) {
        mouse(MessageKind::LeftDown, x, y);
        mouse(MessageKind::LeftUp, x, y);
    }
    // Shift must be down while both messages are queued, since a mouse message carries the
    // modifiers held at that moment.
    void shiftClick(int x, int y) {
        headless::holdKey(platform::VK_SHIFT);
        click(x, y);
        headless::releaseKey(platform::VK_SHIFT);
    }
    // The pass between press and release carries no message; it lets the tool see the pointer
    // moved with the button still down.
    void drag(int x1, int y1, int x2, int y2) {
        mouse(MessageKind::LeftDown, x1, y1);
        headless::setCursor(x2, y2);
        runPass();
        mouse(MessageKind::LeftUp, x2, y2);
    }
    void key(uint32_t vk) {
        headless::queueKeyDown(vk);
        runPass();
    }
    // The held key goes down before the other is queued, so the message carries it, and comes up
    // only after the pass.
    void withKey(uint32_t held, uint32_t vk) {
        headless::holdKey(held);
        key(vk);
        headless::releaseKey(held);
    }
    void ctrl(uint32_t vk) { withKey(platform::VK_CONTROL, vk); }
    EditorSelect& sel() { return *game->selection; }

    // The bytes SAVE writes for the map as it stands.
    std::vector<uint8_t> saved() {
        // SAVE takes the bare name, while reading back needs the path under DATA\MAPS. Each call
        // overwrites the file of the one before.
        theApp().console()->execute("SAVE " + name);
        std::ifstream in(resolvePath(path), std::ios::binary);
        // A file that did not open yields an empty vector rather than an error.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // The map that file holds, as loading reads it back.
    std::vector<Box> platformsOfFile() {
        // Writes the file first, so that what is loaded is the map as it stands now and not an
        // earlier save.
        saved();
        Game loaded(1, false, platform::clockMs());
        EXPECT_EQ(loadMapFile(loaded, path), MapLoadResult::Loaded) << loaded.loadError;
        return platformBoxes(loaded);
    }

    // An edit of the select tool is one step: undone, the file is the one
    // before; redone, the one after.
    void expectOneStep(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
        // With equal files the undo and redo checks could pass without proving anything. ASSERT
        // leaves only this helper; the calling test runs on.
        ASSERT_NE(before, after) << "the edit changed nothing";
        // Undo and redo drop the selection, so a caller that goes on afterwards must select again.
        // The map is left in its redone state.
        ctrl('Z');
        EXPECT_EQ(saved(), before) << "undo";
        ctrl('Y');
        EXPECT_EQ(saved(), after) << "redo";
    }

    // Not owned. It must be fetched again whenever EDIT starts another game.
    Game* game = nullptr;
    // The process id keeps test programs running side by side from writing the same file.
    std::string name = "SELECTTEST_" + std::to_string(getpid());
    // Built from name, so it must be declared after it.
    std::string path = "DATA\\MAPS\\" + name;
};

TEST_F(EditorSelectTest, VTogglesTheToolAndABarClickLeavesIt) {
    game->editorTool = 3;
    key('V');
    EXPECT_TRUE(sel().active());
    EXPECT_EQ(game->editorTool, 3) << "the bar's tool is kept for when the select tool is left";
    mouse(MessageKind::LeftDown, 300, 300);
    mouse(MessageKind::LeftUp, 300, 300);
    EXPECT_TRUE(game->itemSpawners.empty()) << "the select tool places nothing";
    key('V');
    EXPECT_FALSE(sel().active());

    key('V');
    // The press alone is enough: it chooses the slot and leaves the select tool.
    mouse(MessageKind::LeftDown, 155 + 18 * 5, kBarY);
    EXPECT_FALSE(sel().active());
    EXPECT_EQ(game->editorTool, 5) << "a slot click chooses its tool as always";
    click(300, 300);
    EXPECT_EQ(game->itemSpawners.size(), 1u);
}

// Marks are picked closer than 10 pixels, over a platform beneath them;
// a click on nothing clears the selection.
TEST_F(EditorSelectTest, ClickPicksOneRecordAndShiftClickAddsOrRemoves) {
    // The marks are put straight into the world, without undo steps, as this test looks only at
    // picking.
    Platform* p = game->edits->addPlatform(100, 100, 400, 400);
    game->spawnPoints.push_back(SpawnPoint{150, 150});
    game->itemSpawners.push_back(ItemSpawner{300, 150, 2, 12000, 0, true});
    game->flagHome = game->flagPos = FloatPoint{500, 150};
    game->capturePoint = FloatPoint{600, 150};
    key('V');

    click(250, 300);
    ASSERT_EQ(sel().platforms().size(), 1u);
    EXPECT_EQ(sel().platforms()[0], p);
    click(159, 150);  // 9 pixels from the spawn point, on the platform
    EXPECT_EQ(sel().count(), 1u);
    EXPECT_EQ(sel().spawnPoints().size(), 1u);
    // Each of the three clicks is 9 pixels off its mark, on one axis only: 150 - 141, 159 - 150
    // and 600 - 591. With the spawn point already selected that makes four.
    shiftClick(300, 141);
    shiftClick(500, 159);
    shiftClick(591, 150);
    EXPECT_EQ(sel().count(), 4u);
    EXPECT_TRUE(sel().flag());
    EXPECT_TRUE(sel().capturePoint());
    ASSERT_EQ(sel().spawners().size(), 1u);
    // Selected spawners are held as pointers into the game's own list, while selected spawn points
    // are held as indices.
    EXPECT_EQ(sel().spawners()[0], &game->itemSpawners.front());
    shiftClick(300, 150);
    EXPECT_EQ(sel().count(), 3u);
    EXPECT_TRUE(sel().spawners().empty());

    click(160, 140);  // 10 pixels away: the platform under it
    EXPECT_EQ(sel().count(), 1u);
    EXPECT_EQ(sel().platforms().size(), 1u);
    click(700, 300);
    EXPECT_TRUE(sel().empty());
}

// A press on one selected record moves all of them by the pointer's travel, here 37,21: the
// platform goes from 100,100 to 137,121 and the spawn point from 150,300 to 187,321.
TEST_F(EditorSelectTest, DragMovesTheSelectionAsOneStep) {
    // Drawn with the platform tool, as a map maker would.
    headless::setCursor(100, 100);
    mouse(MessageKind::LeftDown, 100, 100);
    headless::setCursor(199, 149);
    runPass();
    // The pixel of the release belongs to the platform, so releasing at 199,149 gives right and
    // bottom edges of 200 and 150.
    mouse(MessageKind::LeftUp, 199, 149);
    ASSERT_EQ(game->platforms().size(), 1u);
    game->edits->addPlatform(600, 100, 700, 200);
    game->edits->addSpawnPoint(SpawnPoint{150, 300});
    const std::vector<uint8_t> before = saved();
    // Counted before the tool is switched on, so the check below also proves that switching and
    // selecting make no steps.
    const size_t steps = game->edits->undoSteps();

    key('V');
    click(120, 120);
    shiftClick(150, 300);
    drag(130, 130, 167, 151);  // grabbed inside the platform, away from its border
    EXPECT_EQ(game->edits->undoSteps(), steps + 1);
    const std::vector<Box> expected = {{137, 121, 237, 171}, {600, 100, 700, 200}};
    EXPECT_EQ(platformsOfFile(), expected) << "list order kept, the other platform untouched";
    ASSERT_EQ(game->spawnPoints.size(), 1u);
    EXPECT_FLOAT_EQ(game->spawnPoints[0].x, 187);
    EXPECT_FLOAT_EQ(game->spawnPoints[0].y, 321);
    expectOneStep(before, saved());
}

// Ctrl puts the grabbed record's top-left on the 16 grid, by the truncating
// remainder as drawing snaps.
TEST_F(EditorSelectTest, CtrlSnapsTheMoveToSixteen) {
    game->edits->addPlatform(100, 100, 200, 150);
    key('V');
    click(150, 125);
    headless::holdKey(platform::VK_CONTROL);
    drag(150, 125, 187, 130);  // 137,105 snaps to 128,96
    headless::releaseKey(platform::VK_CONTROL);
    // The resulting corner is snapped, not the travel: 100 + 37 = 137, less 137 % 16 = 9, gives
    // 128, whereas a travel snapped to 32 would give 132. The size stays 100 by 50.
    EXPECT_EQ(platformBoxes(*game), (std::vector<Box>{{128, 96, 228, 146}}));
    headless::holdKey(platform::VK_CONTROL);
    drag(150, 115, 158, 105);  // 136,86 snaps to 128,80: x does not move
    headless::releaseKey(platform::VK_CONTROL);
    EXPECT_EQ(platformBoxes(*game), (std::vector<Box>{{128, 80, 228, 130}}));
}

// One drag on the platform 100,100 200,150 and the edges it must end with.
struct ResizeCase {
    const char* what;
    int x1, y1, x2, y2;  // the drag
    bool ctrl;
    Box result;
};

// The platform 100,100 200,150: its border is reached 3 pixels either side
// of its outer pixels (x 100 and 199, y 100 and 149).
TEST_F(EditorSelectTest, DragOnTheBorderOfASelectedPlatformResizesIt) {
    // An edge moves by the pointer's travel and does not jump to the pointer: from 202 to 232 is
    // 30, so 200 becomes 230. Travel along the edge is ignored. The edge stops 16 short of the
    // opposite one: 200 - 189 = 11 is held at 100 + 16 = 116, and the top at 150 - 16 = 134. With
    // Ctrl, 200 + 39 = 239 snaps down to 224.
    const ResizeCase cases[] = {
        {"right edge, 3 outside", 202, 125, 232, 125, false, {100, 100, 230, 150}},
        {"right edge, 3 inside", 196, 125, 166, 140, false, {100, 100, 170, 150}},
        {"left edge", 97, 125, 67, 0, false, {70, 100, 200, 150}},
        {"bottom edge", 150, 149, 150, 180, false, {100, 100, 200, 181}},
        {"top-left corner", 100, 100, 80, 90, false, {80, 90, 200, 150}},
        {"bottom-right corner", 199, 149, 250, 260, false, {100, 100, 251, 261}},
        {"never below 16", 199, 125, 10, 125, false, {100, 100, 116, 150}},
        {"top never below 16", 150, 100, 150, 400, false, {100, 134, 200, 150}},
        {"ctrl snaps the edge", 199, 125, 238, 125, true, {100, 100, 224, 150}},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new game, so no platform, selection or undo step carries over; game is
        // stale until it is fetched again.
        theApp().endGame();
        theApp().console()->execute("EDIT 1600 1200");
        game = theApp().game();
        Platform* p = game->edits->addPlatform(100, 100, 200, 150);
        key('V');
        // Selects the platform from its middle, out of the border's reach; only then does a press
        // on the border resize it.
        click(150, 125);
        ASSERT_EQ(sel().platforms().size(), 1u);
        const std::vector<uint8_t> before = saved();
        if (c.ctrl) headless::holdKey(platform::VK_CONTROL);
        drag(c.x1, c.y1, c.x2, c.y2);
        headless::releaseKey(platform::VK_CONTROL);
        ASSERT_EQ(game->platforms().size(), 1u);
        EXPECT_EQ(boxOf(game->platforms().front()), c.result);
        // Resizing puts another Platform object in the list, so a pointer kept from before must
        // not be read; p is only compared here.
        EXPECT_NE(game->platforms().front(), p) << "a platform of the new size";
        EXPECT_EQ(sel().platforms()[0], game->platforms().front()) << "it stays selected";
        EXPECT_EQ(platformsOfFile(), std::vector<Box>{c.result});
        expectOneStep(before, saved());
    }
}

// The outer pixel is 199, so 202 is the last x that still grabs the border and 203 starts a
// selection box instead.
TEST_F(EditorSelectTest, APressFourPixelsOffTheBorderDoesNotResize) {
    game->edits->addPlatform(100, 100, 200, 150);
    key('V');
    click(150, 125);
    drag(203, 125, 240, 125);  // a box on empty ground
    EXPECT_EQ(platformBoxes(*game), (std::vector<Box>{{100, 100, 200, 150}}));
    EXPECT_TRUE(sel().empty()) << "the box held nothing";
}

// Whole platforms and marks inside, its edges included; Shift adds.
TEST_F(EditorSelectTest, BoxOnEmptyGroundPicksWhatLiesInside) {
    Platform* inside = game->edits->addPlatform(100, 100, 201, 151);  // outer pixels 100..200
    game->edits->addPlatform(150, 300, 260, 340);                     // sticks out to the right
    game->spawnPoints.push_back(SpawnPoint{250, 250});
    game->spawnPoints.push_back(SpawnPoint{251, 250});
    game->itemSpawners.push_back(ItemSpawner{120, 200, 1, 12000, 0, true});
    key('V');
    // The box spans 100..250 by 90..360. The first platform's outer pixels 100..200 fit; the
    // second reaches 259 and does not. The spawn point at x 250 is on the edge and counts, the one
    // at 251 does not.
    drag(100, 90, 250, 360);
    ASSERT_EQ(sel().platforms().size(), 1u);
    EXPECT_EQ(sel().platforms()[0], inside);
    // The list holds one entry, index 0: the point at 250,250.
    EXPECT_EQ(sel().spawnPoints(), std::vector<size_t>{0});
    EXPECT_EQ(sel().spawners().size(), 1u);
    EXPECT_FALSE(sel().flag()) << "the flag stands at 620,350";

    // The first platform is selected by now, but y 90 is 10 pixels above its top, beyond the
    // border's reach, so the press starts a new box and does not resize.
    drag(101, 90, 250, 360);  // the platform's left column is outside
    EXPECT_TRUE(sel().platforms().empty());
    EXPECT_EQ(sel().count(), 2u);
    headless::holdKey(platform::VK_SHIFT);
    drag(600, 340, 640, 360);
    headless::releaseKey(platform::VK_SHIFT);
    EXPECT_EQ(sel().count(), 3u);
    EXPECT_TRUE(sel().flag());
}

// The first and third spawn points go and the middle one stays. Removing by index has to allow for
// the shift: once index 0 is gone, the third point is no longer at index 2.
TEST_F(EditorSelectTest, DeleteRemovesTheSelectionAsOneStep) {
    game->edits->addPlatform(100, 100, 200, 150);
    game->edits->addPlatform(300, 100, 400, 150);
    game->edits->addSpawnPoint(SpawnPoint{120, 300});
    game->edits->addSpawnPoint(SpawnPoint{140, 300});
    game->edits->addSpawnPoint(SpawnPoint{160, 300});
    game->edits->addItemSpawner(ItemSpawner{500, 300, 4, 12000, 0, true});
    const std::vector<uint8_t> before = saved();
    key('V');
    click(150, 125);
    shiftClick(120, 300);
    shiftClick(160, 300);
    shiftClick(500, 300);
    key(kDelete);
    EXPECT_EQ(platformBoxes(*game), (std::vector<Box>{{300, 100, 400, 150}}));
    ASSERT_EQ(game->spawnPoints.size(), 1u);
    EXPECT_FLOAT_EQ(game->spawnPoints[0].x, 140);
    EXPECT_TRUE(game->itemSpawners.empty());
    EXPECT_TRUE(sel().empty());
    expectOneStep(before, saved());
}

// The copied records keep their places relative to each other. Their common top-left 100,90 lands
// on 500,400, a shift of 400,310, which puts the platform at 500,410 and the spawn point at
// 530,400.
TEST_F(EditorSelectTest, CopyPastesAtThePointerAndDuplicateBeside) {
    game->edits->addPlatform(100, 100, 200, 150);
    game->edits->addSpawnPoint(SpawnPoint{130, 90});
    key('V');
    drag(50, 50, 250, 250);
    ASSERT_EQ(sel().count(), 2u);
    ctrl('C');
    const std::vector<uint8_t> before = saved();
    headless::setCursor(500, 400);
    ctrl('V');
    // The copy's top-left (100,90: the spawn point's top) at the pointer.
    EXPECT_EQ(platformBoxes(*game), (std::vector<Box>{{100, 100, 200, 150}, {500, 410, 600, 460}}));
    ASSERT_EQ(game->spawnPoints.size(), 2u);
    EXPECT_FLOAT_EQ(game->spawnPoints[1].x, 530);
    EXPECT_FLOAT_EQ(game->spawnPoints[1].y, 400);
    EXPECT_EQ(sel().count(), 2u) << "the pasted records are the selection";
    EXPECT_EQ(sel().platforms()[0], game->platforms().back());
    expectOneStep(before, saved());

    // Beside: right of the selection's right edge, 16 apart.
    const std::vector<uint8_t> beforeDuplicate = saved();
    // The redo above dropped the selection. This click takes the pasted platform alone, being too
    // far from the spawn point at 530,400 to pick it.
    click(550, 430);
    ctrl('D');
    // The selection's right edge 600 plus 16 gives 616; the top stays at 410.
    EXPECT_EQ(platformBoxes(*game).back(), (Box{616, 410, 716, 460}));
    EXPECT_EQ(game->platforms().size(), 3u);
    EXPECT_EQ(game->spawnPoints.size(), 2u) << "only what was selected";
    expectOneStep(beforeDuplicate, saved());
}

TEST_F(EditorSelectTest, ArrowsNudgeTheSelectionInsteadOfScrolling) {
    game->edits->addPlatform(100, 100, 200, 150);
    game->edits->addSpawnPoint(SpawnPoint{300, 300});
    key('V');
    click(150, 125);
    const size_t steps = game->edits->undoSteps();
    // The arrow is both held, which is what scrolls the view, and queued as a key press, which
    // nudges; with a selection only the nudge may take effect.
    headless::holdKey(platform::VK_RIGHT);
    key(platform::VK_RIGHT);
    headless::releaseKey(platform::VK_RIGHT);
    EXPECT_EQ(platformBoxes(*game), (std::vector<Box>{{101, 100, 201, 150}}));
    EXPECT_EQ(game->view.left, 0) << "the view stays while the arrows move the selection";
    headless::holdKey(platform::VK_SHIFT);
    key(platform::VK_DOWN);
    key(platform::VK_LEFT);
    headless::releaseKey(platform::VK_SHIFT);
    key(platform::VK_UP);
    // With Shift a nudge is 16 pixels, without it 1: x is 101 - 16 = 85, y is 100 + 16 - 1 = 115.
    EXPECT_EQ(platformBoxes(*game), (std::vector<Box>{{85, 115, 185, 165}}));
    EXPECT_FLOAT_EQ(game->spawnPoints[0].x, 300) << "not selected";
    EXPECT_EQ(game->edits->undoSteps(), steps + 4) << "each nudge is a step";

    click(800, 700);  // nothing selected: the arrows scroll again
    EXPECT_TRUE(sel().empty());
    headless::holdKey(platform::VK_RIGHT);
    runPass();
    headless::releaseKey(platform::VK_RIGHT);
    EXPECT_EQ(game->view.left, 1);
}

// Undo and redo drop the selection: it never names a record that left the map.
TEST_F(EditorSelectTest, UndoDropsTheSelection) {
    game->edits->addPlatform(100, 100, 200, 150);
    key('V');
    click(150, 125);
    ctrl('C');
    headless::setCursor(400, 400);
    ctrl('V');
    ASSERT_EQ(sel().platforms().size(), 1u);
    ctrl('Z');
    EXPECT_TRUE(sel().empty());
    key(kDelete);
    EXPECT_EQ(platformBoxes(*game), (std::vector<Box>{{100, 100, 200, 150}}));
    // The one redo step is the undone paste, still there after Delete.
    EXPECT_EQ(game->edits->redoSteps(), 1u) << "Delete with nothing selected is no step";
}

TEST_F(EditorSelectTest, TheSelectionIsOutlinedAndTheMoveShownWhileDragging) {
    game->edits->addPlatform(100, 100, 200, 150);
    key('V');
    click(150, 125);
    // The pointer is kept well away from the pixels read below.
    headless::setCursor(700, 500);
    runPass();
    const Sprite* canvas = game->canvas();
    // The colour is taken from the picture itself. The outline runs one pixel outside the
    // platform, so its corners are 99,99 and 200,150, and it is one pixel thick: 99,98 is still
    // ground.
    const ColourRef outline = canvas->getPixel(99, 99);
    EXPECT_NE(outline, canvas->getPixel(100, 100)) << "not the platform's own border";
    EXPECT_EQ(canvas->getPixel(200, 150), outline);
    EXPECT_EQ(canvas->getPixel(150, 99), outline);
    EXPECT_EQ(canvas->getPixel(99, 98), kWhite);

    mouse(MessageKind::LeftDown, 150, 125);
    headless::setCursor(170, 155);
    runPass();
    // The drag has travelled 20,30, so the outline's corner moves from 99,99 to 119,129.
    EXPECT_EQ(canvas->getPixel(119, 129), outline) << "the outline where the drop would put it";
    EXPECT_EQ(boxOf(game->platforms().front()), (Box{100, 100, 200, 150}))
        << "moved at the release";
    mouse(MessageKind::LeftUp, 170, 155);
    // The dropped platform starts at 120,130, which keeps 119,129 on its outline until this key
    // leaves the tool.
    key('V');
    headless::setCursor(700, 500);
    runPass();
    EXPECT_EQ(canvas->getPixel(119, 129), kWhite) << "no outline once the tool is left";
}

}  // namespace

namespace {

// Ctrl counts as the key's message carries it: a chord typed within one
// frame, Ctrl already up when the message is taken, still duplicates; a V
// whose message came without Ctrl switches the tool instead of pasting.
TEST_F(EditorSelectTest, TheKeysModifiersComeWithItsMessage) {
    game->edits->addPlatform(100, 100, 200, 150);
    key('V');
    click(150, 125);
    // The ctrl() helper would not do here: it lets go only after the pass, so the key's state and
    // the message's modifiers would agree.
    headless::holdKey(platform::VK_CONTROL);
    headless::queueKeyDown('D');
    headless::releaseKey(platform::VK_CONTROL);
    runPass();
    EXPECT_EQ(game->platforms().size(), 2u);
    ctrl('C');
    // The reverse order: V is queued before Ctrl goes down, so its message carries no modifier
    // although Ctrl is held while the pass takes it.
    headless::queueKeyDown('V');
    headless::holdKey(platform::VK_CONTROL);
    runPass();
    headless::releaseKey(platform::VK_CONTROL);
    EXPECT_EQ(game->platforms().size(), 2u) << "nothing pasted";
    EXPECT_FALSE(sel().active());
}

}  // namespace
