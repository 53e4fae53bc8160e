// Online matches without a network: the packet codec, and the host's and the
// clients' sessions joined by the loopback transport, each side folding the
// frames it simulates into a stand-in world (a hash of every frame), so that
// "in sync" means the same frames in the same order on every peer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/client_session.h"
#include "net/enet_link.h"
#include "net/host_session.h"
#include "net/loopback.h"
#include "net/protocol.h"

using namespace net;

namespace {

// One pass moves the clock by this much and simulates one frame of the same length, so passes
// times 16 gives milliseconds.
constexpr uint16_t kFrameMs = 16;

// The stand-in world: a hash over every frame simulated.
struct FakeWorld {
    // The usual start value of the 32-bit FNV-1a hash. It depends on order, so the same frames in
    // another order give another world.
    uint32_t hash = 2166136261u;
    uint32_t frames = 0;
    // Feeds the four bytes in from the lowest up, so the result is the same on machines of either
    // byte order.
    void add(uint32_t v) {
        for (int i = 0; i < 4; ++i) hash = (hash ^ uint8_t(v >> (8 * i))) * 16777619u;
    }
    // Takes in frame number, length, events and inputs, each in the order given. Names, settings,
    // aims and the checksum stay out, so a difference in those alone would not show in the hash.
    void step(const FrameEntry& f) {
        add(f.frame);
        add(f.delta);
        for (const SlotEvent& e : f.events) add(uint32_t(e.kind) << 8 | e.slot);
        for (const SlotInput& s : f.inputs) {
            add(s.slot);
            add(s.input.buttons);
            // Only the first eventCount entries are in use.
            for (int i = 0; i < s.input.eventCount; ++i) add(s.input.events[i]);
        }
        ++frames;
    }
};

// An input with buttons held and no key messages; bits above the lowest eight are dropped.
PlayerInput held(uint16_t bits) {
    PlayerInput in;
    in.buttons = uint8_t(bits);
    return in;
}

// One player's side: its end of the wire, its session and the world it has simulated. The end
// belongs to the hub, the session to this struct.
struct Client {
    LoopbackEnd* end = nullptr;
    std::unique_ptr<ClientSession> session;
    FakeWorld world;
    bool corrupt = false;  // adds one to its checksum: a world that differs
    // The buttons sent with every pass until a test changes them.
    uint16_t keys = 0;
    // The host frame at which each submitted input was applied to this slot.
    std::vector<std::pair<uint32_t, uint16_t>> sent;  // (tag frame, keys)
};

// A host and its clients over the loopback hub, run frame by frame at 16 ms.
struct Match {
    LoopbackHub hub;
    std::unique_ptr<HostSession> host;
    FakeWorld hostWorld;
    // The entry for zero frames makes index n the world after n frames, so that a client some
    // frames behind can still be compared with the host as it was then.
    std::vector<uint32_t> hostHashes{FakeWorld{}.hash};  // after 0, 1, 2... frames
    std::vector<std::unique_ptr<Client>> clients;
    // Frame n is decided at 1000 + (n + 1) * 16, since the clock moves before the host does; the
    // test of the silent client counts back with this.
    uint32_t now = 1000;

    // The values given here are the ones a client must later find in its welcome.
    Match() {
        MatchStart start;
        start.mapBytes = {1, 2, 3, 4};
        start.settings.values[kSettingFragLimit] = 9;
        start.randomState = 77;
        start.humanSlots = 1;
        host = std::make_unique<HostSession>(start, "host", now);
    }

    // Only connects; the welcome and the slot come with later passes. The reference stays good
    // while others join, because the vector holds pointers and not the clients themselves.
    Client& join(const std::string& name) {
        auto c = std::make_unique<Client>();
        c->end = &hub.connect();
        c->session = std::make_unique<ClientSession>(name, now);
        clients.push_back(std::move(c));
        return *clients.back();
    }

    // One pass: the host decides and simulates one frame; each client sends
    // its input and simulates every frame it has.
    void pass(bool hostRuns = true) {
        now += kFrameMs;
        // Packets due by now become available before either side looks for them.
        hub.advance(now);
        const Transport h = hub.host().transport();
        // Inputs that have arrived are taken in before the frame is decided, or they would miss it
        // by one pass.
        pumpHost(*host, h, now);
        if (hostRuns) {
            const FrameEntry& f = host->decideFrame(kFrameMs, held(1), nullptr, now);
            hostWorld.step(f);
            hostHashes.push_back(hostWorld.hash);
            // The checksum covers the world after the frame, so it can be given only once the
            // frame has been simulated.
            if (f.frame % kChecksumEveryFrames == 0) host->setChecksum(f.frame, hostWorld.hash);
            host->flush(now);
            // The second pump hands over what deciding and flushing have queued; otherwise it
            // would wait for the next pass.
            pumpHost(*host, h, now);
        }
        for (auto& c : clients) {
            const Transport t = c->end->transport();
            // First takes in what the host has sent, so that the input below is tagged with fresh
            // knowledge of the host's frame.
            pumpClient(*c->session, t, now);
            c->session->submitInput(held(c->keys), now);
            FrameEntry f;
            // Runs every frame at hand and not just one, which is how a late client catches up
            // with hundreds of frames in a pass.
            while (c->session->nextFrame(f)) {
                c->world.step(f);
                // Comes after the step because the hash must include this frame, just as the
                // host's does.
                c->session->checkFrame(f, c->world.hash + (c->corrupt ? 1 : 0));
            }
            pumpClient(*c->session, t, now);
            // Left to the end, after the pump, so that a last message can still go out before the
            // line is closed.
            if (c->session->wantsDisconnect()) t.disconnect(t.self, 0);
        }
    }
    // With hostRuns false no new frames are decided; the passes only let packets arrive and time
    // go by.
    void run(int passes, bool hostRuns = true) {
        for (int i = 0; i < passes; ++i) pass(hostRuns);
    }
    // The client's world is the host's as it stood after the same frames,
    // and it is at most `behind` frames behind.
    ::testing::AssertionResult inSync(const Client& c, uint32_t behind = 2) const {
        // Written as a sum because the unsigned difference would wrap if the client were level
        // with the host.
        if (c.world.frames + behind < hostWorld.frames)
            return ::testing::AssertionFailure()
                   << c.world.frames << " of " << hostWorld.frames << " frames";
        if (c.world.hash != hostHashes[c.world.frames])
            return ::testing::AssertionFailure()
                   << "a different world after " << c.world.frames << " frames";
        return ::testing::AssertionSuccess();
    }
};

// Uses values that a careless codec would spoil: a random state wider than 32 bits, a negative
// setting, a map of 3000 bytes, slot bits above the eighth and an aim at the 16-bit limit.
TEST(NetProtocol, EveryMessageComesBackAsItWasSent) {
    FrameEntry f;
    f.frame = 41;
    f.delta = 17;
    f.hasChecksum = true;
    f.checksum = 0xDEADBEEF;
    f.events = {{SlotEventKind::Join, 3, "ANNA"}, {SlotEventKind::Leave, 5, "BOB"}};
    PlayerInput in;
    in.buttons = kButtonLeft | kButtonFire;
    in.eventCount = 2;
    in.events[0] = kEventWeapon1 + 2;
    in.events[1] = kEventDropJetpack;
    PlayerInput aimed = held(7);
    aimed.aiming = true;
    aimed.aimX = 1234;
    aimed.aimY = 65535;
    f.inputs = {{0, in}, {3, aimed}};
    FrameEntry g = f;
    // Must be 42 after 41, since a packet whose frames do not follow each other is refused.
    g.frame = 42;
    g.hasChecksum = false;

    Welcome w;
    w.slot = 4;
    w.start.randomState = 0x123456789ABCull;
    w.start.mapBytes = std::vector<uint8_t>(3000, 0xAB);
    w.start.settings.values[kSettingMaxClients] = -4;
    w.start.startClock = 99;
    w.start.humanSlots = 0x801;
    g.hasSettings = true;
    g.settings.values[kSettingAi] = 1;
    w.players = {{0, "HOST"}, {2, "X"}};

    const std::vector<Message> messages = {Refuse{RefuseReason::Full},
                                           Hello{"ANNA"},
                                           w,
                                           Input{7, {InputAt{99, in}, InputAt{100, held(3)}}},
                                           Frames{{f, g}},
                                           End{EndReason::RoundOver, 3600},
                                           Ping{5},
                                           Pong{6},
                                           OutOfSync{60}};
    for (const Message& m : messages) {
        const std::vector<uint8_t> bytes = encode(m);
        const Decoded d = decode(bytes.data(), bytes.size());
        ASSERT_EQ(d.status, DecodeStatus::Ok) << "type " << m.index() << ": " << d.why;
        ASSERT_EQ(d.message.index(), m.index());
        // Encoding what was decoded gives the same bytes: nothing was lost.
        EXPECT_EQ(encode(d.message), bytes) << "type " << m.index();
    }
    // Comparing bytes cannot notice a field that encode leaves out both times, so some fields are
    // also compared with what went in.
    const Decoded d = decode(encode(Frames{{f, g}}).data(), encode(Frames{{f, g}}).size());
    const Frames& back = std::get<Frames>(d.message);
    EXPECT_EQ(back.frames[0].events[0].name, "ANNA");
    EXPECT_TRUE(back.frames[0].inputs[0].input == in);
    EXPECT_TRUE(back.frames[0].inputs[1].input == aimed);
    // Equality must look at the aim as well: both inputs hold the same buttons and only one is
    // aiming.
    EXPECT_FALSE(back.frames[0].inputs[1].input == held(7));
    EXPECT_EQ(back.frames[1].settings.values[kSettingAi], 1);
    EXPECT_EQ(back.frames[0].checksum, 0xDEADBEEFu);
}

// Takes the packet by value, so the caller's stays whole. The offset must lie inside it: 0 is the
// first magic byte, 2 the version, 3 the type and 4 the lowest byte of the length.
std::vector<uint8_t> patched(std::vector<uint8_t> b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}

// Builds the header of eight bytes by hand: two of magic, version, type, and the payload's length
// with the lowest byte first. With a correct header the fault can lie only in the payload, even
// one that encode would not produce.
std::vector<uint8_t> withPayload(MessageType type, std::vector<uint8_t> payload) {
    std::vector<uint8_t> b = {kMagic0, kMagic1, kProtocolVersion, uint8_t(type)};
    const uint32_t n = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(n >> (8 * i)));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Each packet is right except for one thing, so the status tells which check stopped it. Faults in
// the header have their own status, and those inside a payload come back as Damaged with a reason
// in words.
TEST(NetProtocol, BrokenPacketsAreRefusedWithTheirReason) {
    const std::vector<uint8_t> hello = encode(Hello{"ANNA"});
    std::vector<uint8_t> longer = hello;
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DecodeStatus status;
    };
    // A few worked out: the payload for ANNA is 5 bytes, so a length of 200 goes beyond them; a
    // name length of 16 is one over the limit; and the bytes 0xE9, 3 are 0x03E9 = 1001 ms.
    const std::vector<Case> cases = {
        {"empty", {}, DecodeStatus::TooShort},
        {"half a header", {kMagic0, kMagic1, kProtocolVersion}, DecodeStatus::TooShort},
        {"another magic", patched(hello, 0, 'X'), DecodeStatus::NotOurs},
        {"another version", patched(hello, 2, kProtocolVersion + 1), DecodeStatus::OtherVersion},
        {"length beyond the bytes", patched(hello, 4, 200), DecodeStatus::WrongLength},
        {"bytes beyond the length", longer, DecodeStatus::WrongLength},
        {"unknown type", patched(hello, 3, 77), DecodeStatus::UnknownType},
        {"name longer than 15",
         withPayload(MessageType::Hello, {16, 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
                                          'A', 'A', 'A', 'A', 'A'}),
         DecodeStatus::Damaged},
        {"lower-case name", withPayload(MessageType::Hello, {1, 'a'}), DecodeStatus::Damaged},
        {"empty name", withPayload(MessageType::Hello, {0}), DecodeStatus::Damaged},
        {"map larger than its bytes",
         withPayload(MessageType::Welcome, {1, 0xFF, 0xFF, 0, 0, 1, 2}), DecodeStatus::Damaged},
        {"slot 12", withPayload(MessageType::Welcome, {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         DecodeStatus::Damaged},
        {"65535 frames in 2 bytes", withPayload(MessageType::Frames, {0xFF, 0xFF}),
         DecodeStatus::Damaged},
        {"no frames", withPayload(MessageType::Frames, {0, 0}), DecodeStatus::Damaged},
        {"inputs out of order",
         withPayload(MessageType::Frames,
                     {1, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 2, 3, 0, 0, 1, 0, 0}),
         DecodeStatus::Damaged},
        {"nine key messages", withPayload(MessageType::Input, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                                                               9, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
         DecodeStatus::Damaged},
        {"an unknown key message",
         withPayload(MessageType::Input, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 9}),
         DecodeStatus::Damaged},
        {"no inputs", withPayload(MessageType::Input, {0, 0, 0, 0, 0}), DecodeStatus::Damaged},
        {"nine inputs", withPayload(MessageType::Input, {0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0}),
         DecodeStatus::Damaged},
        {"unknown frame flags",
         withPayload(MessageType::Frames, {1, 0, 0, 0, 0, 0, 16, 0, 0, 0, 4, 0, 0}),
         DecodeStatus::Damaged},
        {"a frame of 1001 ms",
         withPayload(MessageType::Frames, {1, 0, 0, 0, 0, 0, 0xE9, 3, 0, 0, 0, 0, 0}),
         DecodeStatus::Damaged},
        {"unknown refusal", withPayload(MessageType::Refuse, {9}), DecodeStatus::Damaged},
        {"input cut short", withPayload(MessageType::Input, {1, 2, 3}), DecodeStatus::Damaged},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(int(d.status), int(c.status)) << c.what;
        if (c.status == DecodeStatus::Damaged) {
            EXPECT_STRNE(d.why, "") << c.what;
        }
    }
    // Frames must follow each other.
    FrameEntry a, b;
    // Frame 6 is missing. The encoder packs the pair as it is, and the decoder must notice.
    a.frame = 5;
    b.frame = 7;
    const std::vector<uint8_t> gap = encode(Frames{{a, b}});
    EXPECT_EQ(decode(gap.data(), gap.size()).status, DecodeStatus::Damaged);
}

// Spaces at the ends go, letters become upper case, and a name with nothing printable left becomes
// PLAYER. The cut falls after 15 characters, even in the middle of a word.
TEST(NetProtocol, NamesAreUpperCasePrintableAndAtMostFifteen) {
    EXPECT_EQ(cleanName("anna"), "ANNA");
    EXPECT_EQ(cleanName(""), "PLAYER");
    EXPECT_EQ(cleanName("  \x01\x7f "), "PLAYER");
    EXPECT_EQ(cleanName("a very long name indeed"), "A VERY LONG NAM");
    EXPECT_EQ(cleanName(" x "), "X");
}

// Without a colon the default port is used. Once there is a colon, a number from 1 to 65535 must
// follow with nothing after it, and the part before it must not be empty.
TEST(NetAddress, AddressesSplitIntoHostAndPort) {
    std::string a;
    uint16_t p = 0;
    EXPECT_TRUE(splitAddress("127.0.0.1", a, p));
    EXPECT_EQ(a, "127.0.0.1");
    EXPECT_EQ(p, kDefaultPort);
    EXPECT_TRUE(splitAddress("LOCALHOST:24750", a, p));
    EXPECT_EQ(a, "LOCALHOST");
    EXPECT_EQ(p, 24750);
    EXPECT_FALSE(splitAddress("127.0.0.1:", a, p));
    EXPECT_FALSE(splitAddress("127.0.0.1:0", a, p));
    EXPECT_FALSE(splitAddress("127.0.0.1:65536", a, p));
    EXPECT_FALSE(splitAddress("127.0.0.1:12a", a, p));
    EXPECT_FALSE(splitAddress(":24726", a, p));
}

TEST(NetLockstep, HostAndTwoClientsSimulateTheSameFrames) {
    Match m;
    Client& a = m.join("anna");
    Client& b = m.join("bob");
    // Each client holds a different button, so the host's record can show whose input went to
    // which slot.
    a.keys = 0x10;
    b.keys = 0x20;
    m.run(600);
    ASSERT_TRUE(a.session->welcomed());
    EXPECT_EQ(a.session->welcome().start.randomState, 77u);
    EXPECT_EQ(a.session->welcome().start.mapBytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(a.session->welcome().start.settings.values[kSettingFragLimit], 9);
    EXPECT_NE(a.session->slot(), b.session->slot());
    // The host's own player counts as well, next to the two clients.
    EXPECT_EQ(m.host->humans(), 3);
    EXPECT_EQ(m.host->takeNotices(), (std::vector<std::string>{"ANNA JOINED", "BOB JOINED"}));

    // The match is to end after the frames decided so far. The host decides no more, and the five
    // passes only deliver the rest, so both clients must then stand at exactly the host's frame.
    m.host->endMatch(EndReason::RoundOver, m.host->frameCount());
    m.host->flush(m.now);
    m.run(5, false);
    for (Client* c : {&a, &b}) {
        EXPECT_TRUE(c->session->finished());
        EXPECT_EQ(c->session->outcome(), ClientOutcome::RoundOver);
        EXPECT_EQ(c->world.frames, m.hostWorld.frames);
        EXPECT_EQ(c->world.hash, m.hostWorld.hash);
    }
    // The clients' keys reached the host: their slots held them.
    const FrameEntry& last = m.host->record().back();
    bool sawA = false, sawB = false;
    for (const SlotInput& s : last.inputs) {
        if (s.slot == a.session->slot()) sawA = s.input.buttons == 0x10;
        if (s.slot == b.session->slot()) sawB = s.input.buttons == 0x20;
    }
    EXPECT_TRUE(sawA);
    EXPECT_TRUE(sawB);
}

// The late client arrives after 900 frames, or 14.4 s, and must simulate all of them from the
// start to reach the same hash. Only then can it be at most two frames behind after 60 passes.
TEST(NetLockstep, ALateJoinerFastForwardsThroughTheRecordSoFar) {
    Match m;
    Client& a = m.join("anna");
    m.run(900);
    Client& late = m.join("late");
    m.run(60);
    EXPECT_TRUE(late.session->welcomed());
    EXPECT_TRUE(m.inSync(late));
    EXPECT_TRUE(m.inSync(a));
    // Its join is an event of the record, at the frame after its welcome.
    int joins = 0;
    for (const FrameEntry& f : m.host->record())
        for (const SlotEvent& e : f.events)
            if (e.kind == SlotEventKind::Join && e.name == "LATE") {
                ++joins;
                // Frames 0 to 899 were decided before it connected, so its join cannot be in one
                // of them.
                EXPECT_GT(f.frame, 899u);
            }
    // The join must be in the record exactly once, or every peer would seat the player twice.
    EXPECT_EQ(joins, 1);
}

TEST(NetLockstep, ASilentClientIsDroppedAfterFiveSecondsAndTheMatchGoesOn) {
    Match m;
    Client& a = m.join("anna");
    Client& b = m.join("bob");
    m.run(100);
    // Kept now, while the client is still in the match; its leave event and the freed slot are
    // looked up by it later.
    const int bSlot = b.session->slot();
    // Connections are numbered from 1 in the order of joining, so 2 is bob.
    m.hub.sever(2);  // killed: nobody says goodbye
    const uint32_t cut = m.now;
    m.run(400);  // 6.4 s
    EXPECT_EQ(m.host->humans(), 2);
    uint32_t leftAt = 0;
    for (const FrameEntry& f : m.host->record())
        for (const SlotEvent& e : f.events)
            if (e.kind == SlotEventKind::Leave && e.slot == bSlot) leftAt = f.frame;
    // Still zero if no leave event was found.
    ASSERT_GT(leftAt, 0u);
    // Dropped after 5 s of silence, not before and not much after.
    const uint32_t leftTime = 1000 + (leftAt + 1) * kFrameMs;
    // Turns the frame back into clock time: the frame after n earlier ones is decided n + 1 passes
    // past 1000. The upper bound of 100 ms is about six passes.
    EXPECT_GE(leftTime - cut, kSilenceLimitMs);
    EXPECT_LE(leftTime - cut, kSilenceLimitMs + 100);
    EXPECT_FALSE(m.host->slotTaken(bSlot));
    EXPECT_TRUE(m.inSync(a));
    EXPECT_EQ(a.session->outcome(), ClientOutcome::None);
    const std::vector<std::string> notices = m.host->takeNotices();
    EXPECT_EQ(notices.back(), "BOB LEFT");
}

// Leaving goes by a message and then a closed line, so the host frees the slot within five passes
// and need not wait for the silence limit. The other client must go on undisturbed.
TEST(NetLockstep, AClientThatLeavesLeavesAlone) {
    Match m;
    Client& a = m.join("anna");
    Client& b = m.join("bob");
    m.run(60);
    const int aSlot = a.session->slot();
    a.session->leave();
    m.run(5);
    EXPECT_TRUE(a.session->finished());
    EXPECT_EQ(a.session->outcome(), ClientOutcome::Left);
    // A player who left of his own accord is told nothing.
    EXPECT_EQ(outcomeText(ClientOutcome::Left, "", 0), "");
    EXPECT_EQ(m.host->humans(), 2);
    EXPECT_EQ(m.host->takeNotices().back(), "ANNA LEFT");
    EXPECT_FALSE(m.host->slotTaken(aSlot));
    m.run(60);
    EXPECT_TRUE(m.inSync(b));
    EXPECT_EQ(b.session->outcome(), ClientOutcome::None);
}

TEST(NetLockstep, AClientWhoseHostFallsSilentEndsAfterFiveSeconds) {
    Match m;
    Client& a = m.join("anna");
    m.run(100);
    m.hub.sever(1);  // the host's process is gone: nothing comes back
    m.run(300);      // 4.8 s
    EXPECT_EQ(a.session->outcome(), ClientOutcome::None);
    // 320 ms more makes 5120 ms in all, just past the limit of 5000.
    m.run(20);
    EXPECT_EQ(a.session->outcome(), ClientOutcome::HostEnded);
    EXPECT_TRUE(a.session->finished());
    EXPECT_EQ(outcomeText(a.session->outcome(), "", 0), "THE HOST ENDED THE MATCH");
}

// The host holds one of the 12 slots, so 11 clients fit and the twelfth to connect is the
// thirteenth human. A refusal must leave the others as they are.
TEST(NetLockstep, TheThirteenthHumanHearsTheMatchIsFull) {
    Match m;
    for (int i = 0; i < 12; ++i) m.join("p" + std::to_string(i));
    m.run(10);
    EXPECT_EQ(m.host->humans(), 12);
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(m.clients[size_t(i)]->session->welcomed());
    ClientSession& last = *m.clients[11]->session;
    EXPECT_FALSE(last.welcomed());
    EXPECT_EQ(last.outcome(), ClientOutcome::Full);
    EXPECT_EQ(outcomeText(last.outcome(), "", 0), "THE MATCH IS FULL");
}

TEST(NetLockstep, AnotherVersionIsRefusedPlainly) {
    Match m;
    // A bare connection without a session, so that the test can write the packets itself.
    LoopbackEnd& stranger = m.hub.connect();
    m.run(1);
    std::vector<uint8_t> hello = encode(Hello{"OLD"});
    // The version is the third byte; the rest remains a proper hello, so only the version can be
    // the cause of the refusal.
    hello[2] = kProtocolVersion + 1;
    const Transport t = stranger.transport();
    t.send(t.self, Outgoing{0, true, hello});
    m.run(2);
    // Not connected to the hub; it is handed the host's answer below to see what a player would be
    // told.
    ClientSession client("x", m.now);
    LinkEvent e;
    bool refused = false;
    while (t.poll(t.self, e))
        if (e.kind == LinkEvent::Kind::Received) {
            const Decoded d = decode(e.bytes.data(), e.bytes.size());
            // The refusal itself must be readable here, or the peer could not learn the reason.
            ASSERT_EQ(d.status, DecodeStatus::Ok);
            refused = std::get<Refuse>(d.message).reason == RefuseReason::OtherVersion;
            client.received(e.bytes.data(), e.bytes.size(), m.now);
        }
    EXPECT_TRUE(refused);
    EXPECT_EQ(client.outcome(), ClientOutcome::OtherVersion);
    EXPECT_EQ(outcomeText(client.outcome(), "", 0), "THE HOST RUNS ANOTHER VERSION");
    // A client hearing a host of another version says the same.
    ClientSession c2("y", m.now);
    std::vector<uint8_t> w = encode(Welcome{});
    w[2] = kProtocolVersion + 1;
    c2.received(w.data(), w.size(), m.now);
    EXPECT_EQ(c2.outcome(), ClientOutcome::OtherVersion);
}

TEST(NetLockstep, HostilePacketsNeitherCrashNorChangeTheMatch) {
    Match m;
    Client& a = m.join("anna");
    LoopbackEnd& hostile = m.hub.connect();
    const Transport t = hostile.transport();
    m.run(30);
    uint32_t seed = 5;
    // A small generator with a fixed seed, so that the same garbage is sent in every run. It uses
    // the bits from 16 up because the lowest bits of such a generator repeat quickly.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 16);
    };
    // Garbage, then well-formed packets the host never takes from a client.
    for (int i = 0; i < 40; ++i) {
        // Lengths run from 0 to 63, so an empty packet is possible too.
        std::vector<uint8_t> junk(size_t(next() % 64));
        for (uint8_t& b : junk) b = next();
        t.send(t.self, Outgoing{0, true, junk});
    }
    t.send(t.self, Outgoing{0, true, encode(Frames{{FrameEntry{}}})});
    t.send(t.self, Outgoing{0, true, encode(Input{0, {InputAt{5, held(3)}}})});  // before any hello
    m.run(30);
    // Unwanted packets are counted and a peer that keeps sending them is cut off.
    for (int i = 0; i < 100; ++i) t.send(t.self, Outgoing{0, true, {1, 2, 3}});
    m.run(30);
    EXPECT_GE(m.host->droppedPackets(), 40u);
    // Only the host and anna: nothing the third connection sent has won it a slot.
    EXPECT_EQ(m.host->humans(), 2);
    LinkEvent e;
    bool cutOff = false;
    while (t.poll(t.self, e)) cutOff |= e.kind == LinkEvent::Kind::Disconnected;
    EXPECT_TRUE(cutOff);
    EXPECT_TRUE(m.inSync(a));
    EXPECT_EQ(a.session->outcome(), ClientOutcome::None);
}

// Being well formed does not help: of 2000 pings at once some 1400 are over the limit. The sender
// loses its place, which leaves the host as the only human.
TEST(NetLockstep, AFloodIsCutOffByTheRateLimit) {
    Match m;
    Client& a = m.join("anna");
    m.run(10);
    // 2000 well-formed pings in one pass: far past the 600 a peer may send at once.
    const Transport t = a.end->transport();
    for (int i = 0; i < 2000; ++i) t.send(t.self, Outgoing{0, true, encode(Ping{1})});
    m.run(3);
    EXPECT_EQ(m.host->humans(), 1);
    EXPECT_GT(m.host->droppedPackets(), 1000u);
}

TEST(NetLockstep, ADifferentWorldIsReportedAtItsFrame) {
    Match m;
    Client& a = m.join("anna");
    m.run(30);
    // Switched on only after 30 frames, so any earlier checksum agreed and the difference must be
    // found later than frame 29.
    a.corrupt = true;
    m.run(100);
    EXPECT_EQ(a.session->outcome(), ClientOutcome::OutOfSync);
    // Only these frames carry a checksum, so a difference is noticed at the next of them and not
    // at the frame where it began.
    EXPECT_EQ(a.session->outOfSyncFrame() % kChecksumEveryFrames, 0u);
    EXPECT_GT(a.session->outOfSyncFrame(), 29u);
    // The client tells the host as well, and both must name the same frame.
    EXPECT_EQ(m.host->takeOutOfSyncReport(), int64_t(a.session->outOfSyncFrame()));
    char expected[64];
    std::snprintf(expected, sizeof expected, "OUT OF SYNC WITH THE HOST AT FRAME %u",
                  unsigned(a.session->outOfSyncFrame()));
    EXPECT_EQ(outcomeText(ClientOutcome::OutOfSync, "", a.session->outOfSyncFrame()), expected);
}

// With 80 ms each way the input delay covers the round trip, and the host
// applies every input at the frame it was meant for.
TEST(NetLockstep, TheInputDelayFollowsTheRoundTrip) {
    struct Case {
        uint32_t oneWayMs;
        int minDelay, maxDelay;
    };
    // Delays are in frames of 16 ms. With 80 ms each way the round trip is at least 160 ms, or 10
    // frames, so the delay must be above that.
    for (const Case c : {Case{0, 2, 5}, Case{80, 11, 16}}) {
        Match m;
        m.hub.delayMs = c.oneWayMs;
        Client& a = m.join("anna");
        // Gives the measured round trip time to settle before it is relied on.
        m.run(200);
        // Change the keys once and find the frame at which the host applied them.
        a.keys = 0x40;
        // Read before the pass that sends the new keys, so the distance to the applied frame
        // includes all of the wait.
        const uint32_t pressedAtHostFrame = m.host->frameCount();
        m.run(1);
        // Read straight after the one pass that first sent the new keys, so this is the frame
        // those keys were meant for.
        const uint32_t tag = a.session->lastInputFrame();
        m.run(60);
        // Each hop of the loopback takes one pass (16 ms) on top of its delay.
        const uint32_t rtt = a.session->roundTripMs();
        EXPECT_GE(rtt, 2 * c.oneWayMs) << c.oneWayMs;
        // For 80 ms the bound is 160 + 32 = 192 ms.
        EXPECT_LE(rtt, 2 * c.oneWayMs + 2 * kFrameMs) << c.oneWayMs;
        const int delay = a.session->inputDelay();
        EXPECT_GE(delay, c.minDelay) << c.oneWayMs;
        EXPECT_LE(delay, c.maxDelay) << c.oneWayMs;
        uint32_t appliedAt = 0;
        for (const FrameEntry& f : m.host->record())
            for (const SlotInput& s : f.inputs)
                if (appliedAt == 0 && s.slot == a.session->slot() && s.input.buttons == 0x40)
                    appliedAt = f.frame;
        ASSERT_GT(appliedAt, 0u) << c.oneWayMs;
        // Being equal shows that the input came in time; a late one would be applied at a later
        // frame than its tag.
        EXPECT_EQ(appliedAt, tag) << "applied late with " << c.oneWayMs << " ms each way";
        EXPECT_LE(appliedAt - pressedAtHostFrame, uint32_t(delay + 1)) << c.oneWayMs;
        // A client cannot be closer than the wire allows, so for 80 ms it may be 160 / 16 + 2 = 12
        // frames behind.
        EXPECT_TRUE(m.inSync(a, 2 * c.oneWayMs / kFrameMs + 2)) << c.oneWayMs;
    }
}

// Lost unreliable packets (pings) and delayed reliable ones change nothing
// but the timing.
TEST(NetLockstep, DelayAndLossKeepTheMatchInSync) {
    Match m;
    m.hub.delayMs = 80;
    m.hub.lossPercent = 5;
    Client& a = m.join("anna");
    a.keys = 3;
    m.run(1000);
    m.host->endMatch(EndReason::HostEnded, m.host->frameCount());
    m.host->flush(m.now);
    // 480 ms without new frames, several times the 80 ms delay, so that the last frames and the
    // end arrive.
    m.run(30, false);
    EXPECT_TRUE(a.session->finished());
    EXPECT_EQ(a.session->outcome(), ClientOutcome::HostEnded);
    EXPECT_EQ(a.world.frames, m.hostWorld.frames);
    EXPECT_EQ(a.world.hash, m.hostWorld.hash);
    // Inputs travel unreliably but repeated: a lost message costs nothing
    // when the next one arrives in time.
    const std::vector<HostSession::InputTiming> t = m.host->inputTimings();
    ASSERT_EQ(t.size(), 1u);
    // One input is submitted per pass, so about 1000 are due; the gap allows for the start and for
    // losses.
    EXPECT_GT(t[0].received, 900u);
    // Whole-number arithmetic for less than 2 percent late.
    EXPECT_LT(t[0].late * 100, t[0].received * 2)
        << t[0].late << " of " << t[0].received << " late";
}

TEST(NetLockstep, KeyMessagesAreNeverLostWhenInputsArriveTogether) {
    Match m;
    Client& a = m.join("anna");
    m.run(20);
    // Three inputs meant for frames already decided reach the host in one pass.
    const Transport t = a.end->transport();
    // Three messages with three key messages each make nine, all tagged with frame 1, which was
    // decided long ago. They may be late, but none may be dropped or overwrite another.
    for (uint8_t k = 0; k < 3; ++k) {
        PlayerInput in;
        in.eventCount = 3;
        in.events[0] = in.events[1] = in.events[2] = uint8_t(kEventWeapon1 + k);
        t.send(t.self, Outgoing{0, true, encode(Input{uint32_t(1000 + k), {InputAt{1, in}}})});
    }
    // They join the client's own queue, at its input delay.
    m.run(a.session->inputDelay() + 3);
    // The client's ordinary inputs carry no key messages, so only the nine sent above are counted.
    int actions = 0;
    for (const FrameEntry& f : m.host->record())
        for (const SlotInput& s : f.inputs)
            if (s.slot == a.session->slot()) actions += s.input.eventCount;
    EXPECT_EQ(actions, 9);  // eight fit in one frame, the ninth in the next
}

}  // namespace
