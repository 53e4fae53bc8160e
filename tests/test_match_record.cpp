// The match record: frames pack and unpack exactly, a live match's record
// replays to the same world, and the checksum sees what the record changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "record/match_record.h"
#include "test_support.h"

namespace {

// The nine frames go through one log in order, so a part that leaks from one frame into the next
// shows up as a mismatch in the later frame.
TEST(FrameLog, FramesComeBackAsTheyWent) {
    std::vector<FrameRecord> frames(9);
    frames[0].delta = 0;
    frames[1].delta = 16;
    frames[1].input[0].buttons = kButtonLeft | kButtonFire;
    frames[2].delta = 16;  // same delta, same buttons: one byte
    frames[2].input[0].buttons = kButtonLeft | kButtonFire;
    frames[3].delta = 17;
    frames[3].input[0].buttons = kButtonLeft | kButtonFire;
    frames[3].input[0].addEvent(kEventWeapon1 + 2);
    frames[3].input[0].addEvent(kEventDropJetpack);
    frames[4].delta = 100000;  // a long stall
    frames[4].input[11].buttons = kButtonJetpack | kButtonConsoleStop;
    frames[4].input[2].aiming = true;
    frames[4].input[2].aimX = 1234;
    frames[4].input[2].aimY = 65535;
    frames[5].delta = 16;
    frames[5].settingsChanged = true;
    // Distinct, mostly negative values show that the sign survives packing and that no two
    // settings are swapped.
    for (int i = 0; i < kSettingCount; ++i) frames[5].settings.values[i] = -i * 1000;
    frames[6].delta = 16;
    frames[6].addSlotChange(3, kSlotJoin);
    frames[6].addSlotChange(0, kSlotLeave);
    frames[7].delta = kMaxFrameDeltaMs;
    // A different button byte per slot, such as 0xFF for slot 0 and 0xFD for slot 2, catches slots
    // written in the wrong order. The next frame then has to record all of them going back to
    // zero.
    for (int i = 0; i < kMaxHumans; ++i) frames[7].input[i].buttons = uint8_t(0xFF - i);
    frames[8].delta = kMaxFrameDeltaMs;  // all buttons released

    FrameLog log;
    for (const FrameRecord& f : frames) log.append(f);
    EXPECT_EQ(log.frameCount(), frames.size());

    FrameReader reader(log.bytes().data(), log.byteSize());
    for (size_t i = 0; i < frames.size(); ++i) {
        // A fresh record for each read means that "unchanged" parts must come from what the reader
        // remembers, not from what the caller's record still holds.
        FrameRecord back;
        ASSERT_TRUE(reader.next(back)) << i << ": " << reader.error;
        EXPECT_TRUE(back == frames[i]) << "frame " << i;
    }
    // Bytes left over here would mean that the writer stored something the reader did not need.
    EXPECT_TRUE(reader.atEnd());
}

TEST(FrameLog, AnUnchangedFrameTakesOneByte) {
    FrameLog log;
    FrameRecord f;
    f.delta = 16;
    f.input[0].buttons = kButtonRight;
    log.append(f);
    // Measured after the first append, because that frame also has to store its delta and buttons.
    // The repeats have nothing new to say, and at 16 ms they are too long for a run.
    const size_t first = log.byteSize();
    for (int i = 0; i < 1000; ++i) log.append(f);
    EXPECT_EQ(log.byteSize(), first + 1000);
}

TEST(FrameLog, QuietFramesOfAnUnmeteredLoopTakeAQuarterByte) {
    // Thousands of frames a second: deltas of 0 and 1 ms, the keys as they
    // were, now and then a change that ends the run.
    std::vector<FrameRecord> frames(20001);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Multiples of 3 get 0 ms, other multiples of 7 get 3 ms and the rest 1 ms: frame 7 has 3,
        // frame 21 has 0, frame 22 has 1. The buttons change at frames 5000, 10000, 15000 and
        // 20000.
        frames[i].delta = uint32_t(i % 3 == 0 ? 0 : (i % 7 == 0 ? 3 : 1));
        frames[i].input[0].buttons = (i / 5000) % 2 ? kButtonLeft : kButtonRight;
    }
    frames[12345].input[0].addEvent(kEventBestWeapon);
    frames[13000].input[0].aiming = true;  // an aimed frame is never quiet
    frames[13000].input[0].aimX = 7;
    frames[15000].delta = 16;
    FrameLog log;
    for (const FrameRecord& f : frames) log.append(f);
    // 20001 / 4 is 5000, so the limit is 5064 bytes. The 64 spare bytes pay for the start of each
    // run and for the few frames that cannot join one.
    EXPECT_LT(log.byteSize(), frames.size() / 4 + 64);
    FrameReader reader(log.bytes().data(), log.byteSize());
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameRecord back;
        ASSERT_TRUE(reader.next(back)) << i << ": " << reader.error;
        // ASSERT stops at the first mismatch, which could otherwise be repeated for thousands of
        // frames.
        ASSERT_TRUE(back == frames[i]) << "frame " << i;
    }
    EXPECT_TRUE(reader.atEnd());
}

// Every delta a quiet frame may have, and the two past the run's 2-bit
// limit: written after a first frame, in a run long enough to fill more than
// one byte of deltas, broken by a frame of 16 ms and begun again; each reads
// back as written. Deltas up to 3 ride in the run (a quarter byte a frame),
// from 4 on each frame is a byte of its own.
TEST(FrameLog, EveryQuietDeltaFrom0To5ReadsBackAsWritten) {
    const struct {
        uint32_t delta;
        bool inTheRun;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        // Frame 0 sets the buttons, frames 1 to 10 are the run under test, frame 11 breaks it and
        // frames 12 to 14 start another.
        std::vector<FrameRecord> frames(1 + 10 + 1 + 3);
        for (FrameRecord& f : frames) {
            f.delta = c.delta;
            f.input[0].buttons = kButtonFire;
        }
        frames[0].delta = 16;
        frames[11].delta = 16;
        FrameLog log;
        log.append(frames[0]);
        const size_t first = log.byteSize();
        for (size_t i = 1; i <= 10; ++i) log.append(frames[i]);
        // In a run, ten 2-bit deltas fill 20 bits and so 3 bytes. With the flag byte and the
        // three-byte count that makes 7, under the limit of 10.
        if (c.inTheRun)
            EXPECT_LT(log.byteSize() - first, 10u) << "ten quiet frames take less than a byte each";
        else
            EXPECT_GE(log.byteSize() - first, 10u);
        for (size_t i = 11; i < frames.size(); ++i) log.append(frames[i]);

        FrameReader reader(log.bytes().data(), log.byteSize());
        for (size_t i = 0; i < frames.size(); ++i) {
            FrameRecord back;
            ASSERT_TRUE(reader.next(back)) << i << ": " << reader.error;
            EXPECT_EQ(back.delta, frames[i].delta) << "frame " << i;
            EXPECT_TRUE(back == frames[i]) << "frame " << i;
        }
        EXPECT_TRUE(reader.atEnd());
    }

    // The four run deltas mixed within one run.
    FrameLog log;
    std::vector<uint32_t> deltas = {16};
    // The deltas go 0, 3, 2, 1 and round again, so neighbours in a byte differ and a wrong packing
    // order shows. Thirteen of them take 26 bits, which leaves the last byte only partly used.
    for (int i = 0; i < 13; ++i) deltas.push_back(uint32_t((i * 3) % 4));
    for (uint32_t d : deltas) {
        FrameRecord f;
        f.delta = d;
        log.append(f);
    }
    FrameReader reader(log.bytes().data(), log.byteSize());
    for (uint32_t d : deltas) {
        FrameRecord back;
        ASSERT_TRUE(reader.next(back)) << reader.error;
        EXPECT_EQ(back.delta, d);
    }
    EXPECT_TRUE(reader.atEnd());
}

// Each case is the start of a log with one defect, and the reader must return false with the exact
// message for it. The first byte holds flags for the parts that follow: 0x01 delta, 0x04 slot
// changes, 0x08 inputs, 0x10 aims, 0x20 a run, which may not be combined with others.
TEST(FrameLog, ReaderRefusesWhatDoesNotParse) {
    struct Case {
        const char* name;
        // Deltas and slot masks are stored seven bits to a byte, low bits first, with the high bit
        // set when more follow. So 0x80, 0x20 is 1 << 12, the bit of slot 12, one past the last
        // slot. 0xC1, 0xCF, 0x24 is 65 + 79 * 128 + 36 * 16384 = 600001 ms, one past ten minutes.
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"empty", {}, "A FRAME IS CUT SHORT"},
        {"unknown flag", {0x40}, "A FRAME HAS UNKNOWN PARTS"},
        {"aim of no slot", {0x10, 0x00}, "AN AIM NAMES A SLOT THAT DOES NOT EXIST"},
        {"aim slot 12", {0x10, 0x80, 0x20}, "AN AIM NAMES A SLOT THAT DOES NOT EXIST"},
        {"aim cut", {0x10, 0x01, 1, 2, 3}, "A FRAME IS CUT SHORT"},
        {"delta cut", {0x01, 0x80}, "A FRAME IS CUT SHORT"},
        {"delta too long", {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, "A NUMBER IS TOO LARGE"},
        {"delta over ten minutes", {0x01, 0xC1, 0xCF, 0x24}, "A FRAME IS LONGER THAN TEN MINUTES"},
        {"slot change count 0", {0x04, 0x00}, "A FRAME HAS TOO MANY SLOT CHANGES"},
        {"slot change slot 12", {0x04, 0x01, 12, 1}, "A SLOT CHANGE IS NOT VALID"},
        {"slot change kind 3", {0x04, 0x01, 0, 3}, "A SLOT CHANGE IS NOT VALID"},
        {"input slot 12", {0x08, 0x80, 0x20}, "AN INPUT NAMES A SLOT THAT DOES NOT EXIST"},
        {"input cut", {0x08, 0x01, 0x01}, "A FRAME IS CUT SHORT"},
        {"too many events", {0x08, 0x01, 0x00, 9}, "A FRAME HAS TOO MANY EVENTS"},
        {"event 0", {0x08, 0x01, 0x00, 1, 0}, "AN EVENT IS NOT VALID"},
        {"event 9", {0x08, 0x01, 0x00, 1, 9}, "AN EVENT IS NOT VALID"},
        {"events cut", {0x08, 0x01, 0x00, 2, 1}, "A FRAME IS CUT SHORT"},
        {"empty run", {0x20, 0, 0, 0}, "A RUN OF FRAMES IS EMPTY"},
        {"run count cut", {0x20, 5, 0}, "A FRAME IS CUT SHORT"},
        {"run deltas cut", {0x20, 5, 0, 0, 0x55}, "A FRAME IS CUT SHORT"},
        {"run with other parts", {0x21, 5}, "A FRAME HAS UNKNOWN PARTS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the empty case data() may be null, so the reader has to check the size before it
        // touches a byte.
        FrameReader reader(c.bytes.data(), c.bytes.size());
        FrameRecord f;
        EXPECT_FALSE(reader.next(f));
        EXPECT_EQ(reader.error, c.why);
    }
}

// A scripted player on a shipped map: runs, aims, jumps, fires, uses the
// jetpack, changes weapons, drops the jetpack, opens the console, and a
// setting changes mid-match. Returns the record and the live checksum.
struct LiveRun {
    MatchStart start;
    FrameLog frames;
    // Stays 0, with an empty log, when the match is gone before the script ends; the callers'
    // frame count checks catch that.
    uint32_t checksum = 0;
    int scores = 0;
};

LiveRun playScripted(const std::string& map, int frameCount, uint32_t seed, bool twoPlayers = false,
                     bool mouseAim = false) {
    startHeadlessProgram();
    if (mouseAim) theApp().console()->execute("SET MOUSEAIM 1");
    // Seeding before the map loads makes the live run repeatable. replay() does not seed anything,
    // so what it needs of the generator must come with the match start.
    seedRandom(seed);
    theApp().loadMap(map, twoPlayers);
    // Set after the map loads but before the first pass, and still part of the recorded start, as
    // TheRecordStartsAtTheFirstFrame checks.
    theApp().console()->execute("SET FRAGLIMIT 999");
    const uint32_t arrows[] = {platform::VK_LEFT,   platform::VK_RIGHT, platform::VK_UP,
                               platform::VK_DOWN,   platform::VK_MENU,  platform::VK_SPACE,
                               platform::VK_CONTROL};
    const uint32_t letters[] = {'S', 'F', 'E', 'D', 'Z', 'A', 'Q',
                                'J', 'L', 'I', 'K', 'N', 'H', 'Y'};
    // The loop also ends if the match closes itself, since the code after it needs a live game.
    for (int i = 0; i < frameCount && theApp().game(); ++i) {
        // Keys change every few frames, in a pattern that covers them all.
        if (i % 7 == 0) {
            // Held keys stay down until released, so the old set must go before the new one is
            // pressed. At frame 0 keys 0, 3 and 6 go down, at frame 7 keys 2 and 5, at frame 14
            // keys 1 and 4: 21 frames use every arrow key.
            headless::releaseAllKeys();
            if (twoPlayers) {
                for (int k = 0; k < 14; ++k)
                    if ((i / 7 + k) % 3 == 0) headless::holdKey(letters[k]);
            } else {
                for (int k = 0; k < 7; ++k)
                    if ((i / 7 + k) % 3 == 0) headless::holdKey(arrows[k]);
            }
        }
        if (mouseAim) {
            headless::setCursor((i * 37) % 800, (i * 53) % 600);
            // Nothing here lets go of the button by itself; it stays down until the next multiple
            // of 7 releases everything. Pressed at frame 13, it is up again at 21.
            if (i % 13 < 4) headless::holdKey(platform::VK_LBUTTON);
        }
        // Types the digits 1 to 6 in turn: '1' at frame 5, '2' at frame 102, and '1' again after
        // '6'.
        if (i % 97 == 5) headless::queueChar('1' + char((i / 97) % 6));
        if (i % 211 == 9) headless::queueKeyDown(platform::VK_END);
        if (i % 331 == 17) headless::queueKeyDown(platform::VK_RETURN);
        if (i == 600) headless::queueChar('`');  // the console comes down...
        if (i == 700) headless::queueChar('`');  // ...and goes up again
        // This comes long after the start was recorded, so a replay can learn of it only from the
        // settings stored in the frames.
        if (i == 900) theApp().console()->execute("SET AI 0");
        if (i == 1000) theApp().console()->execute("SET AI 1");
        // The clock moves before the pass so that the pass sees time go by. Mixing 16 and 17 ms
        // makes the recorded deltas vary.
        headless::advanceClock(i % 5 == 0 ? 17 : 16);
        runPass();
    }
    LiveRun run;
    Game* game = theApp().game();
    if (!game) return run;
    // Start, frames and checksum are copied out before endGame(), after which `game` must not be
    // used.
    run.start = recordingOf(*game).start;
    run.frames = recordingOf(*game).frames;
    run.checksum = game->checksum();
    run.scores = game->teamScores[1] + game->teamScores[2];
    headless::releaseAllKeys();
    theApp().endGame();
    return run;
}

// `flipFrom`: from this frame on, every input's run direction is reversed.
uint32_t replay(const LiveRun& run, bool draw, int flipFrom = -1) {
    std::string why;
    std::unique_ptr<Game> game(newMatchFromStart(run.start, why));
    EXPECT_NE(game, nullptr) << why;
    // ASSERT cannot be used in a function that returns a value, so the null case is reported above
    // and left here.
    if (!game) return 0;
    FrameReader reader(run.frames.bytes().data(), run.frames.byteSize());
    FrameRecord f;
    int i = 0;
    while (reader.next(f)) {
        // Flipping both bits turns left into right and right into left; with neither held, both
        // become held. Only slot 0 is changed.
        if (flipFrom >= 0 && i >= flipFrom) f.input[0].buttons ^= kButtonLeft | kButtonRight;
        ++i;
        game->stepFrame(f, draw);
    }
    // next() returns false both at the end and on a bad frame, and this tells the two apart.
    EXPECT_TRUE(reader.atEnd()) << reader.error;
    return game->checksum();
}

TEST(MatchRecord, ALiveMatchReplaysToTheSameWorld) {
    const LiveRun run = playScripted("Data\\Maps\\TWIN TOWERS.MAP", 3000, 99);
    ASSERT_EQ(run.frames.frameCount(), 3000u);
    // Guards against a script in which nothing happens, where equal checksums would prove little.
    EXPECT_GT(run.scores, 0) << "the script should see some frags";
    EXPECT_EQ(replay(run, false), run.checksum);
    EXPECT_EQ(replay(run, true), run.checksum);
    // The replay follows its inputs: running the other way is another match.
    EXPECT_NE(replay(run, false, 1500), run.checksum);
}

TEST(MatchRecord, ATwoPlayerMatchReplaysToTheSameWorld) {
    const LiveRun run = playScripted("Data\\Maps\\BUNKER.MAP", 2000, 7, true);
    ASSERT_EQ(run.frames.frameCount(), 2000u);
    EXPECT_TRUE(run.start.twoPlayer);
    // One bit per human slot: 3 is slots 0 and 1, while a single player gives 1.
    EXPECT_EQ(run.start.humanSlots, 3u);
    EXPECT_EQ(replay(run, false), run.checksum);
}

TEST(MatchRecord, AMouseAimedMatchReplaysToTheSameWorld) {
    const LiveRun run = playScripted("Data\\Maps\\ARENA.MAP", 1500, 11, false, true);
    ASSERT_EQ(run.frames.frameCount(), 1500u);
    EXPECT_EQ(replay(run, false), run.checksum);
}

TEST(MatchRecord, TheRecordStartsAtTheFirstFrame) {
    const LiveRun run = playScripted("Data\\Maps\\ARENA.MAP", 10, 5);
    EXPECT_EQ(run.frames.frameCount(), 10u);
    // The map's contents travel in the record itself.
    EXPECT_FALSE(run.start.mapBytes.empty());
    EXPECT_EQ(run.start.settings.values[kSettingFragLimit], 999);
    EXPECT_EQ(run.start.humanSlots, 1u);
    EXPECT_FALSE(run.start.twoPlayer);
}

TEST(MatchRecord, EditingStopsTheRecordForGood) {
    startHeadlessProgram();
    theApp().loadMap("Data\\Maps\\ARENA.MAP", false);
    for (int i = 0; i < 20; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    // Taken after the 20th recorded frame and before the key is queued; the record must end with
    // exactly this world.
    const uint32_t atSwitch = game->checksum();
    headless::queueKeyDown(platform::VK_F12);
    headless::advanceClock(16);
    runPass();
    // Leaving the editor must not resume the record: of the 41 passes in this test only the first
    // 20 count.
    headless::queueKeyDown(platform::VK_F12);
    for (int i = 0; i < 20; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    EXPECT_FALSE(recordingOf(*game).active);
    EXPECT_TRUE(recordingOf(*game).stopped);
    EXPECT_EQ(recordingOf(*game).frames.frameCount(), 20u);
    EXPECT_EQ(recordingOf(*game).checksum, atSwitch);
}

TEST(Checksum, SeesTheWorldAndTheGeneratorAndPrintsEightHexDigits) {
    freshProgram();
    Game game(0, false, platform::clockMs());
    game.setMapSize(800, 600);
    const uint32_t empty = game.checksum();
    // Taking a checksum must not itself change the world, or a second call would differ.
    EXPECT_EQ(game.checksum(), empty);
    game.soldiers.emplace_back(&game);
    const uint32_t withSoldier = game.checksum();
    EXPECT_NE(withSoldier, empty);
    game.soldiers.back().x += 0.001f;
    EXPECT_NE(game.checksum(), withSoldier);
    // This relies on the float returning to exactly its earlier value, as it does from 0; from a
    // large x, rounding could leave a slightly different number.
    game.soldiers.back().x -= 0.001f;
    EXPECT_EQ(game.checksum(), withSoldier);
    game.random().next();
    EXPECT_NE(game.checksum(), withSoldier);
    // A new baseline is needed because the generator has moved on since the last one.
    const uint32_t beforeScore = game.checksum();
    game.teamScores[2] = 1;
    EXPECT_NE(game.checksum(), beforeScore);

    // Small values keep their leading zeros, so the text has the same width for any checksum.
    EXPECT_EQ(checksumText(0x0012ABCFu), "0012ABCF");
    EXPECT_EQ(checksumText(0xFFFFFFFFu), "FFFFFFFF");
    EXPECT_EQ(checksumText(0), "00000000");
}

}  // namespace
