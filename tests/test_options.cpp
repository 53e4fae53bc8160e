// The player's options: the variables, BIND and BINDLIST, the key seam's map
// that carries the bindings to the polled controls, PLAYERS 2 from the start
// screen and LOAD, the mixer's volume, and the options file written and read
// back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/controls_help.h"
#include "app/globals.h"
#include "app/key_bindings.h"
#include "app/main_loop.h"
#include "app/online_match.h"
#include "app/options.h"
#include "console/console.h"
#include "game/game.h"
#include "gfx/sprite.h"
#include "gfx/team_colours.h"
#include "media/assets.h"
#include "platform/audio_mixer.h"
#include "platform/headless/headless.h"
#include "platform/key_map.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "ui/list_box.h"
#include "ui/plate.h"

namespace {

using Lines = std::vector<std::string>;

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { startHeadlessProgram(); }
    void TearDown() override { freshProgram(); }

    Console& console() { return *theApp().console(); }

    Lines run(const std::string& line) {
        const size_t before = console().log().size();
        console().execute(line);
        return Lines(console().log().begin() + long(before), console().log().end());
    }

    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A soldier for player 1 or 2 of the Application's current Game.
    Soldier& addPlayer(Game& game, int which, float x) {
        game.soldiers.emplace_front(&game);
        Soldier& s = game.soldiers.front();
        s.x = x;
        s.y = 300;
        s.team = which;
        (which == 1 ? game.player1 : game.player2) = &s;
        (which == 1 ? s.isPlayer1 : s.isPlayer2) = true;
        return s;
    }

    TempDir dir;
};

TEST_F(OptionsTest, VariablesStartAtTheGamesOwnBehaviour) {
    const std::pair<const char*, int> expected[] = {{"VOLUME", 100},   {"MUTE", 0},
                                                    {"FULLSCREEN", 0}, {"PLAYERS", 1},
                                                    {"MOUSEAIM", 0},   {"TEAMCOLOURS", 0},
                                                    {"KILLFEED", 0},   {"ROUNDSCOREBOARD", 0},
                                                    {"MAPPREVIEWS", 0}};
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        ConsoleVariable* v = console().findVariable(name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type(), Integer);
        // The headless program starts in a window, which FULLSCREEN reflects.
        EXPECT_EQ(v->getInt(), value);
    }
}

TEST_F(OptionsTest, BindListShowsTheGamesKeysByDefault) {
    const Lines lines = run("BINDLIST");
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines.front(), "------------ BINDINGS -------------");
    EXPECT_EQ(lines.back(), "-----------------------------------");
    const Lines body(lines.begin() + 1, lines.end() - 1);
    EXPECT_EQ(body, (Lines{"  LEFT          LEFT", "  RIGHT         RIGHT", "  AIMUP         UP",
                           "  AIMDOWN       DOWN", "  JUMP          ALT",   "  FIRE          SPACE",
                           "  JETPACK       CTRL", "  CHAT          T",     "  P1_LEFT       S",
                           "  P1_RIGHT      F",    "  P1_AIMUP      E",     "  P1_AIMDOWN    D",
                           "  P1_JUMP       Z",    "  P1_FIRE       A",     "  P1_JETPACK    Q",
                           "  P2_LEFT       J",    "  P2_RIGHT      L",     "  P2_AIMUP      I",
                           "  P2_AIMDOWN    K",    "  P2_JUMP       N",     "  P2_FIRE       H",
                           "  P2_JETPACK    Y"}));
}

TEST_F(OptionsTest, BindMovesAnActionAndSwapsTheKeyItTook) {
    EXPECT_EQ(run("BIND X FIRE"), Lines{"FIRE IS BOUND TO X."});
    EXPECT_EQ(boundKey(findBindAction("FIRE")), uint32_t('X'));
    // LEFT takes X from FIRE, which gets LEFT's old key: every action keeps one key.
    EXPECT_EQ(run("BIND X LEFT"), Lines{"LEFT IS BOUND TO X."});
    EXPECT_EQ(boundKey(findBindAction("LEFT")), uint32_t('X'));
    EXPECT_EQ(boundKey(findBindAction("FIRE")), uint32_t(platform::VK_LEFT));
    // The other scheme is untouched: two-player S stays with P1_LEFT.
    EXPECT_EQ(run("BIND S JUMP"), Lines{"JUMP IS BOUND TO S."});
    EXPECT_EQ(boundKey(findBindAction("P1_LEFT")), uint32_t('S'));
}

TEST_F(OptionsTest, BindRefusesUnknownNamesAndTheGamesOwnKeys) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"BIND WHEEL FIRE", "NO KEY IS NAMED WHEEL."},
        {"BIND X SHOOT", "NO ACTION IS NAMED SHOOT. BINDLIST LISTS THEM."},
        {"BIND ESC FIRE", "ESC BELONGS TO THE GAME AND CAN'T BE BOUND."},
        {"BIND TAB FIRE", "TAB BELONGS TO THE GAME AND CAN'T BE BOUND."},
        {"BIND 3 FIRE", "3 BELONGS TO THE GAME AND CAN'T BE BOUND."},
        {"BIND P FIRE", "P BELONGS TO THE GAME AND CAN'T BE BOUND."},
        {"BIND F1 FIRE", "F1 BELONGS TO THE GAME AND CAN'T BE BOUND."},
        {"BIND BACKQUOTE FIRE", "BACKQUOTE BELONGS TO THE GAME AND CAN'T BE BOUND."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), Lines{c.message});
        EXPECT_EQ(boundKey(findBindAction("FIRE")), uint32_t(platform::VK_SPACE));
    }
    EXPECT_EQ(run("BIND X"), Lines{"UNRECOGNIZED COMMAND."});
}

// Every one of the game's own keys is refused, and the keys beside each of
// them (0 and 7 beside the weapon keys, O and Q beside P, the keypad's / below
// F1, Home and PgDn beside End) can be bound.
TEST_F(OptionsTest, BindRefusesEveryKeyOfTheGamesOwn) {
    std::vector<std::string> reserved = {"ESC", "TAB", "ENTER", "END", "P", "BACKQUOTE"};
    for (char d = '1'; d <= '6'; ++d) reserved.push_back(std::string(1, d));
    for (int f = 1; f <= 12; ++f) reserved.push_back("F" + std::to_string(f));
    for (const std::string& key : reserved) {
        SCOPED_TRACE(key);
        EXPECT_EQ(run("BIND " + key + " FIRE"),
                  Lines{key + " BELONGS TO THE GAME AND CAN'T BE BOUND."});
        EXPECT_EQ(boundKey(findBindAction("FIRE")), uint32_t(platform::VK_SPACE));
    }
    for (const char* key : {"0", "7", "O", "Q", "KPDIVIDE", "HOME", "PGDN"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(run(std::string("BIND ") + key + " FIRE"),
                  Lines{std::string("FIRE IS BOUND TO ") + key + "."});
        EXPECT_EQ(boundKey(findBindAction("FIRE")), keyCode(key));
        run("BIND SPACE FIRE");
    }
}

TEST_F(OptionsTest, KeyNamesAndCodesAgree) {
    for (uint32_t key = 1; key < 256; ++key) {
        const std::string name = keyName(key);
        if (name.empty()) continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(keyCode(name), key);
    }
    EXPECT_EQ(keyCode("KP5"), 101u);
    EXPECT_EQ(keyCode("SEMICOLON"), 186u);
    EXPECT_EQ(keyCode(""), 0u);
    EXPECT_EQ(keyCode("left"), 0u);  // names are upper case, as typed lines become
}

// The key seam: a bound physical key answers the query of the polled key,
// the action's old key no longer does, and keys outside the scheme are
// their own.
TEST_F(OptionsTest, TheKeyMapAnswersPolledKeysWithTheBoundOnes) {
    ASSERT_EQ(run("BIND X FIRE").size(), 1u);
    platform::setKeyMap(keyMapFor(ControlScheme::OnePlayer));
    headless::holdKey('X');
    EXPECT_TRUE(platform::keyState(platform::VK_SPACE));
    headless::releaseKey('X');
    headless::holdKey(platform::VK_SPACE);
    EXPECT_FALSE(platform::keyState(platform::VK_SPACE));
    headless::releaseAllKeys();
    // A press between two queries is kept for the polled key, and cleared by it.
    headless::pressKey('X');
    EXPECT_TRUE(platform::keyState(platform::VK_SPACE));
    EXPECT_FALSE(platform::keyState(platform::VK_SPACE));
    headless::holdKey('Q');
    EXPECT_TRUE(platform::keyState('Q'));
    platform::clearKeyMap();
    EXPECT_EQ(platform::physicalKey(platform::VK_SPACE), uint32_t(platform::VK_SPACE));
    EXPECT_EQ(platform::physicalKey(300), 300u);
}

// The whole route: a binding typed in the console, the frame that installs
// the map of the match's scheme, the Parts' controls polling their keys.
TEST_F(OptionsTest, ABoundKeyDrivesThePolledActionInAMatch) {
    ASSERT_EQ(run("BIND D RIGHT").size(), 1u);
    ASSERT_EQ(run("BIND A LEFT").size(), 1u);
    ASSERT_EQ(run("EDIT 800 600").size(), 0u);
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    game->editMode = 0;
    game->core.settings.values[kSettingMaxClients] = 1;
    Soldier& s = addPlayer(*game, 1, 400);
    s.airborne = false;
    headless::holdKey('D');
    theApp().frame();
    EXPECT_EQ(s.facing, 1);
    EXPECT_TRUE(s.running);
    headless::releaseKey('D');
    // The arrow the Parts gave to LEFT no longer runs.
    headless::holdKey(platform::VK_LEFT);
    theApp().frame();
    EXPECT_FALSE(s.running);
    headless::releaseKey(platform::VK_LEFT);
    headless::holdKey('A');
    theApp().frame();
    EXPECT_EQ(s.facing, 0);
    EXPECT_TRUE(s.running);
    headless::releaseAllKeys();
    // In the editor the arrows are the editor's again.
    game->editMode = 1;
    theApp().frame();
    EXPECT_EQ(platform::physicalKey(platform::VK_LEFT), uint32_t(platform::VK_LEFT));
}

TEST_F(OptionsTest, PlayersTwoStartsTheListsAndLoadsGamesWithTwoPlayers) {
    // Without the option the start screen's map and LOAD give one player.
    ASSERT_EQ(run("LOAD DATA\\MAPS\\ARENA.MAP").back(), "GAME LOADED.");
    EXPECT_FALSE(theApp().game()->twoPlayer());
    run("END");
    ASSERT_EQ(run("SET PLAYERS 2"), Lines{"DONE."});
    ASSERT_EQ(run("LOAD DATA\\MAPS\\ARENA.MAP").back(), "GAME LOADED.");
    EXPECT_TRUE(theApp().game()->twoPlayer());
    run("END");
    theApp().frame();  // the start screen reads the list again
    ListBox* list = theApp().mapList();
    ASSERT_NE(list, nullptr);
    // ARENA is the second entry, after NEW MAP.
    headless::setCursor(300, 239 + 8 + 12 + 1);
    theApp().click();
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_TRUE(theApp().game()->twoPlayer());
}

// PLAYERS 2 with bindings: each player's soldier answers to its own keys,
// the bound ones included.
TEST_F(OptionsTest, PlayersTwoGivesEachPlayerItsKeys) {
    ASSERT_EQ(run("SET PLAYERS 2").size(), 1u);
    ASSERT_EQ(run("BIND KP4 P2_LEFT").size(), 1u);
    ASSERT_EQ(run("EDIT 800 600").size(), 0u);
    Game* game = theApp().game();
    ASSERT_TRUE(game && game->twoPlayer());
    game->editMode = 0;
    Soldier& one = addPlayer(*game, 1, 300);
    Soldier& two = addPlayer(*game, 2, 500);
    const struct {
        uint32_t key;
        Soldier* runner;
        int facing;
    } cases[] = {{'S', &one, 0}, {'F', &one, 1}, {'L', &two, 1}, {keyCode("KP4"), &two, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(keyName(c.key));
        headless::holdKey(c.key);
        theApp().frame();
        EXPECT_TRUE(c.runner->running);
        EXPECT_EQ(c.runner->facing, c.facing);
        Soldier* other = c.runner == &one ? &two : &one;
        EXPECT_FALSE(other->running);
        headless::releaseAllKeys();
        theApp().frame();
    }
    // J was P2_LEFT's key before the binding: it does nothing now.
    headless::holdKey('J');
    theApp().frame();
    EXPECT_FALSE(two.running);
}

TEST(MixerVolume, ScalesEveryValueExactly) {
    const int16_t sample[] = {1000, -1000, 3, -3, 32767, -32768};
    const struct {
        int volume;
        std::vector<int32_t> expected;
    } cases[] = {
        {100, {1000, -1000, 3, -3, 32767, -32768}},
        {50, {500, -500, 1, -1, 16383, -16384}},
        {33, {330, -330, 0, 0, 10813, -10813}},
        {1, {10, -10, 0, 0, 327, -327}},
        {0, {0, 0, 0, 0, 0, 0}},
        {150, {1000, -1000, 3, -3, 32767, -32768}},  // clamped to the full level
        {-20, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        platform::MixVoice v;
        v.frames = sample;
        v.frameCount = 3;
        v.playing = true;
        std::vector<int32_t> mix(6, 0);
        platform::mixVoice(v, mix.data(), 3, 2, c.volume);
        EXPECT_EQ(mix, c.expected);
        EXPECT_FALSE(v.playing);  // the play position moves whatever the level
    }
}

TEST_F(OptionsTest, VolumeAndMuteSetTheMixersMasterLevel) {
    const struct {
        const char* line;
        int level;
    } cases[] = {{"SET VOLUME 40", 40}, {"SET MUTE 1", 0},       {"SET VOLUME 70", 0},
                 {"SET MUTE 0", 70},    {"SET VOLUME 250", 100}, {"SET VOLUME -5", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(run(c.line), Lines{"DONE."});
        theApp().frame();
        EXPECT_EQ(platform::masterVolume(), c.level);
    }
}

TEST_F(OptionsTest, FullscreenFollowsTheVariableAndF11) {
    EXPECT_FALSE(platform::backend().isFullscreen());
    run("SET FULLSCREEN 1");
    theApp().frame();
    EXPECT_TRUE(platform::backend().isFullscreen());
    // F11 is the backend's own: the variable follows it.
    platform::backend().setFullscreen(false);
    theApp().frame();
    EXPECT_EQ(console().findVariable("FULLSCREEN")->getInt(), 0);
    EXPECT_FALSE(platform::backend().isFullscreen());
}

TEST_F(OptionsTest, TheOptionsFileIsWrittenAndReadBack) {
    g_optionsFile = dir.path() + "/OPTIONS.CFG";
    run("SET VOLUME 35");
    run("SET MUTE 1");
    run("SET PLAYERS 2");
    run("SET MOUSEAIM 1");
    run("SET TEAMCOLOURS 1");
    run("SET KILLFEED 1");
    run("SET ROUNDSCOREBOARD 1");
    run("SET MAPPREVIEWS 1");
    run("SET NETGRAPH 1");
    run("SET LOOK MODERN");
    run("SET SHAKE 1");
    run("BIND X FIRE");
    run("BIND KP8 P2_AIMUP");
    run("SET NAME ANNA");
    run("SET JOINADDRESS 127.0.0.1:24800");
    EXPECT_EQ(run("VARLIST").size(), 27u);
    ASSERT_TRUE(saveOptions(&console()));
    EXPECT_EQ(console().log().back(), "OPTIONS SAVED TO " + g_optionsFile + ".");
    const std::string text = readFile(g_optionsFile);
    const std::string head =
        "SET VOLUME 35\nSET MUTE 1\nSET FULLSCREEN 0\nSET PLAYERS 2\nSET MOUSEAIM 1\n"
        "SET TEAMCOLOURS 1\nSET KILLFEED 1\nSET ROUNDSCOREBOARD 1\nSET MAPPREVIEWS 1\n"
        "SET SHAKE 1\nSET NETGRAPH 1\nBIND LEFT LEFT\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("\nBIND X FIRE\n"), std::string::npos);
    EXPECT_NE(text.find("\nBIND KP8 P2_AIMUP\n"), std::string::npos);
    EXPECT_NE(text.find("\nSET LOOK MODERN\nSET NAME ANNA\nSET JOINADDRESS 127.0.0.1:24800\n"),
              std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(g_optionsFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A fresh program that reads the file after GAME.CFG has every option back.
    const std::string file = g_optionsFile;
    resetToHeadless();
    g_optionsFile = file;
    StartupOptions start;
    start.fullscreen = false;
    ASSERT_TRUE(startProgram(start));
    const Lines& log = console().log();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(Lines(log.begin() + 2, log.begin() + 6),
              (Lines{"PROCESSING DATA\\GAME.CFG", "PROCESSING COMPLETE.", "PROCESSING " + file,
                     "PROCESSING COMPLETE."}));
    EXPECT_EQ(g_volume, 35);
    EXPECT_EQ(g_mute, 1);
    EXPECT_EQ(g_players, 2);
    EXPECT_EQ(g_mouseAim, 1);
    EXPECT_EQ(g_teamColours, 1);
    EXPECT_EQ(g_killFeed, 1);
    EXPECT_EQ(g_roundScoreboard, 1);
    EXPECT_EQ(net::g_netGraph, 1);
    EXPECT_TRUE(modernLook());
    EXPECT_EQ(boundKey(findBindAction("FIRE")), uint32_t('X'));
    EXPECT_EQ(boundKey(findBindAction("P2_AIMUP")), keyCode("KP8"));
    EXPECT_EQ(net::g_playerName, "ANNA");
    EXPECT_EQ(net::g_lastAddress, "127.0.0.1:24800");
    EXPECT_EQ(optionsText(), text);
}

TEST_F(OptionsTest, SavingOverAnOldFileReplacesItWhole) {
    g_optionsFile = dir.path() + "/OPTIONS.CFG";
    dir.write("OPTIONS.CFG", std::string(5000, '#'));
    ASSERT_TRUE(saveOptions(&console()));
    EXPECT_EQ(readFile(g_optionsFile), optionsText());
}

TEST_F(OptionsTest, ASaveThatCannotBeWrittenLeavesTheOldFileAndSaysWhy) {
    g_optionsFile = dir.path() + "/NO FOLDER/OPTIONS.CFG";
    EXPECT_FALSE(saveOptions(&console()));
    EXPECT_EQ(console().log().back(),
              "COULDN'T SAVE THE OPTIONS TO " + g_optionsFile + ": IT CAN'T BE CREATED");
}

TEST_F(OptionsTest, AnOversizedOrStrangeOptionsFileIsRefusedUnread) {
    g_optionsFile = dir.path() + "/OPTIONS.CFG";
    std::string big = "SET VOLUME 5\n";
    while (big.size() <= size_t(kMaxOptionsFileBytes)) big += "SET MUTE 1\n";
    dir.write("OPTIONS.CFG", big);
    runOptionsFile(&console());
    EXPECT_EQ(console().log().back(), "OPTIONS FILE " + g_optionsFile +
                                          " IS TOO LARGE: " + std::to_string(big.size()) +
                                          " BYTES, AT MOST 16384. IT WAS NOT RUN.");
    EXPECT_EQ(g_volume, 100);
    EXPECT_EQ(g_mute, 0);

    g_optionsFile = dir.path();
    runOptionsFile(&console());
    EXPECT_EQ(console().log().back(),
              "OPTIONS FILE " + g_optionsFile + " IS NOT A FILE. IT WAS NOT RUN.");

    // A missing file is the first run: nothing to say.
    g_optionsFile = dir.path() + "/NONE.CFG";
    const size_t before = console().log().size();
    runOptionsFile(&console());
    EXPECT_EQ(console().log().size(), before);
}

// The file's lines are console lines: what the console refuses does nothing,
// the rest still runs, and a line the console cannot use is never a crash.
TEST_F(OptionsTest, AnOptionsFileIsRunWithTheConsolesOwnChecks) {
    g_optionsFile = dir.path() + "/OPTIONS.CFG";
    dir.write("OPTIONS.CFG", "SET VOLUME 60\nBIND ESC FIRE\nBIND NOKEY JUMP\nSET NOSUCH 1\n" +
                                 std::string(600, 'X') + "\nset mute 1\nBIND W AIMUP\n");
    runOptionsFile(&console());
    EXPECT_EQ(console().log().back(), "PROCESSING COMPLETE.");
    EXPECT_EQ(g_volume, 60);
    EXPECT_EQ(g_mute, 0);
    EXPECT_EQ(boundKey(findBindAction("FIRE")), uint32_t(platform::VK_SPACE));
    EXPECT_EQ(boundKey(findBindAction("AIMUP")), uint32_t('W'));
}

}  // namespace

namespace {

class OptionsScreenTest : public OptionsTest {
protected:
    OptionsScreen& screen() { return theApp().optionsScreen(); }

    void clickAt(int x, int y) {
        headless::setCursor(x, y);
        theApp().click();
    }
    void clickValue(int row, int column = 0, int dx = 0) {
        int x = 0, y = 0;
        screen().valuePosition(row, column, x, y);
        clickAt(x + dx, y + 4);
    }
    // A key held for one frame, then let go for one.
    void tap(uint32_t key) {
        headless::holdKey(key);
        theApp().frame();
        headless::releaseKey(key);
        theApp().frame();
    }
};

TEST_F(OptionsScreenTest, TheButtonSitsInTheSkyClearOfEverythingElse) {
    const Button& options = theApp().buttons()[1];
    const Rect plate = buttonPlate(options.x(), options.y(), int(options.label().size()));
    const Rect others[] = {
        {150, 40, 650, 150},               // the title and BY OMBRELUX
        {287, 239, 287 + 227, 239 + 317},  // the map list
        buttonPlate(20, 571, 4),           // EXIT's plate in the picture
        {0, 540, 800, 600},                // the bottom row, for more buttons
    };
    for (const Rect& r : others) {
        const bool apart = plate.right <= r.left || r.right <= plate.left ||
                           plate.bottom <= r.top || r.bottom <= plate.top;
        EXPECT_TRUE(apart) << r.left << "," << r.top;
    }
    EXPECT_LE(plate.right, 800);
    EXPECT_GE(plate.top, 0);
    // Drawn: the plate's face colour inside, the picture everywhere else.
    theApp().frame();
    EXPECT_EQ(headless::presentedPixel(plate.left + 2, plate.bottom - 3) & 0xF8FCF8,
              0xDED6C0u & 0xF8FCF8);
}

TEST_F(OptionsScreenTest, TheButtonOpensTheScreenAndEscOrBackLeaveIt) {
    const Button& options = theApp().buttons()[1];
    clickAt(options.x() + 2, options.y() + 2);
    EXPECT_TRUE(screen().isOpen());
    theApp().frame();
    // The map list is not offered while the screen is open.
    clickAt(300, 250);
    EXPECT_EQ(theApp().game(), nullptr);
    theApp().keyDown(platform::VK_ESCAPE);
    EXPECT_FALSE(screen().isOpen());
    screen().open();
    const Button& back = screen().backButton();
    clickAt(back.x() + 1, back.y() + 1);
    EXPECT_FALSE(screen().isOpen());
}

TEST_F(OptionsScreenTest, ClicksAndKeysChangeTheSettings) {
    screen().open();
    clickValue(0, 0, 1);  // "<"
    EXPECT_EQ(g_volume, 90);
    clickValue(0, 0, 8 * 5);  // ">"
    clickValue(0, 0, 8 * 5);
    EXPECT_EQ(g_volume, 100);  // never past the full level
    const struct {
        int row;
        int32_t* value;
    } toggles[] = {{1, &g_mute},        {2, &g_fullscreen}, {4, &g_mouseAim},
                   {5, &g_teamColours}, {6, &g_killFeed},   {7, &g_roundScoreboard}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.row);
        const int32_t before = *t.value;
        clickValue(t.row);
        EXPECT_EQ(*t.value, before ? 0 : 1);
        clickValue(t.row);
        EXPECT_EQ(*t.value, before);
    }
    clickValue(3);
    EXPECT_EQ(g_players, 2);
    clickValue(3);
    EXPECT_EQ(g_players, 1);
    // The keyboard: Down to MUTE, Right toggles; Up past the top wraps to the last key row.
    screen().open();
    theApp().keyDown(platform::VK_DOWN);
    theApp().keyDown(platform::VK_RIGHT);
    EXPECT_EQ(g_mute, 1);
    theApp().keyDown(platform::VK_UP);
    theApp().keyDown(platform::VK_LEFT);
    EXPECT_EQ(g_volume, 90);
    theApp().keyDown(platform::VK_UP);
    EXPECT_EQ(screen().selectedRow(), screen().rowCount() - 1);
}

TEST_F(OptionsScreenTest, AKeyRowWaitsForTheNextKeyPressed) {
    screen().open();
    clickValue(screen().settingRows() + 5);  // FIRE
    ASSERT_EQ(screen().bindingAction(), findBindAction("FIRE"));
    EXPECT_EQ(screen().note(), "PRESS THE KEY FOR FIRE (ESC: KEEP SPACE)");
    // A key of the game's own is refused and the wait goes on.
    tap(platform::VK_TAB);
    EXPECT_EQ(screen().note(), "TAB BELONGS TO THE GAME: PRESS ANOTHER KEY");
    EXPECT_EQ(screen().bindingAction(), findBindAction("FIRE"));
    // Alt sends no key message, and is taken all the same.
    tap(platform::VK_MENU);
    EXPECT_EQ(screen().bindingAction(), -1);
    EXPECT_EQ(boundKey(findBindAction("FIRE")), uint32_t(platform::VK_MENU));
    EXPECT_EQ(boundKey(findBindAction("JUMP")), uint32_t(platform::VK_SPACE));  // swapped
    EXPECT_EQ(screen().note(), "FIRE IS ON ALT");

    // Enter on a key row waits too; the Enter still held is not taken; Esc keeps the key.
    for (int i = 0; i < 4; ++i) theApp().keyDown(platform::VK_UP);
    ASSERT_EQ(screen().selectedRow(), screen().settingRows() + 1);  // RUN RIGHT
    headless::holdKey(platform::VK_RETURN);
    theApp().keyDown(platform::VK_RETURN);
    theApp().frame();
    EXPECT_EQ(screen().bindingAction(), findBindAction("RIGHT"));
    headless::releaseKey(platform::VK_RETURN);
    theApp().keyDown(platform::VK_ESCAPE);  // used by the wait, the screen stays
    tap(platform::VK_ESCAPE);
    EXPECT_TRUE(screen().isOpen());
    EXPECT_EQ(screen().bindingAction(), -1);
    EXPECT_EQ(boundKey(findBindAction("RIGHT")), uint32_t(platform::VK_RIGHT));
}

TEST_F(OptionsScreenTest, TwoPlayersShowBothPlayersKeys) {
    g_players = 2;
    screen().open();
    clickValue(screen().settingRows() + 2, 1);  // player 2's AIM UP
    EXPECT_EQ(screen().bindingAction(), findBindAction("P2_AIMUP"));
    tap('U');
    EXPECT_EQ(boundKey(findBindAction("P2_AIMUP")), uint32_t('U'));
    clickValue(screen().settingRows() + 2, 0);
    EXPECT_EQ(screen().bindingAction(), findBindAction("P1_AIMUP"));
}

TEST_F(OptionsScreenTest, LeavingTheScreenSavesTheOptionsFile) {
    g_optionsFile = dir.path() + "/OPTIONS.CFG";
    screen().open();
    clickValue(1);
    screen().close();
    EXPECT_EQ(readFile(g_optionsFile), optionsText());
    EXPECT_NE(optionsText().find("SET MUTE 1\n"), std::string::npos);
}

TEST_F(OptionsTest, F1ShowsTheKeysInForceOverTheStartScreenAndAMatch) {
    theApp().frame();
    const uint32_t before = headless::presentedPixel(140, 300);
    theApp().keyDown(platform::VK_F1);
    EXPECT_TRUE(theApp().controlsHelpShown());
    theApp().frame();
    EXPECT_NE(headless::presentedPixel(140, 300), before);
    // The panel's face, as the 16-bit back buffer keeps it.
    EXPECT_EQ(headless::presentedPixel(140, 300) & 0xF8FCF8, 0x140A1Au & 0xF8FCF8);
    theApp().keyDown(platform::VK_F1);
    EXPECT_FALSE(theApp().controlsHelpShown());

    run("BIND X FIRE");
    std::vector<HelpLine> lines = controlsHelpLines(nullptr);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[5].action, "FIRE");
    EXPECT_EQ(lines[5].keys, "X");

    // A two-player match lists both players' keys; mouse aim adds its lines.
    run("SET MOUSEAIM 1");
    run("SET PLAYERS 2");
    ASSERT_EQ(run("LOAD DATA\\MAPS\\ARENA.MAP").back(), "GAME LOADED.");
    lines = controlsHelpLines(theApp().game());
    EXPECT_EQ(lines[0].keys, "PLAYER 1 / PLAYER 2");
    EXPECT_EQ(lines[1].action, "RUN LEFT");
    EXPECT_EQ(lines[1].keys, "S / J");
    EXPECT_EQ(lines[8].action, "AIM (PLAYER 1)");
    theApp().keyDown(platform::VK_F1);  // not passed to the Game
    theApp().frame();
    EXPECT_TRUE(theApp().controlsHelpShown());
    EXPECT_EQ(headless::presentedPixel(140, 300) & 0xF8FCF8, 0x140A1Au & 0xF8FCF8);

    // The editor has keys of its own.
    theApp().game()->editMode = 1;
    lines = controlsHelpLines(theApp().game());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].action, "DRAW A PLATFORM");
    EXPECT_EQ(lines.back().keys, "F1");
}

}  // namespace

namespace {

TEST(TeamColours, OnlyTheOliveClothTakesTheTeamsColour) {
    const struct {
        ColourRef in;
        int team;
        ColourRef out;
    } cases[] = {
        {makeColour(0x54, 0x60, 0x30), 1, makeColour(33, 52, 129)},  // olive, blue team
        {makeColour(0x54, 0x60, 0x30), 2, makeColour(129, 33, 33)},  // olive, red team
        {makeColour(0x8C, 0x9A, 0x58), 1, makeColour(53, 84, 207)},
        {makeColour(0x1A, 0x1C, 0x14), 2, makeColour(37, 9, 9)},  // the dark outline stays dark
        {makeColour(0xC8, 0xB0, 0x5A), 1, makeColour(0xC8, 0xB0, 0x5A)},  // skin
        {makeColour(0x5C, 0x46, 0x2C), 2, makeColour(0x5C, 0x46, 0x2C)},  // leather
        {makeColour(0xFF, 0x96, 0x1E), 1, makeColour(0xFF, 0x96, 0x1E)},  // jet flame
        {kColourKey, 1, kColourKey},
        {makeColour(0x20, 0xF0, 0x20), 2, makeColour(255, 84, 84)},       // bright green saturates
        {makeColour(0x54, 0x60, 0x30), 0, makeColour(0x54, 0x60, 0x30)},  // not yet on a team
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(uniformColour(c.in, c.team), c.out);
    }
}

// The armour is tinted whole, each pixel at its own brightness; the colour
// key stays, and so does everything for no team.
TEST(TeamColours, TheArmourTakesTheTeamsColourAtItsBrightness) {
    const struct {
        ColourRef in;
        int team;
        ColourRef out;
    } cases[] = {
        {makeColour(0x96, 0x8C, 0x6E), 1, makeColour(52, 82, 202)},   // the plate, blue team
        {makeColour(0x96, 0x8C, 0x6E), 2, makeColour(202, 52, 52)},   // the plate, red team
        {makeColour(0xBA, 0xB0, 0x8C), 1, makeColour(65, 102, 251)},  // lit
        {makeColour(0x6A, 0x62, 0x4C), 2, makeColour(143, 37, 37)},   // dark
        {makeColour(0x1A, 0x1C, 0x14), 1, makeColour(9, 15, 37)},     // the outline stays dark
        {makeColour(0x20, 0x30, 0xF0), 2, makeColour(255, 84, 84)},   // blue leads: saturates
        {kColourKey, 1, kColourKey},
        {makeColour(0x96, 0x8C, 0x6E), 0, makeColour(0x96, 0x8C, 0x6E)},  // not yet on a team
        {makeColour(0x96, 0x8C, 0x6E), 3, makeColour(0x96, 0x8C, 0x6E)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(armourColour(c.in, c.team), c.out);
    }
}

TEST_F(OptionsTest, TeamPicturesAreTheSoldiersRecolouredAtLoad) {
    ASSERT_NE(assets::torso, nullptr);
    const Sprite* pictures[][3] = {{assets::torso, assets::teamTorso[0], assets::teamTorso[1]},
                                   {assets::jetTorso[1], assets::teamJetTorso[0][1],
                                    assets::teamJetTorso[1][1]},
                                   {assets::torsoStrip[0]->frame(2),
                                    assets::teamTorsoStrip[0][0]->frame(2),
                                    assets::teamTorsoStrip[1][0]->frame(2)}};
    for (const auto& row : pictures) {
        int recoloured = 0;
        ASSERT_FALSE(row[0]->empty());
        for (int y = 0; y < row[0]->height(); ++y) {
            for (int x = 0; x < row[0]->width(); ++x) {
                const ColourRef own = row[0]->getPixel(x, y);
                for (int team = 1; team <= 2; ++team) {
                    const ColourRef got = row[team]->getPixel(x, y);
                    if (uniformColour(own, team) == own) {
                        EXPECT_EQ(got, own);
                    } else {
                        ++recoloured;
                        const int r = int(got & 0xFF), b = int((got >> 16) & 0xFF);
                        EXPECT_TRUE(team == 1 ? b > r : r > b) << x << "," << y;
                    }
                }
            }
        }
        EXPECT_GT(recoloured, 20);
    }
    // The armour: every pixel but the key in the team's colour.
    ASSERT_NE(assets::armour, nullptr);
    for (int team = 1; team <= 2; ++team) {
        const Sprite* tinted = assets::teamArmour[team - 1];
        ASSERT_NE(tinted, nullptr);
        int shown = 0;
        for (int y = 0; y < assets::armour->height(); ++y) {
            for (int x = 0; x < assets::armour->width(); ++x) {
                const ColourRef got = tinted->getPixel(x, y);
                if (assets::armour->getPixel(x, y) == kColourKey) {
                    EXPECT_EQ(got, kColourKey);
                    continue;
                }
                ++shown;
                const int r = int(got & 0xFF), b = int((got >> 16) & 0xFF);
                EXPECT_TRUE(team == 1 ? b > r : r > b) << x << "," << y;
            }
        }
        EXPECT_GT(shown, 60);
    }
}

TEST_F(OptionsTest, TeamColoursDressTheSoldiersOfAMatch) {
    ASSERT_EQ(run("EDIT 800 600").size(), 0u);
    Game* game = theApp().game();
    game->editMode = 0;
    run("SET MAXCLIENTS 0");  // no bot joins
    Soldier& blue = addPlayer(*game, 1, 300);
    blue.team = 1;
    auto bluest = [&]() {
        // The strongest blue over red in the soldier's box, on the presented frame.
        int best = -255;
        for (int y = int(blue.top()); y < int(blue.top()) + 16; ++y)
            for (int x = int(blue.left()); x < int(blue.left()) + 10; ++x) {
                const uint32_t p =
                    headless::presentedPixel(x - game->view.left, y - game->view.top);
                best = std::max(best, int(p & 0xFF) - int((p >> 16) & 0xFF));
            }
        return best;
    };
    theApp().frame();
    const int olive = bluest();
    run("SET TEAMCOLOURS 1");
    theApp().frame();
    EXPECT_GT(bluest(), olive + 40);
}

// Armour covers most of the uniform; with TEAMCOLOURS the soldier in it still
// shows its team: the armour's plate (34 of its pixels, the gun over some of
// them) leans far to blue where it leaned to red.
TEST_F(OptionsTest, TeamColoursDressASoldierInArmourToo) {
    ASSERT_EQ(run("EDIT 800 600").size(), 0u);
    Game* game = theApp().game();
    game->editMode = 0;
    run("SET MAXCLIENTS 0");  // no bot joins
    Soldier& blue = addPlayer(*game, 1, 300);
    blue.team = 1;
    blue.hasArmour = true;
    // The pixels of the armour's place (6 x 12 from two right of the box's
    // left), each as blue minus red, on the presented frame.
    auto armourPixels = [&]() {
        std::vector<int> leans;
        const int left = int(blue.left()) + 2, top = int(blue.top());
        for (int y = top; y < top + 12; ++y)
            for (int x = left; x < left + 6; ++x) {
                const uint32_t p =
                    headless::presentedPixel(x - game->view.left, y - game->view.top);
                leans.push_back(int(p & 0xFF) - int((p >> 16) & 0xFF));
            }
        return leans;
    };
    theApp().frame();
    const std::vector<int> plain = armourPixels();
    run("SET TEAMCOLOURS 1");
    theApp().frame();
    const std::vector<int> tinted = armourPixels();
    ASSERT_EQ(plain.size(), tinted.size());
    int bluer = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (tinted[i] > plain[i] + 40) ++bluer;
    }
    EXPECT_GE(bluer, 16);
}

}  // namespace
