// What one machine of an online match shows of the shared world: the view
// and the HUD follow its own player's soldier, other players' pickups and
// joins are not its news, and none of that touches the world's checksum.
#include <gtest/gtest.h>

#include <vector>

#include "app/application.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/game.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "presentation/soldier_draw.h"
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

// The labels over one soldier as drawn on the map's canvas: each pixel row
// from `above` pixels over its top down to its top, across the width a long
// label takes, drawn on white; the canvas is put back afterwards.
std::vector<std::vector<ColourRef>> labelRows(Game& game, Soldier& s) {
    constexpr int kAbove = 40;
    constexpr int kHalfWidth = 70;
    Sprite* canvas = game.canvas();
    const int top = int(s.top()) - kAbove;
    const int left = int(s.x) - kHalfWidth;
    std::vector<std::vector<ColourRef>> before(kAbove, std::vector<ColourRef>(2 * kHalfWidth));
    for (int y = 0; y < kAbove; ++y)
        for (int x = 0; x < 2 * kHalfWidth; ++x) {
            before[y][x] = canvas->getPixel(left + x, top + y);
            canvas->setPixel(left + x, top + y, kWhite);
        }
    drawSoldier(s);
    std::vector<std::vector<ColourRef>> after = before;
    for (int y = 0; y < kAbove; ++y)
        for (int x = 0; x < 2 * kHalfWidth; ++x) {
            after[y][x] = canvas->getPixel(left + x, top + y);
            canvas->setPixel(left + x, top + y, before[y][x]);
        }
    return after;
}

// Rows [from, to) of the labels (counted from 40 pixels over the top) differ.
bool rowsDiffer(const std::vector<std::vector<ColourRef>>& a,
                const std::vector<std::vector<ColourRef>>& b, int from, int to) {
    for (int y = from; y < to; ++y)
        if (a[y] != b[y]) return true;
    return false;
}

TEST_F(OnlineViewTest, AnotherMachinesPlayerShowsItsNameOverItsRank) {
    Soldier& other = *game->humans[kSlot].soldier;
    game->viewSlot = 0;
    // The rank's row starts 22 pixels over the top (18 rows into the labels),
    // the name's 32 (8 rows in); each is 9 rows high.
    constexpr int kNameRow = 8, kRankRow = 18, kGlyphRows = 9;
    struct Case {
        const char* what;
        int32_t showRank;
        bool named;
    };
    const Case cases[] = {{"ranked", 1, false},
                          {"ranked, named", 1, true},
                          {"unranked", 0, false},
                          {"unranked, named", 0, true}};
    std::vector<std::vector<std::vector<ColourRef>>> drawn;
    for (const Case& c : cases) {
        game->core.settings.values[kSettingShowRank] = c.showRank;
        game->humanNames[kSlot] = c.named ? "ANNA" : "";
        drawn.push_back(labelRows(*game, other));
    }
    const auto& ranked = drawn[0];
    const auto& rankedNamed = drawn[1];
    const auto& bare = drawn[2];
    const auto& bareNamed = drawn[3];
    // With SHOWRANK the rank stays where it always was, the name above it.
    EXPECT_TRUE(rowsDiffer(ranked, bare, kRankRow, kRankRow + kGlyphRows));
    EXPECT_FALSE(rowsDiffer(ranked, rankedNamed, kRankRow, kRankRow + kGlyphRows));
    EXPECT_TRUE(rowsDiffer(ranked, rankedNamed, kNameRow, kNameRow + kGlyphRows));
    EXPECT_FALSE(rowsDiffer(ranked, rankedNamed, 0, kNameRow));
    EXPECT_FALSE(rowsDiffer(ranked, bare, 0, kRankRow));
    // Without it the name takes the rank's place, and nothing stands above.
    EXPECT_TRUE(rowsDiffer(bare, bareNamed, kRankRow, kRankRow + kGlyphRows));
    EXPECT_FALSE(rowsDiffer(bare, bareNamed, 0, kRankRow));
    for (int y = 0; y < kGlyphRows; ++y)
        EXPECT_EQ(bareNamed[kRankRow + y], rankedNamed[kNameRow + y]) << "the same name, lower";

    // This machine's own soldier is not named: the arrow marks it.
    game->core.settings.values[kSettingShowRank] = 1;
    game->viewSlot = kSlot;
    game->humanNames[kSlot] = "ANNA";
    const auto own = labelRows(*game, other);
    game->humanNames[kSlot].clear();
    EXPECT_EQ(own, labelRows(*game, other));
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
