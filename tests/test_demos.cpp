// Demos on the started program: what is recorded and where it goes, the
// console commands, playback and its end, the timed demo, the start screen's
// demo list, the names a demo may have, the file reader's refusals and a
// save that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/demo_session.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/le_bytes.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "record/demo_file.h"
#include "test_support.h"
#include "ui/list_box.h"

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// A file that can't be opened gives an empty vector and no error, so a test that compares two
// reads also needs some other sign that the files are there.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// Starts the whole program headless for each test and drives it as a player would, through console
// lines, queued keys and clicks, and passes of the main loop. Time moves when a test advances the
// clock, so the frame counts and checksums of a run can be compared exactly.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        // Points the demo folder at this test's own temporary folder. Demos is not created here: a
        // test that puts a file there before a match has been saved must make the folder first.
        g_demosFolder = folder.path() + "/Demos";
    }
    // googletest calls this before it destroys the fixture, so the program is reset while the
    // temporary folder still exists.
    void TearDown() override { freshProgram(); }

    Console& console() { return *theApp().console(); }
    // Returns the log lines that the command itself added, by remembering the log's length before
    // it runs. An empty result therefore means that the command said nothing. Lines printed by
    // later passes are not in it; logSince() collects those.
    Lines run(const std::string& line) {
        const size_t before = console().log().size();
        console().execute(line);
        return Lines(console().log().begin() + long(before), console().log().end());
    }
    size_t logSize() { return console().log().size(); }
    Lines logSince(size_t before) {
        return Lines(console().log().begin() + long(before), console().log().end());
    }
    // Passes of the main loop at 16 ms, with the arrow keys and the fire key
    // of a player that runs to and fro and shoots.
    void play(int passes) {
        // Each turn is one 16 ms pass and gives one recorded frame, so play(200) on a fresh
        // recording makes a demo of 200 frames. The loop stops early if the game ends, which is
        // why tests check game() again before they use it.
        for (int i = 0; i < passes && theApp().game(); ++i) {
            // Held keys stay down until released, so each pass starts from none. The pattern then
            // depends on i alone: right for passes 0 to 39, left for 40 to 79, space on every
            // third pass and VK_MENU for the first 10 of every 50.
            headless::releaseAllKeys();
            headless::holdKey((i / 40) % 2 ? platform::VK_LEFT : platform::VK_RIGHT);
            if (i % 3 == 0) headless::holdKey(platform::VK_SPACE);
            if (i % 50 < 10) headless::holdKey(platform::VK_MENU);
            headless::advanceClock(16);
            runPass();
        }
        headless::releaseAllKeys();
    }
    // Queues the key as a message and runs the one pass that handles it. That pass adds no frame
    // to a recording or a playback: 200 passes followed by escape() still give 200 frames.
    void escape() {
        headless::queueKeyDown(platform::VK_ESCAPE);
        headless::advanceClock(16);
        runPass();
    }
    std::string demoFile(const std::string& name) { return folder.path() + "/Demos/" + name; }

    // A new fixture object is built for each test, so no demo written by one test is seen by the
    // next.
    TempDir folder;
};

TEST_F(DemoTest, EveryLoadedGameIsRecordedToLastDemSilently) {
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    ASSERT_NE(theApp().game(), nullptr);
    play(200);
    ASSERT_NE(theApp().game(), nullptr);
    // The checksum has to be taken while the game still exists, because game() is null once the
    // match has ended.
    const uint32_t world = theApp().game()->checksum();
    const size_t before = logSize();
    escape();
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_TRUE(logSince(before).empty());

    Demo demo;
    std::string message;
    // Reads the file back with the same loader the game uses. It must hold the world's last
    // checksum and the map's bytes exactly as they are on disk.
    ASSERT_EQ(loadDemoFile(demoFile("LAST.DEM"), "LAST", demo, message), DemoLoad::Read) << message;
    EXPECT_EQ(demo.frames.frameCount(), 200u);
    EXPECT_EQ(demo.checksum, world);
    EXPECT_EQ(demo.start.mapBytes, readBytes("Data/Maps/ARENA.MAP"));
    EXPECT_TRUE(theApp().demos().haveLastMatch());
}

TEST_F(DemoTest, TheStartScreensListStartsARecordedGameToo) {
    headless::setCursor(300, 262);  // the second entry, ARENA
    headless::queueMessage(platform::MessageKind::LeftDown);
    headless::advanceClock(16);
    runPass();
    ASSERT_NE(theApp().game(), nullptr);
    play(30);
    escape();
    EXPECT_TRUE(fs::exists(demoFile("LAST.DEM")));
}

TEST_F(DemoTest, EditorGamesAreNotRecorded) {
    run("EDIT 800 600");
    ASSERT_NE(theApp().game(), nullptr);
    play(50);
    // Ending an editor game must leave neither a file nor a match in memory that SAVEDEMO could
    // write.
    run("END");
    EXPECT_FALSE(fs::exists(demoFile("LAST.DEM")));
    EXPECT_FALSE(theApp().demos().haveLastMatch());
}

TEST_F(DemoTest, RecordNamesTheNextGameAndSaysSoWhenItEnds) {
    EXPECT_EQ(run("RECORD DUEL"),
              Lines{"THE NEXT GAME WILL BE RECORDED TO DATA\\DEMOS\\DUEL.DEM."});
    run("LOAD DATA\\MAPS\\BUNKER.MAP");
    play(120);
    const uint32_t world = theApp().game()->checksum();
    const Lines ended = run("END");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0],
              "DEMO SAVED: DATA\\DEMOS\\DUEL.DEM, 120 FRAMES, CHECKSUM " + checksumText(world));
    // The named demo is a second copy of the same recording: LAST.DEM is written as well, with
    // identical bytes.
    EXPECT_EQ(readBytes(demoFile("DUEL.DEM")), readBytes(demoFile("LAST.DEM")));

    // Only the next game: the one after it goes to LAST.DEM alone.
    run("LOAD DATA\\MAPS\\BUNKER.MAP");
    play(10);
    // A game recorded to LAST.DEM alone ends without a line, so an empty answer shows that the
    // name DUEL was used up by the first game.
    EXPECT_TRUE(run("END").empty());
}

TEST_F(DemoTest, SaveDemoKeepsTheLastMatchUnderAName) {
    EXPECT_EQ(run("SAVEDEMO GREAT"), Lines{"NO MATCH HAS BEEN RECORDED YET."});
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    play(60);
    const uint32_t world = theApp().game()->checksum();
    run("END");
    fs::remove(demoFile("LAST.DEM"));  // the copy comes from memory
    EXPECT_EQ(run("SAVEDEMO GREAT"),
              Lines{"DEMO SAVED: DATA\\DEMOS\\GREAT.DEM, 60 FRAMES, CHECKSUM " +
                    checksumText(world)});
    EXPECT_TRUE(fs::exists(demoFile("GREAT.DEM")));
}

TEST_F(DemoTest, EditingStopsTheRecordAtThatFrame) {
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    play(80);
    const uint32_t atSwitch = theApp().game()->checksum();
    // The key is queued and then handled in the first pass of the following play(). That pass and
    // the 59 after it must add nothing, so the demo keeps 80 frames and the checksum of the world
    // as it was before the key.
    headless::queueKeyDown(platform::VK_F12);
    play(30);
    headless::queueKeyDown(platform::VK_F12);
    play(30);
    run("END");
    Demo demo;
    std::string message;
    ASSERT_EQ(loadDemoFile(demoFile("LAST.DEM"), "LAST", demo, message), DemoLoad::Read) << message;
    EXPECT_EQ(demo.frames.frameCount(), 80u);
    EXPECT_EQ(demo.checksum, atSwitch);
}

TEST_F(DemoTest, PlayDemoReplaysToTheSavedChecksumAndGivesTheSettingsBack) {
    run("SET AI 1");
    run("RECORD REPLAY");
    run("LOAD \"DATA\\MAPS\\TWIN TOWERS.MAP\"");
    ASSERT_NE(theApp().game(), nullptr);
    // Set after the load but before the first pass. The playback below must still arrive at the
    // same checksum.
    run("SET FRAGLIMIT 999");
    play(400);
    const uint32_t world = theApp().game()->checksum();
    run("END");
    // Both settings are changed after the recording, so that the demo's values (1 and 1) differ
    // from the player's (0 and 0) and a mix-up of the two would show.
    run("SET AI 0");
    run("SET TRACERS 0");

    const size_t before = logSize();
    EXPECT_TRUE(run("PLAYDEMO REPLAY").empty());
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_TRUE(theApp().game()->drivenByRecord);
    // The demo's settings while it plays, in its world; the console's are
    // the player's own.
    EXPECT_EQ(theApp().game()->setting(kSettingAi), 1);
    EXPECT_EQ(theApp().game()->setting(kSettingTracers), 1);
    EXPECT_EQ(g_ai, 0);
    EXPECT_EQ(g_tracers, 0);
    // Keys do not reach a replayed world.
    headless::holdKey(platform::VK_LEFT);
    // The limit is well above the 400 recorded frames. A playback that doesn't end makes the next
    // check fail instead of hanging the test.
    for (int i = 0; i < 1000 && theApp().game(); ++i) {
        headless::advanceClock(16);
        runPass();
    }
    EXPECT_EQ(theApp().game(), nullptr) << "the playback ends with its last frame";
    EXPECT_EQ(logSince(before), Lines{"DEMO DATA\\DEMOS\\REPLAY.DEM PLAYED: 400 FRAMES, CHECKSUM " +
                                      checksumText(world)});
    EXPECT_EQ(theApp().demos().lastPlayedChecksum(), world);
    EXPECT_EQ(g_ai, 0);
    EXPECT_EQ(g_tracers, 0);
}

TEST_F(DemoTest, PlaybackKeepsTheDemosPaceAndEscEndsIt) {
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    play(100);
    run("END");
    ASSERT_TRUE(run("PLAYDEMO LAST").empty());
    // The recorded frames are 16 ms each (the LOAD came between passes, so
    // even the first has a whole pass's delta). Passes of 8 ms play one every
    // other pass; a 48 ms pass plays three.
    for (int i = 0; i < 10; ++i) {
        headless::advanceClock(8);
        runPass();
    }
    EXPECT_EQ(theApp().demos().playing(), true);
    headless::advanceClock(48);
    runPass();
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    const size_t before = logSize();
    escape();
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_FALSE(theApp().demos().playing());
    // The 16 ms pass that handles Esc plays no further frame, so the count stays at eight.
    EXPECT_EQ(theApp().demos().lastPlayedFrames(), 5u + 3u);
    EXPECT_TRUE(logSince(before).empty()) << "a playback cut short says nothing";
}

TEST_F(DemoTest, ADemoNeedsNoMapFile) {
    fs::create_directories(folder.path() + "/maps");
    const std::string map = folder.path() + "/maps/COPY.MAP";
    fs::copy_file("Data/Maps/CAPTURE CANYON.MAP", map);
    run("LOAD " + map);
    ASSERT_NE(theApp().game(), nullptr);
    play(150);
    const uint32_t world = theApp().game()->checksum();
    run("END");
    // With the map file gone, the playback can work only from the map bytes stored inside the
    // demo.
    fs::remove(map);
    const Lines played = [&] {
        // The log's length is taken before PLAYDEMO, so the result covers both the command's own
        // output and the line printed when the playback ends. Any extra line would make the
        // comparison fail.
        const size_t before = logSize();
        run("PLAYDEMO LAST");
        for (int i = 0; i < 400 && theApp().game(); ++i) {
            headless::advanceClock(16);
            runPass();
        }
        return logSince(before);
    }();
    EXPECT_EQ(played, Lines{"DEMO DATA\\DEMOS\\LAST.DEM PLAYED: 150 FRAMES, CHECKSUM " +
                            checksumText(world)});
}

TEST_F(DemoTest, PlayDemoRefusals) {
    EXPECT_EQ(run("PLAYDEMO NOTHING"), Lines{"DEMO DATA\\DEMOS\\NOTHING.DEM DOES NOT EXIST."});
    // No match has been saved in this test yet, so the folder has to be made before a file can be
    // put in it.
    fs::create_directories(folder.path() + "/Demos");
    std::ofstream(demoFile("JUNK.DEM")) << "junk";
    EXPECT_EQ(run("PLAYDEMO JUNK"),
              Lines{"DEMO FILE DATA\\DEMOS\\JUNK.DEM IS DAMAGED: NOT A DEMO FILE"});
    EXPECT_EQ(theApp().game(), nullptr);
    // With a game running, the answers show the order of the checks. The damaged JUNK is refused
    // because of the game, so the file's contents are not judged first; a bad name is refused for
    // its name even though a game is running.
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    EXPECT_EQ(run("PLAYDEMO JUNK"), Lines{"A GAME IS ALREADY IN PROGRESS."});
    EXPECT_EQ(
        run("PLAYDEMO ..\\..\\ETC\\PASSWD"),
        Lines{"A DEMO NAME IS AT MOST 26 LETTERS, DIGITS, SPACES AND - _ ( ) ., WITHOUT FOLDERS."});
}

TEST_F(DemoTest, TimedemoPrintsItsLineAndTheExitCode) {
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    play(90);
    const uint32_t world = theApp().game()->checksum();
    run("END");
    const size_t before = logSize();
    // The first argument is the path to open and the second is the name used in the messages. The
    // result is the exit code: 0 for a demo played through, 1 for one that is missing or damaged.
    EXPECT_EQ(runTimedemo(demoFile("LAST.DEM"), "LAST.DEM"), 0);
    const Lines lines = logSince(before);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    const std::string head = "TIMEDEMO LAST.DEM: 90 FRAMES IN ";
    // The time and the frame rate differ from run to run, so the line is checked in pieces around
    // those two numbers.
    EXPECT_EQ(line.compare(0, head.size(), head), 0) << line;
    EXPECT_NE(line.find(" MS ("), std::string::npos) << line;
    EXPECT_NE(line.find(" FPS), CHECKSUM " + checksumText(world)), std::string::npos) << line;
    // The last 17 characters are "CHECKSUM " (9) and the eight characters of checksumText(), so
    // nothing may follow the checksum.
    EXPECT_EQ(line.substr(line.size() - 17), "CHECKSUM " + checksumText(world));

    EXPECT_EQ(runTimedemo(demoFile("NONE.DEM"), "NONE.DEM"), 1);
    EXPECT_EQ(console().log().back(), "DEMO NONE.DEM DOES NOT EXIST.");
    std::ofstream(demoFile("BAD.DEM")) << "QFDEMO";
    EXPECT_EQ(runTimedemo(demoFile("BAD.DEM"), "BAD.DEM"), 1);
    EXPECT_EQ(console().log().back(), "DEMO FILE BAD.DEM IS DAMAGED: NOT A DEMO FILE");
}

// Every pixel of the presented frame.
std::vector<uint32_t> screen() {
    std::vector<uint32_t> pixels;
    pixels.reserve(800 * 600);
    // Goes row by row, so pixel (x, y) stands at y * 800 + x and two screens can be compared as
    // plain vectors.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) pixels.push_back(headless::presentedPixel(x, y));
    return pixels;
}

TEST_F(DemoTest, TheStartScreenIsUnchangedUntilItsPlateIsClicked) {
    headless::advanceClock(16);
    runPass();
    const std::vector<uint32_t> plain = screen();

    // Demos on disk change nothing while the maps are listed.
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    play(20);
    run("END");
    headless::advanceClock(16);
    runPass();
    EXPECT_EQ(screen(), plain);

    // A click on the name plate lists the demos and titles the list so.
    headless::setCursor(400, 222);
    headless::queueMessage(platform::MessageKind::LeftDown);
    headless::advanceClock(16);
    runPass();
    EXPECT_TRUE(theApp().listingDemos());
    EXPECT_NE(screen(), plain);
    // The match played above left LAST.DEM in the folder, and it is listed without its extension.
    ASSERT_EQ(theApp().mapList()->items(), Lines{"LAST"});

    // Tab switches back, and the screen is the plain one again.
    headless::queueKeyDown(platform::VK_TAB);
    headless::advanceClock(16);
    runPass();
    EXPECT_FALSE(theApp().listingDemos());
    // The cursor still stands where the plate was clicked, while the plain screen was taken before
    // it had been moved there. It is put out of the way and one more pass redraws the screen
    // before the comparison.
    headless::setCursor(0, 0);
    headless::advanceClock(16);
    runPass();
    EXPECT_EQ(screen(), plain);

    // A demo entry plays its demo.
    headless::queueKeyDown(platform::VK_TAB);
    headless::advanceClock(16);
    runPass();
    headless::setCursor(300, 250);  // the first entry
    headless::queueMessage(platform::MessageKind::LeftDown);
    headless::advanceClock(16);
    runPass();
    EXPECT_TRUE(theApp().demos().playing());
}

TEST(DemoNames, OnlyPlainNamesInsideTheDemoFolder) {
    freshProgram();
    g_demosFolder = "Data\\Demos";
    // The accepted cases show that a typed .DEM in either case is replaced by an upper-case .DEM,
    // while the rest of the name keeps its case: x.dem becomes x.DEM. The alphabet is the longest
    // name allowed, at 26 characters, and one more is refused. Dots are allowed inside a name, but
    // not at its start or two in a row.
    struct Case {
        const char* name;
        const char* path;  // nullptr: refused
    } cases[] = {
        {"DUEL", "Data\\Demos\\DUEL.DEM"},
        {"MY DEMO", "Data\\Demos\\MY DEMO.DEM"},
        {"X.DEM", "Data\\Demos\\X.DEM"},
        {"x.dem", "Data\\Demos\\x.DEM"},
        {"V1.2_FINAL-(B)", "Data\\Demos\\V1.2_FINAL-(B).DEM"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Data\\Demos\\ABCDEFGHIJKLMNOPQRSTUVWXYZ.DEM"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1", nullptr},
        {"", nullptr},
        {".DEM", nullptr},
        {"..", nullptr},
        {"..\\X", nullptr},
        {"../X", nullptr},
        {"A..B", nullptr},
        {"A\\B", nullptr},
        {"A/B", nullptr},
        {"/ETC/PASSWD", nullptr},
        {"C:X", nullptr},
        {".HIDDEN", nullptr},
        {"A\"B", nullptr},
        {"A*", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path, shown, why;
        const bool ok = demoFileForName(c.name, path, shown, why);
        EXPECT_EQ(ok, c.path != nullptr);
        // Needs both conditions: if a name that should be refused were accepted, c.path would be
        // null and must not be compared as a string.
        if (ok && c.path) {
            EXPECT_EQ(path, c.path);
            // The 11 characters are the prefix shown to the player. It reads the same in the tests
            // above, where the real folder is a temporary one.
            EXPECT_EQ(shown.substr(0, 11), "DATA\\DEMOS\\");
        }
    }
}

// A small valid demo, and the reader's answer to each way of damaging it.
std::vector<uint8_t> sampleDemo(Demo& demo) {
    demo.start.mapBytes = readBytes("Data/Maps/ARENA.MAP");
    demo.start.settings.values[kSettingMaxClients] = 4;
    demo.start.randomState = 0x1122334455667788ull;
    demo.start.startClock = 5000;
    // The slots are a bit mask, so 1 means slot 0.
    demo.start.humanSlots = 1;
    FrameRecord f;
    f.delta = 16;
    f.input[0].buttons = kButtonFire;
    f.input[0].addEvent(kEventBestWeapon);
    demo.frames.append(f);
    // The second frame has the same delta but no input, so the two frames differ and both a filled
    // and an empty input are written.
    f.input[0] = PlayerInput{};
    demo.frames.append(f);
    demo.checksum = 0xCAFEF00Du;
    return serialiseDemo(demo);
}

TEST(DemoFile, WhatIsWrittenIsReadBack) {
    Demo demo;
    const std::vector<uint8_t> bytes = sampleDemo(demo);
    Demo back;
    std::string why;
    uint32_t version = 0;
    ASSERT_EQ(parseDemo(bytes.data(), bytes.size(), back, why, version), DemoParse::Read) << why;
    EXPECT_EQ(back.start.mapBytes, demo.start.mapBytes);
    EXPECT_EQ(back.start.settings, demo.start.settings);
    EXPECT_EQ(back.start.randomState, demo.start.randomState);
    EXPECT_EQ(back.start.startClock, 5000u);
    EXPECT_EQ(back.start.humanSlots, 1u);
    EXPECT_EQ(back.frames.bytes(), demo.frames.bytes());
    EXPECT_EQ(back.frames.frameCount(), 2u);
    EXPECT_EQ(back.checksum, 0xCAFEF00Du);
}

TEST(DemoFile, EveryDamageHasItsReason) {
    Demo demo;
    const std::vector<uint8_t> good = sampleDemo(demo);
    // Where the map's size is stored: 8 bytes of magic, the version, the settings count, the
    // settings, 8 bytes of random state, the start clock, and 4 bytes for the players. With 10
    // settings that is 8 + 4 + 4 + 40 + 8 + 4 + 4 = 72. A change to the file's layout must be made
    // here too, or the cases damage the wrong field.
    const size_t mapSizeAt = 8 + 4 + 4 + 4 * kSettingCount + 8 + 4 + 4;
    const size_t mapAt = mapSizeAt + 4;
    const size_t framesAt = mapAt + demo.start.mapBytes.size();
    // Overwrites bytes in a copy of the good file without changing its length. The replacement
    // must fit between at and the end.
    auto with = [&](size_t at, std::vector<uint8_t> replacement) {
        std::vector<uint8_t> b = good;
        std::copy(replacement.begin(), replacement.end(), b.begin() + long(at));
        return b;
    };
    auto u32 = [](uint32_t v) {
        std::vector<uint8_t> b(4);
        le::putU32(b.data(), v);
        return b;
    };
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> badFrame = good;
    // The frames begin with two 4-byte numbers, their count and then their size in bytes, so the
    // first frame's own data starts 8 bytes in.
    badFrame[framesAt + 8] = 0x40;  // the first frame's flags
    std::vector<uint8_t> lessFrames = with(framesAt, u32(1));
    // The players' 4 bytes lie just before the map's size: the two-player byte at -4, a padding
    // byte at -3 and the slot mask at -2. The mask is little-endian, so 0x00, 0x10 is 0x1000,
    // which is bit 12. Among the frame cases, the number at framesAt is the count and the one at
    // framesAt + 4 is the size in bytes. Each case must give its own reason, so a check that moves
    // ahead of another can change the expected text.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"empty", {}, "NOT A DEMO FILE"},
        {"a map file", readBytes("Data/Maps/ARENA.MAP"), "NOT A DEMO FILE"},
        {"magic", with(0, {'Q', 'F', 'D', 'E', 'M', '0'}), "NOT A DEMO FILE"},
        {"no version", std::vector<uint8_t>(good.begin(), good.begin() + 10), "FILE CUT SHORT"},
        {"settings count", with(12, u32(11)), "IT HOLDS 11 SETTINGS, NOT 10"},
        {"in the settings", std::vector<uint8_t>(good.begin(), good.begin() + 30),
         "FILE CUT SHORT"},
        {"two-player 2", with(mapSizeAt - 4, {2}), "THE PLAYERS FIELD IS NOT VALID"},
        {"padding", with(mapSizeAt - 3, {1}), "THE PLAYERS FIELD IS NOT VALID"},
        {"slot 12", with(mapSizeAt - 2, {0x00, 0x10}), "IT NAMES A HUMAN SLOT THAT DOES NOT EXIST"},
        {"map past the end", with(mapSizeAt, u32(0x7FFFFFFF)), "FILE CUT SHORT"},
        {"map damaged", with(mapAt, u32(0)), "ITS MAP: MAP TOO SMALL"},
        {"frames past the end", with(framesAt + 4, u32(1000)), "FILE CUT SHORT"},
        {"more frames than bytes hold", with(framesAt, u32(1000)), "MORE FRAMES THAN BYTES"},
        {"a frame", badFrame, "FRAME 0: A FRAME HAS UNKNOWN PARTS"},
        {"fewer frames", lessFrames, "BYTES AFTER THE LAST FRAME"},
        {"no checksum", std::vector<uint8_t>(good.begin(), good.end() - 2), "FILE CUT SHORT"},
        {"trailing", trailing, "BYTES AFTER THE END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Demo out;
        std::string why;
        uint32_t version = 0;
        EXPECT_EQ(parseDemo(c.bytes.data(), c.bytes.size(), out, why, version), DemoParse::Damaged);
        EXPECT_EQ(why, c.why);
    }
    // Cut anywhere, it is refused, never read.
    for (size_t n = 0; n < good.size(); ++n) {
        Demo out;
        std::string why;
        uint32_t version = 0;
        ASSERT_NE(parseDemo(good.data(), n, out, why, version), DemoParse::Read) << n;
    }
}

// After the checksum: the first frame shown, the marker count, the markers.
TEST(DemoFile, TheFirstFrameAndTheMarkersStayWithinTheFrames) {
    Demo demo;
    sampleDemo(demo);  // two frames
    // Writes a copy of the two-frame demo with the given first frame and markers and reads it
    // back. Returns whether it was read, and leaves the reader's reason in why, empty on success.
    auto parsed = [&](uint32_t first, std::vector<uint32_t> markers, std::string& why) {
        Demo d = demo;
        d.firstFrame = first;
        d.markers = std::move(markers);
        const std::vector<uint8_t> bytes = serialiseDemo(d);
        Demo back;
        uint32_t version = 0;
        why.clear();
        const bool read =
            parseDemo(bytes.data(), bytes.size(), back, why, version) == DemoParse::Read;
        if (read) {
            EXPECT_EQ(back.firstFrame, first);
            EXPECT_EQ(back.markers, d.markers);
        }
        return read;
    };
    // With two frames, positions 0 to 2 are valid, where 2 is the point after the last frame.
    // Markers have the same range and must strictly rise, so {0, 2} is read while {2, 1} and {1,
    // 1} are refused.
    struct Case {
        const char* name;
        uint32_t first;
        std::vector<uint32_t> markers;
        const char* why;  // none: read
    } cases[] = {
        {"none", 0, {}, nullptr},
        {"first at the last frame", 2, {}, nullptr},
        {"first past the last frame", 3, {}, "IT STARTS PAST ITS LAST FRAME"},
        {"markers at both ends", 0, {0, 2}, nullptr},
        {"a marker past the last frame", 0, {1, 3}, "ITS MARKERS ARE NOT VALID"},
        {"markers out of order", 0, {2, 1}, "ITS MARKERS ARE NOT VALID"},
        {"a marker twice", 0, {1, 1}, "ITS MARKERS ARE NOT VALID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(parsed(c.first, c.markers, why), c.why == nullptr);
        EXPECT_EQ(why, c.why ? c.why : "");
    }
    // A count beyond the bytes there are.
    std::vector<uint8_t> bytes = serialiseDemo(demo);
    // With no markers, the file's last 4 bytes are the marker count. Setting it to 1 promises a
    // marker of 4 bytes that isn't there.
    le::putU32(bytes.data() + bytes.size() - 4, 1);
    Demo back;
    std::string why;
    uint32_t version = 0;
    EXPECT_EQ(parseDemo(bytes.data(), bytes.size(), back, why, version), DemoParse::Damaged);
    EXPECT_EQ(why, "FILE CUT SHORT");
}

TEST(DemoFile, AVersionOneFileEndsAtItsChecksumAndStillReads) {
    Demo demo;
    std::vector<uint8_t> bytes = sampleDemo(demo);
    // The 8 bytes are the first frame and the marker count, 4 each; the sample has no markers
    // after them.
    bytes.resize(bytes.size() - 8);  // no first frame, no markers
    // The version follows the 8 bytes of magic.
    le::putU32(bytes.data() + 8, 1);
    Demo back;
    std::string why;
    uint32_t version = 0;
    ASSERT_EQ(parseDemo(bytes.data(), bytes.size(), back, why, version), DemoParse::Read) << why;
    EXPECT_EQ(version, 1u);
    EXPECT_EQ(back.checksum, 0xCAFEF00Du);
    EXPECT_EQ(back.firstFrame, 0u);
    EXPECT_TRUE(back.markers.empty());
    // Version 1 with the newer ending: bytes after its end.
    std::vector<uint8_t> longer = sampleDemo(demo);
    le::putU32(longer.data() + 8, 1);
    EXPECT_EQ(parseDemo(longer.data(), longer.size(), back, why, version), DemoParse::Damaged);
    EXPECT_EQ(why, "BYTES AFTER THE END");
    // Versions 0 and 3 are of another version.
    for (uint32_t other : {0u, 3u}) {
        // Only the version changes here, and the result is OtherVersion instead of Damaged,
        // although these bytes were refused as damaged when marked version 1. The version is
        // judged before the rest of the file.
        le::putU32(longer.data() + 8, other);
        EXPECT_EQ(parseDemo(longer.data(), longer.size(), back, why, version),
                  DemoParse::OtherVersion);
    }
}

TEST(DemoFile, AnotherVersionSaysSoPlainly) {
    Demo demo;
    std::vector<uint8_t> bytes = sampleDemo(demo);
    le::putU32(bytes.data() + 8, 7);
    TempDir dir;
    const std::string path = dir.write("V7.DEM", bytes);
    Demo out;
    std::string message;
    EXPECT_EQ(loadDemoFile(path, "V7.DEM", out, message), DemoLoad::OtherVersion);
    EXPECT_EQ(message, "DEMO FILE V7.DEM IS OF VERSION 7; THIS GAME PLAYS VERSION 1 TO 2 DEMOS.");
    EXPECT_EQ(loadDemoFile(dir.path() + "/NONE.DEM", "NONE.DEM", out, message), DemoLoad::Missing);
    EXPECT_EQ(message, "DEMO NONE.DEM DOES NOT EXIST.");
    // A folder exists but can't be read as a file, so it counts as damaged and not as missing.
    EXPECT_EQ(loadDemoFile(dir.path(), "A FOLDER", out, message), DemoLoad::Damaged);
    EXPECT_EQ(message, "DEMO FILE A FOLDER IS DAMAGED: IT CAN'T BE READ");
}

TEST_F(DemoTest, AFailedSaveSaysSoAndLeavesNoFile) {
    // The demo folder cannot be made: a file stands where it would be.
    fs::create_directories(folder.path());
    // An ordinary file named Demos makes creating the folder fail.
    std::ofstream(folder.path() + "/Demos") << "in the way";
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    play(10);
    // A match that goes to LAST.DEM normally ends without a line, but a failed save is reported.
    EXPECT_EQ(run("END"),
              Lines{"COULDN'T SAVE DEMO DATA\\DEMOS\\LAST.DEM: THE DEMO FOLDER CAN'T BE MADE"});
    // The match stays in memory after the failed save, so SAVEDEMO gets as far as the folder and
    // fails there, instead of answering that nothing has been recorded.
    EXPECT_EQ(run("SAVEDEMO KEEP"),
              Lines{"COULDN'T SAVE DEMO DATA\\DEMOS\\KEEP.DEM: THE DEMO FOLDER CAN'T BE MADE"});
    EXPECT_TRUE(fs::is_regular_file(folder.path() + "/Demos"));
}

TEST(AtomicFile, ReplacesWholeOrNotAtAll) {
    TempDir dir;
    const auto write = [](const std::string& path, std::vector<uint8_t> bytes, std::string& why) {
        return writeFileAtomically(path, bytes.data(), bytes.size(), why);
    };
    const std::string target = dir.path() + "/A.DEM";
    std::string why;
    ASSERT_TRUE(write(target, {1, 2, 3}, why)) << why;
    EXPECT_EQ(readBytes(target), (std::vector<uint8_t>{1, 2, 3}));
    // The second content is shorter than the first, so bytes left over from the old file would
    // show.
    ASSERT_TRUE(write(target, {4, 5}, why)) << why;
    EXPECT_EQ(readBytes(target), (std::vector<uint8_t>{4, 5}));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The process's umask can only be read by setting it, so it is set to 0 and put back at once.
    // The file must have the permissions of any newly created file: with a umask of 022, 0666
    // becomes 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    // Nothing but the target is left in the folder.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "A.DEM");
    }
    EXPECT_EQ(entries, 1);

    // A folder that does not exist: nothing written, and why.
    EXPECT_FALSE(write(dir.path() + "/missing/B.DEM", {1}, why));
    EXPECT_EQ(why, "IT CAN'T BE CREATED");
    // A target that cannot be replaced (a folder): the temporary file goes.
    fs::create_directories(dir.path() + "/C.DEM/inside");
    // Clears the reason left by the refusal above, so the text checked next must come from this
    // call.
    why.clear();
    EXPECT_FALSE(write(dir.path() + "/C.DEM", {1}, why));
    EXPECT_EQ(why, "IT CAN'T BE RENAMED INTO PLACE");
    entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // A.DEM and the folder C.DEM
}

}  // namespace
