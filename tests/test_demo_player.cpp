// The demo player on the started program: pause, speed, seeks forward and
// back, following another soldier, markers and cuts, the timeline, and the
// console commands with their messages. Every playback that was handled in
// any of these ways still ends on the checksum its demo was saved with.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/controls_help.h"
#include "app/demo_player.h"
#include "app/demo_session.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/game.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "record/demo_file.h"
#include "soldier/soldier.h"
#include "sound/sound_effect.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Frame n of the demo stands at n * 16 ms, and a seek rounds down to a whole frame: 5 s is 5000 /
// 16 = 312.5, so frame 312. The frame numbers expected in the tests below follow from this.
constexpr int kRecordedFrames = 400;  // 16 ms each: 6.4 s

// Records a short match before each test and keeps its final checksum, then lets the test play
// that demo back through the console, the keys and the main loop. Time moves only when a helper
// advances the headless clock, so frame counts are exact. A world that went wrong anywhere on the
// way would show in the checksum of the last console line, which is why many tests finish with
// playToEnd() against playedLine().
class DemoPlayerTest : public ::testing::Test {
public:
    void SetUp() override {
        startHeadlessProgram();
        // Set before the match, so that its demo goes into this test's own temporary folder.
        g_demosFolder = folder.path() + "/Demos";
        g_ai = 1;
        run("LOAD DATA\\MAPS\\ARENA.MAP");
        play(kRecordedFrames);
        // Must be read before END, after which there is no Game to ask.
        saved = theApp().game()->checksum();
        // Ending the match leaves its demo as LAST.DEM, which the tests play.
        run("END");
    }
    // Runs before the members are destroyed, so the program is reset while its demo folder still
    // exists.
    void TearDown() override { freshProgram(); }

    Console& console() { return *theApp().console(); }
    // Returns only the lines this command added, by copying the log from its former length on.
    // This relies on the log not dropping old lines meanwhile.
    Lines run(const std::string& line) {
        const size_t before = console().log().size();
        console().execute(line);
        return Lines(console().log().begin() + long(before), console().log().end());
    }
    // Passes of 16 ms of a player that runs to and fro and shoots.
    void play(int passes) {
        for (int i = 0; i < passes && theApp().game(); ++i) {
            // Keys are held anew on each pass, so the input depends on the pass number alone:
            // right for passes 0 to 39, left for 40 to 79, and so on.
            headless::releaseAllKeys();
            headless::holdKey((i / 40) % 2 ? platform::VK_LEFT : platform::VK_RIGHT);
            if (i % 3 == 0) headless::holdKey(platform::VK_SPACE);
            if (i % 50 < 10) headless::holdKey(platform::VK_MENU);
            headless::advanceClock(16);
            runPass();
        }
        // No key may stay held into the commands and passes that follow.
        headless::releaseAllKeys();
    }
    // Runs passes with no new input, each worth one demo frame at normal speed, and stops early
    // once the Game is gone. A generous count therefore means "until the end".
    void passes(int n, uint32_t ms = 16) {
        for (int i = 0; i < n && theApp().game(); ++i) {
            headless::advanceClock(ms);
            runPass();
        }
    }
    // Delivers one key press in a pass that takes no time, so a playback at rest or running does
    // not move on by itself.
    void key(uint32_t vk) {
        headless::queueKeyDown(vk);
        headless::advanceClock(0);
        runPass();
    }
    // Valid only while a demo plays. It asks the session each time, so a reference should not be
    // kept from one playback to the next.
    DemoPlayer& player() { return *theApp().demos().player(); }
    // Plays on until the playback ends; its last console line.
    std::string playToEnd() {
        const size_t before = console().log().size();
        // Enough for the slowest speed: 400 frames at 12 % need about 3334 passes.
        passes(20000);
        EXPECT_EQ(theApp().game(), nullptr);
        const Lines after(console().log().begin() + long(before), console().log().end());
        return after.empty() ? std::string() : after.back();
    }
    // The line a complete playback must end with. It uses the current value of saved, so a test
    // that records its own demo has to replace that first.
    std::string playedLine(size_t frames = kRecordedFrames) const {
        return "DEMO DATA\\DEMOS\\LAST.DEM PLAYED: " + std::to_string(frames) +
               " FRAMES, CHECKSUM " + checksumText(saved);
    }
    // Adds up the plays of every voice of every loaded effect. The total means little alone; tests
    // compare it before and after an action.
    int soundsStarted() const {
        int plays = 0;
        for (SoundEffect* effect : assets::sound)
            if (effect)
                for (int i = 0; i < effect->voiceCount(); ++i)
                    plays += headless::voicePlays(effect->voice(i));
        return plays;
    }

    TempDir folder;
    // Checksum of the match's last frame. SetUp fills it, and tests that record another match
    // overwrite it.
    uint32_t saved = 0;
};

// The recorded demo's copies, two seconds apart: frame 0 is the start's,
// and each later one the first frame that reaches 2, 4 and 6 s.
const std::vector<size_t> kEveryCopy = {0, 125, 250, 375};

TEST_F(DemoPlayerTest, EveryWayOfWatchingEndsOnTheSavedChecksum) {
    // Each way's last seek: from the copy at `from` (or, when `from` is
    // kOn, from where the playback stood), `stepped` frames. The first pass
    // of a playback looks ahead through the whole demo: later seeks find
    // every copy there.
    constexpr size_t kOn = size_t(-1);
    // The handling is a function on the fixture, so a case can mix passes, keys and commands. The
    // two numbers describe only the last seek it makes.
    struct Case {
        const char* name;
        std::function<void(DemoPlayerTest&)> handle;
        size_t from;
        size_t stepped;
    };
    const std::vector<Case> cases = {
        {"forward at once", [](DemoPlayerTest& t) { t.run("DEMOSEEK 2"); }, kOn, 125},
        {"forward",
         [](DemoPlayerTest& t) {
             // One pass is enough for the look-ahead to store every copy, so the seek to frame 312
             // starts at copy 250 and steps 62.
             t.passes(1);
             t.run("DEMOSEEK 5");
         },
         250, 62},
        {"back",
         [](DemoPlayerTest& t) {
             // From frame 200 back to 187: the nearest copy before it is 125, and 62 steps remain.
             t.passes(200);
             t.run("DEMOSEEK 3");
         },
         125, 62},
        {"back to the start's copy",
         [](DemoPlayerTest& t) {
             t.passes(200);
             t.run("DEMOSEEK 1");
         },
         0, 62},
        {"to the start",
         [](DemoPlayerTest& t) {
             t.passes(150);
             t.key(platform::VK_HOME);
         },
         0, 0},
        {"during pause",
         [](DemoPlayerTest& t) {
             // The second seek goes to frame 381 and starts from copy 375 although the playback
             // stands at 250. The last command resumes, since a paused demo would never reach its
             // end.
             t.passes(50);
             t.run("DEMOPAUSE");
             t.run("DEMOSEEK 4");
             t.passes(30);
             t.run("DEMOSEEK 6.1");
             t.run("DEMOPAUSE");
         },
         375, 6},
        {"at an eighth",
         [](DemoPlayerTest& t) {
             // After the seek the playback continues at 12 %, so the slow speed also has to end on
             // the checksum.
             t.run("DEMOSPEED 12");
             t.passes(100);
             t.run("DEMOSEEK 3");
             t.passes(40);
         },
         125, 62},
        {"at eight times",
         [](DemoPlayerTest& t) {
             // Ten passes play 80 frames at this speed; 5.5 s is frame 343, which is 93 after copy
             // 250.
             t.run("DEMOSPEED 800");
             t.passes(10);
             t.run("DEMOSEEK 5.5");
         },
         250, 93},
        {"followed",
         [](DemoPlayerTest& t) {
             // 100 and 30 passes lead to frame 130, as the key press takes no time. Redrawing that
             // frame restores copy 125 and steps 5.
             t.passes(100);
             t.key(platform::VK_TAB);
             t.passes(30);
             t.run("DEMOPAUSE");
             // A new view while paused draws the frame again from a copy.
             t.key(platform::VK_TAB);
             t.run("DEMOPAUSE");
         },
         125, 5},
        {"seek keys",
         [](DemoPlayerTest& t) {
             // Frame 60 is 960 ms. Five seconds on is 5960 ms, frame 372; five back from its 5952
             // ms is 952 ms, frame 59. The speed keys then leave the playback at 50 %.
             t.passes(60);
             t.key(platform::VK_RIGHT);
             t.key(platform::VK_LEFT);
             t.key(platform::VK_UP);
             t.key(platform::VK_DOWN);
             t.key(platform::VK_DOWN);
         },
         0, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A demo that starts well prints nothing, so any line here is an error.
        ASSERT_TRUE(run("PLAYDEMO LAST").empty());
        c.handle(*this);
        // player() can be used only while the playback lives, so this has to stop the test.
        ASSERT_NE(theApp().game(), nullptr) << "the handling ended the playback";
        const DemoPlayer::SeekTrace& seek = player().lastSeek();
        EXPECT_EQ(seek.restored, c.from != kOn);
        if (c.from != kOn) {
            EXPECT_EQ(seek.from, c.from);
        }
        EXPECT_EQ(seek.stepped, c.stepped);
        EXPECT_EQ(playToEnd(), playedLine());
    }
}

TEST_F(DemoPlayerTest, CopiesStandAtTheFirstFrameOfEachTwoSecondsPlayedOrLookedAhead) {
    run("PLAYDEMO LAST");
    // The start's copy is there before any pass has run.
    EXPECT_EQ(player().seekStore().positions(), std::vector<size_t>{0});
    EXPECT_EQ(player().lookAhead(), kLookAheadFramesPerPass);
    passes(1);
    EXPECT_EQ(player().seekStore().positions(), kEveryCopy);
    // The look-ahead ran through all 400 frames in one pass while the visible playback moved on by
    // one.
    EXPECT_EQ(player().lookedAhead(), size_t(kRecordedFrames));
    EXPECT_EQ(player().frame(), 1u) << "the look-ahead is not seen";
    key(platform::VK_ESCAPE);

    // A shorter look-ahead goes on where it stopped, each pass.
    run("PLAYDEMO LAST");
    // At 100 frames a pass the copies appear as their frames are reached: none new at 100, 125 by
    // 200, 250 by 300 and 375 by 400. The fifth pass finds nothing left to do.
    player().setLookAhead(100);
    const std::vector<std::vector<size_t>> stored = {
        {0}, {0, 125}, {0, 125, 250}, kEveryCopy, kEveryCopy};
    const std::vector<size_t> reached = {100, 200, 300, 400, 400};
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        passes(1);
        EXPECT_EQ(player().seekStore().positions(), stored[i]);
        EXPECT_EQ(player().lookedAhead(), reached[i]);
    }
    key(platform::VK_ESCAPE);

    // Without one, the frames a seek steps through leave their copies.
    run("PLAYDEMO LAST");
    // Three passes play no frame that is due a copy, so only the start's is there until the seek
    // steps over 125 and 250.
    player().setLookAhead(0);
    passes(3);
    EXPECT_EQ(player().seekStore().positions(), std::vector<size_t>{0});
    run("DEMOSEEK 5");
    EXPECT_EQ(player().seekStore().positions(), (std::vector<size_t>{0, 125, 250}));
    EXPECT_EQ(playToEnd(), playedLine());
}

TEST_F(DemoPlayerTest, ASeekShowsTheWorldAndPictureOfAPlaybackThatGotThereByPlaying) {
    // Soldier `followed`, from frame 200, to frame 312 (5 s) one frame a pass.
    constexpr int kFollowFrom = 200;
    constexpr size_t kFrame = 312;
    run("PLAYDEMO LAST");
    // The reference playback makes no look-ahead and no seek; it reaches the frame purely by
    // playing.
    player().setLookAhead(0);
    passes(kFollowFrom);
    key(platform::VK_TAB);
    const int followed = player().followed();
    ASSERT_NE(followed, 0);
    // The key press played no frame, so 112 more passes lead from 200 to 312.
    passes(int(kFrame) - kFollowFrom);
    ASSERT_EQ(player().frame(), kFrame);
    run("DEMOPAUSE");
    // One pass while paused draws the frame in its paused state. The second playback does the same
    // before its picture is compared.
    passes(1);
    const uint32_t world = theApp().game()->checksum();
    const ViewRect view = theApp().game()->shownView();
    const uint64_t picture = headless::presentedFrameHash();
    key(platform::VK_ESCAPE);

    // Copies made by the look-ahead before anyone was followed, then the
    // soldier followed from near the end, and a seek back.
    run("PLAYDEMO LAST");
    // By now every copy exists, and all were made while nobody was followed. The view at 5 s
    // therefore has to be worked out for the soldier chosen later.
    passes(390);
    ASSERT_TRUE(run("DEMOFOLLOW " + std::to_string(followed)).size() == 1);
    run("DEMOPAUSE");
    run("DEMOSEEK 5");
    passes(1);
    ASSERT_EQ(player().frame(), kFrame);
    EXPECT_TRUE(player().lastSeek().restored);
    EXPECT_EQ(player().lastSeek().from, 250u);
    // World, view and picture are compared separately: the checksum could match while the camera
    // stood elsewhere.
    EXPECT_EQ(theApp().game()->checksum(), world);
    const ViewRect seen = theApp().game()->shownView();
    EXPECT_EQ(seen.left, view.left);
    EXPECT_EQ(seen.top, view.top);
    EXPECT_EQ(headless::presentedFrameHash(), picture);
}

TEST_F(DemoPlayerTest, ASeekBackPutsBackTheViewOfASoldierNotYetThere) {
    // On a map larger than the view, soldier 4 joins at about frame 380:
    // until then the view that follows it stands where it began.
    run("LOAD \"DATA\\MAPS\\TWIN TOWERS.MAP\"");
    play(kRecordedFrames);
    // This test records its own match on another map, so playedLine() needs the new checksum.
    saved = theApp().game()->checksum();
    run("END");
    constexpr int kLate = 4;
    constexpr size_t kFrame = 300;  // 4.8 s
    run("PLAYDEMO LAST");
    player().setLookAhead(0);
    // Set on the player directly, because DEMOFOLLOW refuses a number that is not in the match
    // yet.
    player().setFollowed(kLate);
    passes(int(kFrame));
    ASSERT_EQ(player().frame(), kFrame);
    const ViewRect before = theApp().game()->shownView();
    // On to frame 395, after the soldier has joined and the view has moved to it.
    passes(95);
    const ViewRect joined = theApp().game()->shownView();
    ASSERT_TRUE(joined.left != before.left || joined.top != before.top) << "it has joined";
    // Frame 300 again, restored from copy 250. The view must return to its earlier place and not
    // stay with the soldier.
    run("DEMOSEEK 4.8");
    ASSERT_EQ(player().lastSeek().from, 250u);
    const ViewRect back = theApp().game()->shownView();
    EXPECT_EQ(back.left, before.left);
    EXPECT_EQ(back.top, before.top);
    EXPECT_EQ(playToEnd(), playedLine());
}

TEST_F(DemoPlayerTest, ASeekAcrossAChangedSettingPutsBackTheSettingsOfItsCopy) {
    // The bots stop thinking at 3 s of the match (frame 187), and think
    // again at 5 s (frame 312).
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    // Bots think in frames 0 to 186, stand idle from 187 to 311 and think again from 312, so
    // copies 0 and 125 lie before the change, 250 inside it and 375 after it.
    play(187);
    run("SET AI 0");
    play(125);
    run("SET AI 1");
    play(kRecordedFrames - 312);
    saved = theApp().game()->checksum();
    run("END");
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        size_t from;
    };
    // Each case crosses a change between its two seeks. 4.5 s is frame 281, with idle bots; 1 s is
    // frame 62 and 6.1 s frame 381, with thinking ones. If a restore left the setting as it was
    // before the seek, the replayed frames would go differently and miss the checksum.
    const std::vector<Case> cases = {
        {"back from thoughtless bots", "DEMOSEEK 4.5", "DEMOSEEK 1", 0},
        {"back to thoughtless bots", "DEMOSEEK 6", "DEMOSEEK 4.5", 250},
        {"forward to thoughtless bots", "DEMOSEEK 1", "DEMOSEEK 4.5", 250},
        {"forward from thoughtless bots", "DEMOSEEK 4.5", "DEMOSEEK 6.1", 375},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("PLAYDEMO LAST");
        // Lets the look-ahead store all copies first, so each seek restores one instead of
        // stepping on from where it stands.
        passes(1);
        ASSERT_EQ(player().seekStore().positions(), kEveryCopy);
        run(c.first);
        run(c.second);
        EXPECT_EQ(player().lastSeek().from, c.from);
        EXPECT_EQ(playToEnd(), playedLine());
    }
}

TEST_F(DemoPlayerTest, TheCopiesThinOutAtTheirLimitAndNotOneCopyBefore) {
    // The memory of the start's copy and the next two, then of all four.
    run("PLAYDEMO LAST");
    // Without the look-ahead the seeks alone decide which copies exist: 4 s passes 125 and 250,
    // and 6.2 s, frame 387, also passes 375.
    player().setLookAhead(0);
    run("DEMOSEEK 4");
    const size_t three = player().seekStore().bytes();
    run("DEMOSEEK 6.2");
    const size_t four = player().seekStore().bytes();
    EXPECT_EQ(player().seekStore().positions(), kEveryCopy);
    EXPECT_EQ(player().seekStore().limit(), kSeekStoreLimitBytes);
    EXPECT_GT(four, three);
    key(platform::VK_ESCAPE);

    // Spacing is read after the seek to 4 s and again after 6.2 s, which tells at which copy the
    // thinning happened.
    struct Case {
        size_t limit;
        uint32_t spacingAtFour, spacingAtSix;
        std::vector<size_t> atSix;
    };
    // The limits are the measured sizes and one byte less, which puts each case right at an edge.
    // Doubling the spacing to 4000 ms keeps 0 and 250, at 0 and 4 s, while 375, at 6 s, is no
    // multiple of it.
    const std::vector<Case> cases = {
        {four, 2000, 2000, kEveryCopy},
        // The fourth copy does not fit: every other one goes, and at the
        // doubled spacing the fourth is none of its copies.
        {four - 1, 2000, 4000, {0, 250}},
        {three, 2000, 4000, {0, 250}},
        // Nor the third: at 4 s apart the fourth is none of the copies.
        {three - 1, 4000, 4000, {0, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        run("PLAYDEMO LAST");
        player().setLookAhead(0);
        // Set for each playback before the first seek, so the limit applies while the copies are
        // being made.
        player().seekStore().setLimit(c.limit);
        run("DEMOSEEK 4");
        EXPECT_EQ(player().seekStore().spacingMs(), c.spacingAtFour);
        run("DEMOSEEK 6.2");
        EXPECT_EQ(player().seekStore().spacingMs(), c.spacingAtSix);
        EXPECT_EQ(player().seekStore().positions(), c.atSix);
        EXPECT_LE(player().seekStore().bytes(), c.limit);
        // A seek back from the thinned copies still ends on the checksum.
        run("DEMOSEEK 3.5");
        EXPECT_EQ(playToEnd(), playedLine());
    }

    // A lower limit thins at once.
    run("PLAYDEMO LAST");
    passes(1);
    ASSERT_EQ(player().seekStore().positions(), kEveryCopy);
    // Room for three of the four copies still leaves only two, since thinning removes every other
    // one.
    player().seekStore().setLimit(three);
    EXPECT_EQ(player().seekStore().positions(), (std::vector<size_t>{0, 250}));
    EXPECT_EQ(player().seekStore().spacingMs(), 4000u);
}

TEST_F(DemoPlayerTest, ASeekPastTheEndEndsOnTheSavedChecksumAtOnce) {
    run("PLAYDEMO LAST");
    passes(10);
    // 6.4 s is frame 400, the full length, so the seek itself runs the demo out and the command's
    // own output is the closing line.
    EXPECT_EQ(run("DEMOSEEK 6.4"), Lines{playedLine()});
    EXPECT_EQ(theApp().game(), nullptr);
    run("PLAYDEMO LAST");
    EXPECT_EQ(run("DEMOSEEK 999"), Lines{playedLine()});
    run("PLAYDEMO LAST");
    // Just short of the end it still plays.
    EXPECT_TRUE(run("DEMOSEEK 6.383").empty());
    // 6383 / 16 is 398.9, so the playback stands on frame 398 and the Game still exists.
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:06 OF 0:06, FRAME 398 OF 400"});
}

TEST_F(DemoPlayerTest, SeeksLandOnTheFrameOfTheirTime) {
    run("PLAYDEMO LAST");
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:00 OF 0:06, FRAME 0 OF 400"});
    run("DEMOSEEK 2");
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:02 OF 0:06, FRAME 125 OF 400"});
    run("DEMOSEEK 1.999");
    // Both numbers round down: 1999 ms gives frame 124, and its 1984 ms are shown as 0:01.
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:01 OF 0:06, FRAME 124 OF 400"});
    run("DEMOSEEK 1");
    key(platform::VK_RIGHT);  // 5 s on
    // Keys count from the frame's own time and not from the time asked for: frame 62 is 992 ms,
    // and 5992 ms gives frame 374.
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:05 OF 0:06, FRAME 374 OF 400"});
    key(platform::VK_HOME);
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:00 OF 0:06, FRAME 0 OF 400"});
    key(platform::VK_LEFT);  // before the start: the start
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:00 OF 0:06, FRAME 0 OF 400"});
    run("DEMOSEEK 3");
    key(platform::VK_LEFT);
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:00 OF 0:06, FRAME 0 OF 400"});
    run("DEMOSEEK 6");
    key(platform::VK_LEFT);
    // Frame 375 is exactly 6000 ms, so five seconds back is 1000 ms, frame 62.
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:00 OF 0:06, FRAME 62 OF 400"});
}

TEST_F(DemoPlayerTest, SpeedSetsHowManyFramesAPassPlays) {
    run("PLAYDEMO LAST");
    passes(1);
    EXPECT_EQ(player().frame(), 1u);
    run("DEMOSPEED 800");
    passes(1);
    // Each expected value is the frame reached before plus what this speed adds, so an error in
    // one step shows at its own line.
    EXPECT_EQ(player().frame(), 1u + 8u);
    run("DEMOSPEED 200");
    passes(1);
    EXPECT_EQ(player().frame(), 9u + 2u);
    run("DEMOSPEED 12");
    passes(100);  // 1600 ms at 12 %: 192 ms of the demo
    EXPECT_EQ(player().frame(), 11u + 12u);
    run("DEMOSPEED 50");
    passes(4);
    // Four passes are 64 ms, which at half speed make 32 ms of the demo, two frames.
    EXPECT_EQ(player().frame(), 23u + 2u);
}

TEST_F(DemoPlayerTest, UpAndDownStepThroughTheSpeedsUpToTheirEnds) {
    run("PLAYDEMO LAST");
    // Starting from 100, each press doubles the speed. The repeated last value checks that a press
    // at the end changes nothing; the way down does the same at 12.
    const std::vector<int> up = {200, 400, 800, 800};
    for (int expected : up) {
        key(platform::VK_UP);
        EXPECT_EQ(player().speed(), expected);
    }
    const std::vector<int> down = {400, 200, 100, 50, 25, 12, 12};
    for (int expected : down) {
        key(platform::VK_DOWN);
        EXPECT_EQ(player().speed(), expected);
    }
}

TEST_F(DemoPlayerTest, DemoSpeedTakesTwelveToEightHundred) {
    run("PLAYDEMO LAST");
    const std::string refused = "DEMOSPEED TAKES A PERCENTAGE FROM 12 TO 800.";
    EXPECT_EQ(run("DEMOSPEED 11"), Lines{refused});
    // A refused value leaves the speed as it was.
    EXPECT_EQ(player().speed(), 100);
    EXPECT_EQ(run("DEMOSPEED 12"), Lines{"DEMO SPEED 12%."});
    EXPECT_EQ(run("DEMOSPEED 800"), Lines{"DEMO SPEED 800%."});
    EXPECT_EQ(run("DEMOSPEED 801"), Lines{refused});
    EXPECT_EQ(run("DEMOSPEED -5"), Lines{refused});
    EXPECT_EQ(run("DEMOSPEED FAST"), Lines{refused});
    // Still the last accepted value after three refusals: one too high, one negative and one that
    // is no number.
    EXPECT_EQ(player().speed(), 800);
}

TEST_F(DemoPlayerTest, PauseStandsStillAndIsSilent) {
    run("PLAYDEMO LAST");
    passes(60);
    EXPECT_EQ(run("DEMOPAUSE"), Lines{"DEMO PAUSED."});
    const size_t frame = player().frame();
    const int sounds = soundsStarted();
    passes(100);
    EXPECT_EQ(player().frame(), frame);
    // The world stands still during the pause, so no further shot may be heard either.
    EXPECT_EQ(soundsStarted(), sounds);
    key(platform::VK_SPACE);
    EXPECT_FALSE(player().paused());
    passes(100);
    EXPECT_GT(player().frame(), frame);
    EXPECT_GT(soundsStarted(), sounds) << "the demo's shots are heard while it plays";
}

TEST_F(DemoPlayerTest, SeekingIsSilent) {
    run("PLAYDEMO LAST");
    const int sounds = soundsStarted();
    run("DEMOSEEK 5");
    // The seek steps through many frames in which shots are fired, and none of them may start a
    // voice.
    EXPECT_EQ(soundsStarted(), sounds);
    key(platform::VK_HOME);
    EXPECT_EQ(soundsStarted(), sounds);
    // Muting must end with the seek, or the playback after it would stay silent.
    EXPECT_FALSE(SoundEffect::muted());
}

TEST_F(DemoPlayerTest, TabFollowsTheOtherSoldiersInTurn) {
    run("PLAYDEMO LAST");
    passes(200);
    Game& game = *theApp().game();
    std::vector<int> numbers;
    for (const Soldier& s : game.soldiers) numbers.push_back(s.number);
    // Soldiers waiting to respawn belong to the match as well and are counted with those on the
    // map.
    for (const Soldier& s : game.respawnQueue) numbers.push_back(s.number);
    std::sort(numbers.begin(), numbers.end());
    ASSERT_GE(numbers.size(), 2u) << "the bots of the map";
    // The pointer may be null at this frame; the test then takes player 1's number to be 1.
    const int own = game.player1 ? game.player1->number : 1;
    key(platform::VK_TAB);
    const int next = player().followed();
    EXPECT_NE(next, 0);
    EXPECT_NE(next, own);
    EXPECT_EQ(theApp().game()->followedNumber, next);
    // The followed soldier need not be on the map just now; the view is checked only if there is
    // one.
    if (const Soldier* s = theApp().game()->followedSoldier()) {
        passes(1);
        const ViewRect v = theApp().game()->shownView();
        EXPECT_LE(v.left, int(s->x));
        EXPECT_GE(v.right, int(s->x));
    }
    // With Shift held, Tab goes the other way round. One step back from the first soldier is
    // player 1, which followed() reports as 0.
    headless::holdKey(platform::VK_SHIFT);
    key(platform::VK_TAB);
    headless::releaseAllKeys();
    EXPECT_EQ(player().followed(), 0) << "back to player 1";
    EXPECT_EQ(run("DEMOFOLLOW " + std::to_string(next)),
              Lines{"THE VIEW FOLLOWS SOLDIER " + std::to_string(next) + "."});
    EXPECT_EQ(run("DEMOFOLLOW 99"), Lines{"THERE IS NO SOLDIER 99 IN THIS MATCH."});
    EXPECT_EQ(player().followed(), next);
    // Asking for player 1 by number is the same as following nobody else, so the message differs.
    EXPECT_EQ(run("DEMOFOLLOW " + std::to_string(own)), Lines{"THE VIEW FOLLOWS PLAYER 1."});
}

TEST_F(DemoPlayerTest, F1ShowsThePlaybacksKeysWhileADemoPlays) {
    const auto has = [](const std::vector<HelpLine>& lines, const std::string& keys) {
        for (const HelpLine& line : lines)
            if (keys == line.keys) return true;
        return false;
    };
    run("PLAYDEMO LAST");
    const std::vector<HelpLine> playing = controlsHelpLines(theApp().game());
    EXPECT_TRUE(has(playing, "SPACE"));
    EXPECT_TRUE(has(playing, "PAGE UP, PAGE DOWN"));
    EXPECT_FALSE(has(playing, "F12")) << "a playback has no editor";
    key(platform::VK_ESCAPE);
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    // The same function is asked again in a live match, where the playback's keys must be gone.
    EXPECT_FALSE(has(controlsHelpLines(theApp().game()), "PAGE UP, PAGE DOWN"));
}

TEST_F(DemoPlayerTest, EveryCommandSaysSoOutsideAPlayback) {
    for (const char* line :
         {"DEMOPAUSE", "DEMOSPEED 100", "DEMOSEEK 1", "DEMOFOLLOW 1", "DEMOPOS", "DEMOMARK"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line), Lines{"NO DEMO IS PLAYING"});
    }
    // Nor in a live match.
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    EXPECT_EQ(run("DEMOPOS"), Lines{"NO DEMO IS PLAYING"});
}

TEST_F(DemoPlayerTest, TheTimelineShowsAfterAKeyAndWhilePausedAndAClickSeeks) {
    run("PLAYDEMO LAST");
    passes(10);
    // Hidden at first: the bar's place shows the match.
    const int barY = (DemoPlayer::kBarTop + DemoPlayer::kBarBottom) / 2;
    // Far enough right to lie on the unplayed part even at frame 300 of 400, so the bar has the
    // same colour there at every comparison.
    const int unplayedX = 700;
    const uint32_t hidden = headless::presentedPixel(unplayedX, barY);
    // Up and then down shows the timeline and leaves the speed at 100 %.
    key(platform::VK_UP);
    key(platform::VK_DOWN);
    const uint32_t bar = headless::presentedPixel(unplayedX, barY);
    EXPECT_NE(hidden, bar);
    // A click a quarter along seeks there: 1.6 s, frame 100.
    const int x = DemoPlayer::kBarLeft + (DemoPlayer::kBarRight - DemoPlayer::kBarLeft) / 4;
    headless::setCursor(x, barY);
    headless::queueMessage(platform::MessageKind::LeftDown);
    // No time passes, so the frame read below is the one the click chose.
    headless::advanceClock(0);
    runPass();
    EXPECT_EQ(player().frame(), 100u);
    // Gone three seconds after the last control, back while paused.
    passes(200);
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_NE(headless::presentedPixel(unplayedX, barY), bar);
    run("DEMOPAUSE");
    // 4.8 s, longer than the bar stays after a control, so it is the pause that keeps it visible.
    passes(300);
    EXPECT_EQ(headless::presentedPixel(unplayedX, barY), bar);
    // A click beside the bar is no seek.
    headless::setCursor(x, DemoPlayer::kBarTop - 20);
    headless::queueMessage(platform::MessageKind::LeftDown);
    headless::advanceClock(0);
    runPass();
    // 100 from the click plus 200 passes; neither the pause nor the stray click moved the
    // playback.
    EXPECT_EQ(player().frame(), 300u);
}

TEST_F(DemoPlayerTest, MarkersAreKeptAndPageKeysJumpBetweenThem) {
    run("PLAYDEMO LAST");
    run("DEMOSEEK 1.5");
    // 1.5 s is frame 93, at 1488 ms, and the message shows whole seconds.
    EXPECT_EQ(run("DEMOMARK"), Lines{"MARKER M1 SET AT 0:01."});
    run("DEMOSEEK 4");
    EXPECT_EQ(run("DEMOMARK"), Lines{"MARKER M2 SET AT 0:04."});
    key(platform::VK_HOME);
    key(platform::VK_NEXT);
    EXPECT_EQ(player().frame(), 93u);
    key(platform::VK_NEXT);
    EXPECT_EQ(player().frame(), 250u);
    key(platform::VK_NEXT);  // no later one
    EXPECT_EQ(player().frame(), 250u);
    key(platform::VK_PRIOR);
    EXPECT_EQ(player().frame(), 93u);
    key(platform::VK_PRIOR);
    // The playback stands on the first marker itself, and with none before it the key does
    // nothing.
    EXPECT_EQ(player().frame(), 93u);
    EXPECT_EQ(playToEnd(), playedLine());

    // Kept in the file.
    Demo demo;
    std::string message;
    ASSERT_EQ(loadDemoFile(folder.path() + "/Demos/LAST.DEM", "LAST", demo, message),
              DemoLoad::Read)
        << message;
    // Markers are stored as frame numbers, not as times.
    EXPECT_EQ(demo.markers, (std::vector<uint32_t>{93, 250}));
}

TEST_F(DemoPlayerTest, AMarkerOnTheLastFrameEndsThePlaybackThere) {
    const std::string path = folder.path() + "/Demos/LAST.DEM";
    Demo demo;
    std::string message;
    ASSERT_EQ(loadDemoFile(path, "LAST", demo, message), DemoLoad::Read) << message;
    // Written into the file by hand: a playback is over once it reaches frame 400, so no command
    // could set a marker there.
    demo.markers = {kRecordedFrames};
    ASSERT_TRUE(theApp().demos().writeDemo(path, "LAST", serialiseDemo(demo)));
    run("PLAYDEMO LAST");
    const size_t before = console().log().size();
    key(platform::VK_NEXT);
    EXPECT_EQ(theApp().game(), nullptr);
    // Jumping to the marker prints the normal closing line, once, just like playing to the end.
    EXPECT_EQ(Lines(console().log().begin() + long(before), console().log().end()),
              Lines{playedLine()});
}

TEST_F(DemoPlayerTest, MDuringAMatchSetsAMarkerInItsDemo) {
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    play(30);
    // In a live match this pass is recorded as a frame too, although it takes no time. The second
    // marker is therefore at 30 + 1 + 30 = 61.
    key('M');
    play(30);
    key('M');
    play(5);
    run("END");
    Demo demo;
    std::string message;
    ASSERT_EQ(loadDemoFile(folder.path() + "/Demos/LAST.DEM", "LAST", demo, message),
              DemoLoad::Read)
        << message;
    EXPECT_EQ(demo.markers, (std::vector<uint32_t>{30, 61}));
}

TEST_F(DemoPlayerTest, ACutPlaysFromItsFirstFrameToTheSourcesChecksumThere) {
    // The source's world at frame 250, as a playback reaches it.
    run("PLAYDEMO LAST");
    run("DEMOSEEK 4");
    ASSERT_EQ(player().frame(), 250u);
    // The cut stops at this frame, so its playback must end on this checksum and not on the whole
    // demo's.
    const uint32_t atFour = theApp().game()->checksum();
    run("DEMOSEEK 1");
    // Sets M1 at frame 62 of the source, which is where the cut begins.
    run("DEMOMARK");
    key(platform::VK_ESCAPE);

    // A marker and a time may be mixed: from frame 62 up to frame 250 makes 188 frames.
    EXPECT_EQ(run("DEMOCUT LAST M1 4 PART"),
              Lines{"DEMO CUT: DATA\\DEMOS\\PART.DEM, 188 FRAMES, CHECKSUM " +
                    checksumText(atFour)});
    run("PLAYDEMO PART");
    // Position and length count from the part's own start; 188 frames are 3008 ms.
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:00 OF 0:03, FRAME 0 OF 188"});
    // The part's copies: the start's before its first frame (file frame
    // 61, so that its first frame is drawn), then two seconds on.
    passes(1);
    EXPECT_EQ(player().seekStore().positions(), (std::vector<size_t>{61, 186}));
    key(platform::VK_HOME);
    EXPECT_EQ(player().lastSeek().from, 61u);
    // Restoring 61 and stepping once draws the part's first frame, file frame 62, which is shown
    // as frame 0.
    EXPECT_EQ(player().lastSeek().stepped, 1u);
    EXPECT_EQ(run("DEMOPOS"), Lines{"DEMO AT 0:00 OF 0:03, FRAME 0 OF 188"});
    run("DEMOSEEK 2");
    EXPECT_EQ(player().lastSeek().from, 186u);
    // Two seconds into the part is its frame 125, file frame 187, one step after the copy at 186.
    EXPECT_EQ(player().lastSeek().stepped, 1u);
    run("DEMOSEEK 0.5");
    EXPECT_EQ(player().lastSeek().from, 61u);
    // Half a second is frame 31 of the part, file frame 93, and 93 - 61 = 32.
    EXPECT_EQ(player().lastSeek().stepped, 32u);
    const Lines ended = [&] {
        const size_t before = console().log().size();
        passes(1000);
        return Lines(console().log().begin() + long(before), console().log().end());
    }();
    EXPECT_EQ(ended, Lines{"DEMO DATA\\DEMOS\\PART.DEM PLAYED: 188 FRAMES, CHECKSUM " +
                           checksumText(atFour)});

    EXPECT_EQ(run("DEMOCUT LAST 4 M1 BACKWARDS"), Lines{"THE PART TO CUT ENDS BEFORE IT BEGINS."});
    // An empty part is refused with the same message as a reversed one.
    EXPECT_EQ(run("DEMOCUT LAST 4 4 EMPTY"), Lines{"THE PART TO CUT ENDS BEFORE IT BEGINS."});
    EXPECT_EQ(run("DEMOCUT LAST M3 4 NONE"), Lines{"THE DEMO HAS NO MARKER M3."});
    EXPECT_EQ(run("DEMOCUT LAST SOON 4 NONE"),
              Lines{"A TIME IS SECONDS FROM THE START, OR A MARKER AS M1."});
    // A refused cut must not leave a file behind.
    EXPECT_FALSE(fs::exists(folder.path() + "/Demos/NONE.DEM"));
}

}  // namespace
