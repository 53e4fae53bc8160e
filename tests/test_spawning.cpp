// The spawn step: timing, the soldier limit, team balance, player roles and
// the respawn queue.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/globals.h"
#include "base/random.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "test_support.h"

namespace {

// Not zero, so a spawn step that measured from zero instead of from the Game's own start would
// show: the first soldier would enter at 1500 rather than 2500.
constexpr uint32_t kStart = 1000;

class SpawningTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: no Game exists yet, so setWorldClock moves only the platform clock,
        // which makeGame then reads as the new Game's starting time.
        freshProgram();
        setWorldClock(game.get(), kStart);
        makeGame(false);
    }

    // May be called again within a test for a fresh Game. That Game starts at the current platform
    // clock, not at kStart, so the looping tests count from game->now(). Settings, random seed and
    // soldiers live in the Game and have to be set after this call.
    void makeGame(bool twoPlayer) {
        // Destroys the old Game before the next one is built; the assignment alone would keep both
        // alive during construction.
        game.reset();
        game = std::make_unique<Game>(0, twoPlayer, platform::clockMs());
        game->setMapSize(800, 600);
        game->spawnPoints = {SpawnPoint{100, 200}, SpawnPoint{600, 300}};
    }

    // Runs the spawn step every 100 ms until the clock reaches `until`;
    // returns the clock readings at which a soldier entered.
    std::vector<uint32_t> runUntil(uint32_t until) {
        std::vector<uint32_t> spawned;
        // The clock moves before the step, so a step also runs at `until` itself: from 1000 to
        // 2500 there are fifteen steps, the last at 2500.
        while (game->now() < until) {
            advanceWorldClock(game.get(), 100);
            const size_t before = game->soldiers.size();
            game->spawnStep();
            // Only the spawn step runs here and nothing removes soldiers, so a changed size means
            // an entry.
            if (game->soldiers.size() != before) spawned.push_back(game->now());
        }
        return spawned;
    }

    // Adds a present soldier of the given team (oldest last, as the spawn step keeps them).
    Soldier& present(int team) {
        game->soldiers.emplace_back(game.get());
        game->soldiers.back().team = team;
        return game->soldiers.back();
    }

    std::unique_ptr<Game> game;
};

// With the clock starting at 1000 the four entries fall at 2500, 4000, 5500 and 7000. The run goes
// on to 21000, so the limit of 4 has to hold for many more intervals.
TEST_F(SpawningTest, SoldiersEnterEvery1500MsUpToTheLimit) {
    game->core.settings.values[kSettingMaxClients] = 4;
    const std::vector<uint32_t> times = runUntil(kStart + 20000);
    EXPECT_EQ(times,
              (std::vector<uint32_t>{kStart + 1500, kStart + 3000, kStart + 4500, kStart + 6000}));
    ASSERT_EQ(game->soldiers.size(), 4u);
    // Nothing moves the soldiers here, so each still stands exactly on one of the two spawn
    // points.
    for (const Soldier& s : game->soldiers) {
        EXPECT_TRUE((s.x == 100 && s.y == 200) || (s.x == 600 && s.y == 300));
        EXPECT_TRUE(s.team == 1 || s.team == 2);
    }
    EXPECT_EQ(game->soldiers.front().spawnTime, kStart + 6000);  // newest first
    EXPECT_EQ(game->soldiers.back().spawnTime, kStart + 1500);
    EXPECT_EQ(game->countTeam(1), 2);
    EXPECT_EQ(game->countTeam(2), 2);

    // One dies: its copy re-enters 1500 ms after the previous spawn at the
    // earliest, with its frags and team.
    Soldier dead = game->soldiers.back();
    // Changed on the copy only, which must be taken before pop_back destroys the original.
    dead.frags = 3;
    game->soldiers.pop_back();
    game->respawnQueue.push_back(dead);
    const uint32_t diedAt = game->now();
    // The clock stands at 21000 and the last entry was at 7000, so the interval has long passed
    // and the very next step, at 21100, lets the copy in. The game is then full again, which is
    // why there is just one entry.
    const std::vector<uint32_t> again = runUntil(diedAt + 5000);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], diedAt + 100);  // the last spawn was long ago
    const Soldier& back = game->soldiers.front();
    EXPECT_EQ(back.frags, 3);
    EXPECT_EQ(back.team, dead.team);
    EXPECT_EQ(back.spawnTime, diedAt + 100);
    EXPECT_EQ(back.health, 20);
    EXPECT_TRUE(game->respawnQueue.empty());
}

// Each case runs 10000 ms, time for six entries if something allowed them. With a limit of 2 and 3
// present, the count must stay 3: a lowered limit stops entries but removes nobody.
TEST_F(SpawningTest, NothingEntersWithoutRoomOrSpawnPoints) {
    struct Case {
        const char* name;
        int32_t maxClients;
        int alreadyPresent;
        bool spawnPoints;
    } cases[] = {
        {"MAXCLIENTS 0", 0, 0, true},
        {"negative MAXCLIENTS", -3, 0, true},
        {"MAXCLIENTS lowered below the count", 2, 3, true},
        {"full", 3, 3, true},
        {"no spawn points", 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeGame(false);
        game->core.settings.values[kSettingMaxClients] = c.maxClients;
        if (!c.spawnPoints) game->spawnPoints.clear();
        // Alternates the teams: three soldiers get 1, 2, 1.
        for (int i = 0; i < c.alreadyPresent; ++i) present(1 + i % 2);
        runUntil(game->now() + 10000);
        EXPECT_EQ(game->soldiers.size(), size_t(c.alreadyPresent));
    }
}

TEST_F(SpawningTest, TheSmallerTeamGetsTheNewSoldier) {
    struct Case {
        int blue, red, expected;
    } cases[] = {{2, 1, 2}, {1, 2, 1}, {0, 3, 1}, {4, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blue << " blue, " << c.red << " red");
        // Several seeds show that with unequal teams the choice does not hang on a random draw.
        for (uint32_t seed : {1u, 2u, 3u}) {
            makeGame(false);
            game->core.random.seed(seed);
            game->core.settings.values[kSettingMaxClients] = 10;
            for (int i = 0; i < c.blue; ++i) present(1);
            for (int i = 0; i < c.red; ++i) present(2);
            // Exactly one interval, so exactly one soldier enters and front() is that soldier.
            runUntil(game->now() + 1500);
            ASSERT_EQ(game->soldiers.size(), size_t(c.blue + c.red + 1));
            EXPECT_EQ(game->soldiers.front().team, c.expected);
        }
    }
}

// Entries come at 2500 and 4000, the newest at the front, so back() is the one that entered first
// and takes the player role.
TEST_F(SpawningTest, OnePlayerTheFirstNewSoldierIsThePlayer) {
    game->core.settings.values[kSettingMaxClients] = 2;
    runUntil(kStart + 3000);
    ASSERT_EQ(game->soldiers.size(), 2u);
    Soldier& first = game->soldiers.back();
    Soldier& second = game->soldiers.front();
    EXPECT_EQ(game->player1, &first);
    EXPECT_TRUE(first.isPlayer1);
    EXPECT_FALSE(second.isPlayer1);
    EXPECT_FALSE(second.isPlayer2);
    EXPECT_EQ(game->player2, nullptr);
}

// The queue is served first in, first out; each copy brings back its frags,
// team and player role, and the player pointer follows it.
TEST_F(SpawningTest, RespawnKeepsTheIdentityInOrderOfDeath) {
    game->core.settings.values[kSettingMaxClients] = 2;
    Soldier player(game.get());
    player.frags = 7;
    player.team = 2;
    player.isPlayer1 = true;
    player.isPlayer2 = true;  // ignored with one player
    player.hasJetpack = true;
    Soldier bot(game.get());
    bot.frags = 1;
    bot.team = 1;
    // The queue holds copies, so the role and team have to be set before this.
    game->respawnQueue.push_back(player);
    game->respawnQueue.push_back(bot);

    runUntil(kStart + 1500);
    ASSERT_EQ(game->soldiers.size(), 1u);
    // This reference is used again after the second soldier has entered, so the test also relies
    // on the container leaving its elements in place.
    const Soldier& p = game->soldiers.front();
    EXPECT_EQ(game->player1, &p);
    EXPECT_EQ(p.frags, 7);
    EXPECT_EQ(p.team, 2);
    EXPECT_TRUE(p.isPlayer1);
    EXPECT_FALSE(p.isPlayer2);
    EXPECT_EQ(game->player2, nullptr);
    EXPECT_FALSE(p.hasJetpack);  // everything else starts fresh
    // One entry serves one queued copy; the bot waits for the next interval.
    EXPECT_EQ(game->respawnQueue.size(), 1u);

    runUntil(kStart + 3000);
    ASSERT_EQ(game->soldiers.size(), 2u);
    const Soldier& b = game->soldiers.front();
    EXPECT_EQ(b.frags, 1);
    EXPECT_EQ(b.team, 1);
    EXPECT_FALSE(b.isPlayer1);
    EXPECT_EQ(game->player1, &p);
    EXPECT_TRUE(game->respawnQueue.empty());
}

TEST_F(SpawningTest, TwoPlayersTheFirstTwoNewSoldiersArePlayersInRandomOrder) {
    // Collected over all the seeds: each seed sets one of the two, and both must be set by the end
    // to prove that the order varies.
    bool player1First = false, player2First = false;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        makeGame(true);
        game->core.random.seed(seed);
        game->core.settings.values[kSettingMaxClients] = 3;
        runUntil(game->now() + 4500);
        ASSERT_EQ(game->soldiers.size(), 3u);
        // Walks from the oldest to the newest, which is the order of entry: 1500, 3000 and 4500 ms
        // after the start.
        auto it = game->soldiers.rbegin();
        Soldier& first = *it++;
        Soldier& second = *it++;
        Soldier& third = *it;
        ASSERT_NE(game->player1, nullptr);
        ASSERT_NE(game->player2, nullptr);
        EXPECT_NE(game->player1, game->player2);
        EXPECT_TRUE(game->player1 == &first || game->player1 == &second);
        EXPECT_TRUE(game->player2 == &first || game->player2 == &second);
        EXPECT_TRUE(game->player1->isPlayer1 && !game->player1->isPlayer2);
        EXPECT_TRUE(game->player2->isPlayer2 && !game->player2->isPlayer1);
        EXPECT_FALSE(third.isPlayer1 || third.isPlayer2);
        (game->player1 == &first ? player1First : player2First) = true;
    }
    EXPECT_TRUE(player1First && player2First) << "the order never varied";
}

TEST_F(SpawningTest, TwoPlayersRespawnRestoresPlayerTwo) {
    // Replaces the Game from SetUp before any time has passed, so kStart still holds. The soldier
    // below is built on the new Game and must come after.
    makeGame(true);
    game->core.settings.values[kSettingMaxClients] = 2;
    Soldier p2(game.get());
    p2.isPlayer2 = true;
    p2.team = 1;
    p2.frags = 4;
    game->respawnQueue.push_back(p2);
    runUntil(kStart + 1500);
    ASSERT_EQ(game->soldiers.size(), 1u);
    EXPECT_EQ(game->player2, &game->soldiers.front());
    // A respawn brings back only its own role; the missing player one is not handed to it.
    EXPECT_EQ(game->player1, nullptr);
    EXPECT_EQ(game->soldiers.front().frags, 4);
}

}  // namespace
