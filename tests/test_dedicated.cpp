// The dedicated server's parts that need no process: its input lines, its
// map rotation, the host session with no player of its own, and the server
// backend's sleep.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/dedicated.h"
#include "app/globals.h"
#include "game/game.h"
#include "net/host_session.h"
#include "net/protocol.h"
#include "platform/platform.h"
#include "platform/server/server_backend.h"
#include "soldier/soldier.h"
#include "test_support.h"

using namespace net;

namespace {

std::vector<std::string> feedText(ServerLineReader& reader, const std::string& text) {
    return reader.feed(text.data(), text.size());
}

}  // namespace

TEST(ServerInput, LinesAreCutAtNewlinesUpperCasedAndKeptAcrossReads) {
    ServerLineReader reader;
    EXPECT_TRUE(feedText(reader, "get a").empty());
    const std::vector<std::string> lines = feedText(reader, "i\r\nsay hi\n\nquit");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "GET AI");
    EXPECT_EQ(lines[1], "SAY HI");
    EXPECT_EQ(lines[2], "");
    const std::vector<std::string> last = feedText(reader, "\n");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0], "QUIT");
}

TEST(ServerInput, ALineOfTheLimitIsTakenAndOneByteMoreIsRefusedWhole) {
    const size_t limit = ServerLineReader::kMaxServerLineBytes;
    struct Case {
        size_t bytes;
        bool taken;
    };
    for (const Case c : {Case{limit - 1, true}, Case{limit, true}, Case{limit + 1, false},
                         Case{limit * 20, false}}) {
        ServerLineReader reader;
        const std::vector<std::string> lines =
            feedText(reader, std::string(c.bytes, 'x') + "\nget ai\n");
        ASSERT_EQ(lines.size(), 2u) << c.bytes;
        if (c.taken)
            EXPECT_EQ(lines[0], std::string(c.bytes, 'X')) << c.bytes;
        else
            EXPECT_EQ(lines[0], ServerLineReader::kLineTooLong) << c.bytes;
        // The next line is whole again.
        EXPECT_EQ(lines[1], "GET AI") << c.bytes;
    }
}

TEST(ServerMaps, TheFirstMapRepeatsUntilAListIsGivenThenTheListTurns) {
    MapRotation rotation("ARENA");
    EXPECT_EQ(rotation.current(), "ARENA");
    EXPECT_EQ(rotation.advance(), "ARENA");
    EXPECT_EQ(rotation.advance(), "ARENA");
    rotation.replace({});
    EXPECT_EQ(rotation.current(), "ARENA");
    rotation.replace({"A", "B", "C"});
    // The match being played keeps its map; the list follows it.
    EXPECT_EQ(rotation.current(), "ARENA");
    EXPECT_EQ(rotation.advance(), "A");
    EXPECT_EQ(rotation.advance(), "B");
    EXPECT_EQ(rotation.advance(), "C");
    EXPECT_EQ(rotation.advance(), "A");
    rotation.replace({"D"});
    EXPECT_EQ(rotation.current(), "A");
    EXPECT_EQ(rotation.advance(), "D");
    EXPECT_EQ(rotation.advance(), "D");
}

TEST(ServerSession, AHostThatDoesNotPlayHoldsSlotZeroWithNoHumanInIt) {
    uint32_t now = 1000;
    HostSession host(MatchStart{}, kServerName, now, false);
    EXPECT_FALSE(host.hostPlays());
    EXPECT_EQ(host.humans(), 0);
    EXPECT_TRUE(host.slotTaken(0));
    EXPECT_FALSE(host.hasPendingEvents());
    const FrameEntry first = host.decideFrame(16, PlayerInput{}, nullptr, now);
    EXPECT_TRUE(first.events.empty());
    EXPECT_TRUE(first.inputs.empty());

    host.peerConnected(1, now);
    const std::vector<uint8_t> hello = encode(Message{Hello{"ANNA"}});
    host.received(1, hello.data(), hello.size(), now);
    EXPECT_EQ(host.humans(), 1);
    EXPECT_TRUE(host.hasPendingEvents());
    EXPECT_EQ(host.slotName(1), "ANNA");
    const FrameEntry joined = host.decideFrame(16, PlayerInput{}, nullptr, now);
    ASSERT_EQ(joined.events.size(), 1u);
    EXPECT_EQ(joined.events[0].slot, 1);
    ASSERT_EQ(joined.inputs.size(), 1u);
    EXPECT_EQ(joined.inputs[0].slot, 1);
    EXPECT_FALSE(host.hasPendingEvents());

    // A host that plays counts itself and puts its own input in every frame.
    HostSession playing(MatchStart{}, "HOSTY", now);
    EXPECT_EQ(playing.humans(), 1);
    const FrameEntry own = playing.decideFrame(16, PlayerInput{}, nullptr, now);
    ASSERT_EQ(own.inputs.size(), 1u);
    EXPECT_EQ(own.inputs[0].slot, 0);
}

TEST(ServerBackend, TheSleepEndsWhenInputArrivesAndNotBefore) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int watched[2] = {-1, fds[0]};
    // Nothing to read: the wait times out with no bit set.
    EXPECT_EQ(server::waitForInput(watched, 2, 0), 0u);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    // Readable: the second descriptor's bit, at once however long the limit.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(server::waitForInput(watched, 2, 60000), 2u);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    close(fds[1]);
    close(fds[0]);
}

namespace {

class SeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        game = std::make_unique<Game>(0, false, platform::clockMs());
        game->setMapSize(800, 600);
        game->core.settings.values[kSettingMaxClients] = 3;
    }
    void TearDown() override {
        game.reset();
        freshProgram();
    }
    Soldier& addBot(int number) {
        game->soldiers.emplace_back(game.get());
        Soldier& s = game->soldiers.back();
        s.number = number;
        return s;
    }
    std::vector<int> numbers() const {
        std::vector<int> out;
        for (const Soldier& s : game->soldiers) out.push_back(s.number);
        for (const Soldier& s : game->respawnQueue) out.push_back(-s.number);
        return out;
    }
    std::unique_ptr<Game> game;
};

}  // namespace

// A joiner takes a bot's place only when every place is taken, a bot waiting
// to respawn first, then the oldest on the map; never a human's.
TEST_F(SeatTest, AJoinerTakesABotsPlaceOnlyInAFullMatch) {
    game->player1 = &addBot(1);
    game->player1->isPlayer1 = true;
    addBot(2);
    game->joinSlot(1);  // two of three places: the next soldier is this one's
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2}));

    addBot(3);
    game->respawnQueue.push_back(Soldier(game.get()));
    game->respawnQueue.back().number = 4;
    game->core.settings.values[kSettingMaxClients] = 4;
    game->joinSlot(2);  // full, and slot 1 is still waiting too: two bots go
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(game->humans[2].joined);
}

TEST_F(SeatTest, HumansHoldingEveryPlaceLeaveTheJoinerWatchingUntilOneLeaves) {
    game->player1 = &addBot(1);
    game->player1->isPlayer1 = true;
    Soldier& anna = addBot(2);
    Soldier& bob = addBot(3);
    // Seated already, as spawning seats them.
    game->humans[1].joined = game->humans[2].joined = true;
    game->humans[1].soldier = &anna;
    anna.humanSlot = 1;
    game->humans[2].soldier = &bob;
    bob.humanSlot = 2;
    game->joinSlot(3);
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(game->slotHasSoldier(3));
    game->leaveSlot(1);  // ANNA's soldier is a bot now, and leaves for slot 3
    EXPECT_EQ(numbers(), (std::vector<int>{1, 3}));
    EXPECT_FALSE(game->humans[1].joined);
}

// A player back in their slot within 60 s of match time takes over the bot
// their soldier became, frags and deaths and all, on the map or waiting to
// respawn; a moment later it stays a bot and a new soldier is theirs.
TEST_F(SeatTest, APlayerBackWithinAMinuteGetsTheirSoldierBack) {
    struct Case {
        uint32_t away;
        bool queued;
        bool back;
    };
    for (const Case c :
         {Case{0, false, true}, Case{kRejoinMs, false, true}, Case{kRejoinMs + 1, false, false},
          Case{kRejoinMs, true, true}, Case{kRejoinMs + 1, true, false}}) {
        game.reset();
        game = std::make_unique<Game>(0, false, platform::clockMs());
        game->setMapSize(800, 600);
        game->core.settings.values[kSettingMaxClients] = 4;
        game->player1 = &addBot(1);
        game->player1->isPlayer1 = true;
        Soldier& anna = addBot(2);
        anna.frags = 5;
        anna.deaths = 2;
        game->humans[1].joined = true;
        game->humans[1].soldier = &anna;
        anna.humanSlot = 1;
        if (c.queued) {
            game->releaseHuman(&anna);
            game->respawnQueue.push_back(anna);
            game->soldiers.pop_back();
        }
        game->core.clock = 100000;
        game->leaveSlot(1);
        game->core.clock += c.away;
        game->joinSlot(1);
        const Soldier* back = nullptr;
        for (const Soldier& s : game->soldiers)
            if (s.number == 2) back = &s;
        for (const Soldier& s : game->respawnQueue)
            if (s.number == 2) back = &s;
        ASSERT_NE(back, nullptr) << c.away;
        EXPECT_EQ(back->humanSlot, c.back ? 1 : -1) << c.away << " " << c.queued;
        EXPECT_EQ(back->frags, 5);
        EXPECT_EQ(game->humans[1].soldier, c.back && !c.queued ? back : nullptr) << c.away;
        EXPECT_EQ(game->slotHasSoldier(1), c.back) << c.away;
    }
}
