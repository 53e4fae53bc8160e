// The editor's undo and redo, saving by name, the warnings about a map that
// will not play, and the second Esc an unsaved map asks for; driven through
// the whole program on the headless backend as a user drives them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/edit_history.h"
#include "game/game.h"
#include "game/platform.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "test_support.h"

namespace {

using platform::MessageKind;

const char* const kNotSaved = "MAP NOT SAVED: ESC AGAIN TO LEAVE";
constexpr int kBarY = 580;

// What the editor edits, with the platforms as the very objects in the list.
struct MapState {
    std::vector<const Platform*> platforms;
    std::vector<float> platformRects;
    std::vector<float> spawnPoints;
    std::vector<float> itemSpawners;
    float flag[4];
    float capture[2];

    explicit MapState(const Game& g)
        : flag{g.flagPos.x, g.flagPos.y, g.flagHome.x, g.flagHome.y},
          capture{g.capturePoint.x, g.capturePoint.y} {
        for (const Platform* p : g.platforms()) {
            platforms.push_back(p);
            platformRects.insert(platformRects.end(), {p->left, p->top, p->right, p->bottom});
        }
        for (const SpawnPoint& s : g.spawnPoints) spawnPoints.insert(spawnPoints.end(), {s.x, s.y});
        for (const ItemSpawner& s : g.itemSpawners)
            itemSpawners.insert(itemSpawners.end(), {s.x, s.y, float(s.itemType)});
    }
    bool operator==(const MapState& o) const {
        return platforms == o.platforms && platformRects == o.platformRects &&
               spawnPoints == o.spawnPoints && itemSpawners == o.itemSpawners &&
               std::equal(flag, flag + 4, o.flag) && std::equal(capture, capture + 2, o.capture);
    }
};

// A map saved into the game's map folder for the test, removed afterwards.
struct SavedMap {
    std::string name = "HISTORYTEST_" + std::to_string(getpid());
    std::string path = "DATA\\MAPS\\" + name;
    ~SavedMap() { std::remove(resolvePath(path).c_str()); }
};

// The platform index answers as the plain walk over the list does, at every
// platform's corners and centre.
bool indexAgreesWithTheList(const Game& g) {
    for (const Platform* p : g.platforms()) {
        for (float x : {p->left, p->left + 1, p->centreX(), p->right - 1, p->right}) {
            for (float y : {p->top, p->top + 1, p->centreY(), p->bottom - 1, p->bottom}) {
                if (g.platformAt(int(x), int(y)) != g.walkPlatformAt(int(x), int(y))) return false;
                if (g.isSolidAt(int(x), int(y), nullptr) !=
                    g.walkIsSolidAt(int(x), int(y), nullptr))
                    return false;
            }
        }
    }
    return g.platformIndex().platformCount() == g.platforms().size();
}

class EditorHistory : public ::testing::Test {
public:
    void SetUp() override {
        startHeadlessProgram();
        g_ai = 0;
        theApp().console()->execute("EDIT 800 600");
        game = theApp().game();
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override { freshProgram(); }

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
    void tool(int slot) { mouse(MessageKind::LeftDown, 155 + 18 * slot, kBarY); }
    void key(uint32_t vk) {
        headless::queueKeyDown(vk);
        runPass();
    }
    void ctrl(uint32_t vk) {
        headless::holdKey(platform::VK_CONTROL);
        key(vk);
        headless::releaseKey(platform::VK_CONTROL);
    }
    void typeAt(char ch, int x, int y) {
        headless::setCursor(x, y);
        headless::queueChar(ch);
        runPass();
    }
    bool messageShown(const std::string& text) const {
        Game* g = theApp().game();
        return g && g->messageText == text && headless::clock() < g->messageEndTime;
    }
    bool logged(const std::string& line) const {
        const std::vector<std::string>& log = theApp().console()->log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    Game* game = nullptr;
};

// Each kind of edit through the real input, then Ctrl+Z brings back the map
// as it was before and Ctrl+Y the map as it was after, platforms included as
// the same objects.
TEST_F(EditorHistory, CtrlZAndCtrlYUndoAndRedoEveryKindOfEdit) {
    struct Case {
        const char* name;
        std::function<void(EditorHistory&)> setup;
        std::function<void(EditorHistory&)> edit;
        const char* label;
    } cases[] = {
        {"platform", nullptr, [](EditorHistory& t) { t.drag(100, 100, 300, 140); }, "PLATFORM"},
        {"spawn point", nullptr,
         [](EditorHistory& t) {
             t.tool(8);
             t.mouse(MessageKind::LeftDown, 200, 300);
         },
         "SPAWN POINT"},
        {"item spawner", nullptr,
         [](EditorHistory& t) {
             t.tool(5);
             t.mouse(MessageKind::LeftDown, 250, 320);
         },
         "ITEM SPAWNER"},
        {"flag", nullptr, [](EditorHistory& t) { t.typeAt('F', 420, 330); }, "FLAG"},
        {"capture point", nullptr, [](EditorHistory& t) { t.typeAt('h', 120, 90); },
         "CAPTURE POINT"},
        {"platform deletion",
         [](EditorHistory& t) {
             t.drag(100, 100, 300, 140);
             t.drag(400, 100, 600, 140);
             t.drag(100, 300, 300, 340);
         },
         [](EditorHistory& t) { t.mouse(MessageKind::RightDown, 500, 120); }, "DELETION"},
        {"spawn point deletion",
         [](EditorHistory& t) {
             t.tool(8);
             for (int x : {100, 200, 300}) t.mouse(MessageKind::LeftDown, x, 300);
         },
         [](EditorHistory& t) { t.mouse(MessageKind::RightDown, 200, 300); }, "DELETION"},
        {"item spawner deletion",
         [](EditorHistory& t) {
             for (int slot : {1, 2, 7}) {
                 t.tool(slot);
                 t.mouse(MessageKind::LeftDown, 100 * slot, 200);
             }
         },
         [](EditorHistory& t) { t.mouse(MessageKind::RightDown, 200, 200); }, "DELETION"},
        {"one click deletes marks and a platform together",
         [](EditorHistory& t) {
             t.drag(100, 100, 300, 140);
             t.tool(8);
             t.mouse(MessageKind::LeftDown, 150, 120);
             t.mouse(MessageKind::LeftDown, 154, 120);
             t.tool(3);
             t.mouse(MessageKind::LeftDown, 152, 124);
             t.tool(9);
         },
         [](EditorHistory& t) { t.mouse(MessageKind::RightDown, 152, 120); }, "DELETION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.setup) c.setup(*this);
        const MapState before(*game);
        const size_t steps = game->edits->undoSteps();
        c.edit(*this);
        const MapState after(*game);
        ASSERT_FALSE(before == after);
        EXPECT_EQ(game->edits->undoSteps(), steps + 1);

        ctrl('Z');
        EXPECT_TRUE(MapState(*game) == before);
        EXPECT_TRUE(indexAgreesWithTheList(*game));
        EXPECT_TRUE(messageShown(std::string("UNDO: ") + c.label));
        ctrl('Y');
        EXPECT_TRUE(MapState(*game) == after);
        EXPECT_TRUE(indexAgreesWithTheList(*game));
        EXPECT_TRUE(messageShown(std::string("REDO: ") + c.label));
        ctrl('Z');
        EXPECT_TRUE(MapState(*game) == before);
        EXPECT_TRUE(indexAgreesWithTheList(*game));
        TearDown();
    }
}

// Z and Y without Ctrl are no undo; and a new edit after an undo leaves
// nothing to redo.
TEST_F(EditorHistory, PlainKeysDoNothingAndANewEditEndsTheRedo) {
    drag(100, 100, 300, 140);
    key('Z');
    EXPECT_EQ(game->platforms().size(), 1u);
    ctrl('Z');
    EXPECT_TRUE(game->platforms().empty());
    tool(8);
    mouse(MessageKind::LeftDown, 200, 300);
    ctrl('Y');
    EXPECT_TRUE(messageShown("NOTHING TO REDO"));
    EXPECT_TRUE(game->platforms().empty());
    ASSERT_EQ(game->spawnPoints.size(), 1u);
    ctrl('Z');
    ctrl('Z');
    EXPECT_TRUE(messageShown("NOTHING TO UNDO"));
}

// At least 100 steps go back and forward; beyond the history's size the
// oldest steps stay done.
TEST_F(EditorHistory, HundredsOfStepsUndoAndRedo) {
    tool(8);
    const int made = int(EditHistory::kMaxSteps) + 5;
    for (int i = 0; i < made; ++i)
        mouse(MessageKind::LeftDown, 20 + (i % 38) * 20, 20 + (i / 38) * 20);
    ASSERT_EQ(game->spawnPoints.size(), size_t(made));
    for (int i = 0; i < made; ++i) ctrl('Z');
    EXPECT_EQ(game->spawnPoints.size(), 5u);
    EXPECT_TRUE(messageShown("NOTHING TO UNDO"));
    for (int i = 0; i < 150; ++i) ctrl('Y');
    ASSERT_EQ(game->spawnPoints.size(), 155u);
    EXPECT_FLOAT_EQ(game->spawnPoints[154].x, 20 + (154 % 38) * 20);
    EXPECT_FLOAT_EQ(game->spawnPoints[154].y, 20 + (154 / 38) * 20);
}

// Unsaved means: the map differs from the one last loaded, saved or made new.
// Undoing back to that point makes it saved again.
TEST_F(EditorHistory, UnsavedFollowsTheEditsUndoAndSave) {
    SavedMap map;
    EXPECT_FALSE(game->hasUnsavedEdits());
    drag(100, 100, 300, 140);
    EXPECT_TRUE(game->hasUnsavedEdits());
    ctrl('Z');
    EXPECT_FALSE(game->hasUnsavedEdits());
    ctrl('Y');
    EXPECT_TRUE(game->hasUnsavedEdits());
    theApp().console()->execute("SAVE " + map.name);
    EXPECT_FALSE(game->hasUnsavedEdits());
    ctrl('Z');
    EXPECT_TRUE(game->hasUnsavedEdits());
    ctrl('Y');
    EXPECT_FALSE(game->hasUnsavedEdits());
}

// The first Esc warns in the message place; only a second one (after letting
// go of the first) leaves. A held Esc repeating does not.
TEST_F(EditorHistory, EscWithUnsavedEditsWarnsAndASecondEscLeaves) {
    drag(100, 100, 300, 140);
    headless::holdKey(platform::VK_ESCAPE);
    key(platform::VK_ESCAPE);
    ASSERT_EQ(theApp().game(), game);
    EXPECT_TRUE(messageShown(kNotSaved));
    for (int repeat = 0; repeat < 3; ++repeat) key(platform::VK_ESCAPE);
    ASSERT_EQ(theApp().game(), game);
    headless::releaseKey(platform::VK_ESCAPE);
    runPass();
    key(platform::VK_ESCAPE);
    EXPECT_EQ(theApp().game(), nullptr);
}

// Any other key takes the warning back (and its message); an Esc after the
// message has gone warns again.
TEST_F(EditorHistory, AnotherKeyOrTimeCancelsTheWarning) {
    drag(100, 100, 300, 140);
    key(platform::VK_ESCAPE);
    EXPECT_TRUE(messageShown(kNotSaved));
    key('A');
    EXPECT_FALSE(messageShown(kNotSaved));
    key(platform::VK_ESCAPE);
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_TRUE(messageShown(kNotSaved));

    headless::advanceClock(5000);
    runPass();
    key(platform::VK_ESCAPE);
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_TRUE(messageShown(kNotSaved));
    key(platform::VK_ESCAPE);
    EXPECT_EQ(theApp().game(), nullptr);
}

// Ctrl and Z pressed within one frame, as xdotool and fast typists do: Ctrl
// is up again by the time Z's message is read (and the frame between has
// polled it), yet the message remembers it and Z undoes.
TEST_F(EditorHistory, AQuickCtrlZChordUndoes) {
    drag(100, 100, 300, 140);
    ASSERT_EQ(game->platforms().size(), 1u);
    headless::holdKey(platform::VK_CONTROL);
    headless::queueKeyDown(platform::VK_CONTROL);
    headless::queueKeyDown('Z');
    headless::releaseKey(platform::VK_CONTROL);
    runPass();  // Ctrl's message; the frame polls Ctrl
    ASSERT_EQ(game->platforms().size(), 1u);
    runPass();  // Z's message
    EXPECT_TRUE(game->platforms().empty());
    EXPECT_TRUE(messageShown("UNDO: PLATFORM"));

    // Y whose message came without Ctrl does nothing, though Ctrl is down by
    // the time it is read.
    headless::queueKeyDown('Y');
    headless::holdKey(platform::VK_CONTROL);
    runPass();
    headless::releaseKey(platform::VK_CONTROL);
    EXPECT_TRUE(game->platforms().empty());
    ctrl('Y');
    EXPECT_EQ(game->platforms().size(), 1u);
}

// Nothing unsaved, in the editor, in a try-out or in a match: Esc ends the
// game at once.
TEST_F(EditorHistory, EscLeavesAtOnceWithNothingUnsaved) {
    key(platform::VK_ESCAPE);
    EXPECT_EQ(theApp().game(), nullptr);

    theApp().console()->execute("EDIT 800 600");
    drag(100, 100, 300, 140);
    ctrl('Z');
    key(platform::VK_ESCAPE);
    EXPECT_EQ(theApp().game(), nullptr);

    theApp().console()->execute("EDIT 800 600");
    drag(100, 100, 300, 140);
    ctrl('Z');
    key(platform::VK_F12);
    ASSERT_FALSE(theApp().game()->isEditing());
    key(platform::VK_ESCAPE);
    EXPECT_EQ(theApp().game(), nullptr);

    theApp().console()->execute("LOAD DATA\\MAPS\\ARENA.MAP");
    ASSERT_NE(theApp().game(), nullptr);
    runPass();
    key(platform::VK_ESCAPE);
    EXPECT_EQ(theApp().game(), nullptr);
}

// A try-out (F12 from the editor) of a map with unsaved edits: the first Esc
// warns and the match goes on; only a second one, after letting go, leaves.
TEST_F(EditorHistory, EscInATryOutWithUnsavedEditsWarnsFirst) {
    drag(100, 100, 300, 140);
    key(platform::VK_F12);
    ASSERT_FALSE(game->isEditing());
    headless::holdKey(platform::VK_ESCAPE);
    key(platform::VK_ESCAPE);
    ASSERT_EQ(theApp().game(), game);
    EXPECT_TRUE(messageShown(kNotSaved));
    key(platform::VK_ESCAPE);  // still held: a repeat
    ASSERT_EQ(theApp().game(), game);
    EXPECT_FALSE(game->isEditing());
    headless::releaseKey(platform::VK_ESCAPE);
    runPass();
    key(platform::VK_ESCAPE);
    EXPECT_EQ(theApp().game(), nullptr);
}

// F, a try-out in which a soldier runs off with the flag, F12 back: the flag
// stands where F put it again, and SAVE writes it there.
TEST_F(EditorHistory, ReturningFromATryOutPutsTheFlagBackHome) {
    SavedMap map;
    g_ctf = 1;
    drag(100, 400, 700, 439);
    tool(8);
    mouse(MessageKind::LeftDown, 200, 380);
    typeAt('F', 200, 390);
    const FloatPoint home = game->flagHome;
    ASSERT_EQ(home.x, 200);
    key(platform::VK_F12);
    for (int i = 0; i < 200 && !game->flagCarrier; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    ASSERT_NE(game->flagCarrier, nullptr) << "nobody took the flag";
    headless::holdKey(platform::VK_RIGHT);
    for (int i = 0; i < 60; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    headless::releaseKey(platform::VK_RIGHT);
    ASSERT_GT(game->flagPos.x, home.x + 50) << "the flag was not carried away";

    key(platform::VK_F12);
    ASSERT_TRUE(game->isEditing());
    EXPECT_EQ(game->flagCarrier, nullptr);
    EXPECT_EQ(game->flagPos.x, home.x);
    EXPECT_EQ(game->flagPos.y, home.y);
    theApp().console()->execute("SAVE " + map.name);
    ASSERT_TRUE(logged("GAME SAVED."));
    theApp().console()->execute("END");
    theApp().console()->execute("LOAD " + map.path);
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_EQ(theApp().game()->flagPos.x, home.x);
    EXPECT_EQ(theApp().game()->flagPos.y, home.y);

    // Editing begun from the console: a flag dropped far from home goes home.
    game = theApp().game();
    runPass();
    game->flagPos = FloatPoint{600, 200};
    theApp().console()->execute("SET EDIT 1");
    runPass();
    ASSERT_TRUE(game->isEditing());
    EXPECT_EQ(game->flagPos.x, home.x);
    EXPECT_EQ(game->flagPos.y, home.y);
    g_ctf = 0;
}

// Ctrl+S saves under the name the map was loaded from or last saved as; a new
// map has none yet and nothing is written.
TEST_F(EditorHistory, CtrlSSavesUnderTheMapsName) {
    SavedMap map;
    ctrl('S');
    EXPECT_TRUE(messageShown("NEW MAP: NAME IT ONCE WITH SAVE IN THE CONSOLE"));
    EXPECT_FALSE(logged("GAME SAVED."));

    const std::string& path = map.path;
    theApp().console()->execute("SAVE " + map.name);
    theApp().console()->execute("END");
    theApp().console()->execute("LOAD " + path);
    game = theApp().game();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->mapName, path);
    key(platform::VK_F12);
    drag(100, 400, 300, 440);
    tool(8);
    mouse(MessageKind::LeftDown, 200, 380);
    ASSERT_TRUE(game->hasUnsavedEdits());
    ctrl('S');
    EXPECT_FALSE(game->hasUnsavedEdits());
    EXPECT_TRUE(logged("SAVING TO " + path + "..."));
    EXPECT_TRUE(messageShown("MAXCLIENTS 1: NO BOTS WILL JOIN"));

    key(platform::VK_ESCAPE);
    ASSERT_EQ(theApp().game(), nullptr);
    theApp().console()->execute("LOAD " + path);
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_EQ(theApp().game()->platforms().size(), 1u);
    EXPECT_EQ(theApp().game()->spawnPoints.size(), 1u);
}

// The warnings, with what "can be reached" means: on the map, not inside a
// platform, and over a platform near enough below to jump within reach
// (7 + 90 + 10 pixels above its top).
TEST_F(EditorHistory, WarningsAboutAMapThatWillNotPlay) {
    const std::string noSpawn = "NO SPAWN POINT";
    const std::string noBots = "MAXCLIENTS 1: NO BOTS WILL JOIN";
    const std::string noCapture = "CTF: NO CAPTURE POINT CAN BE REACHED";
    struct Case {
        const char* name;
        bool spawn;
        int maxClients;
        int ctf;
        float cx, cy;  // capture point; a platform lies at 100..300 x 400..440
        std::vector<std::string> expected;
    } cases[] = {
        {"a new map", false, 1, 0, 300, 400, {noSpawn, noBots}},
        {"ready", true, 6, 0, 300, 400, {}},
        {"capture point just above the ground", true, 6, 1, 200, 395, {}},
        {"capture point at the highest jump", true, 6, 1, 200, 400 - 106.5f, {}},
        {"capture point just too high", true, 6, 1, 200, 400 - 107.5f, {noCapture}},
        {"capture point inside the platform", true, 6, 1, 200, 420, {noCapture}},
        {"capture point over a pit", true, 6, 1, 500, 395, {noCapture}},
        {"capture point off the map", true, 6, 1, 900, 395, {noCapture}},
        {"everything wrong", false, 1, 1, 500, 100, {noSpawn, noBots, noCapture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        drag(100, 400, 299, 439);
        if (c.spawn) {
            tool(8);
            mouse(MessageKind::LeftDown, 150, 380);
        }
        theApp().console()->execute("SET MAXCLIENTS " + std::to_string(c.maxClients));
        runPass();  // the console's value reaches the world with the frame
        game->core.settings.values[kSettingCtf] = c.ctf;
        game->capturePoint = FloatPoint{c.cx, c.cy};
        game->flagPos = game->flagHome = FloatPoint{120, 395};  // on the platform
        EXPECT_EQ(game->mapWarnings(), c.expected);

        // Going to play shows them all in the message place.
        key(platform::VK_F12);
        std::string line;
        for (const std::string& w : c.expected) line += (line.empty() ? "" : " / ") + w;
        if (!line.empty()) {
            EXPECT_TRUE(messageShown(line));
        }
        game->core.settings.values[kSettingCtf] = 0;
        TearDown();
    }
}

}  // namespace
