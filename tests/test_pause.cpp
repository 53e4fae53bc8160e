// P pauses a live match: the match clock stands, no timer of the world runs
// out (item spawners, respawn, the round's end, projectiles, the message),
// the world is not stepped, and PAUSED stands over the last picture. P again
// goes on; Esc still ends the game.
#include <gtest/gtest.h>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "test_support.h"

namespace {

constexpr uint32_t kFrameMs = 16;

class PauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        theApp().console()->execute("LOAD DATA\\MAPS\\ARENA.MAP");
        ASSERT_NE(theApp().game(), nullptr);
        // Soldiers come in, items appear.
        passes(600);
        game = theApp().game();
        ASSERT_NE(game, nullptr);
        ASSERT_GE(game->soldiers.size(), 2u);
    }
    void TearDown() override { freshProgram(); }

    void passes(int n) {
        for (int i = 0; i < n && theApp().game(); ++i) {
            headless::advanceClock(kFrameMs);
            runPass();
        }
    }
    void press(uint32_t key) {
        headless::queueKeyDown(key);
        headless::advanceClock(kFrameMs);
        runPass();
    }

    // Every kind of timer the world has, each due within a second.
    void armEveryTimer() {
        // A bot leaves the world, as a death does, and waits for its respawn.
        auto victim = game->soldiers.begin();
        while (victim != game->soldiers.end() && (victim->isPlayer1 || victim->isPlayer2)) ++victim;
        ASSERT_NE(victim, game->soldiers.end());
        game->respawnQueue.push_back(*victim);
        game->forgetSoldier(&*victim);
        game->soldiers.erase(victim);
        game->lastSpawnTime = game->now() - 1400;
        for (ItemSpawner& s : game->itemSpawners) {
            s.active = true;
            s.lastTime = game->now() - uint32_t(s.period) + 300;
        }
        game->spawnProjectile(400, 100, 0, 0, 0, game->now() + 500, nullptr);
        game->showMessage("A MESSAGE", 800);
    }

    Game* game = nullptr;
};

TEST_F(PauseTest, NoTimerOfTheWorldRunsOutWhilePaused) {
    armEveryTimer();
    press('P');
    ASSERT_TRUE(game->paused);
    const uint32_t clock = game->now();
    const uint32_t checksum = game->checksum();
    const size_t projectiles = game->projectiles.size();
    const size_t queued = game->respawnQueue.size();
    const std::string message = game->messageText;

    passes(60 * 60);  // about a minute
    ASSERT_EQ(theApp().game(), game);
    EXPECT_EQ(game->now(), clock);
    EXPECT_EQ(game->checksum(), checksum);
    EXPECT_EQ(game->projectiles.size(), projectiles);
    EXPECT_EQ(game->respawnQueue.size(), queued);
    EXPECT_GT(game->messageEndTime, game->now());
    for (const ItemSpawner& s : game->itemSpawners)
        EXPECT_LT(game->now(), s.lastTime + uint32_t(s.period));
    EXPECT_EQ(game->messageText, message);

    // On again: the timers run from where they stood.
    press('P');
    EXPECT_FALSE(game->paused);
    passes(70);  // a little over a second
    ASSERT_EQ(theApp().game(), game);
    EXPECT_LT(game->respawnQueue.size(), queued);
    EXPECT_LT(game->projectiles.size(), projectiles + 1);
    EXPECT_GE(game->now(), game->messageEndTime);
    for (const ItemSpawner& s : game->itemSpawners) EXPECT_GE(s.lastTime, clock);  // they produced
}

TEST_F(PauseTest, TheRoundsEndWaitsForThePause) {
    game->endRound(&game->soldiers.front());
    ASSERT_NE(game->roundWinner, nullptr);
    passes(100);
    press('P');
    passes(60 * 60);
    ASSERT_EQ(theApp().game(), game);
    press('P');
    passes(120);
    ASSERT_EQ(theApp().game(), game);  // 100 + 120 frames: under the 4000 ms
    passes(100);
    EXPECT_EQ(theApp().game(), nullptr);
}

TEST_F(PauseTest, PausedShowsTheLastPictureWithPausedAndIgnoresTheWorldsKeys) {
    press('P');
    ASSERT_TRUE(game->paused);
    const uint32_t background = headless::presentedPixel(0, 300);
    // PAUSED in the highlight colour at the centre of the screen.
    int highlighted = 0;
    for (int y = 280; y < 289; ++y)
        for (int x = 376; x < 424; ++x)
            if ((headless::presentedPixel(x, y) & 0xF8FCF8) == (0xFF961Eu & 0xF8FCF8))
                ++highlighted;
    EXPECT_GT(highlighted, 30);

    // The console comes down and goes up again; the picture is redrawn.
    theApp().console()->open();
    passes(60);
    theApp().console()->close();
    passes(60);
    EXPECT_EQ(headless::presentedPixel(0, 300), background);

    // Keys that would act on the world do nothing; F12 does not edit.
    Soldier* p1 = game->player1;
    const uint32_t checksum = game->checksum();
    headless::holdKey(platform::VK_RIGHT);
    headless::holdKey(platform::VK_SPACE);
    press(platform::VK_RETURN);
    press(platform::VK_END);
    headless::queueChar('2');
    passes(30);
    press(platform::VK_F12);
    EXPECT_EQ(game->editMode, 0);
    EXPECT_EQ(game->checksum(), checksum);
    EXPECT_EQ(game->player1, p1);
    headless::releaseAllKeys();

    // Esc still ends the game.
    press(platform::VK_ESCAPE);
    EXPECT_EQ(theApp().game(), nullptr);
}

TEST_F(PauseTest, TheEditorAndAReplayDoNotPause) {
    press(platform::VK_F12);
    ASSERT_TRUE(game->isEditing());
    press('P');
    EXPECT_FALSE(game->paused);
    press(platform::VK_F12);
    game->drivenByRecord = true;
    press('P');
    EXPECT_FALSE(game->paused);
}

}  // namespace
