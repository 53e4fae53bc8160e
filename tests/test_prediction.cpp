// A client's world run ahead of the host's frames and put back when they
// come: whatever was guessed, the confirmed world is the one a straight run
// of the host's frames makes, and every frame is heard once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/client_prediction.h"
#include "app/globals.h"
#include "game/game.h"
#include "game/world_state.h"
#include "presentation/draw_smoothing.h"
#include "record/match_record.h"
#include "soldier/soldier.h"
#include "test_support.h"

namespace {

constexpr uint32_t kFrameMs = ClientPrediction::kGuessDeltaMs;
constexpr int kOwnSlot = 0;
constexpr int kOtherSlot = 1;
constexpr uint32_t kStartClock = 5000;

std::vector<uint8_t> mapBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The host's frame `i`: this peer runs to and fro and fires; the other human
// changes its keys every few frames (so that holding its last keys is a
// wrong guess) and picks a weapon now and then.
FrameRecord hostFrame(int i) {
    FrameRecord f;
    f.delta = kFrameMs;
    PlayerInput& own = f.input[kOwnSlot];
    own.buttons = uint8_t((i / 50) % 2 == 0 ? kButtonLeft : kButtonRight);
    if (i % 7 == 0) own.buttons |= kButtonFire;
    if (i % 80 < 5) own.buttons |= kButtonJump;
    PlayerInput& other = f.input[kOtherSlot];
    const int phase = (i / 9) % 5;
    other.buttons = uint8_t(phase == 0   ? kButtonLeft | kButtonFire
                            : phase == 1 ? kButtonRight
                            : phase == 2 ? kButtonJetpack | kButtonFire
                            : phase == 3 ? kButtonJump
                                         : 0);
    if (i % 120 == 5) other.addEvent(uint8_t(kEventWeapon1 + (i / 120) % 6));
    return f;
}

// The frame number a Game stands after, from its clock (every frame is 16 ms).
uint32_t framesOf(const Game& game) { return (game.now() - kStartClock) / kFrameMs; }

std::vector<uint32_t> g_heard;  // the frame numbers heard, in order
void noteHeard(Game& game) {
    g_heard.push_back(framesOf(game) - 1);
    game.sounds.effects.clear();
    game.sounds.fresh = false;
}

class Prediction : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        start.mapBytes = mapBytes("Data/Maps/TWIN TOWERS.MAP");
        ASSERT_FALSE(start.mapBytes.empty());
        start.settings = MatchSettings::defaults();
        start.settings.values[kSettingMaxClients] = 12;
        start.settings.values[kSettingFragLimit] = 999;
        start.settings.values[kSettingAi] = 1;
        start.randomState = 0x5eed;
        start.startClock = kStartClock;
        start.humanSlots = 1u << kOwnSlot | 1u << kOtherSlot;
        g_heard.clear();
    }
    void TearDown() override {
        straightGame.reset();
        game.reset();
        freshProgram();
    }
    std::unique_ptr<Game> newGame() {
        std::string why;
        std::unique_ptr<Game> g(newMatchFromStart(start, why));
        EXPECT_NE(g, nullptr) << why;
        return g;
    }
    // The host's world after each frame, stepped straight.
    void runStraight(int frames) {
        straightGame = newGame();
        for (int i = 0; i < frames; ++i) {
            straightGame->stepFrame(hostFrame(i), false);
            straight.push_back(straightGame->checksum());
        }
    }
    MatchStart start;
    std::unique_ptr<Game> straightGame;
    std::unique_ptr<Game> game;
    std::vector<uint32_t> straight;
};

// The host's frames come `batch` at a time while the peer guesses up to
// `ahead` frames past them: after each confirmed frame the world is the
// straight run's, though the guesses about the other player were wrong.
TEST_F(Prediction, GuessesPutBackLeaveTheHostsWorld) {
    constexpr int kFrames = 1800;
    runStraight(kFrames);
    struct Case {
        int batch, ahead;
    };
    for (const Case c : {Case{1, 1}, Case{3, 12}, Case{5, 32}, Case{40, 8}}) {
        game = newGame();
        ASSERT_NE(game, nullptr);
        ClientPrediction p(*game, kOwnSlot, 0, nullptr);
        int wrongGuesses = 0;
        int at = 0;
        while (at < kFrames) {
            for (int k = 0; k < c.batch && at < kFrames; ++k, ++at) {
                p.confirm(hostFrame(at), false);
                ASSERT_EQ(game->checksum(), straight[size_t(at)])
                    << "frame " << at << ", " << c.batch << " a time, " << c.ahead << " ahead";
            }
            p.settle(false);
            while (p.aheadFrames() < uint32_t(c.ahead) && p.canPredict()) {
                const uint32_t n = p.nextFrame();
                p.predict(hostFrame(int(n)).input[kOwnSlot], false);
                if (n < uint32_t(kFrames) && game->checksum() != straight[n]) ++wrongGuesses;
            }
        }
        EXPECT_GT(wrongGuesses, 0) << "the guesses were right: nothing was put back";
        EXPECT_GT(p.framesSteppedAgain(), 0u);
        EXPECT_EQ(p.confirmedFrames(), uint32_t(kFrames));
        p.dropGuesses();
        EXPECT_EQ(game->checksum(), straight.back());
        EXPECT_EQ(p.aheadFrames(), 0u);
    }
}

// Each frame number is heard once, in order, when it is first stepped:
// guessed frames when guessed, confirmed ones only if never guessed, and
// nothing stepped again.
TEST_F(Prediction, EveryFrameIsHeardOnceWhenFirstStepped) {
    game = newGame();
    ASSERT_NE(game, nullptr);
    ClientPrediction p(*game, kOwnSlot, 0, noteHeard);
    int at = 0;
    for (int round = 0; round < 60; ++round) {
        // Some rounds confirm more than was guessed, some less.
        const int batch = round % 3 == 0 ? 9 : 2;
        for (int k = 0; k < batch; ++k) p.confirm(hostFrame(at++), false);
        p.settle(false);
        for (int k = 0; k < 4; ++k) p.predict(hostFrame(int(p.nextFrame())).input[kOwnSlot], false);
    }
    ASSERT_FALSE(g_heard.empty());
    for (size_t i = 0; i < g_heard.size(); ++i) ASSERT_EQ(g_heard[i], uint32_t(i)) << i;
    EXPECT_EQ(g_heard.size(), size_t(p.nextFrame()));
    EXPECT_EQ(p.framesStepped(), g_heard.size() + p.framesSteppedAgain());
    EXPECT_GT(p.framesSteppedAgain(), 0u);
}

// The world runs at most kMaxAheadFrames past the confirmed one: the last
// guess that fits is stepped, the next is not.
TEST_F(Prediction, GuessesStopAtTheBound) {
    game = newGame();
    ASSERT_NE(game, nullptr);
    ClientPrediction p(*game, kOwnSlot, 0, nullptr);
    p.confirm(hostFrame(0), false);
    p.settle(false);
    for (uint32_t i = 1; i < ClientPrediction::kMaxAheadFrames; ++i)
        p.predict(hostFrame(int(i)).input[kOwnSlot], false);
    EXPECT_TRUE(p.canPredict());
    const uint32_t clockBefore = game->now();
    p.predict(PlayerInput{}, false);
    EXPECT_EQ(p.aheadFrames(), ClientPrediction::kMaxAheadFrames);
    EXPECT_FALSE(p.canPredict());
    EXPECT_EQ(game->now(), clockBefore + kFrameMs);
    p.predict(PlayerInput{}, false);
    EXPECT_EQ(p.aheadFrames(), ClientPrediction::kMaxAheadFrames);
    EXPECT_EQ(game->now(), clockBefore + kFrameMs) << "a guess past the bound was stepped";
}

// A Game stepped until its soldiers are in, for the table's own tests.
class Smoothing : public Prediction {
protected:
    void SetUp() override {
        Prediction::SetUp();
        game = newGame();
        ASSERT_NE(game, nullptr);
        for (int i = 0; i < 200 && game->soldiers.size() < 2; ++i)
            game->stepFrame(hostFrame(i), false);
        ASSERT_GE(game->soldiers.size(), 2u);
        table.begin(*game);
        table.setDisplayTime(kAt);
    }
    // The world puts the first soldier (dx, dy) from where it was drawn.
    Soldier& correctBy(float dx, float dy) {
        Soldier& s = game->soldiers.front();
        table.capture(*game);
        s.x -= dx;
        s.y -= dy;
        table.finish(*game);
        return s;
    }
    static constexpr uint32_t kAt = 100000;
    DrawSmoothing table;
};

// The offset is the whole correction when it is made and shrinks evenly to
// nothing at 100 ms; the other soldiers have none.
TEST_F(Smoothing, OffsetShrinksToNothingOverTheGlide) {
    constexpr uint32_t kGlide = 100;  // ms
    const Soldier& s = correctBy(10, -4);
    struct Case {
        uint32_t afterMs;
        float x, y;
    };
    for (const Case c : {Case{0, 10, -4}, Case{50, 5, -2}, Case{75, 2.5f, -1},
                         Case{kGlide - 1, 0.1f, -0.04f}, Case{kGlide, 0, 0}, Case{5000, 0, 0}}) {
        table.setDisplayTime(kAt + c.afterMs);
        const DrawOffset o = table.offset(s);
        EXPECT_NEAR(o.x, c.x, 1e-4) << c.afterMs << " ms";
        EXPECT_NEAR(o.y, c.y, 1e-4) << c.afterMs << " ms";
        EXPECT_EQ(o.none(), c.afterMs >= kGlide) << c.afterMs << " ms";
    }
    table.setDisplayTime(kAt);
    EXPECT_EQ(table.gliding(), 1u);
    EXPECT_TRUE(table.offset(*std::next(game->soldiers.begin())).none());
}

// Up to 48 px (by length, not per axis) the soldier glides; past it it
// jumps, and keeps no offset from before either.
TEST_F(Smoothing, ALargeCorrectionJumps) {
    struct Case {
        float dx, dy;
        bool glides;
    };
    const float bound = 48;  // px
    for (const Case c :
         {Case{bound, 0, true}, Case{0, -bound, true}, Case{3, 4, true}, Case{bound + 1, 0, false},
          Case{0, -(bound + 0.5f), false}, Case{40, 30, false}}) {
        table.begin(*game);
        // A jump also ends a glide under way.
        if (!c.glides) correctBy(2, 0);
        const Soldier& s = correctBy(c.dx, c.dy);
        const DrawOffset o = table.offset(s);
        if (c.glides) {
            EXPECT_FLOAT_EQ(o.x, c.dx) << c.dx << "," << c.dy;
            EXPECT_FLOAT_EQ(o.y, c.dy) << c.dx << "," << c.dy;
        } else {
            EXPECT_TRUE(o.none()) << c.dx << "," << c.dy;
        }
    }
}

// A respawned soldier jumps however near; a right guess leaves a glide as
// it was; a capture the world has stepped past corrects nothing; a Game the
// table was not begun for has no offsets.
TEST_F(Smoothing, WhatDoesNotGlide) {
    Soldier& s = game->soldiers.front();
    table.capture(*game);
    s.x -= 5;
    s.spawnTime += 1;
    table.finish(*game);
    EXPECT_TRUE(table.offset(s).none()) << "a respawn glided";

    correctBy(10, 0);
    table.setDisplayTime(kAt + 40);
    correctBy(0, 0);
    table.setDisplayTime(kAt + 50);
    EXPECT_FLOAT_EQ(table.offset(s).x, 5) << "a right guess started the glide again";

    table.begin(*game);
    table.capture(*game);
    s.x -= 5;
    game->stepFrame(hostFrame(300), false);
    table.finish(*game);
    EXPECT_TRUE(table.offset(s).none()) << "positions of different times were compared";

    table.begin(*game);
    correctBy(5, 0);
    table.end(*game);
    EXPECT_TRUE(table.offset(s).none());
}

// A client guesses the other human wrong: when the host's frames come the
// world is put back and stepped again, its soldier stands elsewhere in the
// world (the host's world, bit for bit) and is drawn where it was, gliding
// to the new place. Whether the last step again is drawn or not.
TEST_F(Prediction, ACorrectedSoldierGlidesWhereItIsDrawn) {
    constexpr int kFrames = 900;
    runStraight(kFrames);
    for (const bool draw : {false, true}) {
        game = newGame();
        ASSERT_NE(game, nullptr);
        ClientPrediction p(*game, kOwnSlot, 0, nullptr);
        DrawSmoothing& table = drawSmoothing();
        uint32_t display = 1000;
        int at = 0;
        int glided = 0;
        while (at < kFrames - 8) {
            // Every pass far apart on the display: no glide is left from the last.
            display += 1000;
            table.setDisplayTime(display);
            const Soldier* other = game->humans[kOtherSlot].soldier;
            const bool hadOther = other != nullptr && p.aheadFrames() > 3;
            const int number = hadOther ? other->number : 0;
            const float wasX = hadOther ? other->x : 0, wasY = hadOther ? other->y : 0;
            const uint32_t spawned = hadOther ? other->spawnTime : 0;
            for (int k = 0; k < 3; ++k) p.confirm(hostFrame(at++), false);
            ASSERT_EQ(game->checksum(), straight[size_t(at - 1)]);
            p.settle(draw);
            other = game->humans[kOtherSlot].soldier;
            if (hadOther && other && other->number == number && other->spawnTime == spawned) {
                const float dx = wasX - other->x, dy = wasY - other->y;
                const DrawOffset o = table.offset(*other);
                if (dx * dx + dy * dy <= DrawSmoothing::kJumpPx * DrawSmoothing::kJumpPx) {
                    EXPECT_FLOAT_EQ(o.x, dx) << "frame " << at;
                    EXPECT_FLOAT_EQ(o.y, dy) << "frame " << at;
                    if (!o.none()) {
                        ++glided;
                        table.setDisplayTime(display + DrawSmoothing::kGlideMs / 2);
                        EXPECT_FLOAT_EQ(table.offset(*other).x, dx / 2);
                        table.setDisplayTime(display + DrawSmoothing::kGlideMs);
                        EXPECT_TRUE(table.offset(*other).none());
                        table.setDisplayTime(display);
                    }
                } else {
                    EXPECT_TRUE(o.none()) << "frame " << at;
                }
            }
            while (p.aheadFrames() < 6)
                p.predict(hostFrame(int(p.nextFrame())).input[kOwnSlot], false);
        }
        EXPECT_GT(glided, 5) << "no wrong guess was corrected";
        p.dropGuesses();
        EXPECT_EQ(game->checksum(), straight[size_t(at - 1)]) << "the drawing moved the world";
    }
    EXPECT_EQ(drawSmoothing().gliding(), 0u) << "the table outlived its prediction";
}

}  // namespace
