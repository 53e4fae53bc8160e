// The Game object: construction and its console variables, the frame's steps
// and their order, and the Game's keys and characters.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/application.h"
#include "app/console_settings.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/world_sounds.h"
#include "console/console.h"
#include "console/settings_table.h"
#include "game/game.h"
#include "game/platform.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "sound/sound_effect.h"
#include "test_support.h"

namespace {

using platform::MessageKind;

// The result -12345 stands for a name the console does not know, so a missing variable fails a
// comparison with a readable number instead of dereferencing null. The console pointer itself is
// not checked, so startHeadlessProgram() must have run first.
int32_t variable(const char* name) {
    ConsoleVariable* v = theApp().console()->findVariable(name);
    return v ? v->getInt() : -12345;
}

// A Game of its own, without a Display or Console, as unit tests build it.
class BareGame : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        headless::setClock(10000);
        game = std::make_unique<Game>(0, false, platform::clockMs());
        game->core.settings.values[kSettingAi] = 0;
        game->core.settings.values[kSettingCtf] = 0;
        game->setMapSize(800, 600);
    }
    void TearDown() override {
        game.reset();
        freshProgram();
    }
    Soldier& addSoldier(float x, float y) {
        game->soldiers.emplace_back(game.get());
        Soldier& s = game->soldiers.back();
        s.x = x;
        s.y = y;
        s.team = 1;
        return s;
    }
    void frameAfter(uint32_t ms) {
        advanceWorldClock(game.get(), ms);  // the main loop's step of the match clock
        game->core.frameDelta = ms;
        game->frame();
    }
    std::unique_ptr<Game> game;
};

TEST(GameConstruction, StartsAsDescribedAndLeavesTheShellAlone) {
    freshProgram();
    headless::setClock(4321);
    g_frameDelta = 77;
    g_previousFrameTime = 1;
    seedRandom(5);
    const Random programRandom = g_random;
    Game g(1, true, platform::clockMs());
    EXPECT_EQ(g.frameDelta(), 0u);
    EXPECT_EQ(g.now(), 4321u) << "the match clock starts at the platform clock";
    EXPECT_EQ(g.matchSettings(), MatchSettings::defaults());
    EXPECT_EQ(g_frameDelta, 77u) << "the shell's frame timing is the shell's";
    EXPECT_EQ(g_previousFrameTime, 1u);
    EXPECT_EQ(g_random, programRandom);
    EXPECT_EQ(g.lastSpawnTime, 4321u);
    EXPECT_TRUE(g.isEditing());
    EXPECT_TRUE(g.twoPlayer());
    EXPECT_EQ(g.editorTool, -1);
    EXPECT_EQ(g.fragLimit(), 12);
    EXPECT_EQ(g.fragsPerCapture(), 2);
    EXPECT_EQ(g.maxClients(), 1);
    EXPECT_FLOAT_EQ(g.flagPos.x, 620);
    EXPECT_FLOAT_EQ(g.flagHome.y, 350);
    EXPECT_FLOAT_EQ(g.capturePoint.x, 300);
    EXPECT_FLOAT_EQ(g.capturePoint.y, 400);
    EXPECT_EQ(g.view.right, 800);
    EXPECT_EQ(g.canvas(), nullptr);
    for (int i = 0; i < kMaxWeapons; ++i) EXPECT_NE(g.weapon(i), nullptr);
}

TEST(GameConstruction, BindsItsVariablesWhileItExists) {
    startHeadlessProgram();
    {
        Game g(1, false, platform::clockMs());
        EXPECT_EQ(variable("EDIT"), 1);
        EXPECT_EQ(variable("MAXCLIENTS"), 1);
        EXPECT_EQ(variable("FRAGLIMIT"), 12);
        EXPECT_EQ(variable("FPC"), 2);
        theApp().console()->execute("SET FPC 5");
        theApp().console()->execute("SET EDIT 0");
        EXPECT_FALSE(g.isEditing()) << "EDIT is the Game's own mode";
        // FPC is the console's until a live frame hands it to the world.
        EXPECT_EQ(variable("FPC"), 5);
        EXPECT_EQ(g.fragsPerCapture(), 2);
        g.frame(consoleSettings(), FrameRecord{});
        EXPECT_EQ(g.fragsPerCapture(), 5);
    }
    for (const char* name : {"EDIT", "MAXCLIENTS", "FRAGLIMIT", "FPC"})
        EXPECT_EQ(theApp().console()->findVariable(name), nullptr) << name;
    freshProgram();
}

// The Game is the world's door to the program: the Application's display and
// console, and report on that console; none of them without a start-up.
TEST(GameConstruction, DisplayConsoleAndReportComeFromTheProgram) {
    freshProgram();
    {
        Game bare(0, false, platform::clockMs());
        EXPECT_EQ(bare.display(), nullptr);
        EXPECT_EQ(bare.console(), nullptr);
        bare.report("NOBODY HEARS %d", 1);
    }
    startHeadlessProgram();
    {
        Game game(1, false, platform::clockMs());
        ASSERT_NE(game.console(), nullptr);
        EXPECT_EQ(game.display(), theApp().display());
        EXPECT_EQ(game.console(), theApp().console());
        game.report("FORMED %d,%d", 3, 4);
        EXPECT_EQ(theApp().console()->log().back(), "FORMED 3,4");
    }
    freshProgram();
}

// The console keeps FRAGLIMIT within the table's range; a world given more
// (a record, a map) holds it at 999 from its next frame.
TEST(GameFrame, FragLimitAboveTheMaximumReadsBack999) {
    startHeadlessProgram();
    theApp().console()->execute("EDIT 800 600");
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_EQ(setting("FRAGLIMIT").high, kMaxFragLimit);
    theApp().console()->execute("SET FRAGLIMIT 5000");
    EXPECT_EQ(variable("FRAGLIMIT"), 999);
    runPass();
    EXPECT_EQ(theApp().game()->fragLimit(), 999);
    for (const int32_t given : {kMaxFragLimit, kMaxFragLimit + 1, 5000}) {
        SCOPED_TRACE(given);
        Game g(0, false, platform::clockMs());
        MatchSettings s = MatchSettings::defaults();
        s.values[kSettingFragLimit] = given;
        FrameRecord f;
        f.delta = 16;
        f.settingsChanged = true;
        f.settings = s;
        g.stepFrame(f, false);
        EXPECT_EQ(g.fragLimit(), kMaxFragLimit);
    }
    freshProgram();
}

TEST_F(BareGame, EditModeFreezesSoldiersAndProjectilesUntilF12) {
    Soldier& s = addSoldier(400, 100);
    // The speed is 0.1 per millisecond along x, and the duration of 100000 ms keeps the projectile
    // from expiring during the test.
    game->spawnProjectile(100, 100, 0.1f, 0, 0, 100000, nullptr);
    game->onKeyDown(platform::VK_F12);
    ASSERT_TRUE(game->isEditing());
    for (int i = 0; i < 3; ++i) frameAfter(20);
    EXPECT_FLOAT_EQ(s.y, 100);
    ASSERT_EQ(game->projectiles.size(), 1u);
    EXPECT_FLOAT_EQ(game->projectiles[0].x, 100);

    game->onKeyDown(platform::VK_F12);
    ASSERT_FALSE(game->isEditing());
    frameAfter(20);
    EXPECT_GT(s.y, 100);
    // One 20 ms frame at 0.1 per ms moves it by 2, from 100 to 102. Had the three frozen frames
    // been saved up, 80 ms would have taken it to 108.
    EXPECT_FLOAT_EQ(game->projectiles[0].x, 102);
}

// Shared by the expiry callbacks, which are plain functions and cannot capture anything. It
// collects each expired projectile's healthDamage, used here as an identity number, in the order
// of expiry. A test must clear it before use.
std::vector<int> g_expired;

void recordExpiry(Projectile* p, Game*) { g_expired.push_back(p->healthDamage); }

// Spawns a second short-lived projectile from inside the pass.
void expireAndSpawn(Projectile* p, Game* game) {
    // The number is read before the spawn, because the spawn appends to the very list being walked
    // and this way nothing depends on p remaining valid afterwards.
    g_expired.push_back(p->healthDamage);
    // The new projectile has number 2 and a duration of 0, so it is due to expire as soon as the
    // pass reaches it.
    game->spawnProjectile(50, 50, 0, 0, 0, 0, nullptr, false, 0, nullptr, nullptr, recordExpiry, 0,
                          0, 2);
}

TEST_F(BareGame, ProjectilePassReachesAppendedRecordsAndRemovesInOrder) {
    g_expired.clear();
    // The references are kept across the next emplace_back, and their addresses are handed to
    // projectiles, so the spawners must stay where they are.
    ItemSpawner& first = game->itemSpawners.emplace_back();
    first.active = false;
    ItemSpawner& kept = game->itemSpawners.emplace_back();
    kept.active = false;
    game->spawnProjectile(10, 10, 0, 0, 0, 0, nullptr, false, 0, nullptr, nullptr, expireAndSpawn,
                          0, 0, 1, 0, false, &first);
    game->spawnProjectile(20, 20, 0, 0, 0, 100000, nullptr, false, 0, nullptr, nullptr, nullptr, 0,
                          0, 3, 0, false, &kept);
    frameAfter(16);
    // Number 1 expires and appends number 2 behind number 3; the same pass goes on to reach number
    // 2. A pass that fixed its end at the start would record just {1}.
    EXPECT_EQ(g_expired, (std::vector<int>{1, 2}));
    ASSERT_EQ(game->projectiles.size(), 1u);
    EXPECT_EQ(game->projectiles[0].healthDamage, 3);
    EXPECT_TRUE(first.active) << "the removed item re-armed its spawner";
    // Removal stamps the spawner with the current time, so its wait for the next item is counted
    // from the moment this one went.
    EXPECT_EQ(first.lastTime, headless::clock());
    // Number 3 is still alive in the list, so the spawner it belongs to has not been armed again.
    EXPECT_FALSE(kept.active);
}

// The winner stays even when its update asks for removal; the player pointer
// is cleared all the same. The other soldier goes to the respawn queue after
// every pointer to it is cleared, and the flag it carried below the map
// goes home.
TEST_F(BareGame, RemovalSparesTheRoundWinnerAndForgetsTheDead) {
    Soldier& winner = addSoldier(100, 700);  // below the map: update says remove
    winner.roundWinner = true;
    game->player1 = &winner;
    winner.isPlayer1 = true;
    Soldier& loser = addSoldier(200, 650);
    // Three frags and team 2 differ from what addSoldier() sets up, so the queue entry checked
    // below must have been filled from this soldier.
    loser.frags = 3;
    loser.team = 2;
    game->player2 = &loser;
    // From here on the loser is referred to from several places: the winner's killer and
    // botTarget, the Game's player2 and flagCarrier, and a projectile's owner. A pointer missed by
    // the removal would dangle.
    winner.killer = &loser;
    winner.botTarget = &loser;
    game->flagCarrier = &loser;
    game->flagHome = FloatPoint{11, 22};
    // At y 640 the flag lies below the 600 high map, which is why it returns to its home at (11,
    // 22) instead of staying with the dead carrier.
    game->flagPos = FloatPoint{200, 640};
    game->spawnProjectile(300, 300, 0, 0, 0, 100000, nullptr, false, 0, nullptr, nullptr, nullptr,
                          0, 0, 0, 0, false, nullptr, &loser);

    frameAfter(16);
    ASSERT_EQ(game->soldiers.size(), 1u);
    // The addresses are compared because the survivor has to be the same object, not a copy moved
    // into its place; the test's own reference relies on that too.
    EXPECT_EQ(&game->soldiers.front(), &winner);
    EXPECT_EQ(game->player1, nullptr);
    EXPECT_EQ(game->player2, nullptr);
    EXPECT_EQ(winner.killer, nullptr);
    EXPECT_EQ(winner.botTarget, nullptr);
    ASSERT_EQ(game->projectiles.size(), 1u);
    EXPECT_EQ(game->projectiles[0].owner, nullptr);
    EXPECT_EQ(game->flagCarrier, nullptr);
    EXPECT_FLOAT_EQ(game->flagPos.x, 11);
    EXPECT_FLOAT_EQ(game->flagPos.y, 22);
    ASSERT_EQ(game->respawnQueue.size(), 1u);
    EXPECT_EQ(game->respawnQueue.front().frags, 3);
    EXPECT_EQ(game->respawnQueue.front().team, 2);
}

// A soldier waiting to respawn came with the killer and the target it had on
// the map. When either leaves the world later, by either way out of it, the
// waiting soldier no longer names its address: a freed soldier's address may
// be the next newcomer's on one machine and nobody's on another, so a name
// kept would make the world's checksum a matter of the heap.
TEST_F(BareGame, TheRespawnQueueNamesNoAddressOfASoldierThatLeftAfterIt) {
    struct Case {
        const char* way;
        float leaverY;
        void (*leave)(Game& game);
    };
    const Case cases[] = {
        {"falls out of the map", 700, [](Game&) {}},
        // Four places, all taken: a human who joins takes the oldest bot's.
        {"gives way to a joining human", 500,
         [](Game& game) {
             game.core.settings.values[kSettingMaxClients] = 4;
             game.joinSlot(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        game->soldiers.clear();
        game->respawnQueue.clear();
        Soldier& staying = addSoldier(400, 500);
        Soldier& leaver = addSoldier(200, c.leaverY);
        const Soldier* const leftFrom = &leaver;
        // Humans' soldiers, so that neither is a bot that gives way.
        Soldier killed(game.get());
        killed.isPlayer1 = true;
        killed.killer = &leaver;
        killed.botTarget = &staying;
        Soldier hunting(game.get());
        hunting.humanSlot = 3;
        hunting.killer = &staying;
        hunting.botTarget = &leaver;
        game->respawnQueue.push_back(killed);
        game->respawnQueue.push_back(hunting);

        c.leave(*game);
        frameAfter(16);
        ASSERT_EQ(game->soldiers.size(), 1u);
        ASSERT_EQ(&game->soldiers.front(), &staying);
        ASSERT_GE(game->respawnQueue.size(), 2u);
        for (const Soldier* named :
             {game->respawnQueue[0].killer, game->respawnQueue[1].botTarget}) {
            EXPECT_NE(named, leftFrom);
            EXPECT_NE(named, &staying);
        }
        EXPECT_EQ(game->respawnQueue[0].botTarget, &staying) << "one still in the world stays";
        EXPECT_EQ(game->respawnQueue[1].killer, &staying);
    }
}

// A carrier that dies inside the map leaves the flag where it died.
TEST_F(BareGame, FlagStaysWhereItsCarrierDiedInsideTheMap) {
    Soldier& carrier = addSoldier(300, 592);  // standing height over the bottom edge
    carrier.dead = true;
    game->flagCarrier = &carrier;
    game->flagHome = FloatPoint{11, 22};
    frameAfter(16);
    ASSERT_TRUE(game->soldiers.empty());
    EXPECT_EQ(game->flagCarrier, nullptr);
    EXPECT_FLOAT_EQ(game->flagPos.x, 300);
    // A lower bound is enough here: it tells the place of death, around 592, from the flag's home
    // at 22 without fixing how far the last frame moved the carrier.
    EXPECT_GT(game->flagPos.y, 590);
}

TEST_F(BareGame, LooseFlagNearTheTopGoesHomeEvenWhileEditing) {
    game->core.settings.values[kSettingCtf] = 1;
    game->onKeyDown(platform::VK_F12);
    game->flagHome = FloatPoint{400, 300};
    game->flagPos = FloatPoint{100, 5.9f};
    frameAfter(16);
    EXPECT_FLOAT_EQ(game->flagPos.x, 400);
    game->flagPos = FloatPoint{100, 6};
    frameAfter(16);
    EXPECT_FLOAT_EQ(game->flagPos.x, 100);
    game->core.settings.values[kSettingCtf] = 0;
    game->flagPos = FloatPoint{100, 1};
    frameAfter(16);
    EXPECT_FLOAT_EQ(game->flagPos.x, 100) << "without CTF the flag is left alone";
}

TEST_F(BareGame, GameKeys) {
    game->onKeyDown(platform::VK_F5);
    EXPECT_TRUE(game->showFps);
    game->onKeyDown(platform::VK_F5);
    EXPECT_FALSE(game->showFps);

    game->core.settings.values[kSettingShowRank] = 5;
    game->onKeyDown(platform::VK_TAB);
    EXPECT_EQ(game->core.settings.values[kSettingShowRank], 0);
    game->onKeyDown(platform::VK_TAB);
    EXPECT_EQ(game->core.settings.values[kSettingShowRank], 1);

    Soldier& s = addSoldier(400, 300);
    s.hasJetpack = true;
    game->onKeyDown(platform::VK_RETURN);
    EXPECT_TRUE(s.hasJetpack) << "no player 1 yet";
    game->player1 = &s;
    game->onKeyDown(platform::VK_RETURN);
    EXPECT_FALSE(s.hasJetpack);

    s.slots[2].owned = true;
    s.slots[2].ammo = 5;
    game->onKeyDown(platform::VK_END);
    EXPECT_EQ(s.currentWeapon, 2) << "END picks the best weapon with ammunition";
    s.currentWeapon = 0;

    game->onKeyDown(platform::VK_F12);
    ASSERT_TRUE(game->isEditing());
    game->onKeyDown(platform::VK_TAB);
    EXPECT_EQ(game->core.settings.values[kSettingShowRank], 1) << "TAB is a play key";
    game->onKeyDown(platform::VK_END);
    EXPECT_EQ(s.currentWeapon, 0) << "END is a play key";
}

// The Game reads the pointer, the keys and its start clock only through the
// machine input it was given: the platform's by default, any other alike.
namespace scripted {
void cursor(int& x, int& y) {
    x = 123;
    y = 45;
}
bool onlyCtrl(uint32_t vk) { return vk == platform::VK_CONTROL; }
}  // namespace scripted

TEST(GameMachine, ThePointerKeysAndClockComeFromTheMachineInput) {
    freshProgram();
    headless::setClock(4321);
    headless::setCursor(700, 500);
    {
        Game g(1, false, platform::clockMs());
        EXPECT_EQ(g.now(), 4321u) << "the platform's clock by default";
        EXPECT_EQ(g.machine().keyState, &platform::keyState);
    }
    MachineInput m;
    m.cursorPosition = &scripted::cursor;
    m.keyState = &scripted::onlyCtrl;
    Game g(1, false, platform::clockMs());
    g.setMapSize(800, 600);
    g.setMachine(m);
    g.onChar('F');
    EXPECT_FLOAT_EQ(g.flagHome.x, 123);
    EXPECT_FLOAT_EQ(g.flagHome.y, 45);
    // A drag's end follows the frame's pointer, snapped while the frame's
    // Ctrl is held (the press itself takes Ctrl from its message).
    EditorInput ctrlAtPointer;
    ctrlAtPointer.pointer = IntPoint{123, 45};
    ctrlAtPointer.ctrl = true;
    g.beginDrag(13, 27);
    g.frame(g.matchSettings(), FrameRecord{}, ctrlAtPointer);
    EXPECT_EQ(g.dragEnd.x, 112) << "Ctrl held snaps the drag to the grid";
    EXPECT_EQ(g.dragEnd.y, 32);
    g.dragging = false;

    g.setMachine(MachineInput{});
    g.onChar('H');
    EXPECT_FLOAT_EQ(g.capturePoint.x, 0) << "no pointer reads as 0,0";
    MachineInput pointerOnly;
    pointerOnly.cursorPosition = &scripted::cursor;
    g.setMachine(pointerOnly);
    g.beginDrag(13, 27);
    ctrlAtPointer.ctrl = false;
    g.frame(g.matchSettings(), FrameRecord{}, ctrlAtPointer);
    EXPECT_EQ(g.dragEnd.x, 123) << "Ctrl let go: the drag is not snapped";
    g.dragging = false;
    freshProgram();
}

TEST_F(BareGame, SpaceCentresTheViewOnThePointerWhileEditing) {
    // The map has to be larger than the 800x600 view, or the view would have no room to move.
    game->setMapSize(1600, 1200);
    headless::setCursor(700, 500);
    game->onKeyDown(platform::VK_SPACE);
    EXPECT_EQ(game->view.left, 0) << "a play key does nothing here";
    game->onKeyDown(platform::VK_F12);
    game->onKeyDown(platform::VK_SPACE);
    // Half the view is taken from the pointer: 700 - 400 = 300 and 500 - 300 = 200. Adding the
    // view's size gives 1100 and 800.
    EXPECT_EQ(game->view.left, 300);
    EXPECT_EQ(game->view.top, 200);
    EXPECT_EQ(game->view.right, 1100);
    EXPECT_EQ(game->view.bottom, 800);
}

TEST_F(BareGame, CharactersSelectWeaponsInPlayOnly) {
    Soldier& s = addSoldier(400, 300);
    game->player1 = &s;
    s.slots[2].owned = true;
    s.slots[4].owned = true;
    // Digit n selects slot n - 1. Slot 6 was not given to the soldier, and '0' would mean slot -1,
    // so both presses must leave the weapon alone.
    game->onChar('7');
    game->onChar('0');
    EXPECT_EQ(s.currentWeapon, 0);
    game->onChar('3');
    EXPECT_EQ(s.currentWeapon, 2);
    game->onKeyDown(platform::VK_F12);
    // Slot 4 is owned, so edit mode is the one thing that can stop this selection.
    game->onChar('5');
    EXPECT_EQ(s.currentWeapon, 2) << "digits do nothing while editing";
}

// Every weapon key selects its own weapon, and the digits beside them none.
TEST_F(BareGame, EachWeaponKeySelectsItsWeapon) {
    Soldier& s = addSoldier(400, 300);
    game->player1 = &s;
    for (int i = 0; i < kMaxWeapons; ++i) s.giveWeapon(i);
    const struct {
        char key;
        int weapon;
    } keys[] = {{'1', kLuger},           {'2', kAk47}, {'3', kSniperRifle},
                {'4', kGrenadeLauncher}, {'5', kUzi},  {'6', kFlakCannon}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        s.currentWeapon = k.weapon == kLuger ? kAk47 : kLuger;
        game->onChar(k.key);
        EXPECT_EQ(s.currentWeapon, k.weapon);
        for (char other : {'0', '7'}) {
            game->onChar(other);
            EXPECT_EQ(s.currentWeapon, k.weapon) << other << " is no weapon key";
        }
    }
}

TEST_F(BareGame, FlagAndCaptureKeysPlaceAtThePointerWhileEditing) {
    game->setMapSize(1600, 1200);
    // The view starts away from the map's origin so that screen and map positions differ: the
    // pointer at (30, 40) means (130, 240) on the map.
    game->view = ViewRect{100, 200, 900, 800};
    headless::setCursor(30, 40);
    Soldier& s = addSoldier(10, 10);
    game->flagCarrier = &s;
    game->onChar('F');
    game->onChar('h');
    EXPECT_EQ(game->flagCarrier, &s) << "play mode ignores the editor's letters";
    EXPECT_FLOAT_EQ(game->capturePoint.x, 300);

    game->onKeyDown(platform::VK_F12);
    game->onChar('f');
    // Placing the flag by hand takes it from its carrier; otherwise the carrier would still hold a
    // flag that now lies elsewhere.
    EXPECT_EQ(game->flagCarrier, nullptr);
    EXPECT_FLOAT_EQ(game->flagPos.x, 130);
    EXPECT_FLOAT_EQ(game->flagPos.y, 240);
    EXPECT_FLOAT_EQ(game->flagHome.x, 130);
    EXPECT_FLOAT_EQ(game->flagHome.y, 240);
    headless::setCursor(50, 60);
    game->onChar('H');
    EXPECT_FLOAT_EQ(game->capturePoint.x, 150);
    EXPECT_FLOAT_EQ(game->capturePoint.y, 260);
    // The capture key moves the capture point to (100 + 50, 200 + 60) and leaves the flag where it
    // was put.
    EXPECT_FLOAT_EQ(game->flagPos.x, 130);
}

// The program as a whole: the frame clears only the view, shows the view's
// part of the canvas, plays the jetpack, and ends the game at the round's end.
class GameInProgram : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        g_ai = 0;
        theApp().console()->execute("EDIT 1600 1200");
        game = theApp().game();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use game
        // without checking it.
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override { freshProgram(); }
    // Borrowed from the Application, which owns it. Once the round's end has removed the Game,
    // this pointer must no longer be followed.
    Game* game = nullptr;
};

// A Game the program starts takes the console's settings and the program's
// generator, and hands the generator back when it ends.
TEST(GameStart, TheProgramPassesItsSettingsAndGeneratorIntoTheWorld) {
    startHeadlessProgram();
    g_ai = 0;
    g_tracers = 0;
    g_autoswitchAmmo = 1;
    seedRandom(31);
    const Random before = g_random;
    g_frameDelta = 55;
    theApp().console()->execute("EDIT 800 600");
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->matchSettings(), consoleSettings());
    EXPECT_EQ(game->setting(kSettingAi), 0);
    EXPECT_EQ(game->setting(kSettingTracers), 0);
    EXPECT_EQ(game->setting(kSettingAutoswitchAmmo), 1);
    EXPECT_EQ(game->core.random, before);
    EXPECT_EQ(g_frameDelta, 0u) << "building the Game is in no frame";
    g_ai = 1;
    runPass();
    EXPECT_EQ(game->setting(kSettingAi), 1) << "a console change reaches the next frame";
    game->random().next();
    game->random().next();
    const Random after = game->core.random;
    ASSERT_NE(after, before);
    theApp().endGame();
    EXPECT_EQ(g_random, after) << "the program's generator goes on from the world's";
    freshProgram();
}

// TAB flips the match's SHOWRANK and the console's with it, so that the next
// live frame, which runs on the console's settings, keeps what the key set.
TEST(GameStart, TabFlipsTheRankInTheWorldAndTheConsole) {
    startHeadlessProgram();
    theApp().loadMap("Data\\Maps\\ARENA.MAP", false);
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    runPass();
    ASSERT_EQ(game->setting(kSettingShowRank), 1);
    headless::queueKeyDown(platform::VK_TAB);
    runPass();
    EXPECT_EQ(game->setting(kSettingShowRank), 0);
    EXPECT_EQ(g_showRank, 0);
    runPass();
    EXPECT_EQ(game->setting(kSettingShowRank), 0) << "the next frame kept it";
    freshProgram();
}

TEST_F(GameInProgram, OnlyTheViewIsClearedAndShown) {
    Sprite* canvas = game->canvas();
    ASSERT_FALSE(canvas->empty());
    game->view = ViewRect{800, 600, 1600, 1200};
    game->addPlatform(900, 700, 1000, 760, 1);
    // Two black marks are planted, one inside the view and one outside, and the frame should wipe
    // out the first alone.
    canvas->setPixel(810, 610, kBlack);
    canvas->setPixel(10, 10, kBlack);
    headless::setCursor(700, 20);
    runPass();
    EXPECT_EQ(canvas->getPixel(810, 610), kWhite) << "inside the view";
    EXPECT_EQ(canvas->getPixel(10, 10), kBlack) << "outside the view";
    // The view starts at (800, 600), so the platform's corner at (900, 700) appears on the screen
    // at (100, 100).
    EXPECT_EQ(headless::presentedPixel(100, 100), 0u) << "the platform's corner";
    EXPECT_EQ(headless::presentedPixel(150, 130), 0xFFFFFFu);
    EXPECT_EQ(headless::presentedPixel(400, 300), 0xFFFFFFu);
}

// Every platform is on the canvas in every frame, so a view that moves within
// the frame (player 1 centred on, the editor scrolling) shows the platforms
// where it lands, in that very frame.
TEST_F(GameInProgram, FirstFrameCentredOnUnseenGroundShowsItsPlatforms) {
    // Ground far to the right of the view, and the only spawn point above it.
    game->addPlatform(1200, 900, 1550, 930, 1);
    game->spawnPoints.push_back(SpawnPoint{1400, 880});
    game->core.settings.values[kSettingMaxClients] = 1;
    game->editMode = 0;
    for (int i = 0; i < 200 && !game->player1; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    ASSERT_NE(game->player1, nullptr);
    EXPECT_EQ(game->view.left, 0) << "the view moves in the frame after the spawn";

    headless::advanceClock(16);
    runPass();
    const ViewRect v = game->view;
    ASSERT_EQ(v.left, 800) << "centred on the soldier, against the map's right edge";
    ASSERT_GT(v.top, 300);
    // The platform's bottom-left corner and a stretch of its bottom border,
    // far from the soldier standing on it.
    EXPECT_EQ(headless::presentedPixel(1200 - v.left, 929 - v.top), 0u);
    EXPECT_EQ(headless::presentedPixel(1250 - v.left, 929 - v.top), 0u);
    EXPECT_EQ(headless::presentedPixel(1250 - v.left, 915 - v.top), 0xFFFFFFu);
    EXPECT_EQ(headless::presentedPixel(1250 - v.left, 940 - v.top), 0xFFFFFFu);
}

TEST_F(GameInProgram, ScrollingEditorShowsTheLeadingColumnsBorder) {
    struct Case {
        uint32_t key;
        int dx, dy;
    };
    // A platform just beyond each edge of a view at (400, 300).
    game->addPlatform(1200, 500, 1300, 540, 1);  // right
    // Right and bottom edges are exclusive, so this platform's last column is 399, one short of
    // the view's left edge at 400. The other three touch the view in the same way without showing
    // in it.
    game->addPlatform(250, 500, 400, 540, 1);    // left
    game->addPlatform(600, 200, 700, 300, 1);    // above
    game->addPlatform(600, 900, 700, 950, 1);    // below
    const Case cases[] = {
        {platform::VK_RIGHT, 1, 0},
        {platform::VK_LEFT, -1, 0},
        {platform::VK_UP, 0, -1},
        {platform::VK_DOWN, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key);
        game->view = ViewRect{400, 300, 1200, 900};
        headless::setCursor(400, 300);
        runPass();  // a frame at the start position draws what it shows
        headless::holdKey(c.key);
        runPass();
        // Released before the assertions, because a failing ASSERT leaves the test at once and the
        // key would remain held.
        headless::releaseKey(c.key);
        const ViewRect v = game->view;
        ASSERT_EQ(v.left, 400 + c.dx);
        ASSERT_EQ(v.top, 300 + c.dy);
        // The column or row that came into view holds the platform's border.
        const int x = c.dx > 0 ? 799 : c.dx < 0 ? 0 : 650 - v.left;
        // For the right key the probe is (799, 220), map position (1200, 520), on that platform's
        // left border. For the up key it is (250, 0), map position (650, 299), on the bottom
        // border.
        const int y = c.dy > 0 ? 599 : c.dy < 0 ? 0 : 520 - v.top;
        EXPECT_EQ(headless::presentedPixel(x, y), 0u);
    }
}

// The holder marks the capture point while CTF is on, in edit mode as in
// play: its picture's every pixel but the key lands at (x - 4, y - 5).
TEST_F(GameInProgram, HolderMarksTheCapturePointWhileCtfIsOn) {
    const Sprite* holder = assets::holder;
    ASSERT_TRUE(holder && !holder->empty());
    game->capturePoint = FloatPoint{200, 300};
    auto holderDrawn = [&] {
        const Sprite* canvas = game->canvas();
        int drawn = 0;
        for (int j = 0; j < holder->height(); ++j)
            for (int i = 0; i < holder->width(); ++i) {
                const ColourRef c = holder->getPixel(i, j);
                if (c == kColourKey) continue;
                if (canvas->getPixel(196 + i, 295 + j) != c) return false;
                ++drawn;
            }
        // At least one pixel must have been compared; a picture made up of nothing but the key
        // would otherwise count as drawn.
        return drawn > 0;
    };
    g_ctf = 1;
    runPass();
    EXPECT_TRUE(holderDrawn()) << "editing";
    game->onKeyDown(platform::VK_F12);
    runPass();
    EXPECT_TRUE(holderDrawn()) << "playing";
    g_ctf = 0;
    runPass();
    // This depends on the frame clearing the view first, since a picture left over from the pass
    // before would still match.
    EXPECT_FALSE(holderDrawn()) << "without CTF";
}

// The world only asks for its sounds; the program plays them once, after the
// frame, and a frame that is not taken (a demo passing over it) is never heard.
TEST_F(GameInProgram, TheWorldAsksForSoundsAndTheProgramPlaysThemOnce) {
    SoundEffect* pop = assets::sound[kSoundPop];
    SoundEffect* jet = assets::sound[kSoundJetpack];
    ASSERT_NE(pop, nullptr);
    ASSERT_NE(jet, nullptr);
    auto plays = [pop] {
        int n = 0;
        for (int i = 0; i < pop->voiceCount(); ++i) n += headless::voicePlays(pop->voice(i));
        return n;
    };
    const int before = plays();
    game->emitSound(kSoundPop);
    game->emitSound(kSoundPop);
    game->sounds.jetpack = true;
    EXPECT_EQ(plays(), before) << "asking is not playing";
    playWorldSounds(*game);
    EXPECT_EQ(plays(), before) << "no frame has run: nothing to play";
    game->sounds.fresh = true;
    playWorldSounds(*game);
    EXPECT_EQ(plays(), before + 2);
    EXPECT_TRUE(headless::voiceLooping(jet->voice(0)));
    playWorldSounds(*game);
    EXPECT_EQ(plays(), before + 2) << "each frame's sounds play once";
    EXPECT_TRUE(headless::isVoicePlaying(jet->voice(0))) << "no frame ran: the loop goes on";

    game->emitSound(kSoundPop);
    runPass();  // the frame starts afresh: the Pop asked for before it is dropped
    EXPECT_EQ(plays(), before + 2);
    EXPECT_FALSE(headless::isVoicePlaying(jet->voice(0))) << "no jetpack fired in the frame";
}

TEST_F(GameInProgram, JetpackSoundLoopsWhileAnySoldierFiresIt) {
    SoundEffect* jet = assets::sound[kSoundJetpack];
    ASSERT_NE(jet, nullptr);
    game->onKeyDown(platform::VK_F12);
    game->soldiers.emplace_back(game);
    Soldier& s = game->soldiers.back();
    s.x = 400;
    s.y = 300;
    s.jetFiring = true;
    runPass();
    EXPECT_TRUE(headless::isVoicePlaying(jet->voice(0)));
    EXPECT_TRUE(headless::voiceLooping(jet->voice(0)));
    EXPECT_FALSE(s.jetFiring) << "the frame's end clears it";
    runPass();
    EXPECT_FALSE(headless::isVoicePlaying(jet->voice(0)));
}

TEST_F(GameInProgram, RoundOverEndsTheGameAtItsEndTime) {
    game->soldiers.emplace_back(game);
    game->roundWinner = &game->soldiers.back();
    game->roundEndTime = headless::clock() + 100;
    // The first pass comes before the end time and must keep the Game; the second, after the clock
    // has moved 100 ms, must remove it.
    runPass();
    EXPECT_EQ(theApp().game(), game);
    headless::advanceClock(100);
    runPass();
    EXPECT_EQ(theApp().game(), nullptr);
    // One more pass checks that the program keeps running without a Game.
    runPass();
    EXPECT_EQ(theApp().game(), nullptr);
}

}  // namespace

// A Game with no machine at all: what it does comes only from the inputs the
// program hands its live frame.
class HandedInput : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        headless::setClock(5000);
        // The machine's keys and pointer say otherwise, and go unread.
        headless::holdKey(platform::VK_LEFT);
        headless::holdKey(platform::VK_SHIFT);
        headless::setCursor(700, 500);
    }
    void TearDown() override {
        headless::releaseAllKeys();
        freshProgram();
    }
};

TEST_F(HandedInput, ALiveFrameRunsTheSoldierOnTheButtonsHandedIn) {
    struct Case {
        const char* name;
        uint8_t buttons;
        int facing;
        bool running;
    } cases[] = {{"nothing held", 0, 1, false},
                 {"right", kButtonRight, 1, true},
                 {"left", kButtonLeft, 0, true},
                 {"console down", kButtonConsoleStop | kButtonLeft, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g(0, false, 5000);
        g.setMachine(MachineInput{});
        g.setMapSize(800, 600);
        g.core.frameDelta = 10;
        g.soldiers.emplace_front(&g);
        Soldier& s = g.soldiers.front();
        s.x = 400;
        s.y = 300;
        s.team = 1;
        s.facing = 1;
        g.player1 = &s;
        s.isPlayer1 = true;
        FrameRecord local;
        local.input[0].buttons = c.buttons;
        g.frame(g.matchSettings(), local);
        EXPECT_EQ(s.facing, c.facing);
        EXPECT_EQ(s.running, c.running);
        if (c.running)
            EXPECT_NE(s.x, 400.0f);
        else
            EXPECT_FLOAT_EQ(s.x, 400.0f);
    }
}

TEST_F(HandedInput, TheEditorScrollsAndPansOnTheInputHandedIn) {
    Game g(1, false, 5000);
    g.setMachine(MachineInput{});
    g.setMapSize(1600, 1200);
    EditorInput in;
    in.right = true;
    g.frame(g.matchSettings(), FrameRecord{}, in);
    EXPECT_EQ(g.view.left, 1) << "one pixel a frame";
    in.shift = true;
    in.down = true;
    g.frame(g.matchSettings(), FrameRecord{}, in);
    EXPECT_EQ(g.view.left, 17) << "sixteen with Shift";
    EXPECT_EQ(g.view.top, 16);
    g.frame(g.matchSettings(), FrameRecord{}, EditorInput{});
    EXPECT_EQ(g.view.left, 17) << "nothing handed in, nothing moves";

    // The middle button grips the map at the pointer (0,0: no machine); the
    // frames' pointers drag it.
    g.onMiddleButtonDown();
    EditorInput pointer;
    pointer.pointer = IntPoint{-100, -40};
    g.frame(g.matchSettings(), FrameRecord{}, pointer);
    EXPECT_EQ(g.view.left, 117);
    EXPECT_EQ(g.view.top, 56);
    g.onMiddleButtonUp();
    g.frame(g.matchSettings(), FrameRecord{}, EditorInput{});
    EXPECT_EQ(g.view.left, 117) << "let go: the pointer no longer pans";

    // Zoomed in, the arrows move the zoomed view by a screen pixel.
    g.onWheel(2);
    ASSERT_GT(g.zoom.scale, 1.0);
    const double left = g.zoom.left;
    EditorInput arrows;
    arrows.left = true;
    g.frame(g.matchSettings(), FrameRecord{}, arrows);
    EXPECT_DOUBLE_EQ(g.zoom.left, left - 1 / g.zoom.scale);
}
