// Item spawners, the flag and its captures, and the end of a round.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/globals.h"
#include "combat_support.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "test_support.h"
#include "weapons/impacts.h"

using combat_test::addSoldier;
using combat_test::makeGame;
using combat_test::timesHeard;

namespace {

// Far enough from zero that a last time of 0 lies many periods back, and that kStart - 12000 does
// not wrap below zero in unsigned arithmetic.
constexpr uint32_t kStart = 300000;

// Each test gets a new headless program and a new game whose clock stands at kStart. Time moves
// only when a test calls setWorldClock, so a limit can be checked at its exact millisecond.
class MatchRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        // The clock is set before makeGame, while game is still null, so the game is made with the
        // clock already at kStart.
        setWorldClock(game.get(), kStart);
        game = makeGame(1600, 1200);
        game->core.frameDelta = 10;
    }

    // Returns a reference to the element just appended. The tests that keep it add no further
    // spawner, so it does not matter here whether the container moves its elements as it grows.
    ItemSpawner& addSpawner(float x, float y, int type, uint32_t lastTime) {
        game->itemSpawners.push_back(ItemSpawner{});
        ItemSpawner& s = game->itemSpawners.back();
        s.x = x;
        s.y = y;
        s.itemType = type;
        s.lastTime = lastTime;
        return s;
    }

    // A carrier standing dx pixels right of the capture point.
    Soldier& carrierAt(float dx, int team = 1) {
        Soldier& s = addSoldier(*game, game->capturePoint.x + dx, game->capturePoint.y, team);
        // The game holds a plain pointer to the soldier, so a test that clears the soldiers has to
        // set a new carrier before the flag is next updated.
        game->flagCarrier = &s;
        return s;
    }

    std::unique_ptr<Game> game;
};

// Strictly after last time + period; the item waits for pickup, falling gently.
TEST_F(MatchRulesTest, SpawnerProducesItsItemStrictlyAfterItsPeriod) {
    // At kStart exactly 12000 ms have passed, which is not yet enough; one millisecond later, at
    // 12001, the item appears.
    ItemSpawner& spawner = addSpawner(250, 140, kItemBarrage, kStart - 12000);
    game->updateItemSpawners();
    EXPECT_TRUE(game->projectiles.empty());
    EXPECT_TRUE(spawner.active);

    setWorldClock(game.get(), kStart + 1);
    game->updateItemSpawners();
    ASSERT_EQ(game->projectiles.size(), 1u);
    EXPECT_FALSE(spawner.active);
    const Projectile& item = game->projectiles.front();
    EXPECT_FLOAT_EQ(item.x, 250);
    EXPECT_FLOAT_EQ(item.y, 140);
    EXPECT_EQ(item.vx, 0);
    EXPECT_EQ(item.vy, 0);
    EXPECT_FLOAT_EQ(item.gravity, 0.0001f);
    // 300001 + 9999999 = 10300000: in practice the item stays until it is picked up.
    EXPECT_EQ(item.expiryTime, kStart + 1 + 9999999);
    EXPECT_EQ(item.sprite, assets::item[kItemBarrage]);
    EXPECT_TRUE(item.hitsSoldiers);
    EXPECT_EQ(item.onSoldierHit, itemPickup);
    EXPECT_EQ(item.onPlatformHit, nullptr);
    EXPECT_EQ(item.onExpire, nullptr);
    // For an item this field carries the item type, not an amount of damage.
    EXPECT_EQ(item.healthDamage, kItemBarrage);
    EXPECT_FALSE(item.stopsAtSoldier);
    // The link back to the spawner is what lets a pickup restart that spawner's period;
    // ItemTakenIsReplacedAtTheFirstFrameAfterTwelveSeconds checks the result.
    EXPECT_EQ(item.spawner, &spawner);
    EXPECT_EQ(item.owner, nullptr);

    // An inactive spawner waits for its item to go.
    setWorldClock(game.get(), kStart + 50000);
    // More than four periods have passed since the item appeared, so it is the cleared active flag
    // that holds the spawner back, not the time.
    game->updateItemSpawners();
    EXPECT_EQ(game->projectiles.size(), 1u);
}

// A freshly loaded map: every spawner active with last time 0, all in the
// first play frame; an item type the table does not know gets no picture.
TEST_F(MatchRulesTest, LoadedSpawnersAllProduceAtOnce) {
    addSpawner(100, 100, kItemHelmet, 0);
    addSpawner(200, 100, kItemJetpack, 0);
    addSpawner(300, 100, 12, 0);
    game->updateItemSpawners();
    ASSERT_EQ(game->projectiles.size(), 3u);
    // The checks by index rely on projectiles being appended in the order of the spawners.
    EXPECT_EQ(game->projectiles[0].sprite, assets::item[kItemHelmet]);
    EXPECT_EQ(game->projectiles[1].sprite, assets::item[kItemJetpack]);
    EXPECT_EQ(game->projectiles[2].sprite, nullptr);
}

TEST_F(MatchRulesTest, ItemTakenIsReplacedAtTheFirstFrameAfterTwelveSeconds) {
    ItemSpawner& spawner = addSpawner(400, 300, kItemArmour, 0);
    game->updateItemSpawners();
    ASSERT_EQ(game->projectiles.size(), 1u);
    const uint32_t takenAt = kStart + 500;
    setWorldClock(game.get(), takenAt);
    // The soldier stands exactly where the item was spawned, so a single projectilePass finds the
    // contact.
    Soldier& s = addSoldier(*game, 400, 300);
    game->projectilePass();
    EXPECT_TRUE(s.hasArmour);
    EXPECT_TRUE(game->projectiles.empty());
    // The period runs from the moment of pickup, 300500, not from the spawn at 300000. The next
    // item is therefore refused at 312500 and made at 312501.
    EXPECT_EQ(spawner.lastTime, takenAt);
    game->soldiers.clear();

    setWorldClock(game.get(), takenAt + 12000);
    game->updateItemSpawners();
    EXPECT_TRUE(game->projectiles.empty());
    setWorldClock(game.get(), takenAt + 12001);
    game->updateItemSpawners();
    EXPECT_EQ(game->projectiles.size(), 1u);
}

TEST_F(MatchRulesTest, FlagRidesOnItsCarrier) {
    Soldier& s = addSoldier(*game, 700, 500);
    game->flagCarrier = &s;
    for (int facing : {0, 1}) {
        s.facing = facing;
        game->updateFlag();
        // The flag trails five pixels behind the carrier's back: facing 0 (left) puts it at 700 +
        // 5, facing 1 (right) at 700 - 5. Its height is 13 above the soldier, 500 - 13 = 487.
        EXPECT_FLOAT_EQ(game->flagPos.x, facing == 0 ? 705 : 695);
        EXPECT_FLOAT_EQ(game->flagPos.y, 487);
        EXPECT_EQ(game->flagCarrier, &s);
    }
}

// The flag picture: RFlag when lying loose or carried facing left, LFlag when
// carried facing right, its frame chosen by the clock, at (x - 5, y - 7).
TEST_F(MatchRulesTest, FlagIsDrawnFromTheStripOfItsFacingAtTheClock) {
    TempDir dir;
    // Frame f of strip k is solid in colour kFrameColours[k][f].
    static const uint32_t kFrameColours[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00},
                                                 {0x00FFFF, 0x800000, 0x008000, 0x000080}};
    // Static so that the captureless lambda given to makeBmp can read it while it also serves as
    // the loop counter.
    static int strip = 0;
    Display* display = theApp().display();
    Sprite probe(display, 1, 1);
    // Passes a colour through a one-pixel sprite and reads it back, so the expected value has the
    // same form as a pixel read from the canvas.
    auto stored = [&](uint32_t rgb) {
        probe.fill(makeColour(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)));
        return probe.getPixel(0, 0);
    };
    for (strip = 0; strip < 2; ++strip) {
        const std::string path =
            dir.write("flag" + std::to_string(strip) + ".bmp",
                      makeBmp(40, 14, [](int x, int) { return kFrameColours[strip][x / 10]; }));
        delete assets::flagStrip[strip];
        assets::flagStrip[strip] = new SpriteStrip;
        // Four frames of 10 by 14 pixels, 250 ms each. The bitmap is 40 wide and x / 10 picks the
        // colour, so column 25 belongs to frame 2.
        ASSERT_TRUE(assets::flagStrip[strip]->load(display, path, 0, 0, 10, 14, 4, 250));
    }

    struct Case {
        const char* name;
        bool carried;
        int facing;
        uint32_t clock;
        // The frame is clock / 250 within the four of the strip: 760 / 250 gives 3, 500 / 250
        // gives 2.
        int strip, frame;
    } cases[] = {
        {"loose", false, 0, 0, 0, 0},
        {"loose, later", false, 0, 760, 0, 3},
        {"carried facing left", true, 0, 250, 0, 1},
        {"carried facing right", true, 1, 500, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes the flag drawn by the case before, which could otherwise match or spoil the pixel
        // checks.
        game->canvas()->fill(kWhite);
        setWorldClock(game.get(), c.clock);
        game->flagCarrier = nullptr;
        // The half pixels show that the drawing position is truncated: 600.5 - 5 becomes 595 and
        // 300.5 - 7 becomes 293.
        game->flagPos = FloatPoint{600.5f, 300.5f};
        if (c.carried) {
            Soldier& s = addSoldier(*game, 600, 313);
            s.facing = c.facing;
            game->flagCarrier = &s;
        }
        game->updateFlag();
        // Read after updateFlag, because a carried flag is first moved to its carrier and then
        // drawn there.
        const int left = int(game->flagPos.x - 5);
        const int top = int(game->flagPos.y - 7);
        const ColourRef want = stored(kFrameColours[c.strip][c.frame]);
        // Two opposite corners must have the frame's colour and the pixels just left and right of
        // the picture must not, which fixes both its place and its width of ten.
        EXPECT_EQ(game->canvas()->getPixel(left, top), want);
        EXPECT_EQ(game->canvas()->getPixel(left + 9, top + 13), want);
        EXPECT_NE(game->canvas()->getPixel(left - 1, top), want);
        EXPECT_NE(game->canvas()->getPixel(left + 10, top + 13), want);
    }
}

TEST_F(MatchRulesTest, CaptureScoresOnlyWithinTenPixels) {
    // The distance must be strictly below ten: 9.99 scores, 10 does not.
    for (float dx : {9.99f, 10.0f}) {
        SCOPED_TRACE(dx);
        game->soldiers.clear();
        game->teamScores[1] = 0;
        game->flagHome = FloatPoint{50, 60};
        Soldier& s = carrierAt(dx);
        const bool scores = dx < 10;
        // Counted beforehand because the sounds heard add up over both distances.
        const int before = timesHeard(*game, kSoundScore);
        game->updateFlag();
        EXPECT_EQ(s.frags, scores ? 2 : 0);
        EXPECT_EQ(game->teamScores[1], scores ? 2 : 0);
        EXPECT_EQ(game->flagCarrier, scores ? nullptr : &s);
        EXPECT_EQ(timesHeard(*game, kSoundScore), before + (scores ? 1 : 0));
        if (scores) {
            EXPECT_FLOAT_EQ(game->flagPos.x, 50);
            EXPECT_FLOAT_EQ(game->flagPos.y, 60);
        }
    }
}

// FRAGLIMIT 12 and FPC 2: a team that scores only by captures wins with its
// sixth, and the carrier's frags rise by two each time.
TEST_F(MatchRulesTest, SixthCaptureEndsTheRound) {
    Soldier& s = addSoldier(*game, 0, 0, 2);
    for (int capture = 1; capture <= 6; ++capture) {
        SCOPED_TRACE(capture);
        EXPECT_EQ(game->roundWinner, nullptr);
        // A capture takes the flag off its carrier, so each round of the loop puts the soldier on
        // the point and hands it the flag again.
        s.x = game->capturePoint.x;
        s.y = game->capturePoint.y;
        game->flagCarrier = &s;
        game->updateFlag();
        EXPECT_EQ(s.frags, 2 * capture);
        EXPECT_EQ(game->teamScores[2], 2 * capture);
    }
    EXPECT_EQ(game->roundWinner, &s);
    EXPECT_EQ(game->messageText, "RED WINS!!!");
}

// With 11 of 12 the first frag of the capture ends the round; the second still counts.
TEST_F(MatchRulesTest, CaptureAtElevenEndsTheRoundAndKeepsCounting) {
    // The first frag makes 12 and ends the round; the second brings the score to 13 although the
    // winner is already set.
    game->teamScores[1] = 11;
    Soldier& s = carrierAt(0);
    game->updateFlag();
    EXPECT_EQ(game->roundWinner, &s);
    EXPECT_EQ(game->teamScores[1], 13);
    EXPECT_EQ(s.frags, 2);
    EXPECT_EQ(game->messageText, "BLUE WINS!!!");
}

// FPC comes from map files: any value credits at once, without overflowing a
// score; zero or less credits nothing.
TEST_F(MatchRulesTest, CaptureCreditIsBoundedWhateverFpcHolds) {
    struct Case {
        int32_t fpc;
        int32_t frags, score;
        bool roundOver;
    } cases[] = {
        {INT32_MAX, INT32_MAX, INT32_MAX, true},
        {0, 5, 3, false},
        {-5, 5, 3, false},
        {INT32_MIN, 5, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fpc);
        // A new game for each case, since the first one ends its round and a winner, once set,
        // stays.
        game = makeGame(1600, 1200);
        game->core.settings.values[kSettingFragsPerCapture] = c.fpc;
        game->teamScores[1] = 3;
        Soldier& s = carrierAt(0);
        s.frags = 5;
        game->updateFlag();
        EXPECT_EQ(s.frags, c.frags);
        EXPECT_EQ(game->teamScores[1], c.score);
        EXPECT_EQ(game->roundWinner != nullptr, c.roundOver);
        // The flag leaves its carrier even when the capture credits nothing.
        EXPECT_EQ(game->flagCarrier, nullptr);
    }
}

// One way a round can end: who is present, who wins, and the message and sounds expected. Both
// sounds are false only where player 1 is dead and a bot wins for a team.
struct EndCase {
    const char* name;
    bool twoPlayer;
    int winnerTeam;
    int winnerIs;     // 1 player 1, 2 player 2, 0 a bot
    int player1Team;  // 0: player 1 is dead
    const char* message;
    bool whoDaMan, loser;
};

TEST_F(MatchRulesTest, RoundEndMessageAndSoundByWhoWon) {
    const EndCase cases[] = {
        {"two players, player 1", true, 1, 1, 1, "PLAYER 1 WINS!!!", true, false},
        {"two players, player 2", true, 2, 2, 1, "PLAYER 2 WINS!!!", true, false},
        {"two players, a bot", true, 1, 0, 1, "HEHE - I BEAT BOTH OF YA!!!", false, true},
        {"blue with player 1", false, 1, 0, 1, "BLUE WINS!!!", true, false},
        {"red against player 1", false, 2, 0, 1, "RED WINS!!!", false, true},
        {"blue, player 1 dead", false, 1, 0, 0, "BLUE WINS!!!", false, false},
        {"no team, player 1", false, 0, 1, 0, "YOU WIN!!!", true, false},
        {"no team, a bot", false, 0, 0, 1, "YOU LOSE.", false, true},
    };
    game.reset();  // each case starts a fresh program of its own
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        startHeadlessProgram();
        setWorldClock(game.get(), kStart);
        Game g(0, c.twoPlayer, platform::clockMs());
        g.setMapSize(800, 600);
        Soldier* winner = nullptr;
        // When player 1 is the winner it is created on winnerTeam and player1Team is ignored, so
        // the row with no team and a 0 there still has a living player 1.
        if (c.winnerIs == 1 || c.player1Team != 0) {
            Soldier& p1 = addSoldier(g, 100, 100, c.winnerIs == 1 ? c.winnerTeam : c.player1Team);
            // Pointers to soldiers are kept while more are added, so the soldiers' container must
            // not move its elements.
            g.player1 = &p1;
            if (c.winnerIs == 1) winner = &p1;
        }
        if (c.twoPlayer) {
            g.player2 = &addSoldier(g, 200, 100, 2);
            if (c.winnerIs == 2) winner = g.player2;
        }
        // Neither player won, so the winner is one more soldier that is not player1 or player2: a
        // bot.
        if (winner == nullptr) winner = &addSoldier(g, 300, 100, c.winnerTeam);

        g.endRound(winner);
        EXPECT_EQ(g.messageText, c.message);
        // Three times are set from the same clock: the message lasts until 305000, the round ends
        // at 304000, and lastSpawnTime is put 5 s ahead, at 305000.
        EXPECT_EQ(g.messageEndTime, kStart + 5000);
        EXPECT_EQ(timesHeard(g, kSoundWhoDaMan) > 0, c.whoDaMan);
        EXPECT_EQ(timesHeard(g, kSoundLoser) > 0, c.loser);
        EXPECT_EQ(g.roundWinner, winner);
        EXPECT_TRUE(winner->roundWinner);
        EXPECT_EQ(g.roundEndTime, kStart + 4000);
        EXPECT_EQ(g.lastSpawnTime, kStart + 5000);
    }
}

TEST_F(MatchRulesTest, RoundEndsOnlyOnce) {
    Soldier& first = addSoldier(*game, 100, 100, 1);
    Soldier& second = addSoldier(*game, 200, 100, 2);
    game->endRound(&first);
    // The clock moves on so that a second ending would show: it would give 305000 and 306000 in
    // place of the 304000 and 305000 checked below.
    setWorldClock(game.get(), kStart + 1000);
    game->endRound(&second);
    EXPECT_EQ(game->roundWinner, &first);
    EXPECT_FALSE(second.roundWinner);
    EXPECT_EQ(game->messageText, "BLUE WINS!!!");
    EXPECT_EQ(game->roundEndTime, kStart + 4000);
    EXPECT_EQ(game->lastSpawnTime, kStart + 5000);
}

}  // namespace
