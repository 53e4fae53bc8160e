// The start-up, the main loop and its frame delta, the window procedure and
// the shutdown, on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/game.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "test_support.h"

namespace {

using platform::MessageKind;

// --- Command line ---------------------------------------------------------

TEST(CommandLine, ColourDepthAndWindowAreSubstringsOfTheWholeLine) {
    // Depth is 2 when neither switch is found, 0 for /16 and 1 for /32, and /16 wins in either
    // order. A match needs no word boundary, so "/320" and "x/32y" count, but it is case sensitive
    // and does not join arguments: {"/3", "2"} leaves the default 2.
    struct Case {
        std::vector<std::string> args;
        int depth;
        bool fullscreen;
    } cases[] = {
        {{}, 2, true},
        {{"/32"}, 1, true},
        {{"/16"}, 0, true},
        {{"/16", "/32"}, 0, true},
        {{"/32", "/16"}, 0, true},
        {{"/320"}, 1, true},
        {{"/32123"}, 1, true},
        {{"x/32y"}, 1, true},
        {{"/3", "2"}, 2, true},
        {{"/window"}, 2, false},
        {{"/32/window"}, 1, false},
        {{"/WINDOW", "/32"}, 1, true},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets keep the arguments apart in a failure message: {"/3", "2"} prints as
        // [/3][2], which can't be mistaken for a single "/32".
        for (const std::string& a : c.args) shown += "[" + a + "]";
        const StartupOptions options = parseCommandLine(c.args);
        EXPECT_EQ(options.colourDepthOption, c.depth) << shown;
        EXPECT_EQ(options.fullscreen, c.fullscreen) << shown;
    }
}

// --- Start-up and shutdown ------------------------------------------------

class MainLoopTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, so a program left half used does not leak
    // into the next test.
    void TearDown() override {
        shutdownProgram();
        freshProgram();
    }
};

TEST_F(MainLoopTest, StartUpBuildsTheProgramInOrder) {
    freshProgram();
    // A clock value that is plainly not zero, so the check of g_previousFrameTime at the end shows
    // that start-up read the clock instead of leaving the field at its default.
    headless::setClock(5000);
    // Presses made before the start are forgotten by start-up step 6.
    headless::pressKey(platform::VK_SPACE);
    headless::pressKey('A');
    // 255 is the highest code that fits a byte, so a clearing loop that stops one short would
    // leave this key down.
    headless::pressKey(255);
    StartupOptions options;
    // Option 1 is the 32-bit choice, which the window options below must show as bitsPerPixel 32.
    options.colourDepthOption = 1;
    options.fullscreen = false;
    ASSERT_TRUE(startProgram(options));

    EXPECT_TRUE(headless::windowOpen());
    EXPECT_EQ(headless::lastWindowOptions().title, "Quillfray - by Ombrelux");
    EXPECT_FALSE(headless::lastWindowOptions().fullscreen);
    EXPECT_EQ(headless::lastWindowOptions().bitsPerPixel, 32);
    EXPECT_EQ(g_colourDepthOption, 1);
    EXPECT_FALSE(platform::keyState(platform::VK_SPACE));
    EXPECT_FALSE(platform::keyState('A'));
    EXPECT_FALSE(platform::keyState(255));

    Application& app = theApp();
    ASSERT_NE(app.display(), nullptr);
    ASSERT_NE(app.console(), nullptr);
    EXPECT_EQ(app.game(), nullptr);
    // Fatal on a mismatch, because the lines below index both buttons.
    ASSERT_EQ(app.buttons().size(), 2u);
    EXPECT_EQ(app.buttons()[0].label(), "EXIT");
    EXPECT_EQ(app.buttons()[0].x(), 20);
    EXPECT_EQ(app.buttons()[0].y(), 571);
    EXPECT_FALSE(app.buttons()[0].plated());  // the picture has its plate
    EXPECT_EQ(app.buttons()[1].label(), "OPTIONS");
    EXPECT_EQ(app.buttons()[1].x(), 700);
    EXPECT_EQ(app.buttons()[1].y(), 20);
    EXPECT_TRUE(app.buttons()[1].plated());
    EXPECT_NE(assets::spark, nullptr);
    EXPECT_EQ(g_previousFrameTime, 5000u);
    EXPECT_FALSE(g_quit);
}

TEST_F(MainLoopTest, NoWindowMeansNothingElseIsSetUp) {
    freshProgram();
    // Must come before startProgram, which opens the window. The checks after it show that a
    // refused window ends start-up before the display, console, assets and voices exist.
    headless::failWindow(true);
    EXPECT_FALSE(startProgram(StartupOptions()));
    EXPECT_EQ(theApp().display(), nullptr);
    EXPECT_EQ(theApp().console(), nullptr);
    EXPECT_EQ(assets::spark, nullptr);
    EXPECT_EQ(headless::voiceCount(), 0);
}

TEST_F(MainLoopTest, StartUpRunsTheGivenScriptAfterGameCfg) {
    TempDir dir;
    StartupOptions options;
    options.fullscreen = false;
    // Spaces and a quote: the file named is the file run.
    options.execFile = dir.write("my \"script.cfg", "SET CTF 1\nSET AI 0\n");
    // A decoy whose name differs only by the missing quote, with other values. If the quote were
    // dropped on the way to the console, this file would run and g_ctf would be 2 instead of 1.
    dir.write("my script.cfg", "SET CTF 2\nSET AI 2\n");
    freshProgram();
    ASSERT_TRUE(startProgram(options));
    EXPECT_EQ(g_ctf, 1);
    EXPECT_EQ(g_ai, 0);
    const std::vector<std::string>& log = theApp().console()->log();
    EXPECT_NE(std::find(log.begin(), log.end(), "PROCESSING " + options.execFile), log.end());
}

TEST_F(MainLoopTest, ShutdownReleasesEverything) {
    startHeadlessProgram();
    // Proves there was something to release; without it the null checks below could pass on a
    // program that never started.
    ASSERT_NE(theApp().display(), nullptr);
    shutdownProgram();
    EXPECT_EQ(assets::spark, nullptr);
    EXPECT_EQ(assets::sound[kSoundChink], nullptr);
    EXPECT_EQ(theApp().display(), nullptr);
    EXPECT_EQ(theApp().console(), nullptr);
    EXPECT_EQ(headless::voiceCount(), 0);
    EXPECT_FALSE(headless::windowOpen());
}

// --- Frame delta ----------------------------------------------------------

TEST_F(MainLoopTest, FrameDeltaIsTheTimeBetweenTheTopsOfTwoPasses) {
    startHeadlessProgram();
    const uint32_t start = headless::clock();
    // Start-up has already recorded the clock, so the very first pass measures 40 ms from there.
    headless::setClock(start + 40);
    runPass();
    EXPECT_EQ(g_frameDelta, 40u);
    // The headless clock moves only when told to, so two passes in a row are 0 ms apart.
    runPass();
    EXPECT_EQ(g_frameDelta, 0u);
    headless::advanceClock(17);
    runPass();
    EXPECT_EQ(g_frameDelta, 17u);
}

TEST_F(MainLoopTest, FrameDeltaSurvivesAClockWrap) {
    startHeadlessProgram();
    // Ten ms before the 32-bit clock wraps. Unsigned subtraction gives 6 - 0xFFFFFFF6 = 16, that
    // is 10 ms up to the wrap and 6 after it.
    g_previousFrameTime = 0xFFFFFFF6u;
    headless::setClock(6);
    runPass();
    EXPECT_EQ(g_frameDelta, 16u);
    EXPECT_EQ(g_previousFrameTime, 6u);
}

// Takes a while and then starts the editor, as a click on the map list would.
constexpr uint32_t kClickWorkMs = 30;
// Moves the clock while the click is being handled, so the time at the top of the pass and the
// time the game is made differ by 30 ms and the test can tell which one was recorded.
void slowNewMap() {
    headless::advanceClock(kClickWorkMs);
    theApp().newMap(800, 600);
}

// The queued message is given no position, so the cursor has to be in place before the pass that
// handles it.
void clickAt(int x, int y) {
    headless::setCursor(x, y);
    headless::queueMessage(MessageKind::LeftDown);
}

TEST_F(MainLoopTest, GameMadeInAPassRunsItsFirstFrameWithZeroDelta) {
    startHeadlessProgram();
    theApp().addButton("NEW", 600, 20, slowNewMap);
    headless::advanceClock(25);
    clickAt(605, 25);
    const int frames = headless::presentedFrames();
    // Worked out before the pass, since the handler moves the clock on by kClickWorkMs during it.
    const uint32_t constructedAt = headless::clock() + kClickWorkMs;
    runPass();
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_EQ(headless::presentedFrames(), frames + 1);
    EXPECT_EQ(g_frameDelta, 0u);
    EXPECT_EQ(g_previousFrameTime, constructedAt);

    // The next pass measures from the construction, not from the top of the
    // pass in which the click came.
    headless::advanceClock(16);
    // Counted from the top of the clicking pass, this delta would be 30 + 16 = 46.
    runPass();
    EXPECT_EQ(g_frameDelta, 16u);
}

// --- Messages -------------------------------------------------------------

TEST_F(MainLoopTest, QuitMessageStillRunsTheFrameOfItsPass) {
    startHeadlessProgram();
    headless::queueQuit();
    // Queued behind the quit so that it is still waiting when the loop ends: the one message left
    // shows that the quit's pass took nothing more from the queue.
    headless::queueKeyDown(platform::VK_F5);
    const int frames = headless::presentedFrames();
    runMainLoop();
    EXPECT_TRUE(g_quit);
    EXPECT_EQ(headless::presentedFrames(), frames + 1);
    EXPECT_EQ(headless::queuedMessages(), 1u);
}

TEST_F(MainLoopTest, ExitButtonEndsTheLoopAfterItsFrame) {
    startHeadlessProgram();
    const int frames = headless::presentedFrames();
    // Just inside the EXIT button, whose corner is at 20, 571.
    clickAt(25, 575);
    runMainLoop();
    EXPECT_TRUE(g_quit);
    EXPECT_EQ(headless::presentedFrames(), frames + 1);
}

// Button handlers take no arguments, so the count is kept in a global. It outlives a test, and
// each test that uses it sets it to 0 first.
int g_clicks = 0;
void countClick() { ++g_clicks; }

TEST_F(MainLoopTest, OneMessagePerPass) {
    startHeadlessProgram();
    g_clicks = 0;
    theApp().addButton("COUNT", 600, 20, countClick);
    clickAt(605, 25);
    clickAt(605, 25);
    const int frames = headless::presentedFrames();
    runPass();
    EXPECT_EQ(g_clicks, 1);
    EXPECT_EQ(headless::queuedMessages(), 1u);
    runPass();
    EXPECT_EQ(g_clicks, 2);
    // With the queue empty the pass still presents a frame but clicks nothing, hence three frames
    // for two clicks.
    runPass();
    EXPECT_EQ(g_clicks, 2);
    EXPECT_EQ(headless::presentedFrames(), frames + 3);
}

TEST_F(MainLoopTest, TwoKeyDownsAreHandledInTwoPasses) {
    startHeadlessProgram();
    Console* console = theApp().console();
    ASSERT_NE(console, nullptr);
    headless::queueChar('`');
    runPass();
    // The console needs time to open, so passes run with the clock moving, at most 100 of 20 ms;
    // the ASSERT after the loop catches one that never gets there.
    for (int i = 0; i < 100 && console->state() != Open; ++i) {
        headless::advanceClock(20);
        runPass();
    }
    ASSERT_EQ(console->state(), Open);
    // Compared against what is already in the input line, so the test does not depend on it being
    // empty.
    const std::string before = console->input();

    // In the open console Space arrives as a key and adds a space.
    headless::queueKeyDown(platform::VK_SPACE);
    headless::queueKeyDown(platform::VK_SPACE);
    runPass();
    EXPECT_EQ(console->input(), before + " ");
    EXPECT_EQ(headless::queuedMessages(), 1u);
    runPass();
    EXPECT_EQ(console->input(), before + "  ");
}

TEST_F(MainLoopTest, MouseButtonsWithoutAGameOnlyClick) {
    startHeadlessProgram();
    g_clicks = 0;
    theApp().addButton("COUNT", 600, 20, countClick);
    // The cursor rests on the button for the whole test, so only the kind of message decides
    // whether it is clicked.
    headless::setCursor(605, 25);
    for (MessageKind kind : {MessageKind::LeftUp, MessageKind::RightDown, MessageKind::RightUp,
                             MessageKind::MiddleDown, MessageKind::MiddleUp}) {
        headless::queueMessage(kind);
        runPass();
    }
    EXPECT_EQ(g_clicks, 0);
    // The control case: it shows the button was under the cursor all along, so the zero above was
    // not a miss.
    headless::queueMessage(MessageKind::LeftDown);
    runPass();
    EXPECT_EQ(g_clicks, 1);
    EXPECT_FALSE(g_quit);
}

TEST_F(MainLoopTest, LoopRunsNoPassWhenTheStartUpScriptQuit) {
    startHeadlessProgram();
    theApp().console()->execute("QUIT");
    ASSERT_TRUE(g_quit);
    const int frames = headless::presentedFrames();
    // The flag is already set, so the loop has to test it before its first pass for no frame to be
    // presented.
    runMainLoop();
    EXPECT_EQ(headless::presentedFrames(), frames);
}

}  // namespace

namespace {

// A stall of 0.6 s (a hitch, F11, a starved process) in a match on ARENA:
// the soldiers standing on its floors are still standing after it, and
// nobody died of it.
TEST(LongFrame, AStallOf600MsInAMatchOnArenaKillsNobody) {
    startHeadlessProgram();
    Console& console = *theApp().console();
    console.execute("SET AI 0");  // the bots stand still: only a fall could kill
    console.execute("LOAD DATA\\MAPS\\ARENA.MAP");
    console.execute("SET MAXCLIENTS 4");
    ASSERT_NE(theApp().game(), nullptr);
    // 500 passes of 16 ms are 8 s of play, time for all four soldiers to spawn and come to rest.
    for (int i = 0; i < 500; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    const Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->soldiers.size(), 4u) << "the four soldiers have not all spawned";
    std::vector<std::pair<int, float>> heights;  // number, y
    // Numbers and heights are copied out, as the soldiers themselves change during the passes that
    // follow.
    for (const Soldier& s : game->soldiers) heights.emplace_back(s.number, s.y);
    const size_t kills = game->killFeed.size();

    // The whole 600 ms falls into the single frame delta of the next pass.
    headless::advanceClock(600);
    runPass();
    // Another 160 ms at the normal rate, so that a fall or death set off by the long frame has
    // time to show.
    for (int i = 0; i < 10; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    // Fetched again because the passes may have changed which game the program holds.
    game = theApp().game();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->killFeed.size(), kills);
    EXPECT_EQ(game->soldiers.size(), 4u);
    for (const Soldier& s : game->soldiers) {
        SCOPED_TRACE(s.number);
        EXPECT_EQ(s.deaths, 0);
        // Matched by soldier number, not by position in the list, so a change of order does not
        // compare two different soldiers.
        for (const auto& [number, y] : heights)
            if (number == s.number) {
                EXPECT_NEAR(s.y, y, 1.5f) << "no longer on its floor";
            }
    }
    freshProgram();
}

}  // namespace
