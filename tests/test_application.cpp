// The Application: start-up, the start screen, input routing and the life of
// a Game, driven through the main loop on the headless backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/game.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "test_support.h"
#include "ui/list_box.h"

namespace {

// The top left corner of the map list on the screen. Clicks and pixel checks are worked out from
// it, so it must follow the place where the program draws the list.
constexpr int kListX = 287;
constexpr int kListY = 239;

// Runs the test in another working folder and comes back afterwards.
class WorkingFolder {
public:
    // The old folder is read in the initialiser, before the body changes it. Relative paths such
    // as Data/Maps then resolve inside the new folder.
    explicit WorkingFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // Runs on an early return from a failed ASSERT as well. Declared after the TempDir, this
    // object is destroyed first, so the process has left the folder before the TempDir goes.
    ~WorkingFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

// Looks the console up at each call, since a reset replaces it. After resetApplication there is
// none, and tests must ask theApp().console() instead.
Console& console() { return *theApp().console(); }

// The presented colour of a picture's pixel: both sides as 0x00RRGGBB.
uint32_t asShown(ColourRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// The clock moves before each pass, so passes(600) is 600 frames of 1 ms and passes(1, 0) is a
// frame in which no time goes by.
void passes(int count, uint32_t msEach = 1) {
    for (int i = 0; i < count; ++i) {
        headless::advanceClock(msEach);
        runPass();
    }
}

// The y of the text of shown row `row` of the map list.
int rowY(int row) { return kListY + 8 + row * 12; }

// Four pixels below the top of the row's text: row 0 gives the point (327, 251).
void pointAtRow(int row) { headless::setCursor(kListX + 40, rowY(row) + 4); }

int indexOf(const std::vector<std::string>& items, const std::string& item) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return int(i);
    // Tests also use -1 to check that a map is not listed.
    return -1;
}

// A map file as the Game writes it: an empty map of the given size.
std::vector<uint8_t> emptyMap(int32_t width, int32_t height) {
    std::vector<uint8_t> bytes;
    // Writes the low byte first whatever the host's byte order: 800 (0x320) becomes 20 03 00 00 in
    // hex.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto putFloat = [&](float f) {
        uint32_t v;
        static_assert(sizeof v == sizeof f, "float is 32 bits");
        // Copying the bytes gives the float's bit pattern without reading it through a pointer of
        // another type.
        std::memcpy(&v, &f, sizeof v);
        put(v);
    };
    // 17 values of 4 bytes follow, 68 bytes in all, with the size of the map first. The order is
    // the file format, so a value added or moved here shifts what the loader reads after it.
    put(uint32_t(width));
    put(uint32_t(height));
    put(0);
    put(0);
    put(800);
    put(600);
    putFloat(620);
    putFloat(350);
    putFloat(300);
    putFloat(400);
    put(1);
    put(0);
    put(0);
    put(0);
    put(0);
    put(2);
    put(12);
    return bytes;
}

// A working folder of its own for map-list tests, with the list's pictures
// (the list's size is its picture's) and the given map files.
void makeMapFolder(const TempDir& dir, const std::vector<std::string>& maps) {
    // The source path is relative, so this must run before a WorkingFolder leaves the folder that
    // holds the real Data.
    for (const char* picture : {"MapList.bmp", "MapSel.bmp"}) {
        std::filesystem::create_directories(dir.path() + "/Data/Base");
        std::filesystem::copy_file(std::string("Data/Base/") + picture,
                                   dir.path() + "/Data/Base/" + picture);
    }
    // 1234 by 777 differs from the 800 by 600 of a new map, so a test can tell that the size came
    // from the file.
    for (const std::string& name : maps) dir.write("Data/Maps/" + name, emptyMap(1234, 777));
}

// Queues a typed line as the window system sends it: spaces as key-downs.
void typeLine(const std::string& text) {
    // Only queues the input; the text reaches the console in a later pass, so the console must be
    // open by then.
    for (char c : text) {
        if (c == ' ')
            headless::queueKeyDown(platform::VK_SPACE);
        else
            headless::queueChar(uint32_t(c));
    }
    headless::queueKeyDown(platform::VK_RETURN);
}

// Each test starts with a running program and leaves a fresh one, so games, console text and
// settings do not leak into the next test.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { startHeadlessProgram(); }
    void TearDown() override { freshProgram(); }
};

TEST_F(ApplicationTest, StartUpPrintsTheBannerAndRunsTheScript) {
    // The log is compared as a whole, so an additional line printed during start-up fails here.
    const std::vector<std::string> expected = {" --- QUILLFRAY CONSOLE --- ",
                                               "TYPE CMDLIST TO VIEW A LIST OF COMMANDS.",
                                               "PROCESSING DATA\\GAME.CFG", "PROCESSING COMPLETE."};
    EXPECT_EQ(console().log(), expected);
    std::vector<std::string> names;
    for (const ConsoleVariable& v : console().variables()) names.push_back(v.name());
    // The order counts as well as the names: a new console variable must be entered here at the
    // place where it is registered.
    EXPECT_EQ(names, (std::vector<std::string>{"AI",
                                               "CTF",
                                               "TRACERS",
                                               "ARROW",
                                               "SHOWRANK",
                                               "AUTOSWITCH_AMMO",
                                               "AUTOSWITCH_PICKUP",
                                               "VOLUME",
                                               "MUTE",
                                               "FULLSCREEN",
                                               "PLAYERS",
                                               "MOUSEAIM",
                                               "TEAMCOLOURS",
                                               "KILLFEED",
                                               "ROUNDSCOREBOARD",
                                               "MAPPREVIEWS",
                                               "LOOK",
                                               "SHAKE",
                                               "NAME",
                                               "JOINADDRESS",
                                               "HOSTLOCAL",
                                               "HOSTSPEED",
                                               "HOSTFRAMES",
                                               "HOSTWAIT",
                                               "NETGRAPH"}));
    EXPECT_EQ(theApp().colourDepth(), 16);
    ASSERT_EQ(theApp().buttons().size(), 2u);
    EXPECT_EQ(theApp().buttons()[0].label(), "EXIT");
    EXPECT_EQ(theApp().buttons()[1].label(), "OPTIONS");
    EXPECT_EQ(theApp().mapList()->items().front(), "NEW MAP (800X600)");
}

TEST_F(ApplicationTest, StartUpScriptHoldsValidConsoleLines) {
    // Every line of the shipped script must be a command the console knows,
    // written as a typed line would arrive: run them visibly and check.
    std::ifstream script("Data/GAME.CFG");
    ASSERT_TRUE(script);
    std::string line;
    int lines = 0;
    while (std::getline(script, line)) {
        // Marks the end of the log, so that the comparison sees just what this line printed:
        // exactly one "DONE.".
        const size_t before = console().log().size();
        console().execute(line);
        EXPECT_EQ(std::vector<std::string>(console().log().begin() + long(before),
                                           console().log().end()),
                  std::vector<std::string>{"DONE."})
            << line;
        ++lines;
    }
    // An empty script would pass the loop without checking anything.
    EXPECT_GT(lines, 0);
    // The settings in force once the script has run, read from the globals instead of the console.
    EXPECT_EQ(g_ai, 1);
    EXPECT_EQ(g_ctf, 0);
    EXPECT_EQ(g_autoswitchAmmo, 0);
    EXPECT_EQ(g_autoswitchPickup, 1);
}

TEST(ApplicationStart, ColourDepthFollowsTheOption) {
    for (const auto& [option, depth] :
         std::vector<std::pair<int, int>>{{0, 16}, {1, 32}, {2, 16}}) {
        // Each case needs its own start, because the previous one leaves a program running.
        freshProgram();
        StartupOptions options;
        options.fullscreen = false;
        options.colourDepthOption = option;
        ASSERT_TRUE(startProgram(options));
        // Option 1 asks for 32 bits while 0 and 2 both end at 16; the display must agree with the
        // application.
        EXPECT_EQ(theApp().colourDepth(), depth) << option;
        EXPECT_EQ(theApp().display()->bitsPerPixel(), depth) << option;
    }
    freshProgram();
}

TEST(ApplicationStart, WithoutAnyDataTheProgramStillRuns) {
    TempDir dir;
    // An empty Data folder: no script, maps or pictures.
    std::filesystem::create_directories(dir.path() + "/Data");
    // Entered before the start, since the program looks for its files as it starts.
    WorkingFolder inside(dir.path());
    startHeadlessProgram();
    EXPECT_EQ(console().log().back(), "COULDN'T LOAD DATA\\GAME.CFG");
    EXPECT_TRUE(theApp().mapList()->items().empty());
    headless::queueChar('`');
    // 600 ms is enough for the console to slide down, and typed text needs it open.
    passes(600);
    EXPECT_EQ(console().state(), Open) << "a console without its picture still opens";
    typeLine("edit 800 600");
    passes(20);
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_TRUE(theApp().game()->isEditing());
    // Called while the temporary folder is still the working folder; both go when the test
    // returns.
    freshProgram();
}

TEST(ApplicationMapList, NamesAreUpperCasedCutAndSorted) {
    TempDir dir;
    const std::vector<uint8_t> map = emptyMap(800, 600);
    // Covers mixed-case extensions, a stem of 26 letters, one of 27 characters, a file that is not
    // a map and the name of the new map entry. The 27-character stem adds no second entry next to
    // its 26-letter twin.
    for (const char* name : {"a.map", "Second Arena.MAP", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.map",
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ0.MAP", "notes.txt",
                             "NEW MAP (800X600).MAP", "Zeta.Map", "Sub\\Arena.MAP"})
        dir.write(std::string("Data/Maps/") + name, map);
    // A folder whose name ends in .map must not be listed.
    std::filesystem::create_directories(dir.path() + "/Data/Maps/folder.map");
    // "Sub\Arena.MAP" is one file whose name holds a backslash: the game's
    // paths would read it as a folder, so it could not be loaded, and is not
    // offered.
    WorkingFolder inside(dir.path());
    freshProgram();
    theApp().buildMapList();
    // "NEW MAP (800X600)" stays ahead of "A", so the sorting applies to the entries after it.
    EXPECT_EQ(theApp().mapList()->items(),
              (std::vector<std::string>{"NEW MAP (800X600)", "A", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                        "SECOND ARENA", "ZETA"}));
    freshProgram();
}

TEST_F(ApplicationTest, ClickingNewMapOpensTheEditorOnAnEmptyMap) {
    // Row 0 is the new map entry, as the start-up test checks.
    pointAtRow(0);
    headless::queueMessage(platform::MessageKind::LeftDown);
    runPass();
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->isEditing());
    EXPECT_EQ(game->mapWidth(), 800);
    EXPECT_EQ(game->mapHeight(), 600);
    EXPECT_TRUE(game->platforms().empty());
    EXPECT_TRUE(game->spawnPoints.empty());
}

TEST_F(ApplicationTest, ClickingAnEntryLoadsItsFileForOnePlayer) {
    TempDir dir;
    makeMapFolder(dir, {"ARENA.MAP"});
    WorkingFolder inside(dir.path());
    theApp().buildMapList();
    const int row = indexOf(theApp().mapList()->items(), "ARENA");
    // This folder has no new map file, so ARENA is the first row instead of the second.
    ASSERT_EQ(row, 0);
    pointAtRow(row);
    headless::queueMessage(platform::MessageKind::LeftDown);
    // The queued click is handled within the pass, so the Game exists when it returns.
    runPass();
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->isEditing());
    EXPECT_FALSE(game->twoPlayer());
    EXPECT_EQ(game->mapWidth(), 1234);
    EXPECT_EQ(game->mapHeight(), 777);
}

TEST_F(ApplicationTest, AMapThatDoesNotLoadLeavesNoGame) {
    TempDir dir;
    makeMapFolder(dir, {});
    // The list goes by file names, so this file is offered although it cannot be loaded.
    dir.write("Data/Maps/BROKEN.MAP", std::string("TOO SHORT"));
    WorkingFolder inside(dir.path());
    theApp().buildMapList();
    const size_t before = console().log().size();
    pointAtRow(indexOf(theApp().mapList()->items(), "BROKEN"));
    // Clicks directly instead of through a pass, so the log and the console state are seen just as
    // the failed load left them.
    theApp().click();
    EXPECT_EQ(theApp().game(), nullptr);
    // One line, which must name the map that failed.
    ASSERT_EQ(console().log().size(), before + 1);
    EXPECT_NE(console().log().back().find("BROKEN"), std::string::npos) << console().log().back();
    EXPECT_EQ(console().findVariable("FRAGLIMIT"), nullptr) << "the half-made Game is gone";
    EXPECT_EQ(console().state(), Opening) << "the console comes down to show why";
    // The start screen must still get through a frame after the failure.
    runPass();
}

TEST_F(ApplicationTest, AMapSavedDuringAGameIsListedWhenTheStartScreenReturns) {
    TempDir dir;
    makeMapFolder(dir, {"ARENA.MAP"});
    WorkingFolder inside(dir.path());
    theApp().buildMapList();
    // EDIT starts a Game, which SAVE then writes to Data/Maps as a new file.
    console().execute("EDIT 800 600");
    console().execute("SAVE FRESH.MAP");
    runPass();
    EXPECT_EQ(indexOf(theApp().mapList()->items(), "FRESH"), -1) << "not read while the game runs";
    console().execute("END");
    // The list is read again in this pass, once the Game has ended.
    runPass();
    EXPECT_EQ(theApp().mapList()->items(), (std::vector<std::string>{"ARENA", "FRESH"}));
}

TEST_F(ApplicationTest, ClickOutsideTheListGoesToTheButtons) {
    headless::setCursor(kListX + 40, rowY(0) + 10);  // the gap under the first row
    theApp().click();
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_FALSE(g_quit);
    // A point that counts as the EXIT button; one pixel further right is outside it, as the button
    // icon test shows.
    headless::setCursor(73, 587);
    headless::queueMessage(platform::MessageKind::LeftDown);
    // Taken before the pass, to show that quitting does not skip the frame already under way.
    const int frames = headless::presentedFrames();
    runPass();
    EXPECT_TRUE(g_quit);
    EXPECT_EQ(headless::presentedFrames(), frames + 1) << "the frame of that pass still runs";
}

TEST_F(ApplicationTest, NewMapSizeRulesAndOneGameAtATime) {
    struct Case {
        int width, height;
        bool starts;
    };
    // The limits themselves are accepted: 800 by 600 starts, while one less in either direction is
    // refused.
    for (const Case c : {Case{799, 600, false}, Case{800, 599, false}, Case{-1, -1, false},
                         Case{800, 600, true}, Case{1600, 1200, true}}) {
        const size_t before = console().log().size();
        theApp().newMap(c.width, c.height);
        EXPECT_EQ(theApp().game() != nullptr, c.starts) << c.width << "x" << c.height;
        if (!c.starts) {
            EXPECT_EQ(console().log().back(),
                      "WIDTH MUST BE GREATER THAN 800 AND HEIGHT MUST BE GREATER THAN 600.");
            EXPECT_EQ(console().log().size(), before + 1);
            continue;
        }
        EXPECT_EQ(theApp().game()->mapWidth(), c.width);
        Game* first = theApp().game();
        // With a Game running, both ways of starting another must leave the same Game in place and
        // the log untouched.
        theApp().newMap(900, 900);
        theApp().loadMap("Data\\Maps\\NEW MAP (800X600).MAP", false);
        EXPECT_EQ(theApp().game(), first) << "a second Game is refused silently";
        EXPECT_EQ(console().log().size(), before);
        theApp().endGame();
        EXPECT_EQ(theApp().game(), nullptr);
        // Ending when no Game runs must do nothing.
        theApp().endGame();
    }
}

TEST_F(ApplicationTest, CursorIsCutAtTheScreenEdges) {
    Sprite cursor(theApp().display(), "Data\\Base\\Cursor.bmp", 0, 0, 16, 16);
    ASSERT_FALSE(cursor.empty());
    int opaque = 0;
    // On the 800 by 600 screen this leaves 10 columns and 5 rows of the 16 by 16 cursor visible,
    // which are the bounds of the loops below.
    headless::setCursor(790, 595);
    passes(1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 10; ++x) {
            const ColourRef c = cursor.getPixel(x, y);
            // Pixels in the key colour are transparent and show the background, so they have no
            // fixed colour to compare.
            if (c == kColourKey) continue;
            ++opaque;
            EXPECT_EQ(headless::presentedPixel(790 + x, 595 + y), asShown(c)) << x << "," << y;
        }
    }
    ASSERT_GT(opaque, 0) << "the corner of the cursor picture must show something";
}

// Whether the cursor picture is what the last frame shows at (x, y).
bool cursorShownAt(int x, int y) {
    // The whole 16 by 16 picture is compared without cutting, so (x, y) must lie at least 16
    // pixels inside the right and bottom edges.
    Sprite cursor(theApp().display(), "Data\\Base\\Cursor.bmp", 0, 0, 16, 16);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const ColourRef c = cursor.getPixel(i, j);
            // One differing opaque pixel is enough to say that the cursor is not shown.
            if (c != kColourKey && headless::presentedPixel(x + i, y + j) != asShown(c))
                return false;
        }
    return true;
}

TEST_F(ApplicationTest, CursorOnlyOnTheStartScreenAndInTheEditor) {
    headless::setCursor(400, 200);
    passes(1);
    EXPECT_TRUE(cursorShownAt(400, 200));
    // Loaded for play, not for editing; F12 below turns the same Game into an editor.
    theApp().loadMap("Data\\Maps\\NEW MAP (800X600).MAP", false);
    ASSERT_NE(theApp().game(), nullptr);
    ASSERT_FALSE(theApp().game()->isEditing());
    passes(3, 16);
    EXPECT_FALSE(cursorShownAt(400, 200)) << "no cursor during play";
    headless::queueKeyDown(platform::VK_F12);
    passes(3, 16);
    ASSERT_TRUE(theApp().game()->isEditing());
    EXPECT_TRUE(cursorShownAt(400, 200));
}

TEST_F(ApplicationTest, EscapeEndsTheGameEvenWithTheConsoleOpen) {
    theApp().newMap(800, 600);
    headless::queueChar('`');
    passes(600);
    ASSERT_EQ(console().state(), Open);
    headless::queueKeyDown(platform::VK_ESCAPE);
    runPass();
    // Escape goes to the Game and not to the console, which stays open.
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_EQ(console().state(), Open);
    EXPECT_EQ(console().findVariable("EDIT"), nullptr) << "the Game's variables left with it";
}

TEST_F(ApplicationTest, ArrowsScrollTheMapListOnlyWhileTheConsoleIsClosed) {
    TempDir dir;
    std::vector<std::string> maps;
    // 30 names, MAP100 to MAP129. The list is 317 pixels high with 12 to a row, so about 25 fit
    // and there is something to scroll.
    for (int i = 0; i < 30; ++i) maps.push_back("MAP" + std::to_string(100 + i) + ".MAP");
    makeMapFolder(dir, maps);
    WorkingFolder inside(dir.path());
    theApp().buildMapList();
    ListBox& list = *theApp().mapList();
    theApp().keyDown(platform::VK_DOWN);
    theApp().keyDown(platform::VK_DOWN);
    theApp().keyDown(platform::VK_UP);
    // Two steps down and one up from 0.
    EXPECT_EQ(list.top(), 1);
    theApp().charInput('`');
    ASSERT_EQ(console().state(), Opening);
    theApp().keyDown(platform::VK_DOWN);
    EXPECT_EQ(list.top(), 1) << "not while opening";
    passes(600);
    ASSERT_EQ(console().state(), Open);
    // One down and two up would move the list from 1 to 0 if the keys got through; an equal number
    // each way would hide that.
    theApp().keyDown(platform::VK_DOWN);
    theApp().keyDown(platform::VK_UP);
    theApp().keyDown(platform::VK_UP);
    EXPECT_EQ(list.top(), 1) << "not while open";
}

TEST_F(ApplicationTest, KeysReachTheGameOnlyPastAClosedConsole) {
    theApp().newMap(800, 600);
    theApp().charInput('`');
    // F12 switches editing off when it reaches the Game, so a Game still in the editor shows that
    // the key was held back.
    theApp().keyDown(platform::VK_F12);
    EXPECT_TRUE(theApp().game()->isEditing()) << "keys wait while the console is not closed";
    passes(600);
    // The second backquote closes the console, and the slide back up needs its time too.
    theApp().charInput('`');
    passes(600);
    ASSERT_EQ(console().state(), Closed);
    theApp().keyDown(platform::VK_F12);
    EXPECT_FALSE(theApp().game()->isEditing());
}

TEST_F(ApplicationTest, ConsoleSlidesDownOverTheStartScreen) {
    Sprite background(theApp().display(), "Data\\Console\\Bkg.bmp", 0, 0, 800, 350);
    ASSERT_FALSE(background.empty());
    headless::queueChar('`');
    // The first pass takes in the key with the clock standing still; the next then moves the slide
    // by 100 ms.
    passes(1, 0);
    passes(1, 100);
    // The offset is negative while part of the console is above the screen, so top is the first
    // background row in view. With top at 200, screen row 0 shows picture row 200 and screen row
    // 149 the last one, 349.
    const int top = int(-console().slideOffset());
    ASSERT_EQ(console().state(), Opening);
    // Makes sure that the console is caught part of the way down.
    ASSERT_GT(top, 100);
    // The right-most column carries no text; compare rows of it.
    for (int y : {0, 10, 349 - top}) {
        const ColourRef c = background.getPixel(799, top + y);
        if (c == kColourKey) continue;
        EXPECT_EQ(headless::presentedPixel(799, y), asShown(c)) << y;
    }
    passes(600);
    EXPECT_EQ(console().state(), Open);
    // Fully open, the picture is no longer shifted: screen row 200 shows its row 200.
    EXPECT_EQ(headless::presentedPixel(799, 200), asShown(background.getPixel(799, 200)));
}

TEST_F(ApplicationTest, MapListHighlightsTheRowUnderTheMouse) {
    Sprite bar(theApp().display(), "Data\\Base\\MapSel.bmp", 0, 0, 227, 13);
    Sprite box(theApp().display(), "Data\\Base\\MapList.bmp", 0, 0, 227, 317);
    ASSERT_FALSE(bar.empty());
    // A column where the bar differs from the box under it, right of any text.
    int column = -1;
    // Searches from the right edge inwards and stops at the first column that differs.
    for (int x = 226; x > 120 && column < 0; --x) {
        const ColourRef b = bar.getPixel(x, 6);
        // The bar starts 2 pixels above the row's text, which itself starts 8 below the top of the
        // box. Bar row 6 therefore covers box row 12, the row that rowY(0) + 4 names on the
        // screen.
        if (b != kColourKey && b != box.getPixel(x, 8 + 6 - 2)) column = x;
    }
    ASSERT_GE(column, 0);
    const uint32_t barColour = asShown(bar.getPixel(column, 6));
    // A position outside the list first, to show that the colour is absent without the mouse.
    headless::setCursor(100, 100);
    passes(1);
    EXPECT_NE(headless::presentedPixel(kListX + column, rowY(0) + 4), barColour) << "mouse outside";
    headless::setCursor(kListX + 40, rowY(0) + 4);
    passes(1);
    EXPECT_EQ(headless::presentedPixel(kListX + column, rowY(0) + 4), barColour);
}

TEST_F(ApplicationTest, ExitButtonShowsItsIconUnderTheMouse) {
    ASSERT_NE(assets::buttonIn, nullptr);
    int px = -1, py = -1;
    // Finds the first pixel, row by row, in which the two icons differ; the test on px ends both
    // loops.
    for (int y = 0; y < 16 && px < 0; ++y)
        for (int x = 0; x < 16 && px < 0; ++x)
            if (assets::buttonIn->getPixel(x, y) != assets::buttonOut->getPixel(x, y))
                px = x, py = y;
    ASSERT_GE(px, 0) << "the two icons must differ somewhere";
    struct Step {
        int mx, my;
        const Sprite* icon;
    };
    // The cursor is drawn right of and below the mouse; these points keep it
    // off the icon.
    for (const Step& s : {Step{400, 100, assets::buttonOut}, Step{73, 587, assets::buttonIn},
                          Step{74, 587, assets::buttonOut}}) {
        headless::setCursor(s.mx, s.my);
        passes(1);
        // The icon's top left corner is at (20, 571) on the screen.
        EXPECT_EQ(headless::presentedPixel(20 + px, 571 + py), asShown(s.icon->getPixel(px, py)))
            << s.mx << "," << s.my;
    }
}

TEST_F(ApplicationTest, ResetWithAGameRunningTearsDownInOrder) {
    theApp().newMap(800, 600);
    passes(2);
    // Called without ending the Game first, so the reset itself has to take it down along with the
    // console.
    resetApplication();
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_EQ(theApp().console(), nullptr);
}

TEST_F(ApplicationTest, AppReportCutsLongMessagesAndNeedsNoConsole) {
    appReport("%s", std::string(300, 'Z').c_str());
    // 300 characters go in and 255 come out; the rest is dropped without a second line.
    EXPECT_EQ(console().log().back(), std::string(255, 'Z'));
    resetApplication();
    // With the console gone the message has nowhere to go, and the call must neither fail nor
    // create a console.
    appReport("NOBODY LISTENS %d", 1);
    EXPECT_EQ(theApp().console(), nullptr);
}

}  // namespace
