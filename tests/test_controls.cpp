// The players' polled keys: one- and two-player schemes, the deferred shot,
// the console stopping the players, and a run across a map on the whole
// program.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/local_input.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/game.h"
#include "game/platform.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "weapons/weapon.h"

using platform::VK_CONTROL;
using platform::VK_DOWN;
using platform::VK_LEFT;
using platform::VK_MENU;
using platform::VK_RIGHT;
using platform::VK_SPACE;
using platform::VK_UP;

namespace {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        // The clock is set before the game is made, because the game takes its start time from it.
        headless::setClock(5000);
        makeGame(false);
    }

    void makeGame(bool twoPlayer) {
        // The old game is destroyed before the new one is built, so the two never exist together.
        // References to its soldiers end here.
        game.reset();
        game = std::make_unique<Game>(0, twoPlayer, platform::clockMs());
        game->setMapSize(800, 600);
        // The distances and angles expected below rest on 10 ms frames: a run step is then 0.85
        // pixels and an aim step 0.008 x 1000 / 60 x 10 = 4/3 degrees.
        game->core.frameDelta = 10;
    }

    Soldier& addPlayer(int which, float x = 400, float y = 300) {
        // The game and the tests keep the address of this soldier, so adding another one must not
        // move it.
        game->soldiers.emplace_front(game.get());
        Soldier& s = game->soldiers.front();
        s.x = x;
        s.y = y;
        s.team = which;
        (which == 1 ? game->player1 : game->player2) = &s;
        (which == 1 ? s.isPlayer1 : s.isPlayer2) = true;
        return s;
    }

    // The live controls step: this machine's keys polled as the program
    // polls them, then the world's step on them.
    void controlsStep() {
        // A new record for each step, so no key carries over from the last one. While editing it
        // stays as constructed, because the keys are not polled.
        FrameRecord frame;
        if (!game->isEditing()) captureLocalInput(*game, theApp().machineInput(), frame, false);
        game->controlsStep(frame);
    }

    std::unique_ptr<Game> game;
};

TEST_F(ControlsTest, LeftAndRightTogetherRunRight) {
    struct Case {
        bool twoPlayer;
        uint32_t left, right;
    } cases[] = {{false, VK_LEFT, VK_RIGHT}, {true, 'S', 'F'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twoPlayer ? "two players" : "one player");
        makeGame(c.twoPlayer);
        Soldier& s = addPlayer(1);
        headless::holdKey(c.left);
        headless::holdKey(c.right);
        controlsStep();
        // Right wins while both are held. With Right released, the held Left takes the 0.85 pixels
        // back, from 400.85 to 400.
        EXPECT_FLOAT_EQ(s.x, 400.85f);
        EXPECT_EQ(s.facing, 1);
        EXPECT_TRUE(s.running);
        headless::releaseKey(c.right);
        controlsStep();
        EXPECT_FLOAT_EQ(s.x, 400.0f);
        EXPECT_EQ(s.facing, 0);
        headless::releaseAllKeys();
        controlsStep();
        EXPECT_FALSE(s.running);
    }
}

TEST_F(ControlsTest, OnePlayerArrowKeysAimJumpAndThrust) {
    Soldier& s = addPlayer(1);
    // The jump starts from the ground, and the thrust needs the jetpack.
    s.airborne = false;
    s.hasJetpack = true;
    headless::holdKey(VK_DOWN);
    controlsStep();
    EXPECT_NEAR(s.aimAngle[0], 270 + 4.0f / 3, 1e-4);
    headless::releaseKey(VK_DOWN);
    headless::holdKey(VK_UP);
    controlsStep();
    // Down has put the aim at 270 + 4/3. Two steps up take off 8/3 and leave 270 - 4/3.
    controlsStep();
    EXPECT_NEAR(s.aimAngle[0], 270 - 4.0f / 3, 1e-4);
    headless::releaseKey(VK_UP);

    headless::holdKey(VK_MENU);
    controlsStep();
    // Negative is upwards, since y grows downwards.
    EXPECT_FLOAT_EQ(s.vy, -0.3f);
    headless::releaseKey(VK_MENU);
    headless::holdKey(VK_CONTROL);
    controlsStep();
    EXPECT_TRUE(s.jetFiring);
    EXPECT_LT(s.jetFuel, 999);
}

// One player shoots after this frame's run step, two players before it.
TEST_F(ControlsTest, OnePlayerShotLeavesFromTheMovedPosition) {
    struct Case {
        bool twoPlayer;
        uint32_t right, fire;
        float shotX;
    } cases[] = {
        {false, VK_RIGHT, VK_SPACE, 400 + 0.85f + 5 + 1},
        {true, 'F', 'A', 400 + 5 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twoPlayer ? "two players" : "one player");
        makeGame(c.twoPlayer);
        Soldier& s = addPlayer(1);
        s.facing = 1;
        // The cases use different keys, and those of the last one would otherwise still be held.
        headless::releaseAllKeys();
        headless::holdKey(c.right);
        headless::holdKey(c.fire);
        controlsStep();
        ASSERT_EQ(game->projectiles.size(), 1u);
        // The shot tells the order: 400 + 0.85 + 6 = 406.85 after the run step, 406 before it. The
        // soldier ends at 400.85 in both modes.
        EXPECT_FLOAT_EQ(game->projectiles.front().x, c.shotX);
        EXPECT_EQ(game->projectiles.front().owner, &s);
        EXPECT_FLOAT_EQ(s.x, 400.85f);
    }
}

TEST_F(ControlsTest, EmptyWeaponSwitchesOnlyWithAutoswitchAmmo) {
    // With autoswitch on, a loaded Uzi is chosen before the Luger, and the new weapon fires in the
    // same step. With it off, the empty AK-47 stays in hand and nothing is fired, though the Uzi
    // is loaded.
    struct Case {
        int32_t autoswitch;
        bool uziLoaded;
        int expectedWeapon;
        bool fired;
    } cases[] = {
        {1, false, kLuger, true},
        {1, true, kUzi, true},
        {0, true, kAk47, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "AUTOSWITCH_AMMO " << c.autoswitch << " uzi " << c.uziLoaded);
        makeGame(false);
        game->core.settings.values[kSettingAutoswitchAmmo] = c.autoswitch;
        Soldier& s = addPlayer(1);
        s.giveWeapon(kAk47);
        s.slots[kAk47].ammo = 0;
        if (c.uziLoaded) s.giveWeapon(kUzi);
        s.selectWeapon(kAk47);
        headless::holdKey(VK_SPACE);
        controlsStep();
        EXPECT_EQ(s.currentWeapon, c.expectedWeapon);
        ASSERT_EQ(game->projectiles.size(), c.fired ? 1u : 0u);
        if (c.fired) {
            // The damage shows which weapon the shot came from.
            EXPECT_EQ(game->projectiles.front().healthDamage,
                      game->weapon(c.expectedWeapon)->healthDamage);
        }
    }
}

TEST_F(ControlsTest, TwoPlayersNeverSwitchAnEmptyWeapon) {
    makeGame(true);
    // Autoswitch is on, so it is the two-player mode that prevents the switch.
    game->core.settings.values[kSettingAutoswitchAmmo] = 1;
    Soldier& s = addPlayer(2);
    s.giveWeapon(kAk47);
    s.slots[kAk47].ammo = 0;
    s.selectWeapon(kAk47);
    headless::holdKey('H');
    controlsStep();
    EXPECT_EQ(s.currentWeapon, kAk47);
    EXPECT_TRUE(game->projectiles.empty());
}

TEST_F(ControlsTest, OnePlayerTellsPlayerTwoToStop) {
    Soldier& p1 = addPlayer(1, 300);
    Soldier& p2 = addPlayer(2, 500);
    p2.running = true;
    headless::holdKey(VK_LEFT);
    // L must not move player 2 in a one-player game. He is stopped, while Left still moves player
    // 1 by 0.85 pixels.
    headless::holdKey('L');
    controlsStep();
    EXPECT_FALSE(p2.running);
    EXPECT_FLOAT_EQ(p2.x, 500);
    EXPECT_FLOAT_EQ(p1.x, 299.15f);
}

// A held Up turns player 1 (arrow keys) and player 2 (I) as far in 400 ms at
// 10, 16.7 and 40 ms frames: 0.008 x (1000 / 60) degrees per ms.
TEST_F(ControlsTest, HeldAimKeyTurnsTheSameAngleAtEveryFrameRate) {
    struct Case {
        // The three frames of 17, 17 and 16 ms add up to 50, so eight rounds make exactly 400 ms.
        // The other two take 40 and 10 frames, and no cycle overshoots.
        const char* name;
        std::vector<uint32_t> cycle;
    } cases[] = {{"10 ms", {10}}, {"16.7 ms", {17, 17, 16}}, {"40 ms", {40}}};
    // About 53.33 degrees, whatever the frame length.
    const float expected = 0.008f * 1000 / 60 * 400;
    for (const Case& c : cases) {
        for (bool twoPlayer : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (twoPlayer ? ", player 2" : ", player 1"));
            makeGame(twoPlayer);
            Soldier& s = addPlayer(twoPlayer ? 2 : 1);
            // The two angles turn in opposite directions: the first falls from 300 to about
            // 246.67, the second rises from 60 to about 113.33.
            s.aimAngle[0] = 300;
            s.aimAngle[1] = 60;
            headless::holdKey(twoPlayer ? uint32_t('I') : uint32_t(VK_UP));
            uint32_t elapsed = 0;
            for (size_t i = 0; elapsed < 400; ++i) {
                // Set before the step, which scales the turn by it.
                game->core.frameDelta = c.cycle[i % c.cycle.size()];
                elapsed += game->core.frameDelta;
                controlsStep();
            }
            headless::releaseAllKeys();
            EXPECT_NEAR(s.aimAngle[1] - 60, expected, 1e-3);
            EXPECT_NEAR(300 - s.aimAngle[0], expected, 1e-3);
        }
    }
}

TEST_F(ControlsTest, TwoPlayerKeysWorkWhilePlayerOneWaits) {
    makeGame(true);
    Soldier& p2 = addPlayer(2, 500);
    p2.airborne = false;
    // No player 1 was added, so the step has to cope with his keys being held. J, K and N are
    // player 2's and move, aim and jump in the same step.
    for (uint32_t key : {'S', 'E', 'Z', 'A', 'J', 'K', 'N'}) headless::holdKey(key);
    controlsStep();
    EXPECT_FLOAT_EQ(p2.x, 499.15f);
    EXPECT_NEAR(p2.aimAngle[0], 270 + 4.0f / 3, 1e-4);
    EXPECT_FLOAT_EQ(p2.vy, -0.3f);
    EXPECT_TRUE(game->projectiles.empty());  // A is player 1's trigger
    headless::holdKey('H');
    controlsStep();
    ASSERT_EQ(game->projectiles.size(), 1u);
    EXPECT_EQ(game->projectiles.front().owner, &p2);
}

TEST_F(ControlsTest, AnOpenConsoleStopsThePlayers) {
    // The console belongs to the application, so this test needs the whole program started. The
    // clock and the game are set up again afterwards.
    startHeadlessProgram();
    headless::setClock(5000);
    makeGame(false);
    Console* console = theApp().console();
    ASSERT_NE(console, nullptr);
    Soldier& s = addPlayer(1);
    s.running = true;
    console->open();
    // No draw follows open(), so the console need not be fully open to stop the players.
    ASSERT_NE(console->state(), Closed);
    headless::holdKey(VK_RIGHT);
    headless::holdKey(VK_SPACE);
    controlsStep();
    EXPECT_FALSE(s.running);
    EXPECT_FLOAT_EQ(s.x, 400);
    EXPECT_TRUE(game->projectiles.empty());

    // While editing the console leaves the soldiers alone.
    s.running = true;
    game->editMode = 1;
    controlsStep();
    EXPECT_TRUE(s.running);
}

// The whole program on the headless backend: a map with one platform, the
// player spawns, runs right for a fixed number of 10 ms frames, jumps and
// lands again.
TEST(ControlsScenario, PlayerRunsAndJumpsAcrossAPlatform) {
    startHeadlessProgram();
    headless::setClock(100000);
    theApp().newMap(800, 600);
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    game->editMode = 0;
    game->addPlatform(50, 400, 750, 430, 1);
    game->spawnPoints = {SpawnPoint{200, 380}};
    game->core.settings.values[kSettingMaxClients] = 1;
    game->core.settings.values[kSettingAi] = 0;

    auto pass = [] {
        // The clock moves before the pass, which makes each one a 10 ms frame.
        headless::advanceClock(10);
        runPass();
    };
    // Waits at most 4 seconds for the player to spawn and land. player1 may be null at first, so
    // it is tested before it is used.
    for (int i = 0; i < 400 && !(game->player1 && !game->player1->airborne); ++i) pass();
    Soldier* s = game->player1;
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->airborne);
    // Standing on a platform with its top at 400 means y = 393.
    EXPECT_FLOAT_EQ(s->y, 400 - 8 + 1);
    EXPECT_FLOAT_EQ(s->x, 200);

    headless::holdKey(VK_RIGHT);
    for (int i = 0; i < 100; ++i) pass();
    headless::releaseKey(VK_RIGHT);
    // 100 frames of 0.85 pixels take him from 200 to 285.
    EXPECT_NEAR(s->x, 200 + 100 * 0.85f, 0.01);
    EXPECT_EQ(s->facing, 1);

    pass();  // standing alternates: a held jump key starts within two frames
    headless::holdKey(VK_MENU);
    pass();
    pass();
    headless::releaseKey(VK_MENU);
    // More than a pixel above the standing height of 393, so he has left the ground.
    EXPECT_LT(s->y, 392);
    // Three seconds are enough to come down again. x must still be 285, so the jump adds no
    // sideways drift.
    for (int i = 0; i < 300; ++i) pass();
    EXPECT_NEAR(s->y, 393, 0.1);
    EXPECT_NEAR(s->x, 285, 0.01);
    // Still the same soldier, not one spawned anew in his place.
    EXPECT_EQ(game->player1, s);
}

}  // namespace
