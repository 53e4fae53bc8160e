// The map as a whole in the editor: EDITMAP opens a saved map for editing,
// MAPSIZE changes its size as one step of the history, and the warnings
// about records placed where they cannot work.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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
#include "game/game.h"
#include "game/platform.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "record/match_record.h"
#include "test_support.h"

namespace {

// Runs the map editor on the headless backend through console lines, edit-history calls and direct
// changes to the Game, then checks the world, the console log and the bytes of the saved file.
// Each test gets a freshly started program. The helpers share one map file: saving writes it, and
// EDITMAP or loadMapFile reads it back. Game pointers belong to the current game, so a test must
// fetch a new one after ending a game or starting another.
class EditorMap : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        g_ai = 0;
    }
    void TearDown() override {
        std::remove(resolvePath(path).c_str());
        g_ctf = 0;
        freshProgram();
    }
    void run(const std::string& line) { theApp().console()->execute(line); }
    bool logged(const std::string& line) const {
        const std::vector<std::string>& log = theApp().console()->log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // Ends whatever game is running before EDIT starts the next, so loops can call this once per
    // case. The result is null if no game was started.
    Game* edit(int w, int h) {
        theApp().endGame();
        run("EDIT " + std::to_string(w) + " " + std::to_string(h));
        return theApp().game();
    }
    // Saves through the console, so it also has SAVE's effects on the running game: the map counts
    // as saved and takes this name. A file that cannot be opened gives an empty vector.
    std::vector<uint8_t> saved() {
        run("SAVE " + name);
        std::ifstream in(resolvePath(path), std::ios::binary);
        // Stream buffer iterators take every byte as it is, whitespace included; the empty braces
        // are the end-of-stream iterator.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Ctrl must be down when the key is queued, because the message remembers the modifier from
    // that moment. It is let go only after the pass has handled the message.
    void ctrl(uint32_t vk) {
        headless::holdKey(platform::VK_CONTROL);
        headless::queueKeyDown(vk);
        runPass();
        headless::releaseKey(platform::VK_CONTROL);
    }

    // The process id keeps test processes running at the same time from writing each other's map.
    std::string name = "EDITMAPTEST_" + std::to_string(getpid());
    // Built from name, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::string path = "DATA\\MAPS\\" + name;
};

TEST_F(EditorMap, EditMapOpensASavedMapInTheEditor) {
    Game* game = edit(1000, 800);
    // Added through the history, as the editor does, rather than straight into the world.
    game->edits->addPlatform(100, 400, 300, 440);
    game->edits->addSpawnPoint(SpawnPoint{150, 380});
    saved();
    // EDITMAP refuses while a game is in progress, as the end of this test shows, so the first one
    // has to go.
    theApp().endGame();

    run("EDITMAP " + name);
    game = theApp().game();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->isEditing());
    EXPECT_EQ(game->mapWidth(), 1000);
    EXPECT_EQ(game->platforms().size(), 1u);
    EXPECT_EQ(game->spawnPoints.size(), 1u);
    EXPECT_EQ(game->mapName, path) << "Ctrl+S saves it back under its name";
    EXPECT_TRUE(logged("EDITING " + path + "."));
    runPass();
    EXPECT_TRUE(recordingOf(*game).stopped) << "no match is recorded while editing";
    EXPECT_FALSE(game->hasUnsavedEdits());

    // The refusal must leave the running game in place, hence the check for the same pointer
    // afterwards.
    run("EDITMAP " + name);
    EXPECT_TRUE(logged("A GAME IS ALREADY IN PROGRESS."));
    EXPECT_EQ(theApp().game(), game);
}

TEST_F(EditorMap, EditMapRefusesMapsThatAreNotThere) {
    run("EDITMAP NOSUCHMAP_" + std::to_string(getpid()));
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_TRUE(
        logged("MAP DATA\\MAPS\\NOSUCHMAP_" + std::to_string(getpid()) + " DOES NOT EXIST."));
    run("EDITMAP ..\\GAME.CFG");  // a file that exists, outside the maps
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_TRUE(logged("MAP DATA\\MAPS\\..\\GAME.CFG DOES NOT EXIST."));
}

// Shrunk to 1000x800: a platform across the new edge is cut to it, one left
// thinner than 16 goes, one beyond goes; marks at x = 1000 or y = 800 are
// outside. All of it, the size too, is one step.
TEST_F(EditorMap, MapSizeKeepsWhatFitsAndRemovesTheRestAsOneStep) {
    Game* game = edit(1600, 1200);
    game->edits->addPlatform(100, 100, 300, 200);
    game->edits->addPlatform(900, 300, 1100, 400);
    game->edits->addPlatform(985, 500, 1100, 600);  // 15 left
    game->edits->addPlatform(984, 620, 1100, 700);  // 16 left
    game->edits->addPlatform(1200, 100, 1300, 200);
    game->edits->addPlatform(100, 790, 300, 900);  // 10 high left
    for (SpawnPoint s : {SpawnPoint{999, 799}, SpawnPoint{1000, 500}, SpawnPoint{500, 800}})
        game->edits->addSpawnPoint(s);
    game->edits->addItemSpawner(ItemSpawner{999, 100, 1, 12000, 0, true});
    game->edits->addItemSpawner(ItemSpawner{1000, 100, 2, 12000, 0, true});
    // The view stands in the old bottom right corner, reaching past both new edges, so the shrink
    // has to move it.
    game->view = ViewRect{800, 600, 1600, 1200};
    const std::vector<uint8_t> before = saved();
    const size_t steps = game->edits->undoSteps();

    run("MAPSIZE 1000 800");
    EXPECT_EQ(game->mapWidth(), 1000);
    EXPECT_EQ(game->mapHeight(), 800);
    ASSERT_EQ(game->platforms().size(), 3u);
    auto it = game->platforms().begin();
    EXPECT_FLOAT_EQ((*it)->right, 300);
    ++it;
    EXPECT_FLOAT_EQ((*it)->left, 900);
    EXPECT_FLOAT_EQ((*it)->right, 1000);
    EXPECT_FLOAT_EQ((*++it)->left, 984);
    EXPECT_EQ((*it)->width, 16);
    ASSERT_EQ(game->spawnPoints.size(), 1u);
    EXPECT_FLOAT_EQ(game->spawnPoints[0].x, 999);
    ASSERT_EQ(game->itemSpawners.size(), 1u);
    EXPECT_FLOAT_EQ(game->itemSpawners.front().x, 999);
    EXPECT_EQ(game->edits->undoSteps(), steps + 1);
    EXPECT_TRUE(logged("MAP SIZE 1000X800"));
    // Cut: the platforms starting at 900 and 984. Removed: those starting at 985 (15 wide) and
    // 1200, and the one at y = 790 (10 high). The spawn points at x = 1000 and y = 800 go, and so
    // does the item at x = 1000.
    EXPECT_TRUE(logged(
        "OUTSIDE THE MAP: 2 PLATFORMS CUT, 3 PLATFORMS, 2 SPAWN POINTS, 1 ITEM SPAWNER REMOVED"));
    const ViewRect v = game->usableView();
    EXPECT_EQ(v.right, 1000) << "the view moves inside the smaller map";
    EXPECT_EQ(v.bottom, 800);

    const std::vector<uint8_t> after = saved();
    // A second Game reads the file on its own, so the edited one keeps its history for the undo
    // below.
    Game loaded(1, false, platform::clockMs());
    ASSERT_EQ(loadMapFile(loaded, path), MapLoadResult::Loaded) << loaded.loadError;
    EXPECT_EQ(loaded.mapWidth(), 1000);
    EXPECT_EQ(loaded.platforms().size(), 3u);

    ctrl('Z');
    EXPECT_EQ(game->mapWidth(), 1600);
    EXPECT_EQ(game->platforms().size(), 6u);
    // This saves between undo and redo, so saving must leave the redo step alone for Ctrl+Y to
    // work.
    EXPECT_EQ(saved(), before);
    ctrl('Y');
    EXPECT_EQ(saved(), after);
}

struct SizeCase {
    int w, h;
    bool accepted;
};

TEST_F(EditorMap, MapSizeKeepsToTheSizesAMapMayHave) {
    // Both the sides and the area are limited: 8192 x 4882 is 39993344 pixels and fits, 8192 x
    // 4883 is 40001536 and does not. 8193 x 600 is small in area but too wide. The lower limits
    // themselves, 800 and 600, are accepted.
    const SizeCase cases[] = {
        {800, 600, true},    {799, 600, false},  {800, 599, false},   {8192, 4882, true},
        {8192, 4883, false}, {8193, 600, false}, {4883, 8192, false}, {4882, 8192, true},
    };
    const std::string small = "WIDTH MUST BE GREATER THAN 800 AND HEIGHT MUST BE GREATER THAN 600.";
    const std::string large = "A MAP CAN BE AT MOST 8192 BY 8192 PIXELS, 40000000 IN ALL.";
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Game* game = edit(1000, 800);
        ASSERT_NE(game, nullptr);
        // Several cases expect the same text, so the log must have grown before its last line
        // counts as this case's answer.
        const size_t logSize = theApp().console()->log().size();
        run("MAPSIZE " + std::to_string(c.w) + " " + std::to_string(c.h));
        if (c.accepted) {
            EXPECT_EQ(game->mapWidth(), c.w);
            EXPECT_EQ(game->mapHeight(), c.h);
        } else {
            EXPECT_EQ(game->mapWidth(), 1000);
            EXPECT_EQ(game->edits->undoSteps(), 0u);
            const std::vector<std::string>& log = theApp().console()->log();
            ASSERT_GT(log.size(), logSize);
            EXPECT_EQ(log.back(), c.w < 800 || c.h < 600 ? small : large);
        }
    }
    theApp().endGame();
    run("MAPSIZE 1000 800");
    EXPECT_TRUE(logged("MAPSIZE CHANGES THE MAP IN THE EDITOR."));
}

struct WarningCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work only
    // on the Game they are given.
    void (*setup)(Game&);
    std::vector<std::string> expected;
};

// A ready map (spawn point, six clients, the flag on the floor) with one
// thing wrong at a time; the floor lies at 0..1000 x 700..740.
TEST_F(EditorMap, WarningsAboutWhereThingsStand) {
    // Edges are tested a pixel or less apart. The map's columns are 0 to 999, so an item at 1000
    // is off it, while a platform's right edge may equal 1000. A flag may hang up to 107 pixels
    // above the floor's top at 700: 106.5 passes, 107.5 does not.
    const WarningCase cases[] = {
        {"ready", [](Game&) {}, {}},
        {"spawn point inside a platform",
         [](Game& g) {
             g.spawnPoints.push_back(SpawnPoint{500, 701});
         },
         {"A SPAWN POINT INSIDE A PLATFORM"}},
        {"spawn point on the floor's top row",
         [](Game& g) {
             g.spawnPoints.push_back(SpawnPoint{500, 699});
         },
         {}},
        {"item off the map",
         [](Game& g) {
             g.itemSpawners.push_back(ItemSpawner{1000, 600, 1, 12000, 0, true});
         },
         {"ITEMS OFF THE MAP"}},
        {"item on the map's last column",
         [](Game& g) {
             g.itemSpawners.push_back(ItemSpawner{999, 600, 1, 12000, 0, true});
         },
         {}},
        {"platform outside the map",
         [](Game& g) { g.addPlatform(900, 100, 1001, 200, 1); },
         {"PLATFORMS OUTSIDE THE MAP"}},
        {"platform up to the edge", [](Game& g) { g.addPlatform(900, 100, 1000, 200, 1); }, {}},
        {"flag inside the floor",
         [](Game& g) {
             g.flagHome = g.flagPos = FloatPoint{500, 720};
         },
         {"CTF: FLAG INSIDE A PLATFORM"}},
        {"flag at the highest jump",
         [](Game& g) {
             g.flagHome = g.flagPos = FloatPoint{500, 700 - 106.5f};
         },
         {}},
        {"flag just too high",
         [](Game& g) {
             g.flagHome = g.flagPos = FloatPoint{500, 700 - 107.5f};
         },
         {"CTF: FLAG IN MID-AIR"}},
        {"flag over nothing",
         [](Game& g) {
             g.flagHome = g.flagPos = FloatPoint{1500, 600};
         },
         {"CTF: FLAG IN MID-AIR"}},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        Game* game = edit(1000, 800);
        ASSERT_NE(game, nullptr);
        game->addPlatform(0, 700, 1000, 740, 1);
        game->spawnPoints.push_back(SpawnPoint{100, 680});
        // Written straight into the world's settings, with no pass before the check, since a frame
        // brings in the console's values.
        game->core.settings.values[kSettingMaxClients] = 6;
        game->core.settings.values[kSettingCtf] = 1;
        game->capturePoint = FloatPoint{300, 690};
        game->flagHome = game->flagPos = FloatPoint{600, 690};
        // Runs last so that a case can overwrite the ready map's flag or add to its lists.
        c.setup(*game);
        EXPECT_EQ(game->mapWarnings(), c.expected);
    }
    // The flag's warnings only count where the flag plays a part.
    Game* game = theApp().game();
    // The last case's game is still running with its floor; this flag position drew a warning
    // above while the CTF setting was 1.
    game->flagHome = game->flagPos = FloatPoint{500, 720};
    game->core.settings.values[kSettingCtf] = 0;
    EXPECT_TRUE(game->mapWarnings().empty());
}

}  // namespace
