// The connection states of the host's and the clients' sessions, driven
// message by message: each state is entered at the event that makes it, and
// the timeouts end a connection exactly at their limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/client_session.h"
#include "net/host_session.h"
#include "net/protocol.h"
#include "net/session_common.h"

using namespace net;

namespace {

// Sessions are driven here without any transport: each message is encoded and its bytes are handed
// straight to a session's received(). Time is just the number passed in, so the clock stands at
// kStart except where the timeout test passes a later value to update(). The client tests follow
// one session from connecting to its end and check the state together with the outcome. The host
// tests watch the state of single peers beside the host's own, which reaches Ended once no joined
// peer still owes an acknowledgement.
constexpr uint32_t kStart = 1000;

// Goes through encode(), so a test covers the client's reading of the bytes as well as its change
// of state. The buffer lives only until this call returns.
void deliver(ClientSession& client, const Message& message, uint32_t now = kStart) {
    const std::vector<uint8_t> bytes = encode(message);
    client.received(bytes.data(), bytes.size(), now);
}

// The peer is given separately because the bytes don't say who sent them; the tests announce it
// with peerConnected() first.
void deliver(HostSession& host, PeerId peer, const Message& message, uint32_t now = kStart) {
    const std::vector<uint8_t> bytes = encode(message);
    host.received(peer, bytes.data(), bytes.size(), now);
}

// Frames are numbered without gaps from first, so framesFrom(2, 1) holds frame 2 alone.
Frames framesFrom(uint32_t first, uint32_t count) {
    Frames f;
    for (uint32_t i = 0; i < count; ++i) {
        FrameEntry e;
        e.frame = first + i;
        e.delta = 16;
        f.frames.push_back(e);
    }
    return f;
}

Welcome welcomeToSlot(uint8_t slot) {
    Welcome w;
    w.slot = slot;
    return w;
}

TEST(ClientStates, FromConnectingThroughPlayingToTheEndsLastFrame) {
    ClientSession client("anna", kStart);
    EXPECT_EQ(client.state(), ClientState::Connecting);
    client.connected(kStart);
    EXPECT_EQ(client.state(), ClientState::Greeting);
    EXPECT_FALSE(client.welcomed());
    deliver(client, welcomeToSlot(1));
    EXPECT_EQ(client.state(), ClientState::Playing);
    EXPECT_TRUE(client.welcomed());
    deliver(client, framesFrom(0, 2));
    EXPECT_EQ(client.state(), ClientState::Playing);
    // The round ends after frame 2: the two frames are still to be played.
    deliver(client, End{EndReason::RoundOver, 2});
    // The End carries a count, not the number of the last frame: 2 covers frames 0 and 1, and
    // neither has been taken yet.
    EXPECT_EQ(client.state(), ClientState::Ending);
    FrameEntry f;
    ASSERT_TRUE(client.nextFrame(f));
    EXPECT_EQ(client.state(), ClientState::Ending);
    ASSERT_TRUE(client.nextFrame(f));
    // Taking the last owed frame is itself what ends the session; no update() or further message
    // is needed.
    EXPECT_EQ(client.state(), ClientState::Ended);
    EXPECT_TRUE(client.finished());
    EXPECT_EQ(client.outcome(), ClientOutcome::RoundOver);
    deliver(client, framesFrom(2, 1));  // beyond the end: not taken
    EXPECT_FALSE(client.nextFrame(f));
    EXPECT_EQ(client.state(), ClientState::Ended);
    EXPECT_TRUE(client.welcomed()) << "the welcome is not forgotten at the end";
}

// With frame 0 taken and an end count of 1 nothing is left to play, so the session goes from
// Playing to Ended on receipt and skips Ending.
TEST(ClientStates, AnEndAtTheFramesAlreadyPlayedEndsAtOnce) {
    ClientSession client("anna", kStart);
    client.connected(kStart);
    deliver(client, welcomeToSlot(1));
    deliver(client, framesFrom(0, 1));
    FrameEntry f;
    ASSERT_TRUE(client.nextFrame(f));
    deliver(client, End{EndReason::HostEnded, 1});
    EXPECT_EQ(client.state(), ClientState::Ended);
    EXPECT_EQ(client.outcome(), ClientOutcome::HostEnded);
}

// Each way out of a connection ends it at once, whatever state it was in.
TEST(ClientStates, EveryOtherOutcomeEndsTheConnection) {
    const struct {
        const char* name;
        bool welcome;
        // A plain function pointer, so the lambdas can't capture and get their client as the
        // argument.
        void (*act)(ClientSession&);
        ClientOutcome outcome;
    } cases[] = {
        {"refused: full", false, [](ClientSession& c) { deliver(c, Refuse{RefuseReason::Full}); },
         ClientOutcome::Full},
        {"refused: not hosting", false,
         [](ClientSession& c) { deliver(c, Refuse{RefuseReason::NotHosting}); },
         ClientOutcome::NoMatch},
        {"closed before the welcome", false, [](ClientSession& c) { c.disconnected(kStart); },
         ClientOutcome::NoMatch},
        {"closed while playing", true, [](ClientSession& c) { c.disconnected(kStart); },
         ClientOutcome::HostEnded},
        {"left", true, [](ClientSession& c) { c.leave(); }, ClientOutcome::Left},
        {"another world", true,
         [](ClientSession& c) {
             // The frame carries checksum 1 while the client is handed 2 to compare with it; the
             // mismatch gives OutOfSync.
             FrameEntry e;
             e.hasChecksum = true;
             e.checksum = 1;
             c.checkFrame(e, 2);
         },
         ClientOutcome::OutOfSync},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ClientSession client("anna", kStart);
        client.connected(kStart);
        // Decides whether act meets a client in Greeting or in Playing. The same disconnected()
        // call gives NoMatch in the first and HostEnded in the second.
        if (k.welcome) deliver(client, welcomeToSlot(1));
        k.act(client);
        EXPECT_EQ(client.state(), ClientState::Ended);
        EXPECT_EQ(client.outcome(), k.outcome);
        EXPECT_TRUE(client.wantsDisconnect());
    }
}

// Unanswered, a connection gives up at its limit and not a millisecond
// before: the transport's own wait, then the host's silence once connected.
TEST(ClientStates, AConnectionWithoutAWelcomeEndsAtItsLimit) {
    const struct {
        const char* name;
        bool connected;
        // Counted from kStart, when the client is made. Connecting in that same moment still
        // leaves the sum of both limits.
        uint32_t limit;
    } cases[] = {
        {"never connected", false, ClientSession::kConnectTimeoutMs},
        {"connected, never welcomed", true, ClientSession::kConnectTimeoutMs + kSilenceLimitMs},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ClientSession client("anna", kStart);
        if (k.connected) client.connected(kStart);
        const ClientState waiting = k.connected ? ClientState::Greeting : ClientState::Connecting;
        // The limit itself still counts as waiting; only one millisecond more ends it. Both
        // updates go to the same client, so the earlier time must come first.
        client.update(kStart + k.limit);
        EXPECT_EQ(client.state(), waiting);
        client.update(kStart + k.limit + 1);
        EXPECT_EQ(client.state(), ClientState::Ended);
        EXPECT_EQ(client.outcome(), ClientOutcome::NoMatch);
    }
}

TEST(HostStates, PeersAreGreetedJoinedAndToldTheEnd) {
    MatchStart start;
    start.humanSlots = 1;
    HostSession host(start, "host", kStart);
    EXPECT_EQ(host.state(), HostState::Playing);
    // Starts at a value other than the one expected below, so the check for Greeting can't pass
    // unless peerState() has written to it.
    PeerState peer = PeerState::Told;
    EXPECT_FALSE(host.peerState(1, peer)) << "no such peer yet";

    host.peerConnected(1, kStart);
    host.peerConnected(2, kStart);
    ASSERT_TRUE(host.peerState(1, peer));
    EXPECT_EQ(peer, PeerState::Greeting);
    deliver(host, 1, Hello{"ANNA"});
    ASSERT_TRUE(host.peerState(1, peer));
    EXPECT_EQ(peer, PeerState::Joined);
    ASSERT_TRUE(host.peerState(2, peer));
    EXPECT_EQ(peer, PeerState::Greeting) << "no hello from it yet";

    host.decideFrame(16, PlayerInput{}, nullptr, kStart);
    host.endMatch(EndReason::RoundOver, host.frameCount());
    // Only peer 1 holds the host in Ending; peer 2 never joined and isn't waited for.
    EXPECT_EQ(host.state(), HostState::Ending) << "anna has not been told";
    // A hello after the end is refused: that peer is gone.
    deliver(host, 2, Hello{"BOB"});
    EXPECT_FALSE(host.peerState(2, peer));
    // endMatch() alone leaves the peer Joined; it becomes Told when flush() runs.
    host.flush(kStart);
    ASSERT_TRUE(host.peerState(1, peer));
    EXPECT_EQ(peer, PeerState::Told);
    EXPECT_EQ(host.state(), HostState::Ending) << "told, not yet acknowledged";
    EXPECT_FALSE(host.endSettled());
    deliver(host, 1, EndAck{host.frameCount()});
    ASSERT_TRUE(host.peerState(1, peer));
    EXPECT_EQ(peer, PeerState::Acknowledged);
    EXPECT_EQ(host.state(), HostState::Ended);
    EXPECT_TRUE(host.endSettled());
}

// If the early EndAck were remembered, the host would count anna as settled and be Ended before
// she was told of the end.
TEST(HostStates, AnAcknowledgementBeforeTheEndIsNoAcknowledgement) {
    MatchStart start;
    HostSession host(start, "host", kStart);
    host.peerConnected(1, kStart);
    deliver(host, 1, Hello{"ANNA"});
    host.decideFrame(16, PlayerInput{}, nullptr, kStart);
    deliver(host, 1, EndAck{1});  // nothing was ended
    host.endMatch(EndReason::HostEnded, host.frameCount());
    PeerState peer = PeerState::Greeting;
    ASSERT_TRUE(host.peerState(1, peer));
    EXPECT_EQ(peer, PeerState::Joined);
    EXPECT_EQ(host.state(), HostState::Ending);
}

TEST(HostStates, AnEndWithNobodyJoinedIsEndedAtOnce) {
    MatchStart start;
    HostSession host(start, "host", kStart);
    host.peerConnected(1, kStart);  // greeting only: not owed the end
    host.endMatch(EndReason::HostEnded, 0);
    EXPECT_EQ(host.state(), HostState::Ended);
}

}  // namespace
