// What one machine of an online match shows of the shared world: the view
// and the HUD follow its own player's soldier, other players' pickups and
// joins are not its news, and none of that touches the world's checksum.
#include <gtest/gtest.h>

#include "app/application.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "soldier/soldier.h"
#include "test_support.h"

namespace {

constexpr int kSlot = 3;

class OnlineViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        theApp().loadMap("Data\\Maps\\TWIN TOWERS.MAP", false);
        game = theApp().game();
        ASSERT_NE(game, nullptr);
        theApp().console()->execute("SET MAXCLIENTS 6");
        game->joinSlot(kSlot);
        // Soldiers enter one per 1.5 s: both players are in after a few.
        for (int i = 0; i < 400 && !game->humans[kSlot].soldier; ++i) {
            headless::advanceClock(16);
            runPass();
        }
        ASSERT_NE(game->humans[kSlot].soldier, nullptr);
        ASSERT_NE(game->player1, nullptr);
    }
    void TearDown() override { freshProgram(); }
    Game* game = nullptr;
};

TEST_F(OnlineViewTest, TheLocalViewFollowsThisMachinesSoldierAndTheWorldsViewStays) {
    const uint32_t before = game->checksum();
    game->viewSlot = kSlot;
    EXPECT_EQ(game->checksum(), before) << "the view slot is no part of the world";
    game->followViewSlot();
    const Soldier* mine = game->humans[kSlot].soldier;
    const ViewRect v = game->shownView();
    EXPECT_EQ(v.left, game->localView.left);
    EXPECT_EQ(v.top, game->localView.top);
    EXPECT_LE(v.left, int(mine->x));
    EXPECT_GE(v.right, int(mine->x));
    EXPECT_LE(v.top, int(mine->y));
    EXPECT_GE(v.bottom, int(mine->y));
    EXPECT_EQ(v.right - v.left, 800);
    EXPECT_EQ(v.bottom - v.top, 600);
    // Slot 0 keeps the world's own view.
    game->viewSlot = 0;
    EXPECT_EQ(game->shownView().left, game->usableView().left);
    EXPECT_EQ(game->shownView().top, game->usableView().top);
}

TEST_F(OnlineViewTest, PickupsAreNewsOnlyOnThePickersOwnMachine) {
    game->viewSlot = kSlot;
    const uint32_t beforeNotice = game->checksum();
    game->showPickupMessage(game->humans[kSlot].soldier, "YOU GOT THE UZI", 2000);
    EXPECT_EQ(game->noticeText, "YOU GOT THE UZI");
    EXPECT_EQ(game->checksum(), beforeNotice) << "a notice is no part of the world";

    // Player 1's pickup is the world's message, as always, on every machine;
    // only player 1's own machine shows it.
    game->noticeEndTime = 0;
    game->showPickupMessage(game->player1, "YOU GOT THE JETPACK", 2000);
    EXPECT_EQ(game->messageText, "YOU GOT THE JETPACK");
    EXPECT_TRUE(game->messageIsPlayer1s);
    // A bot's pickup says nothing anywhere.
    Soldier* bot = nullptr;
    for (int i = 0; i < 400 && !bot; ++i) {
        headless::advanceClock(16);
        runPass();
        for (Soldier& s : game->soldiers)
            if (game->humanSlotOf(&s) < 0) bot = &s;
    }
    ASSERT_NE(bot, nullptr);
    game->noticeText.clear();
    game->showPickupMessage(bot, "YOU GOT THE ARMOUR", 2000);
    EXPECT_EQ(game->noticeText, "");
    EXPECT_EQ(game->messageText, "YOU GOT THE JETPACK");
    // The round's messages are everyone's.
    game->showMessage("RED WINS!!!", 5000);
    EXPECT_FALSE(game->messageIsPlayer1s);
}

TEST_F(OnlineViewTest, AnOnlinePlayerCanHaveSlotOneInAOnePlayerGame) {
    game->joinSlot(1);
    for (int i = 0; i < 400 && !game->humans[1].soldier; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    ASSERT_NE(game->humans[1].soldier, nullptr);
    EXPECT_EQ(game->humanSlotOf(game->humans[1].soldier), 1);
    EXPECT_NE(game->humans[1].soldier, game->player1);
}

}  // namespace
