// Mouse aim (MOUSEAIM 1): player 1 faces and aims at the pointer and fires
// with the left button. The pointer reaches the world through the frame
// record's input, so a recorded match replays to the same world.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "base/random.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "presentation/picture_options.h"
#include "presentation/view_hud.h"
#include "record/match_record.h"
#include "soldier/soldier.h"
#include "test_support.h"

namespace {

TEST(MouseAim, TheAimFollowsThePointWithinTheAimsLimits) {
    freshProgram();
    Game game(0, false, platform::clockMs());
    game.setMapSize(800, 600);
    game.soldiers.emplace_front(&game);
    Soldier& s = game.soldiers.front();
    s.x = 400;
    s.y = 300;
    const struct {
        float tx, ty;
        int facing;
        float angle;  // of the facing
    } cases[] = {
        {500, 300, 1, 90},   // level, to the right
        {300, 300, 0, 270},  // level, to the left
        {500, 200, 1, 120},  // 45 degrees up: held at the upper limit
        {500, 280, 1, 101.30993f}, {300, 320, 0, 281.30994f},
        {400, 600, 1, 60},  // straight down: the lower limit, facing right
        {350, 100, 0, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tx);
        s.aimAt(c.tx, c.ty);
        EXPECT_EQ(s.facing, c.facing);
        EXPECT_NEAR(s.aim(), c.angle, 1e-3);
        EXPECT_NEAR(s.aimAngle[0] + s.aimAngle[1], 360.0f, 1e-3);
    }
    // The soldier's own place leaves the aim as it is.
    const float before = s.aim();
    s.aimAt(400, 300);
    EXPECT_EQ(s.aim(), before);
}

// Packs two frames and reads them back. Players 0 and 3 aim and player 1 does not, so a mix within
// one frame is covered; 65535 is the largest value 16 bits can hold.
TEST(MouseAim, AimsTravelInThePackedFrames) {
    FrameLog log;
    FrameRecord a;
    a.delta = 16;
    a.input[0].aiming = true;
    a.input[0].aimX = 1234;
    a.input[0].aimY = 65535;
    a.input[3].aiming = true;
    a.input[3].aimX = 7;
    FrameRecord b;
    b.delta = 16;
    log.append(a);
    log.append(b);
    FrameReader reader(log.bytes().data(), log.byteSize());
    FrameRecord f;
    ASSERT_TRUE(reader.next(f)) << reader.error;
    EXPECT_TRUE(f.input[0].aiming);
    EXPECT_EQ(f.input[0].aimX, 1234);
    EXPECT_EQ(f.input[0].aimY, 65535);
    EXPECT_TRUE(f.input[3].aiming);
    EXPECT_EQ(f.input[3].aimX, 7);
    EXPECT_EQ(f.input[3].aimY, 0);
    EXPECT_FALSE(f.input[1].aiming);
    // The same record is filled again, so an aim left over from the first frame would show here.
    ASSERT_TRUE(reader.next(f));
    EXPECT_FALSE(f.input[0].aiming);  // a frame without aims has none
    EXPECT_TRUE(reader.atEnd());
}

class MouseAimMatch : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        theApp().console()->execute("SET MOUSEAIM 1");
        seedRandom(7);
        theApp().loadMap("Data\\Maps\\ARENA.MAP", false);
        for (int i = 0; i < 200 && !(theApp().game() && theApp().game()->player1); ++i) pass();
        game = theApp().game();
        ASSERT_TRUE(game && game->player1);
    }
    void TearDown() override { freshProgram(); }
    void pass() {
        headless::advanceClock(16);
        runPass();
    }
    Game* game = nullptr;
};

TEST_F(MouseAimMatch, ThePointerAimsAndTheLeftButtonFires) {
    Soldier* p1 = game->player1;
    // The cursor is in screen pixels, so the view's corner is taken off the world position.
    headless::setCursor(int(p1->x) - game->view.left - 100, int(p1->y) - game->view.top);
    pass();
    EXPECT_EQ(p1->facing, 0);
    EXPECT_NEAR(p1->aim(), 270.0f, 1.0f);
    // 100 across and 40 up is about 21.8 degrees, an aim near 112; the check for 105 leaves room
    // for the soldier moving.
    headless::setCursor(int(p1->x) - game->view.left + 100, int(p1->y) - game->view.top - 40);
    pass();
    EXPECT_EQ(p1->facing, 1);
    EXPECT_GT(p1->aim(), 105.0f);
    const size_t before = game->projectiles.size();
    headless::holdKey(platform::VK_LBUTTON);
    pass();
    headless::releaseKey(platform::VK_LBUTTON);
    EXPECT_GT(game->projectiles.size(), before);
}

TEST_F(MouseAimMatch, OffByDefaultThePointerDoesNothing) {
    theApp().console()->execute("SET MOUSEAIM 0");
    Soldier* p1 = game->player1;
    const int facing = p1->facing;
    const float aim = p1->aim();
    // The pointer goes to the side he is not facing, so that a working mouse aim would turn him.
    headless::setCursor(facing == 1 ? 0 : 799, 0);
    headless::holdKey(platform::VK_LBUTTON);
    const size_t before = game->projectiles.size();
    pass();
    headless::releaseKey(platform::VK_LBUTTON);
    EXPECT_EQ(p1->facing, facing);
    EXPECT_EQ(p1->aim(), aim);
    EXPECT_EQ(game->projectiles.size(), before);
}

// The aim the last frame of the match's record holds for player 1.
PlayerInput lastRecordedInput(Game& game) {
    const FrameLog& frames = recordingOf(game).frames;
    FrameReader reader(frames.bytes().data(), frames.byteSize());
    FrameRecord f, last;
    while (reader.next(f)) last = f;
    return last.input[0];
}

// MODERN shows the map through its eased camera, which lags the world's
// view while the soldier moves: the pointer aims at the map point under it
// on that picture. CLASSIC aims through the world's view as always.
TEST_F(MouseAimMatch, ThePointerAimsWhereThePictureShowsTheMap) {
    // A map larger than the screen, so that the view moves.
    theApp().endGame();
    theApp().loadMap("Data\\Maps\\TWIN TOWERS.MAP", false);
    auto started = [] {
        const Game* g = theApp().game();
        return g && g->mapWidth() > 800 && g->player1;
    };
    for (int i = 0; i < 200 && !started(); ++i) pass();
    game = theApp().game();
    ASSERT_TRUE(started());
    for (const bool modern : {true, false}) {
        SCOPED_TRACE(modern ? "MODERN" : "CLASSIC");
        g_look = modern ? kLookModern : kLookClassic;
        pass();
        Soldier* p1 = game->player1;
        ASSERT_NE(p1, nullptr);
        // The soldier is carried off: the world's view follows it at once,
        // the camera eases after it.
        p1->x += p1->x < float(game->mapWidth() / 2) ? 150.0f : -150.0f;
        pass();
        const ViewRect shown = presentedView(*game);
        const ViewRect world = game->view;
        const bool same = shown.left == world.left && shown.top == world.top;
        EXPECT_NE(same, modern) << "the camera did not ease, or CLASSIC's moved";
        constexpr int kPointerX = 612, kPointerY = 147;
        headless::setCursor(kPointerX, kPointerY);
        pass();
        const PlayerInput aimed = lastRecordedInput(*game);
        ASSERT_TRUE(aimed.aiming);
        EXPECT_EQ(aimed.aimX, shown.left + kPointerX);
        EXPECT_EQ(aimed.aimY, shown.top + kPointerY);
    }
    g_look = kLookClassic;
}

TEST_F(MouseAimMatch, ARecordedMatchWithMouseAimReplaysToTheSameWorld) {
    for (int i = 0; i < 900 && theApp().game(); ++i) {
        // The pointer sweeps the screen; the button goes down and up.
        headless::setCursor((i * 37) % 800, (i * 23) % 600);
        if (i % 40 == 0) headless::holdKey(platform::VK_LBUTTON);
        if (i % 40 == 25) headless::releaseKey(platform::VK_LBUTTON);
        if (i % 90 == 0) headless::holdKey(i % 180 == 0 ? platform::VK_LEFT : platform::VK_RIGHT);
        if (i % 90 == 50) headless::releaseAllKeys();
        pass();
    }
    ASSERT_EQ(theApp().game(), game);
    const uint32_t live = game->checksum();
    const MatchStart start = recordingOf(*game).start;
    const FrameLog frames = recordingOf(*game).frames;
    theApp().endGame();

    std::string why;
    std::unique_ptr<Game> replay(newMatchFromStart(start, why));
    ASSERT_NE(replay, nullptr) << why;
    FrameReader reader(frames.bytes().data(), frames.byteSize());
    FrameRecord f;
    bool aimed = false;
    while (reader.next(f)) {
        aimed = aimed || f.input[0].aiming;
        replay->stepFrame(f, false);
    }
    EXPECT_TRUE(reader.atEnd()) << reader.error;
    EXPECT_TRUE(aimed);
    EXPECT_EQ(replay->checksum(), live);
}

}  // namespace
