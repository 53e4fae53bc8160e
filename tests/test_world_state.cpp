// A copy of a match's world, put back into its Game, steps on exactly as the
// world it was taken from.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "game/checksum.h"
#include "game/edit_history.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/world_state.h"
#include "platform/platform.h"
#include "presentation/picture_options.h"
#include "record/match_record.h"
#include "test_support.h"

namespace {

constexpr uint32_t kFrameMs = 16;

std::vector<uint8_t> mapBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Frame `i` of a scripted match: player 1 runs to and fro, jumps, flies and
// fires, and picks weapons now and then; `variant` gives another history.
FrameRecord scriptedFrame(int i, int variant = 0) {
    FrameRecord f;
    f.delta = kFrameMs + uint32_t((i + variant) % 3);
    PlayerInput& in = f.input[0];
    const int phase = (i / 40 + variant) % 4;
    in.buttons = uint8_t(phase == 0 ? kButtonLeft : phase == 2 ? kButtonRight : 0);
    if ((i + variant) % 5 == 0) in.buttons |= kButtonFire;
    if ((i + variant) % 90 < 6) in.buttons |= kButtonJump;
    if ((i + variant) % 70 < 20) in.buttons |= kButtonJetpack;
    if ((i + variant) % 150 == 0) in.addEvent(uint8_t(kEventWeapon1 + (i / 150 + variant) % 6));
    return f;
}

bool inWorld(const Game& game, const Soldier* s) {
    for (const Soldier& other : game.soldiers)
        if (&other == s) return true;
    return false;
}

bool spawnerInWorld(const Game& game, const ItemSpawner* s) {
    for (const ItemSpawner& other : game.itemSpawners)
        if (&other == s) return true;
    return false;
}

// Every pointer of the world names one of its own soldiers and spawners.
void expectOwnPointers(const Game& game) {
    for (const HumanSlot& h : game.humans)
        if (h.soldier) {
            EXPECT_TRUE(inWorld(game, h.soldier)) << "a human slot";
        }
    if (game.flagCarrier) {
        EXPECT_TRUE(inWorld(game, game.flagCarrier)) << "the flag carrier";
    }
    if (game.roundWinner) {
        EXPECT_TRUE(inWorld(game, game.roundWinner)) << "the round winner";
    }
    for (const Soldier& s : game.soldiers) {
        if (s.botTarget) {
            EXPECT_TRUE(inWorld(game, s.botTarget)) << "a bot target";
        }
        if (s.killer) {
            EXPECT_TRUE(inWorld(game, s.killer)) << "a killer";
        }
    }
    for (const Projectile& p : game.projectiles) {
        if (p.owner) {
            EXPECT_TRUE(inWorld(game, p.owner)) << "a projectile owner";
        }
        if (p.spawner) {
            EXPECT_TRUE(spawnerInWorld(game, p.spawner)) << "an item's spawner";
        }
    }
}

// What a replay compares: the checksum, and what it leaves out.
struct Fingerprint {
    uint32_t checksum = 0;
    uint32_t clock = 0;
    uint64_t random = 0;
    size_t killFeed = 0;
    bool operator==(const Fingerprint& o) const {
        return checksum == o.checksum && clock == o.clock && random == o.random &&
               killFeed == o.killFeed;
    }
};

Fingerprint fingerprint(const Game& game) {
    return {game.checksum(), game.now(), game.core.random.state(), game.killFeed.size()};
}

class WorldCopy : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        MatchStart& start = start_;
        start.mapBytes = mapBytes("Data/Maps/CAPTURE CANYON.MAP");
        ASSERT_FALSE(start.mapBytes.empty());
        start.settings = MatchSettings::defaults();
        start.settings.values[kSettingCtf] = 1;
        start.settings.values[kSettingMaxClients] = 10;
        start.settings.values[kSettingFragLimit] = 999;
        start.randomState = 0x1234567;
        start.startClock = 5000;
        start.humanSlots = 1;
        std::string why;
        game.reset(newMatchFromStart(start, why));
        ASSERT_NE(game, nullptr) << why;
    }
    void TearDown() override {
        game.reset();
        freshProgram();
    }
    void step(int from, int count, int variant = 0) {
        for (int i = from; i < from + count; ++i) game->stepFrame(scriptedFrame(i, variant), false);
    }
    std::vector<Fingerprint> stepRecording(int from, int count) {
        std::vector<Fingerprint> out;
        for (int i = from; i < from + count; ++i) {
            game->stepFrame(scriptedFrame(i), false);
            out.push_back(fingerprint(*game));
        }
        return out;
    }
    MatchStart start_;
    std::unique_ptr<Game> game;
};

// The world never depends on its picture: the same frames, stepped drawn in
// either look and stepped without pictures, leave the same world after
// every frame (the soldiers' animation clocks and jetpack flags included).
TEST_F(WorldCopy, DrawnOrNotTheWorldStepsTheSame) {
    for (const char* look : {kLookClassic, kLookModern}) {
        g_look = look;
        std::string why;
        std::unique_ptr<Game> drawn(newMatchFromStart(start_, why));
        ASSERT_NE(drawn, nullptr) << why;
        ASSERT_NE(drawn->display(), nullptr) << "a world that draws nothing tests nothing";
        int drawnSoldiers = 0;
        for (int i = 0; i < 600; ++i) {
            drawn->stepFrame(scriptedFrame(i), true);
            game->stepFrame(scriptedFrame(i), false);
            ASSERT_TRUE(fingerprint(*drawn) == fingerprint(*game)) << look << ", frame " << i;
            drawnSoldiers += int(drawn->soldiers.size());
        }
        EXPECT_GT(drawnSoldiers, 1000) << "hardly a soldier was drawn";
        drawn.reset();
        std::string again;
        game.reset(newMatchFromStart(start_, again));
        ASSERT_NE(game, nullptr) << again;
    }
    g_look = kLookClassic;
}

TEST_F(WorldCopy, RestoredWorldStepsAgainFrameForFrame) {
    constexpr int kBefore = 900, kAfter = 600;
    step(0, kBefore);
    // Everything that holds pointers is in play.
    ASSERT_GT(game->soldiers.size(), 3u);
    ASSERT_FALSE(game->projectiles.empty());
    ASSERT_FALSE(game->itemSpawners.empty());
    ASSERT_NE(game->player1, nullptr);
    ASSERT_EQ(game->setting(kSettingCtf), 1);
    const WorldState copy = saveWorld(*game);
    const Fingerprint atCopy = fingerprint(*game);
    const std::vector<Fingerprint> first = stepRecording(kBefore, kAfter);
    EXPECT_FALSE(fingerprint(*game) == atCopy);

    ASSERT_TRUE(restoreWorld(*game, copy));
    EXPECT_TRUE(fingerprint(*game) == atCopy);
    expectOwnPointers(*game);
    const std::vector<Fingerprint> again = stepRecording(kBefore, kAfter);
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE(again[i] == first[i]) << "frame " << kBefore + int(i) << " after the restore";
    expectOwnPointers(*game);
}

// Stepping the world on leaves a copy as it was taken, and a copy of the copy
// stands on its own when the first is gone.
TEST_F(WorldCopy, ACopyIsIndependentOfTheWorldAndOfOtherCopies) {
    step(0, 700);
    auto copy = std::make_unique<WorldState>(saveWorld(*game));
    const Fingerprint atCopy = fingerprint(*game);
    step(700, 300);
    const WorldState copyOfCopy = *copy;
    copy.reset();
    step(1000, 50);
    ASSERT_TRUE(restoreWorld(*game, copyOfCopy));
    EXPECT_TRUE(fingerprint(*game) == atCopy);
    expectOwnPointers(*game);
    const std::vector<Fingerprint> fromCopy = stepRecording(700, 200);
    ASSERT_TRUE(restoreWorld(*game, copyOfCopy));
    EXPECT_TRUE(stepRecording(700, 200) == fromCopy);
}

// Two histories that reach the same state: the straight one, and one that
// went astray with other inputs and was put back before going on.
TEST_F(WorldCopy, DifferentHistoriesToTheSameStateAgree) {
    step(0, 400);
    const WorldState midway = saveWorld(*game);
    step(400, 400);
    const Fingerprint straight = fingerprint(*game);
    const WorldState straightWorld = saveWorld(*game);

    ASSERT_TRUE(restoreWorld(*game, midway));
    step(400, 250, 1);
    ASSERT_FALSE(fingerprint(*game) == straight) << "the other inputs made no other world";
    ASSERT_TRUE(restoreWorld(*game, midway));
    step(400, 400);
    EXPECT_TRUE(fingerprint(*game) == straight);
    // And the straight world's copy steps on as this one does.
    const std::vector<Fingerprint> here = stepRecording(800, 100);
    ASSERT_TRUE(restoreWorld(*game, straightWorld));
    EXPECT_TRUE(stepRecording(800, 100) == here);
}

// A copy goes back only into its own Game, and only while the map has the
// size its platforms were laid over.
TEST_F(WorldCopy, ACopyGoesBackOnlyIntoItsGameOnTheMapItWasTakenOn) {
    step(0, 100);
    const WorldState copy = saveWorld(*game);
    step(100, 100);
    const Fingerprint now = fingerprint(*game);
    Game other(0, false, platform::clockMs());
    EXPECT_FALSE(restoreWorld(other, copy));
    EXPECT_TRUE(other.soldiers.empty());
    EXPECT_TRUE(other.platforms().empty());

    const int32_t width = game->mapWidth(), height = game->mapHeight();
    game->setMapSize(width + 16, height);
    EXPECT_FALSE(restoreWorld(*game, copy));
    EXPECT_TRUE(fingerprint(*game) == now) << "a refused copy leaves the world alone";
    EXPECT_NE(game->platformSet(), copy.platforms);
    game->setMapSize(width, height);
    EXPECT_TRUE(restoreWorld(*game, copy));
    EXPECT_EQ(game->platformSet(), copy.platforms);
}

bool onAPlatformOf(const Game& game, const Platform* p) {
    for (const Platform* q : game.platforms())
        if (q == p) return true;
    return false;
}

// The platforms are one value the copies share: a copy takes no platform of
// its own, an edit gives the Game a set of its own (its soldiers then stand
// on its own platforms) and leaves the copy's as it was, and the copy put
// back brings its platforms back and steps on as before the edit.
TEST_F(WorldCopy, ACopySharesThePlatformsAndAnEditGivesTheGameItsOwn) {
    const PlatformSet* alone = game->platformSet().get();
    game->removePlatform(game->addPlatform(0, 0, 20, 20, 1));
    EXPECT_EQ(game->platformSet().get(), alone) << "a set nobody shares is changed in place";

    step(0, 300);
    const size_t count = game->platforms().size();
    const WorldState copy = saveWorld(*game);
    EXPECT_EQ(copy.platforms, game->platformSet());
    const std::vector<Fingerprint> straight = stepRecording(300, 300);

    ASSERT_TRUE(restoreWorld(*game, copy));
    size_t standing = 0;
    for (const Soldier& s : game->soldiers) standing += s.standingOn != nullptr ? 1 : 0;
    ASSERT_GT(standing, 0u) << "no soldier stands on a platform";
    Platform* added = game->addPlatform(0, 0, 20, 20, 1);
    EXPECT_NE(game->platformSet(), copy.platforms);
    EXPECT_EQ(game->platforms().size(), count + 1);
    EXPECT_EQ(copy.platforms->list.size(), count) << "the copy's set saw the edit";
    EXPECT_FALSE(onAPlatformOf(*game, copy.platforms->list.front()));
    for (const Soldier& s : game->soldiers)
        if (s.standingOn) {
            EXPECT_TRUE(onAPlatformOf(*game, s.standingOn)) << "a soldier on the copy's set";
        }
    EXPECT_TRUE(onAPlatformOf(*game, added));

    ASSERT_TRUE(restoreWorld(*game, copy));
    EXPECT_EQ(game->platformSet(), copy.platforms);
    EXPECT_EQ(game->platforms().size(), count);
    EXPECT_TRUE(stepRecording(300, 300) == straight);
}

// The editor's steps follow the Game's platforms into a set of its own: an
// edit made while a copy shares the set is undone and redone on the Game's
// platforms, and the copy keeps its own.
TEST_F(WorldCopy, TheEditorsStepsFollowThePlatformsIntoTheGamesOwnSet) {
    const size_t count = game->platforms().size();
    game->edits->addPlatform(10, 10, 60, 40);
    const WorldState copy = saveWorld(*game);
    game->edits->addPlatform(100, 10, 160, 40);
    ASSERT_NE(game->platformSet(), copy.platforms);
    ASSERT_EQ(game->platforms().size(), count + 2);
    ASSERT_NE(game->edits->undo(), nullptr);
    ASSERT_NE(game->edits->undo(), nullptr);
    EXPECT_EQ(game->platforms().size(), count);
    EXPECT_EQ(game->platformIndex().platformCount(), count);
    EXPECT_EQ(copy.platforms->list.size(), count + 1);
    ASSERT_NE(game->edits->redo(), nullptr);
    ASSERT_NE(game->edits->redo(), nullptr);
    EXPECT_EQ(game->platforms().size(), count + 2);
    EXPECT_EQ(game->platformIndex().platformCount(), count + 2);
    // Putting the copy back gives up the steps, which name the Game's set.
    ASSERT_TRUE(restoreWorld(*game, copy));
    EXPECT_EQ(game->platforms().size(), count + 1);
    EXPECT_EQ(game->edits->undoSteps(), 0u);
}

// A soldier waiting to respawn may name one who has gone since (its killer,
// its bot's target). It must never name the gone one's address: a soldier
// made later may live there, in this world or in a copy put back, and the
// checksum would take the waiting soldier for naming it.
TEST_F(WorldCopy, AWaitingSoldierNeverNamesTheAddressOfOneWhoWent) {
    step(0, 300);
    ASSERT_GE(game->soldiers.size(), 2u);
    Soldier& killer = *std::next(game->soldiers.begin());
    Soldier waiting = game->soldiers.front();
    waiting.killer = &killer;
    waiting.botTarget = &killer;
    game->respawnQueue.push_back(waiting);
    const Soldier* goneAt = &killer;
    game->forgetSoldier(&killer);
    game->soldiers.erase(std::next(game->soldiers.begin()));
    const Soldier& queued = game->respawnQueue.back();
    for (const Soldier* named : {queued.killer, queued.botTarget}) {
        EXPECT_NE(named, nullptr) << "a gone soldier is no soldier at all";
        EXPECT_NE(named, goneAt);
        EXPECT_FALSE(inWorld(*game, named));
    }
}

}  // namespace
