// Online matches without a network: the packet codec, and the host's and the
// clients' sessions joined by the loopback transport, each side folding the
// frames it simulates into a stand-in world (a hash of every frame), so that
// "in sync" means the same frames in the same order on every peer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/online_match.h"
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

struct Client {
    LoopbackEnd* end = nullptr;
    std::unique_ptr<ClientSession> session;
    FakeWorld world;
    bool corrupt = false;  // adds one to its checksum: a world that differs
    uint16_t keys = 0;
    // Changes a key every pass: a client that always has a new input to send.
    bool restless = false;
    // Tags its inputs as a client that predicts: by the host's clock.
    bool predicting = false;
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
        hub.advance(now);
        const Transport h = hub.host().transport();
        pumpHost(*host, h, now);
        if (hostRuns) {
            const FrameEntry& f = host->decideFrame(kFrameMs, held(1), nullptr, now);
            hostWorld.step(f);
            hostHashes.push_back(hostWorld.hash);
            if (f.frame % kChecksumEveryFrames == 0) host->setChecksum(f.frame, hostWorld.hash);
            host->flush(now);
            pumpHost(*host, h, now);
        }
        for (auto& c : clients) {
            const Transport t = c->end->transport();
            pumpClient(*c->session, t, now);
            if (c->restless) c->keys ^= 0x10;
            if (c->predicting)
                c->session->submitInputFor(held(c->keys), c->session->inputFrame(now), now);
            else
                c->session->submitInput(held(c->keys), now);
            FrameEntry f;
            while (c->session->nextFrame(f)) {
                c->world.step(f);
                c->session->checkFrame(f, c->world.hash + (c->corrupt ? 1 : 0));
            }
            pumpClient(*c->session, t, now);
            if (c->session->wantsDisconnect()) t.disconnect(t.self, 0);
        }
    }
    void run(int passes, bool hostRuns = true) {
        for (int i = 0; i < passes; ++i) pass(hostRuns);
    }
    // The client's world is the host's as it stood after the same frames,
    // and it is at most `behind` frames behind.
    ::testing::AssertionResult inSync(const Client& c, uint32_t behind = 2) const {
        if (c.world.frames + behind < hostWorld.frames)
            return ::testing::AssertionFailure()
                   << c.world.frames << " of " << hostWorld.frames << " frames";
        if (c.world.hash != hostHashes[c.world.frames])
            return ::testing::AssertionFailure()
                   << "a different world after " << c.world.frames << " frames";
        return ::testing::AssertionSuccess();
    }
};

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
    w.mapName = "TWIN TOWERS.MAP";

    const std::vector<Message> messages = {Refuse{RefuseReason::Full},
                                           Refuse{RefuseReason::Removed},
                                           Chat{3, "HELLO, ~ANNA!"},
                                           Chat{kServerChatSlot, std::string(120, 'x')},
                                           Hello{"ANNA"},
                                           w,
                                           Input{7, {InputAt{99, in}, InputAt{100, held(3)}}},
                                           Frames{{f, g}},
                                           End{EndReason::RoundOver, 3600},
                                           Ping{5},
                                           Pong{6},
                                           Pong{6, 4000, -3},
                                           Pong{6, 0xFFFFFFFF, kNoMargin},
                                           Pong{6, 1, INT16_MAX},
                                           OutOfSync{60}};
    for (const Message& m : messages) {
        const std::vector<uint8_t> bytes = encode(m);
        const Decoded d = decode(bytes.data(), bytes.size());
        ASSERT_EQ(d.status, DecodeStatus::Ok) << "type " << m.index() << ": " << d.why;
        ASSERT_EQ(d.message.index(), m.index());
        // Encoding what was decoded gives the same bytes: nothing was lost.
        EXPECT_EQ(encode(d.message), bytes) << "type " << m.index();
    }
    const Decoded d = decode(encode(Frames{{f, g}}).data(), encode(Frames{{f, g}}).size());
    const Frames& back = std::get<Frames>(d.message);
    EXPECT_EQ(back.frames[0].events[0].name, "ANNA");
    EXPECT_TRUE(back.frames[0].inputs[0].input == in);
    EXPECT_TRUE(back.frames[0].inputs[1].input == aimed);
    EXPECT_FALSE(back.frames[0].inputs[1].input == held(7));
    EXPECT_EQ(back.frames[1].settings.values[kSettingAi], 1);
    EXPECT_EQ(back.frames[0].checksum, 0xDEADBEEFu);
}

// The welcome names the host's map in 1 to kMaxMapNameBytes bytes; none
// given goes as "MAP", a longer one is cut to the bound.
TEST(NetProtocol, TheWelcomeNamesTheMapWithinItsBound) {
    auto nameOf = [](const std::vector<uint8_t>& bytes) {
        const Decoded d = decode(bytes.data(), bytes.size());
        return d.status == DecodeStatus::Ok ? std::get<Welcome>(d.message).mapName
                                            : std::string("damaged: ") + d.why;
    };
    Welcome w;
    EXPECT_EQ(nameOf(encode(w)), "MAP");
    w.mapName = std::string(kMaxMapNameBytes, 'A');
    EXPECT_EQ(nameOf(encode(w)), w.mapName);
    w.mapName += 'B';
    EXPECT_EQ(nameOf(encode(w)), std::string(kMaxMapNameBytes, 'A'));

    // By hand: the name's length byte is the last but the name's bytes.
    w.mapName = "X";
    const std::vector<uint8_t> one = encode(w);
    auto withName = [&](uint8_t length, size_t bytes) {
        std::vector<uint8_t> b(one.begin(), one.end() - 2);
        b.push_back(length);
        b.insert(b.end(), bytes, 'Y');
        const uint32_t payload = uint32_t(b.size() - 8);
        for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(payload >> (8 * i));
        return b;
    };
    EXPECT_EQ(nameOf(withName(1, 1)), "Y");
    EXPECT_EQ(nameOf(withName(0, 0)).rfind("damaged", 0), 0u) << "no name";
    EXPECT_EQ(
        nameOf(withName(uint8_t(kMaxMapNameBytes + 1), kMaxMapNameBytes + 1)).rfind("damaged", 0),
        0u)
        << "too long";
    EXPECT_EQ(nameOf(withName(5, 4)).rfind("damaged", 0), 0u) << "cut short";
    std::vector<uint8_t> none(one.begin(), one.end() - 2);
    const uint32_t payload = uint32_t(none.size() - 8);
    for (int i = 0; i < 4; ++i) none[4 + i] = uint8_t(payload >> (8 * i));
    EXPECT_EQ(nameOf(none).rfind("damaged", 0), 0u) << "a welcome of the version before";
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

std::vector<uint8_t> framesFrom(uint32_t first, size_t count) {
    Frames m;
    for (size_t i = 0; i < count; ++i) {
        FrameEntry f;
        f.frame = first + uint32_t(i);
        f.delta = kFrameMs;
        m.frames.push_back(f);
    }
    return encode(m);
}

TEST(NetProtocol, BrokenPacketsAreRefusedWithTheirReason) {
    const std::vector<uint8_t> hello = encode(Hello{"ANNA"});
    std::vector<uint8_t> longer = hello;
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DecodeStatus status;
    };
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
        {"65535 frames in 2 bytes", withPayload(MessageType::Frames, {0, 0, 0, 0, 0, 0xFF, 0xFF}),
         DecodeStatus::Damaged},
        {"no frames", withPayload(MessageType::Frames, {0, 0, 0, 0, 0, 0, 0}),
         DecodeStatus::Damaged},
        {"an input for a slot without one",
         withPayload(MessageType::Frames, {0, 0, 0, 0, 0, 1, 0, 32, 1, 0, 1, 0}),
         DecodeStatus::Damaged},
        {"nine key messages",
         withPayload(MessageType::Input,
                     {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
         DecodeStatus::Damaged},
        {"an unknown key message",
         withPayload(MessageType::Input, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 9}),
         DecodeStatus::Damaged},
        {"nine inputs",
         withPayload(MessageType::Input, {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0}),
         DecodeStatus::Damaged},
        {"unknown frame flags", withPayload(MessageType::Frames, {0, 0, 0, 0, 0, 1, 0, 64}),
         DecodeStatus::Damaged},
        {"a frame of 1001 ms", withPayload(MessageType::Frames, {0, 0, 0, 0, 0, 1, 0, 4, 0xE9, 3}),
         DecodeStatus::Damaged},
        {"unknown refusal", withPayload(MessageType::Refuse, {9}), DecodeStatus::Damaged},
        {"refusal 0", withPayload(MessageType::Refuse, {0}), DecodeStatus::Damaged},
        {"a chat line of a control character", withPayload(MessageType::Chat, {1, 2, 'A', 10}),
         DecodeStatus::Damaged},
        {"a chat line of a byte past the tilde", withPayload(MessageType::Chat, {1, 1, 127}),
         DecodeStatus::Damaged},
        {"an empty chat line", withPayload(MessageType::Chat, {1, 0}), DecodeStatus::Damaged},
        {"a chat line of spaces", withPayload(MessageType::Chat, {1, 2, ' ', ' '}),
         DecodeStatus::Damaged},
        {"a chat line of slot 12", withPayload(MessageType::Chat, {12, 1, 'A'}),
         DecodeStatus::Damaged},
        {"a chat line of slot 254", withPayload(MessageType::Chat, {254, 1, 'A'}),
         DecodeStatus::Damaged},
        {"refusal one past the last", withPayload(MessageType::Refuse, {5}), DecodeStatus::Damaged},
        {"input cut short", withPayload(MessageType::Input, {1, 2, 3}), DecodeStatus::Damaged},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(int(d.status), int(c.status)) << c.what;
        if (c.status == DecodeStatus::Damaged) {
            EXPECT_STRNE(d.why, "") << c.what;
        }
    }
    // Frames are numbered on from the first: the last number a match has is
    // 2^32 - 1, and a message beyond it is refused.
    EXPECT_EQ(decode(framesFrom(0xFFFFFFFEu, 1).data(), framesFrom(0xFFFFFFFEu, 1).size()).status,
              DecodeStatus::Ok);
    const std::vector<uint8_t> beyond = framesFrom(0xFFFFFFFFu, 1);
    const Decoded d = decode(beyond.data(), beyond.size());
    EXPECT_EQ(d.status, DecodeStatus::Damaged);
    EXPECT_STREQ(d.why, "the frames number past the last");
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
    b.restless = true;  // it talks until it is cut off
    m.run(100);
    const int bSlot = b.session->slot();
    m.hub.sever(2);  // killed: nobody says goodbye
    const uint32_t cut = m.now;
    m.run(400);  // 6.4 s
    EXPECT_EQ(m.host->humans(), 2);
    uint32_t leftAt = 0;
    for (const FrameEntry& f : m.host->record())
        for (const SlotEvent& e : f.events)
            if (e.kind == SlotEventKind::Leave && e.slot == bSlot) leftAt = f.frame;
    ASSERT_GT(leftAt, 0u);
    // Dropped after 5 s of silence, not before and not much after.
    const uint32_t leftTime = 1000 + (leftAt + 1) * kFrameMs;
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

// With 80 ms each way the input delay covers the round trip (the host's word
// on how early the inputs come trims it to the frames the link takes), and
// the host applies every input at the frame it was meant for.
TEST(NetLockstep, TheInputDelayFollowsTheRoundTrip) {
    struct Case {
        uint32_t oneWayMs;
        int minDelay, maxDelay;
    };
    for (const Case c : {Case{0, 2, 5}, Case{80, 10, 16}}) {
        Match m;
        m.hub.delayMs = c.oneWayMs;
        Client& a = m.join("anna");
        m.run(200);
        // Change the keys once and find the frame at which the host applied them.
        a.keys = 0x40;
        const uint32_t pressedAtHostFrame = m.host->frameCount();
        m.run(1);
        const uint32_t tag = a.session->lastInputFrame();
        m.run(60);
        // Each hop of the loopback takes one pass (16 ms) on top of its delay.
        const uint32_t rtt = a.session->roundTripMs();
        EXPECT_GE(rtt, 2 * c.oneWayMs) << c.oneWayMs;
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
        EXPECT_EQ(appliedAt, tag) << "applied late with " << c.oneWayMs << " ms each way";
        EXPECT_LE(appliedAt - pressedAtHostFrame, uint32_t(delay + 1)) << c.oneWayMs;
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
    a.restless = true;
    m.run(1000);
    m.host->endMatch(EndReason::HostEnded, m.host->frameCount());
    m.host->flush(m.now);
    m.run(30, false);
    EXPECT_TRUE(a.session->finished());
    EXPECT_EQ(a.session->outcome(), ClientOutcome::HostEnded);
    EXPECT_EQ(a.world.frames, m.hostWorld.frames);
    EXPECT_EQ(a.world.hash, m.hostWorld.hash);
    // Inputs travel unreliably but repeated: a lost message costs nothing
    // when the next one arrives in time.
    const std::vector<HostSession::InputTiming> t = m.host->inputTimings();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_GT(t[0].received, 900u);
    EXPECT_LT(t[0].late * 100, t[0].received * 2)
        << t[0].late << " of " << t[0].received << " late";
}

// A client that tags its inputs by the host's clock, through 50 ms each way
// and 5% loss, with the host's frames sent together: its inputs reach the
// host in time, its lead over the host stays within the bound, and it ends
// on the host's world.
TEST(NetLockstep, InputsTaggedByTheHostsClockArriveInTime) {
    for (const uint32_t oneWayMs : {0u, 50u, 100u}) {
        Match m;
        m.host->setFrameInterval(40);
        m.hub.delayMs = oneWayMs;
        m.hub.lossPercent = 5;
        Client& a = m.join("anna");
        a.restless = true;
        a.predicting = true;
        m.run(1000);
        const int64_t lead = int64_t(a.session->inputFrame(m.now)) - int64_t(m.host->frameCount());
        EXPECT_GE(lead, 0) << oneWayMs;
        EXPECT_LE(lead, ClientSession::kMaxLeadFrames) << oneWayMs;
        m.host->endMatch(EndReason::HostEnded, m.host->frameCount());
        m.host->flush(m.now);
        m.run(40, false);
        EXPECT_TRUE(a.session->finished()) << oneWayMs;
        EXPECT_EQ(a.world.hash, m.hostWorld.hash) << oneWayMs;
        const std::vector<HostSession::InputTiming> t = m.host->inputTimings();
        ASSERT_EQ(t.size(), 1u);
        EXPECT_GT(t[0].received, 900u) << oneWayMs;
        EXPECT_LE(t[0].late * 20, t[0].received)
            << t[0].late << " of " << t[0].received << " late at " << oneWayMs << " ms";
    }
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

namespace {

// Frames bytes of one frame, number 0, with these flags and the parts they
// name.
std::vector<uint8_t> oneFrame(uint8_t flags, std::vector<uint8_t> parts) {
    std::vector<uint8_t> b = {0, 0, 0, 0, 0, 1, 0, flags};
    b.insert(b.end(), parts.begin(), parts.end());
    return withPayload(MessageType::Frames, b);
}

// The flags of a frame's parts (as they travel).
constexpr uint8_t kDeltaPart = 4, kEventsPart = 8, kSlotsPart = 16, kChangedPart = 32;

// An Input message: the frames received (0), its flags and what they name,
// then the inputs (count and bytes).
std::vector<uint8_t> inputMessage(std::vector<uint8_t> flagged, std::vector<uint8_t> inputs) {
    std::vector<uint8_t> b = {0, 0, 0, 0};
    b.insert(b.end(), flagged.begin(), flagged.end());
    b.insert(b.end(), {0, 0, 0, 0});
    b.insert(b.end(), inputs.begin(), inputs.end());
    return withPayload(MessageType::Input, b);
}

// An Input message of one input for frame 0 with these key messages.
std::vector<uint8_t> inputWithKeys(std::vector<uint8_t> keys) {
    std::vector<uint8_t> in = {1, 0, 0, 0, 0, 0, uint8_t(keys.size())};
    in.insert(in.end(), keys.begin(), keys.end());
    return inputMessage({0}, in);
}

std::vector<uint8_t> plus(std::vector<uint8_t> b, uint8_t extra) {
    b.push_back(extra);
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t((b.size() - kHeaderBytes) >> (8 * i));
    return b;
}

}  // namespace

// Each row reaches the rule it names (its reason says so); the rows at the
// last value a rule allows decode.
TEST(NetProtocol, EveryRuleOfAFrameAndAnInputHoldsAtItsEnds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* why;  // nullptr: decodes
    };
    const char* const slot = "a slot number is out of range";
    const char* const key = "an unknown key message";
    const char* const kind = "an unknown slot event";
    const char* const left = "bytes are left over after the message";
    const char* const repeated = "an input repeats the one before it";
    std::vector<uint8_t> mostInputs = {uint8_t(kInputRedundancy)};
    std::vector<uint8_t> tooManyInputs = {uint8_t(kInputRedundancy + 1)};
    for (size_t i = 0; i <= kInputRedundancy; ++i) {
        const std::vector<uint8_t> in = {0, 0, 0, 0, 0, 0};
        if (i < kInputRedundancy) mostInputs.insert(mostInputs.end(), in.begin(), in.end());
        tooManyInputs.insert(tooManyInputs.end(), in.begin(), in.end());
    }
    // A Pong: time, frame, the margin, then the time held (two bytes each).
    const std::vector<uint8_t> pong = {5, 0, 0, 0, 9, 0, 0, 0, 0xFE, 0xFF, 40, 0};
    std::vector<uint8_t> framesWithPong = {1};
    framesWithPong.insert(framesWithPong.end(), pong.begin(), pong.end());
    framesWithPong.insert(framesWithPong.end(), {0, 0, 0, 0, 1, 0, 0});
    const uint8_t inputs = kSlotsPart | kChangedPart;
    const std::vector<Case> cases = {
        {"an input for slot 11", oneFrame(inputs, {0, 8, 0, 8, 1, 0}), nullptr},
        {"an input for slot 12", oneFrame(inputs, {0, 16, 0, 16, 1, 0}), slot},
        {"input for all 16 slots", oneFrame(inputs, {0xFF, 0xFF, 1, 0, 1, 0}), slot},
        {"slots 2 and 3", oneFrame(inputs, {12, 0, 12, 0, 1, 0, 2, 0}), nullptr},
        {"slots 2 and 3, only 3 changed", oneFrame(inputs, {12, 0, 8, 0, 2, 0}), nullptr},
        {"slots 2 and 3, empty inputs", oneFrame(kSlotsPart, {12, 0}), nullptr},
        {"a changed input for slot 3 without one", oneFrame(inputs, {4, 0, 8, 0, 1, 0}),
         "an input for a slot without one"},
        {"an input as the one before it", oneFrame(inputs, {1, 0, 1, 0, 0, 0}), repeated},
        {"no input changed", oneFrame(inputs, {1, 0, 0, 0}),
         "a frame flags inputs it does not have"},
        {"the slots of the frame before", oneFrame(kSlotsPart, {0, 0}),
         "a frame repeats the slots before it"},
        {"the delta of the frame before", oneFrame(kDeltaPart, {16, 0}),
         "a frame repeats the delta before it"},
        {"a delta of 17 ms", oneFrame(kDeltaPart, {17, 0}), nullptr},
        {"a frame of 1000 ms", oneFrame(kDeltaPart, {0xE8, 3}), nullptr},
        {"a frame of 1001 ms", oneFrame(kDeltaPart, {0xE9, 3}), "a frame is too long"},
        {"a join for slot 11", oneFrame(kEventsPart, {1, 1, 11, 1, 'A'}), nullptr},
        {"a join for slot 12", oneFrame(kEventsPart, {1, 1, 12, 1, 'A'}), slot},
        {"a leave", oneFrame(kEventsPart, {1, 2, 3, 1, 'A'}), nullptr},
        {"no events", oneFrame(kEventsPart, {0}), "a frame flags events it does not have"},
        {"slot event code 0", oneFrame(kEventsPart, {1, 0, 3, 1, 'A'}), kind},
        {"slot event code 3", oneFrame(kEventsPart, {1, 3, 3, 1, 'A'}), kind},
        {"a frame of no parts", oneFrame(0, {}), nullptr},
        {"a frame of every part",
         oneFrame(kDeltaPart | kEventsPart | inputs, {17, 0, 1, 1, 0, 1, 'A', 1, 0, 1, 0, 1, 0}),
         nullptr},
        {"key message 0", inputWithKeys({0}), key},
        {"key message 1", inputWithKeys({1}), nullptr},
        {"key message 8", inputWithKeys({8}), nullptr},
        {"key message 9", inputWithKeys({9}), key},
        {"key message 0 in a frame", oneFrame(inputs, {16, 0, 16, 0, 0, 1, 0}), key},
        {"eight key messages", inputWithKeys({1, 2, 3, 4, 5, 6, 7, 8}), nullptr},
        {"eight inputs", inputMessage({0}, mostInputs), nullptr},
        {"nine inputs", inputMessage({0}, tooManyInputs), "too many inputs"},
        {"an acknowledgement alone", inputMessage({0}, {0}), nullptr},
        {"an input with a ping", inputMessage({1, 9, 0, 0, 0}, {0}), nullptr},
        {"an input without its ping", inputMessage({1, 9, 0}, {}), "the packet ends early"},
        {"unknown input flags", inputMessage({2}, {0}), "unknown input flags"},
        {"a pong with its margin and time held", withPayload(MessageType::Pong, pong), nullptr},
        {"a pong without its time held",
         withPayload(MessageType::Pong, std::vector<uint8_t>(pong.begin(), pong.end() - 2)),
         "the packet ends early"},
        {"a byte after a pong", plus(withPayload(MessageType::Pong, pong), 0), left},
        {"frames with a pong", withPayload(MessageType::Frames, framesWithPong), nullptr},
        {"frames with a pong cut short",
         withPayload(MessageType::Frames,
                     std::vector<uint8_t>(framesWithPong.begin(), framesWithPong.begin() + 10)),
         "the packet ends early"},
        {"unknown frames flags", withPayload(MessageType::Frames, {2, 0, 0, 0, 0, 1, 0, 0}),
         "unknown frames flags"},
        {"512 frames", framesFrom(0, kMaxFramesPerMessage), nullptr},
        {"513 frames", framesFrom(0, kMaxFramesPerMessage + 1), "too many frames"},
        {"a ping", encode(Ping{7}), nullptr},
        {"a byte after a ping", plus(encode(Ping{7}), 0), left},
        {"a byte after a frame", plus(oneFrame(0, {}), 0), left},
        {"a byte after an end", plus(encode(End{EndReason::RoundOver, 5}), 0), left},
        {"a byte after an acknowledged end", plus(encode(EndAck{5}), 0), left},
        {"an acknowledged end", encode(EndAck{5}), nullptr},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.bytes.data(), c.bytes.size());
        if (!c.why) {
            EXPECT_EQ(d.status, DecodeStatus::Ok) << c.what << ": " << d.why;
            continue;
        }
        EXPECT_EQ(d.status, DecodeStatus::Damaged) << c.what;
        EXPECT_STREQ(d.why, c.why) << c.what;
    }
}

namespace {

// A client with its welcome (slot 1), fed the host's messages by hand.
struct LoneClient {
    uint32_t now = 1000;
    ClientSession session{"anna", now};
    LoneClient() {
        session.connected(now);
        Welcome w;
        w.slot = 1;
        give(encode(w));
        session.outbox().clear();
    }
    void give(const std::vector<uint8_t>& bytes) {
        session.received(bytes.data(), bytes.size(), now);
    }
    // The frames it hands out, in order.
    std::vector<uint32_t> simulate() {
        std::vector<uint32_t> out;
        FrameEntry f;
        while (session.nextFrame(f)) out.push_back(f.frame);
        return out;
    }
    int endAcks() {
        int n = 0;
        for (const Outgoing& o : session.outbox()) {
            const Decoded d = decode(o.bytes.data(), o.bytes.size());
            if (d.status == DecodeStatus::Ok && std::holds_alternative<EndAck>(d.message)) ++n;
        }
        session.outbox().clear();
        return n;
    }
};

std::vector<uint32_t> count(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v;
    for (uint32_t i = from; i < to; ++i) v.push_back(i);
    return v;
}

}  // namespace

// Batches repeat the frames not yet acknowledged and may overtake each
// other: a frame is stepped once, in order, whatever comes twice or early,
// and none of it is an offence. Each batch is acknowledged with the frames
// the client has.
TEST(NetClientBounds, FramesOutOfOrderOrTwiceAreNeverSteppedTwice) {
    LoneClient c;
    auto acknowledged = [&] {
        c.session.update(c.now);
        c.session.update(c.now);  // no input took it: the second update sends it alone
        std::vector<uint32_t> acks;
        for (const Outgoing& o : c.session.outbox()) {
            const Decoded d = decode(o.bytes.data(), o.bytes.size());
            if (d.status == DecodeStatus::Ok && std::holds_alternative<Input>(d.message))
                acks.push_back(std::get<Input>(d.message).received);
        }
        c.session.outbox().clear();
        return acks;
    };
    c.give(framesFrom(0, 10));
    EXPECT_EQ(c.simulate(), count(0, 10));
    EXPECT_EQ(acknowledged(), std::vector<uint32_t>{10});
    c.give(framesFrom(0, 10));  // again
    EXPECT_EQ(acknowledged(), std::vector<uint32_t>{10}) << "a repeat: the last ack was lost";
    c.give(framesFrom(20, 10));  // ahead of a gap
    EXPECT_TRUE(c.simulate().empty());
    EXPECT_EQ(acknowledged(), std::vector<uint32_t>{10});
    c.give(framesFrom(5, 10));  // overlapping: the new half is taken
    EXPECT_EQ(c.simulate(), count(10, 15));
    c.give(framesFrom(10, 10));  // the next ones, partly known
    c.give(framesFrom(19, 1));   // the last one again
    EXPECT_EQ(c.simulate(), count(15, 20));
    EXPECT_EQ(acknowledged(), std::vector<uint32_t>{20});
    EXPECT_TRUE(acknowledged().empty()) << "nothing came: nothing to acknowledge";
    EXPECT_EQ(c.session.framesSimulated(), 20u);
    EXPECT_EQ(c.session.offences(), 0u);
    EXPECT_EQ(c.session.outcome(), ClientOutcome::None);
}

// An End far from the frames there are is an offence, not a wait; the ends of
// the window are what a host of ours may send.
TEST(NetClientBounds, AnEndFarFromTheFramesIsAnOffenceNotAWait) {
    struct Case {
        int64_t endAt;  // relative to the 100 frames received
        bool taken;
    };
    const int64_t lead = ClientSession::kMaxEndLead;
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{lead, true}, Case{lead + 1, false},
                         Case{int64_t(0xFFFFFFFFu) - 100, false}}) {
        LoneClient client;
        client.give(framesFrom(0, 100));
        client.simulate();
        client.give(encode(End{EndReason::HostEnded, uint32_t(100 + c.endAt)}));
        EXPECT_EQ(client.session.outcome() == ClientOutcome::HostEnded, c.taken) << c.endAt;
        EXPECT_EQ(client.session.offences(), c.taken ? 0u : 1u) << c.endAt;
        if (c.taken) continue;
        // The match goes on: the next frames are stepped and the true End ends it.
        client.give(framesFrom(100, 5));
        EXPECT_EQ(client.simulate(), count(100, 105)) << c.endAt;
        client.give(encode(End{EndReason::HostEnded, 105}));
        EXPECT_TRUE(client.session.finished()) << c.endAt;
        EXPECT_EQ(client.session.endFrames(), 105u);
    }
}

TEST(NetClientBounds, AnEndIsAcknowledgedOnceEveryFrameBeforeItIsThere) {
    LoneClient c;
    c.give(framesFrom(0, 50));
    // A repeat of the End overtook the last frames: no answer yet.
    c.give(encode(End{EndReason::RoundOver, 60}));
    EXPECT_EQ(c.endAcks(), 0);
    EXPECT_FALSE(c.session.finished());
    c.give(framesFrom(50, 9));
    EXPECT_EQ(c.endAcks(), 0);
    c.give(framesFrom(59, 1));
    EXPECT_EQ(c.endAcks(), 1);
    // Every repeat heard is answered (an answer may be lost); another end is not.
    c.give(encode(End{EndReason::RoundOver, 60}));
    EXPECT_EQ(c.endAcks(), 1);
    c.give(encode(End{EndReason::RoundOver, 61}));
    EXPECT_EQ(c.endAcks(), 0);
    EXPECT_EQ(c.session.offences(), 1u);
    EXPECT_EQ(c.simulate(), count(0, 60));
    EXPECT_TRUE(c.session.finished());
    EXPECT_EQ(c.session.outcome(), ClientOutcome::RoundOver);
}

// The frames up to a known end are waited for only while the host is
// heard: a host gone before the last of them came has ended the match, 5 s
// after its last word, as it would have without an End.
TEST(NetClientBounds, AnEndWhoseFramesNeverComeIsLeftWhenTheHostFallsSilent) {
    for (const EndReason reason : {EndReason::RoundOver, EndReason::HostEnded}) {
        LoneClient c;
        c.give(framesFrom(0, 50));
        c.give(encode(End{reason, 60}));
        EXPECT_EQ(c.simulate(), count(0, 50));
        const uint32_t heard = c.now;
        c.now = heard + kSilenceLimitMs;
        c.session.update(c.now);
        EXPECT_FALSE(c.session.finished()) << "left before the silence limit";
        EXPECT_FALSE(c.session.wantsDisconnect());
        c.now += 1;
        c.session.update(c.now);
        EXPECT_TRUE(c.session.finished());
        EXPECT_TRUE(c.session.wantsDisconnect());
        EXPECT_EQ(c.session.outcome(), ClientOutcome::HostEnded);
        // A frame that still comes is not taken.
        c.give(framesFrom(50, 10));
        EXPECT_TRUE(c.simulate().empty());
    }
}

TEST(NetClientBounds, AHostThatKeepsBreakingTheRulesIsLeftWithAMessage) {
    LoneClient c;
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (uint32_t i = 1; i < ClientSession::kMaxHostOffences; ++i) c.give(junk);
    EXPECT_EQ(c.session.outcome(), ClientOutcome::None);
    EXPECT_FALSE(c.session.wantsDisconnect());
    c.give(encode(Welcome{}));  // a second welcome
    EXPECT_EQ(c.session.outcome(), ClientOutcome::BrokeRules);
    EXPECT_TRUE(c.session.wantsDisconnect());
    EXPECT_TRUE(c.session.finished());
    EXPECT_EQ(outcomeText(c.session.outcome(), "", 0), "THE HOST BROKE THE RULES OF THE MATCH");
}

TEST(NetClientBounds, NoPacketLargerThanTheLargestWelcomeIsRead) {
    LoneClient c;
    std::vector<uint8_t> huge = encode(Ping{1});
    huge.resize(kMaxPacketBytes + 1);
    for (int i = 0; i < 4; ++i) huge[4 + i] = uint8_t((huge.size() - kHeaderBytes) >> (8 * i));
    c.give(huge);
    EXPECT_EQ(c.session.offences(), 1u);
    // The largest map a host may send arrives whole.
    ClientSession fresh("bob", c.now);
    fresh.connected(c.now);
    Welcome w;
    w.slot = 2;
    w.start.mapBytes.assign(kMaxMapBytes, 7);
    const std::vector<uint8_t> big = encode(w);
    ASSERT_LE(big.size(), kMaxPacketBytes);
    fresh.received(big.data(), big.size(), c.now);
    EXPECT_TRUE(fresh.welcomed());
    EXPECT_EQ(fresh.offences(), 0u);
}

// A host that sends frames without end: the match is left at its bound, with
// the frames up to it kept.
TEST(NetClientBounds, AMatchLongerThanTheBoundIsLeftWithAMessage) {
    LoneClient c;
    const uint32_t limit = ClientSession::kMaxMatchFrames;
    uint32_t sent = 0;
    while (sent < limit) {
        const uint32_t n = std::min<uint32_t>(kMaxFramesPerMessage, limit - sent);
        c.give(framesFrom(sent, n));
        sent += n;
        FrameEntry f;
        while (c.session.nextFrame(f)) {}
    }
    EXPECT_EQ(c.session.outcome(), ClientOutcome::None);
    EXPECT_EQ(c.session.framesSimulated(), limit);
    c.give(framesFrom(limit, 1));
    EXPECT_EQ(c.session.outcome(), ClientOutcome::TooLong);
    EXPECT_TRUE(c.session.wantsDisconnect());
    EXPECT_EQ(c.session.framesReceived(), limit);
    EXPECT_EQ(outcomeText(c.session.outcome(), "", 0), "THE MATCH IS TOO LONG TO KEEP");
}

// Frames not yet simulated are bounded in memory: a host that sends faster
// than any client steps is left, and the frames are let go.
TEST(NetClientBounds, FramesWaitingAreBoundedInMemory) {
    LoneClient c;
    // The heaviest frames the protocol allows: every slot joins and has input.
    Frames heavy;
    for (uint32_t i = 0; i < kMaxFramesPerMessage; ++i) {
        FrameEntry f;
        f.frame = i;
        for (uint8_t s = 0; s < kMaxHumans; ++s) {
            f.events.push_back({SlotEventKind::Join, s, "ABCDEFGHIJKLMNO"});
            f.events.push_back({SlotEventKind::Leave, s, "ABCDEFGHIJKLMNO"});
            f.inputs.push_back({s, held(3)});
        }
        heavy.frames.push_back(f);
    }
    uint32_t next = 0;
    size_t previous = 0;
    while (c.session.outcome() == ClientOutcome::None && next < ClientSession::kMaxMatchFrames) {
        for (uint32_t i = 0; i < kMaxFramesPerMessage; ++i) heavy.frames[i].frame = next + i;
        c.give(encode(heavy));
        if (c.session.outcome() != ClientOutcome::None) break;
        next += kMaxFramesPerMessage;
        ASSERT_GT(c.session.waitingBytes(), previous);
        previous = c.session.waitingBytes();
        ASSERT_LE(previous, ClientSession::kMaxWaitingBytes);
    }
    EXPECT_EQ(c.session.outcome(), ClientOutcome::TooLong);
    // The last message would have passed the bound; the one before fitted.
    EXPECT_GT(previous + (previous / next) * kMaxFramesPerMessage, ClientSession::kMaxWaitingBytes);
    EXPECT_EQ(c.session.framesReceived(), next);
}

namespace {

// A host session with peers connected by hand: what it sends and whom it drops.
struct BareHost {
    uint32_t now = 1000;
    HostSession host;
    BareHost() : host(MatchStart{}, "host", now) {}
    void say(PeerId id, const Message& m) {
        const std::vector<uint8_t> b = encode(m);
        host.received(id, b.data(), b.size(), now);
    }
    int sent(PeerId id, size_t type) {
        int n = 0;
        for (const Outgoing& o : host.outbox()) {
            const Decoded d = decode(o.bytes.data(), o.bytes.size());
            if (o.peer == id && d.status == DecodeStatus::Ok && d.message.index() == type) ++n;
        }
        return n;
    }
    std::vector<PeerId> dropped() { return host.takeDisconnects(); }
};

constexpr size_t kRefuseType = 0;
constexpr size_t kWelcomeType = 2;
constexpr size_t kEndType = 5;

}  // namespace

TEST(NetHostBounds, AJoinedPeerThatSaysHelloAgainGetsNoSecondSlot) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    h.say(1, Hello{"ANNA"});
    h.say(1, Hello{"OTHER"});
    EXPECT_EQ(h.sent(1, kWelcomeType), 1);
    EXPECT_EQ(h.host.humans(), 2);
    EXPECT_TRUE(h.host.slotTaken(1));
    EXPECT_FALSE(h.host.slotTaken(2));
    EXPECT_EQ(h.host.slotName(1), "ANNA");
    const FrameEntry& f = h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    EXPECT_EQ(f.events.size(), 2u);  // the host and ANNA
    EXPECT_EQ(f.inputs.size(), 2u);
}

// A chat line of the longest length travels; one character more is refused
// however it was sent.
TEST(NetProtocol, AChatLineOf120CharactersTravelsAnd121DoNot) {
    std::vector<uint8_t> longest = {11, 120};
    longest.insert(longest.end(), 120, 'A');
    const Decoded ok = decode(withPayload(MessageType::Chat, longest).data(),
                              withPayload(MessageType::Chat, longest).size());
    ASSERT_EQ(ok.status, DecodeStatus::Ok);
    EXPECT_EQ(std::get<Chat>(ok.message).text, std::string(120, 'A'));
    EXPECT_EQ(std::get<Chat>(ok.message).slot, 11);
    std::vector<uint8_t> over = {11, 121};
    over.insert(over.end(), 121, 'A');
    const std::vector<uint8_t> b = withPayload(MessageType::Chat, over);
    EXPECT_EQ(decode(b.data(), b.size()).status, DecodeStatus::Damaged);
    EXPECT_TRUE(chatTextValid(std::string(120, 'A')));
    EXPECT_FALSE(chatTextValid(std::string(121, 'A')));
    EXPECT_TRUE(chatTextValid(" ~"));
    EXPECT_FALSE(chatTextValid(""));
    EXPECT_FALSE(chatTextValid(std::string("A\x1f")));
    EXPECT_FALSE(chatTextValid(std::string("A\x7f")));
}

// A player's chat line reaches every player, the speaker too, with the
// speaker's slot; the host's own line too. Three lines in a burst, then one a
// second: the fourth of a burst is dropped.
TEST(NetLockstep, ChatReachesEveryPlayerWithinItsRate) {
    Match m;
    Client& anna = m.join("ANNA");
    Client& bob = m.join("BOB");
    for (int i = 0; i < 30; ++i) m.pass();
    ASSERT_TRUE(anna.session->welcomed() && bob.session->welcomed());
    const int annaSlot = anna.session->slot();

    for (int i = 0; i < 4; ++i) EXPECT_TRUE(anna.session->say("LINE " + std::to_string(i)));
    EXPECT_TRUE(m.host->say("FROM THE HOST"));
    EXPECT_FALSE(m.host->say(std::string(121, 'A')));
    EXPECT_FALSE(anna.session->say(""));
    for (int i = 0; i < 10; ++i) m.pass();
    const std::vector<Chat> atHost = m.host->takeChats();
    ASSERT_EQ(atHost.size(), 4u);
    EXPECT_EQ(atHost[0].text, "FROM THE HOST");
    EXPECT_EQ(atHost[0].slot, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(atHost[size_t(i) + 1].text, "LINE " + std::to_string(i));
        EXPECT_EQ(atHost[size_t(i) + 1].slot, annaSlot);
    }
    for (Client* c : {&anna, &bob}) {
        const std::vector<Chat> got = c->session->takeChats();
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0].text, "FROM THE HOST");
        EXPECT_EQ(got[3].text, "LINE 2");
        EXPECT_EQ(got[3].slot, annaSlot);
    }
    // A second later one more line goes.
    for (int i = 0; i < 70; ++i) m.pass();
    EXPECT_TRUE(anna.session->say("LATER"));
    for (int i = 0; i < 10; ++i) m.pass();
    const std::vector<Chat> later = bob.session->takeChats();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].text, "LATER");
}

// Players with one name are told apart by a number after it, which always
// fits in a name; the name a player leaves free is free again.
TEST(NetHostBounds, EqualNamesAreToldApart) {
    BareHost h;
    const std::string fifteen = "ABCDEFGHIJKLMNO";
    const char* names[] = {"ANNA", "ANNA", "ANNA", "HOST", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"};
    for (PeerId id = 1; id <= 6; ++id) {
        h.host.peerConnected(id, h.now);
        h.say(id, Hello{names[id - 1]});
    }
    EXPECT_EQ(h.host.slotName(1), "ANNA");
    EXPECT_EQ(h.host.slotName(2), "ANNA(2)");
    EXPECT_EQ(h.host.slotName(3), "ANNA(3)");
    EXPECT_EQ(h.host.slotName(4), "HOST(2)");  // the host is HOST
    EXPECT_EQ(h.host.slotName(5), fifteen);
    EXPECT_EQ(h.host.slotName(6), "ABCDEFGHIJKL(2)");  // cut to fit in 15
    EXPECT_EQ(h.host.slotName(6).size(), kMaxNameLength);
    for (int s = 1; s <= 6; ++s) EXPECT_EQ(cleanName(h.host.slotName(s)), h.host.slotName(s));
}

// A slot that a player left is kept for them for a minute: a newcomer takes
// another, and the player who comes back by the same name takes it again; a
// moment later it is anyone's. A removed player keeps no place.
TEST(NetHostBounds, ASlotIsKeptAMinuteForThePlayerWhoLeftIt) {
    for (const uint32_t away : {uint32_t(1000), kRejoinMs, kRejoinMs + 1}) {
        BareHost h;
        h.host.peerConnected(1, h.now);
        h.say(1, Hello{"ANNA"});
        h.host.peerConnected(2, h.now);
        h.say(2, Hello{"BOB"});
        ASSERT_EQ(h.host.slotName(1), "ANNA");
        h.host.peerDisconnected(1, h.now);
        h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);  // slot 1 is free after this
        const bool kept = away <= kRejoinMs;
        h.now += away;
        h.host.peerConnected(3, h.now);
        h.say(3, Hello{"CARL"});
        EXPECT_EQ(h.host.slotName(kept ? 3 : 1), "CARL") << away;
        h.host.peerConnected(4, h.now);
        h.say(4, Hello{"ANNA"});
        EXPECT_EQ(h.host.slotName(kept ? 1 : 3), "ANNA") << away;
    }
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    h.host.peerConnected(2, h.now);
    h.say(2, Hello{"BOB"});
    EXPECT_TRUE(h.host.kick("ANNA"));
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.peerConnected(3, h.now);
    h.say(3, Hello{"CARL"});
    EXPECT_EQ(h.host.slotName(1), "CARL");
}

// KICK removes a joined player of that name, and no one else: the player
// hears why, its connection is closed and its slot leaves at the next frame.
TEST(NetHostBounds, KickRemovesOnlyTheJoinedPlayerOfThatName) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    h.host.peerConnected(2, h.now);  // connected, no hello yet
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.takeNotices();
    h.host.outbox().clear();

    EXPECT_FALSE(h.host.kick("BOB"));
    EXPECT_FALSE(h.host.kick("host"));  // the host's own slot is no peer's
    EXPECT_TRUE(h.dropped().empty());
    ASSERT_EQ(h.host.players().size(), 1u);
    EXPECT_EQ(h.host.players()[0].name, "ANNA");

    EXPECT_TRUE(h.host.kick("anna"));  // names are compared as shown
    EXPECT_EQ(h.sent(1, kRefuseType), 1);
    const Decoded d = decode(h.host.outbox()[0].bytes.data(), h.host.outbox()[0].bytes.size());
    ASSERT_EQ(d.status, DecodeStatus::Ok);
    EXPECT_EQ(std::get<Refuse>(d.message).reason, RefuseReason::Removed);
    EXPECT_EQ(h.dropped(), std::vector<PeerId>{1});
    EXPECT_EQ(h.host.takeNotices(), std::vector<std::string>{"ANNA LEFT"});
    EXPECT_TRUE(h.host.players().empty());
    EXPECT_EQ(h.host.humans(), 1);
    const FrameEntry& f = h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].kind, SlotEventKind::Leave);
    EXPECT_EQ(f.events[0].slot, 1);
    EXPECT_FALSE(h.host.kick("ANNA"));
}

// A player in the match leaves when it is removed, and only then: any other
// refusal after the welcome is not the host's to give.
TEST(NetClientBounds, ARemovalEndsAJoinedPlayersMatchWithItsReason) {
    for (const RefuseReason reason :
         {RefuseReason::Removed, RefuseReason::Full, RefuseReason::OtherVersion}) {
        uint32_t now = 1000;
        ClientSession c("ANNA", now);
        c.connected(now);
        Welcome w;
        w.slot = 1;
        const std::vector<uint8_t> welcome = encode(w);
        c.received(welcome.data(), welcome.size(), now);
        ASSERT_TRUE(c.welcomed());
        const std::vector<uint8_t> refuse = encode(Refuse{reason});
        c.received(refuse.data(), refuse.size(), now);
        if (reason == RefuseReason::Removed) {
            EXPECT_EQ(c.outcome(), ClientOutcome::Removed);
            EXPECT_EQ(outcomeText(c.outcome(), "X", 0), "THE HOST REMOVED YOU FROM THE MATCH");
        } else {
            EXPECT_EQ(c.outcome(), ClientOutcome::None) << int(reason);
        }
    }
}

// A connection has 2 s to say hello; a player who did stays.
TEST(NetHostBounds, AConnectionThatSaysNoHelloWithinTwoSecondsIsDropped) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.host.peerConnected(2, h.now);
    h.now += kHelloLimitMs - 1;
    h.say(2, Hello{"ANNA"});
    h.host.flush(h.now);
    h.now += 1;
    h.host.flush(h.now);
    EXPECT_TRUE(h.dropped().empty()) << "at 2 s exactly both stay";
    h.now += 1;
    h.host.flush(h.now);
    EXPECT_EQ(h.dropped(), std::vector<PeerId>{1});
    EXPECT_EQ(h.host.humans(), 2);
    // The player is held to the silence limit only.
    h.now += kSilenceLimitMs - kHelloLimitMs;
    h.host.flush(h.now);
    EXPECT_TRUE(h.dropped().empty());
}

// Connections that never say hello push each other out past 16; the player
// who says hello gets in whatever they do.
TEST(NetHostBounds, ConnectionsWithoutHelloCannotKeepAPlayerOut) {
    BareHost h;
    for (PeerId id = 1; id <= PeerId(kMaxPendingPeers); ++id) h.host.peerConnected(id, h.now++);
    EXPECT_TRUE(h.dropped().empty()) << "16 wait";
    h.host.peerConnected(100, h.now++);
    EXPECT_EQ(h.dropped(), std::vector<PeerId>{1}) << "the 17th pushes out the oldest";
    for (PeerId id = 200; id < 230; ++id) h.host.peerConnected(id, h.now++);
    EXPECT_EQ(h.dropped().size(), 30u);
    h.host.peerConnected(7, h.now);
    h.say(7, Hello{"REAL"});
    EXPECT_EQ(h.sent(7, kWelcomeType), 1);
    EXPECT_EQ(h.host.humans(), 2);
    EXPECT_EQ(h.dropped().size(), 1u) << "REAL pushed one out when it connected";
    // Once it said hello it no longer counts among them: 16 wait beside it.
    h.host.peerConnected(400, h.now++);
    EXPECT_TRUE(h.dropped().empty());
    h.host.peerConnected(401, h.now++);
    EXPECT_EQ(h.dropped().size(), 1u);
    EXPECT_EQ(h.host.humans(), 2);
}

TEST(NetHostBounds, APeerReportsOutOfSyncOnceThenOffends) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    h.say(1, OutOfSync{60});
    EXPECT_EQ(h.host.takeOutOfSyncReport(), 60);
    h.say(1, OutOfSync{120});
    EXPECT_EQ(h.host.takeOutOfSyncReport(), -1);
    // Each further report is an offence: the peer is cut off at the limit.
    for (uint32_t i = 2; i < HostSession::kMaxOffences; ++i) h.say(1, OutOfSync{120});
    EXPECT_TRUE(h.dropped().empty());
    EXPECT_EQ(h.host.humans(), 2);
    h.say(1, OutOfSync{120});
    EXPECT_EQ(h.dropped(), std::vector<PeerId>{1});
    EXPECT_EQ(h.host.humans(), 1);
}

TEST(NetHostBounds, TheEndIsRepeatedUntilEachPeerAcknowledgesIt) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.host.peerConnected(2, h.now);
    h.say(1, Hello{"ANNA"});
    h.say(2, Hello{"BOB"});
    for (int i = 0; i < 10; ++i) h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    EXPECT_FALSE(h.host.endSettled());
    h.host.endMatch(EndReason::HostEnded, 10);
    h.host.outbox().clear();
    h.host.flush(h.now);
    EXPECT_EQ(h.sent(1, kEndType), 1);
    EXPECT_EQ(h.sent(2, kEndType), 1);
    EXPECT_FALSE(h.host.endSettled());
    h.host.outbox().clear();
    h.now += kEndResendMs - 1;
    h.host.flush(h.now);
    EXPECT_EQ(h.sent(1, kEndType), 0) << "not before its time";
    h.now += 1;
    h.host.flush(h.now);
    EXPECT_EQ(h.sent(1, kEndType), 1);
    EXPECT_EQ(h.sent(2, kEndType), 1);
    // An answer for another end is no answer.
    h.say(1, EndAck{9});
    EXPECT_FALSE(h.host.endSettled());
    h.say(1, EndAck{10});
    h.host.outbox().clear();
    h.now += kEndResendMs;
    h.host.flush(h.now);
    EXPECT_EQ(h.sent(1, kEndType), 0) << "ANNA has it";
    EXPECT_EQ(h.sent(2, kEndType), 1);
    EXPECT_FALSE(h.host.endSettled());
    h.say(2, EndAck{10});
    EXPECT_TRUE(h.host.endSettled());
    // The repeats that crossed the first answer are answered too: that is
    // no offence; an answer for another end still is.
    EXPECT_EQ(h.host.offences(1, Offence::WrongAck), 1u);
    h.say(1, EndAck{10});
    h.say(2, EndAck{10});
    EXPECT_EQ(h.host.offences(1, Offence::WrongAck), 1u);
    EXPECT_EQ(h.host.offences(2), 0u);
    h.say(2, EndAck{11});
    EXPECT_EQ(h.host.offences(2, Offence::WrongAck), 1u);
}

TEST(NetHostBounds, APeerThatNeverAcknowledgesIsDroppedWhenSilent) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.endMatch(EndReason::HostEnded, 1);
    h.say(1, EndAck{1});  // before the End went out: no answer to anything
    h.host.flush(h.now);
    EXPECT_FALSE(h.host.endSettled());
    h.now += kSilenceLimitMs + 1;
    h.host.flush(h.now);
    EXPECT_EQ(h.dropped(), std::vector<PeerId>{1});
    EXPECT_TRUE(h.host.endSettled());
}

// Through loss, every client's End is answered and the host knows it.
TEST(NetLockstep, EveryClientAcknowledgesTheEndThroughLoss) {
    Match m;
    m.hub.delayMs = 40;
    m.hub.lossPercent = 10;
    Client& a = m.join("anna");
    Client& b = m.join("bob");
    m.run(300);
    m.host->endMatch(EndReason::RoundOver, m.host->frameCount());
    int passes = 0;
    for (; passes < 100 && !m.host->endSettled(); ++passes) {
        m.host->flush(m.now);
        m.pass(false);
    }
    EXPECT_TRUE(m.host->endSettled()) << passes << " passes";
    for (Client* c : {&a, &b}) {
        EXPECT_TRUE(c->session->finished());
        EXPECT_EQ(c->world.frames, m.hostWorld.frames);
        EXPECT_EQ(c->world.hash, m.hostWorld.hash);
    }
}

namespace {

uint32_t wallMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Over ENet on 127.0.0.1: as many connections as the host has room for, none
// of which ever says hello (ENet keeps them alive with its own pings), and
// then a player. The player gets in.
TEST(NetEnet, ConnectionsThatNeverSayHelloCannotKeepAPlayerOut) {
    EnetLink hostLink;
    ASSERT_TRUE(hostLink.listen(0, true));
    HostSession host(MatchStart{}, "host", wallMs());
    const Transport h = hostLink.transport();
    std::vector<std::unique_ptr<EnetLink>> idle;
    for (size_t i = 0; i < kEnetPeerLimit; ++i) {
        idle.push_back(std::make_unique<EnetLink>());
        ASSERT_TRUE(idle.back()->connect("127.0.0.1", hostLink.port()));
    }
    auto serve = [&] {
        const uint32_t now = wallMs();
        pumpHost(host, h, now);
        host.flush(now);
        pumpHost(host, h, now);
        LinkEvent e;
        for (auto& link : idle)
            while (link->poll(e)) {}
    };
    // The idle ones are in (or have been pushed out) before the player comes.
    for (int i = 0; i < 200; ++i) {
        serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EnetLink playerLink;
    ASSERT_TRUE(playerLink.connect("127.0.0.1", hostLink.port()));
    ClientSession player("player", wallMs());
    const Transport p = playerLink.transport();
    for (int i = 0; i < 6000 && !player.welcomed() && player.outcome() == ClientOutcome::None;
         ++i) {
        serve();
        pumpClient(player, p, wallMs());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(player.welcomed()) << outcomeText(player.outcome(), "127.0.0.1", 0);
    EXPECT_EQ(host.humans(), 2);
}

// A host that fell silent has ended the match: what it sends after is not taken.
TEST(NetClientBounds, NothingIsTakenFromAHostThatFellSilent) {
    LoneClient c;
    c.give(framesFrom(0, 10));
    c.now += kSilenceLimitMs;
    c.session.update(c.now);
    EXPECT_EQ(c.session.outcome(), ClientOutcome::None) << "5 s exactly";
    c.now += 1;
    c.session.update(c.now);
    ASSERT_EQ(c.session.outcome(), ClientOutcome::HostEnded);
    c.give(framesFrom(10, 10));
    EXPECT_EQ(c.session.framesReceived(), 10u);
    EXPECT_TRUE(c.session.finished());
}

// An input is for a frame at most 64 ahead of the next one the host decides,
// or at most 128 behind it (then it is applied at the next frame, once):
// one further either way is refused as an offence, and no input ever changes
// a frame already decided.
TEST(NetHostBounds, AnInputTaggedTooFarAheadOrBehindIsAnOffence) {
    constexpr int64_t kAhead = HostSession::kMaxInputAheadFrames;
    constexpr int64_t kBehind = HostSession::kMaxInputBehindFrames;
    constexpr uint32_t kDecided = 200;
    struct Case {
        int64_t early;  // the tag less the next frame to decide
        bool taken;
    };
    for (const Case c : {Case{0, true}, Case{kAhead, true}, Case{kAhead + 1, false},
                         Case{100000, false}, Case{-1, true}, Case{-kBehind, true},
                         Case{-kBehind - 1, false}, Case{-int64_t(kDecided), false}}) {
        BareHost h;
        h.host.peerConnected(1, h.now);
        h.say(1, Hello{"ANNA"});
        for (uint32_t i = 0; i < kDecided; ++i)
            h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
        const std::vector<FrameEntry> before = h.host.record();
        h.say(1, Input{0, {InputAt{uint32_t(int64_t(kDecided) + c.early), held(5)}}});
        uint32_t appliedAt = 0;
        for (int i = 0; i < 200 && appliedAt == 0; ++i) {
            const FrameEntry& f = h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
            for (const SlotInput& s : f.inputs)
                if (s.slot == 1 && s.input.buttons == 5) appliedAt = f.frame;
        }
        const std::vector<HostSession::InputTiming> t = h.host.inputTimings();
        ASSERT_EQ(t.size(), 1u) << c.early;
        for (uint32_t f = 0; f < kDecided; ++f) {
            const std::vector<SlotInput>& now = h.host.record()[f].inputs;
            ASSERT_EQ(now.size(), before[f].inputs.size()) << c.early << " frame " << f;
            for (size_t i = 0; i < now.size(); ++i)
                EXPECT_TRUE(now[i].input == before[f].inputs[i].input) << c.early << " frame " << f;
        }
        if (c.taken) {
            EXPECT_EQ(appliedAt, kDecided + uint32_t(std::max<int64_t>(c.early, 0))) << c.early;
            EXPECT_EQ(t[0].received, 1u) << c.early;
            EXPECT_EQ(t[0].late, c.early < 0 ? 1u : 0u) << c.early;
        } else {
            EXPECT_EQ(appliedAt, 0u) << c.early;
            EXPECT_EQ(t[0].received, 0u) << c.early;
        }
        EXPECT_EQ(h.host.offences(1), c.taken ? 0u : 1u) << c.early;
    }
}

// The host answers a ping with its frame and the least margin of the
// inputs since its last answer, then forgets the margin.
TEST(NetHostBounds, APongTellsHowEarlyTheInputsCame) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    for (int i = 0; i < 30; ++i) h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.say(1, Input{0, {InputAt{33, held(1)}, InputAt{31, held(2)}}});
    h.say(1, Input{2, {InputAt{26, held(3)}}});
    auto lastPong = [&] {
        Pong p;
        for (const Outgoing& o : h.host.outbox()) {
            const Decoded d = decode(o.bytes.data(), o.bytes.size());
            if (d.status == DecodeStatus::Ok && std::holds_alternative<Pong>(d.message))
                p = std::get<Pong>(d.message);
        }
        return p;
    };
    h.say(1, Ping{77});
    Pong p = lastPong();
    EXPECT_EQ(p.time, 77u);
    EXPECT_EQ(p.frame, 30u);
    EXPECT_EQ(p.margin, -4);  // the input for frame 26 came at frame 30
    h.say(1, Ping{78});
    EXPECT_EQ(lastPong().margin, kNoMargin);
}

namespace {

// A Frames message as the host sent it to one peer.
struct SentFrames {
    bool reliable = false;
    uint32_t first = 0;
    size_t count = 0;
    bool hasPong = false;
    Pong pong;
};

// What the host sent the peer since the last call: its Frames and lone Pongs.
struct Sent {
    std::vector<SentFrames> frames;
    std::vector<Pong> pongs;
};

Sent takeSent(BareHost& h, PeerId id) {
    Sent out;
    for (const Outgoing& o : h.host.outbox()) {
        const Decoded d = decode(o.bytes.data(), o.bytes.size());
        if (o.peer != id || d.status != DecodeStatus::Ok) continue;
        if (const Frames* f = std::get_if<Frames>(&d.message))
            out.frames.push_back(SentFrames{o.reliable, f->frames.front().frame, f->frames.size(),
                                            f->hasPong, f->pong});
        if (const Pong* p = std::get_if<Pong>(&d.message)) out.pongs.push_back(*p);
    }
    h.host.outbox().clear();
    return out;
}

// An acknowledgement of `received` frames, with no input.
Input ack(uint32_t received) {
    Input m;
    m.received = received;
    return m;
}

::testing::AssertionResult sentOnly(const Sent& s, bool reliable, uint32_t first, size_t count) {
    if (s.frames.size() != 1)
        return ::testing::AssertionFailure() << s.frames.size() << " Frames messages";
    const SentFrames& f = s.frames[0];
    if (f.reliable != reliable || f.first != first || f.count != count)
        return ::testing::AssertionFailure()
               << (f.reliable ? "reliable " : "unreliable ") << f.count << " from " << f.first;
    return ::testing::AssertionSuccess();
}

}  // namespace

// Until the peer acknowledges anything, frames go reliably and once. From its
// first acknowledgement each batch repeats, unreliably, every frame it has
// not acknowledged and was not sent reliably, as long as they are at most
// kMaxRepeatedFrames; past that they go reliably once more. An acknowledgement
// of frames never sent is an offence and counts for nothing.
TEST(NetHostBounds, FramesAreRepeatedUntilAcknowledged) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    auto decide = [&](int n) {
        for (int i = 0; i < n; ++i) h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
        h.host.outbox().clear();
        h.host.flush(h.now);
        return takeSent(h, 1);
    };
    EXPECT_TRUE(sentOnly(decide(5), true, 0, 5));
    EXPECT_TRUE(sentOnly(decide(3), true, 5, 3));
    h.say(1, ack(6));  // 6 and 7 went reliably: they arrive without repeats
    EXPECT_TRUE(sentOnly(decide(2), false, 8, 2));
    EXPECT_TRUE(sentOnly(decide(0), false, 8, 2)) << "again, until acknowledged";
    h.say(1, ack(9));
    EXPECT_TRUE(sentOnly(decide(0), false, 9, 1));
    h.say(1, ack(10));
    EXPECT_TRUE(decide(0).frames.empty());

    const uint32_t most = HostSession::kMaxRepeatedFrames;
    EXPECT_TRUE(sentOnly(decide(int(most)), false, 10, most));
    EXPECT_TRUE(sentOnly(decide(1), true, 10, most + 1)) << "one more goes reliably";
    EXPECT_TRUE(sentOnly(decide(1), false, 11 + most, 1));

    h.say(1, ack(13 + most));  // one frame beyond those sent
    EXPECT_EQ(h.host.offences(1), 1u);
    EXPECT_TRUE(sentOnly(decide(0), false, 11 + most, 1));
    h.say(1, ack(12 + most));
    EXPECT_TRUE(decide(0).frames.empty());
    EXPECT_EQ(h.host.offences(1), 1u);
}

// The host gathers a batch at most once per interval: the repeats wait for
// it too, and only the end's frames go at once.
TEST(NetHostBounds, RepeatsWaitForTheFrameInterval) {
    BareHost h;
    h.host.setFrameInterval(40);
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.flush(h.now);
    h.say(1, ack(0));
    h.host.outbox().clear();
    h.now += 40;
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.flush(h.now);
    // Frame 0 went reliably: only frame 1 is repeated.
    EXPECT_TRUE(sentOnly(takeSent(h, 1), false, 1, 1));
    h.now += 39;
    h.host.flush(h.now);
    EXPECT_TRUE(takeSent(h, 1).frames.empty()) << "not before its time";
    h.now += 1;
    h.host.flush(h.now);
    EXPECT_TRUE(sentOnly(takeSent(h, 1), false, 1, 1));
    h.now += 1;
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.endMatch(EndReason::HostEnded, 3);
    h.host.flush(h.now);
    EXPECT_TRUE(sentOnly(takeSent(h, 1), false, 1, 2)) << "the last frame goes at once";
    h.now += 1;
    h.host.flush(h.now);
    EXPECT_TRUE(takeSent(h, 1).frames.empty()) << "its repeats wait";
}

// A ping inside an Input is answered by the next batch, with the time the
// host held it; with no batch to carry it, the Pong goes alone after
// kMaxPongHoldMs.
TEST(NetHostBounds, APingInAnInputIsAnsweredWithTheNextFrames) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    for (int i = 0; i < 3; ++i) h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.flush(h.now);
    h.say(1, ack(3));
    Input pinged = ack(3);
    pinged.hasPing = true;
    pinged.pingTime = 500;
    h.say(1, pinged);
    h.host.outbox().clear();
    h.now += 20;
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.flush(h.now);
    Sent s = takeSent(h, 1);
    ASSERT_TRUE(sentOnly(s, false, 3, 1));
    EXPECT_TRUE(s.pongs.empty());
    ASSERT_TRUE(s.frames[0].hasPong);
    EXPECT_EQ(s.frames[0].pong.time, 500u);
    EXPECT_EQ(s.frames[0].pong.frame, 4u);
    EXPECT_EQ(s.frames[0].pong.held, 20u);

    h.say(1, ack(4));
    pinged.pingTime = 600;
    h.say(1, pinged);
    h.now += HostSession::kMaxPongHoldMs - 1;
    h.host.flush(h.now);
    s = takeSent(h, 1);
    EXPECT_TRUE(s.frames.empty());
    EXPECT_TRUE(s.pongs.empty()) << "it may still ride";
    h.now += 1;
    h.host.flush(h.now);
    s = takeSent(h, 1);
    ASSERT_EQ(s.pongs.size(), 1u);
    EXPECT_EQ(s.pongs[0].time, 600u);
    EXPECT_EQ(s.pongs[0].held, HostSession::kMaxPongHoldMs);
    h.host.flush(h.now);
    EXPECT_TRUE(takeSent(h, 1).pongs.empty()) << "once";
}

// The round trip is the time since the ping less the time the host held it,
// whether the Pong came alone or with frames.
TEST(NetClientBounds, TheRoundTripLeavesOutTheTimeTheHostHeldThePing) {
    struct Case {
        uint16_t held;
        bool withFrames;
        uint32_t rtt;
    };
    for (const Case c : {Case{0, false, 100}, Case{60, false, 40}, Case{100, false, 0},
                         Case{60, true, 40}, Case{0, true, 100}}) {
        LoneClient client;
        const Pong p{client.now - 100, 0, kNoMargin, c.held};
        if (c.withFrames) {
            Frames f;
            f.frames.resize(1);
            f.hasPong = true;
            f.pong = p;
            client.give(encode(f));
        } else {
            client.give(encode(p));
        }
        EXPECT_EQ(client.session.roundTripMs(), c.rtt) << c.held << " " << c.withFrames;
    }
    // Held longer than the whole round trip: no sample.
    LoneClient client;
    client.give(encode(Pong{client.now - 100, 0, kNoMargin, 101}));
    client.give(encode(Pong{client.now - 30, 0, kNoMargin, 0}));
    EXPECT_EQ(client.session.roundTripMs(), 30u);
}

// A due ping rides on the next Input message (one for each batch that came);
// with none within kPingRideMs it goes alone.
TEST(NetClientBounds, APingRidesOnTheNextInputOrGoesAlone) {
    LoneClient c;
    auto sent = [&] {
        std::vector<Message> out;
        for (const Outgoing& o : c.session.outbox()) {
            const Decoded d = decode(o.bytes.data(), o.bytes.size());
            if (d.status == DecodeStatus::Ok) out.push_back(d.message);
        }
        c.session.outbox().clear();
        return out;
    };
    c.now += kPingIntervalMs;
    c.session.update(c.now);
    EXPECT_TRUE(sent().empty());
    c.give(framesFrom(0, 3));
    c.session.update(c.now);
    c.session.update(c.now);
    std::vector<Message> m = sent();
    ASSERT_EQ(m.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Input>(m[0]));
    EXPECT_EQ(std::get<Input>(m[0]).received, 3u);
    EXPECT_TRUE(std::get<Input>(m[0]).hasPing);
    EXPECT_EQ(std::get<Input>(m[0]).pingTime, c.now);

    c.now += kPingIntervalMs;
    c.session.update(c.now);
    c.now += ClientSession::kPingRideMs - 1;
    c.session.update(c.now);
    EXPECT_TRUE(sent().empty());
    c.now += 1;
    c.session.update(c.now);
    m = sent();
    ASSERT_EQ(m.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Ping>(m[0]));
    EXPECT_EQ(std::get<Ping>(m[0]).time, c.now);
}

namespace {

// A packed batch with every part a frame can have: two players joining, a
// delta of its own, inputs changing (one aiming, one with a key message),
// a player leaving, the settings and a checksum.
Frames variedFrames() {
    Frames m;
    for (uint32_t i = 0; i < 6; ++i) {
        FrameEntry f;
        f.frame = 100 + i;
        f.delta = i == 3 ? 20 : kFrameMs;
        if (i == 0) f.events = {{SlotEventKind::Join, 0, "HOST"}, {SlotEventKind::Join, 1, "ANNA"}};
        if (i == 4) f.events = {{SlotEventKind::Leave, 1, "ANNA"}};
        f.inputs.push_back({0, held(uint16_t(i / 2))});
        if (i < 4) {
            PlayerInput a = held(3);
            if (i == 2) {
                a.aiming = true;
                a.aimX = 300;
                a.aimY = 200;
                a.addEvent(kEventWeapon1);
            }
            f.inputs.push_back({1, a});
        }
        f.hasChecksum = i == 0;
        f.checksum = 0x1234;
        f.hasSettings = i == 5;
        f.settings.values[kSettingAi] = 1;
        m.frames.push_back(f);
    }
    m.hasPong = true;
    m.pong = Pong{1000, 106, -2, 30};
    return m;
}

}  // namespace

// What a frame shares with the one before it costs a bit: a frame as the one
// before costs one byte, and one slot's new input its slot bits and its own
// bytes. The first frame is packed against no input at all.
TEST(NetProtocol, AFrameAsTheOneBeforeItCostsAByte) {
    FrameEntry f;
    f.delta = kFrameMs;
    f.inputs = {{0, held(1)}, {1, held(2)}};
    Frames one{{f}};
    const size_t oneFrame = encode(one).size();
    // Header, flags, first frame number, count; the frame's flags, its slots,
    // the changed slots and two inputs of two bytes.
    EXPECT_EQ(oneFrame, kHeaderBytes + 1 + 4 + 2 + 1 + 2 + 2 + 4);
    Frames ten = one;
    for (uint32_t i = 1; i < 10; ++i) {
        FrameEntry g = f;
        g.frame = i;
        ten.frames.push_back(g);
    }
    EXPECT_EQ(encode(ten).size(), oneFrame + 9);
    // A new input in one frame, and the old one back in the next: each
    // costs the changed slots and the input.
    ten.frames[5].inputs[1].input = held(3);
    EXPECT_EQ(encode(ten).size(), oneFrame + 9 + 2 * (2 + 2));
    // Every part comes back as it was.
    const Frames varied = variedFrames();
    const std::vector<uint8_t> bytes = encode(varied);
    const Decoded d = decode(bytes.data(), bytes.size());
    ASSERT_EQ(d.status, DecodeStatus::Ok) << d.why;
    const Frames& back = std::get<Frames>(d.message);
    ASSERT_EQ(back.frames.size(), varied.frames.size());
    for (size_t i = 0; i < varied.frames.size(); ++i) {
        const FrameEntry& a = varied.frames[i];
        const FrameEntry& b = back.frames[i];
        EXPECT_EQ(b.frame, a.frame);
        EXPECT_EQ(b.delta, a.delta);
        EXPECT_EQ(b.hasChecksum, a.hasChecksum);
        EXPECT_EQ(b.hasSettings, a.hasSettings);
        EXPECT_EQ(b.events.size(), a.events.size());
        ASSERT_EQ(b.inputs.size(), a.inputs.size()) << i;
        for (size_t s = 0; s < a.inputs.size(); ++s) {
            EXPECT_EQ(b.inputs[s].slot, a.inputs[s].slot);
            EXPECT_TRUE(b.inputs[s].input == a.inputs[s].input) << i << " " << s;
        }
    }
    EXPECT_EQ(back.pong.held, 30u);
    EXPECT_EQ(back.pong.margin, -2);
}

// Every cut of a batch is refused, and a client counts it an offence and
// takes none of its frames.
TEST(NetClientBounds, EveryCutOfABatchIsRefusedAsAnOffence) {
    Frames m = variedFrames();
    for (FrameEntry& f : m.frames) f.frame -= 100;
    const std::vector<uint8_t> whole = encode(m);
    for (size_t size = kHeaderBytes; size < whole.size(); ++size) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
        for (int i = 0; i < 4; ++i) cut[4 + i] = uint8_t((size - kHeaderBytes) >> (8 * i));
        ASSERT_EQ(decode(cut.data(), cut.size()).status, DecodeStatus::Damaged) << size;
        LoneClient c;
        c.give(cut);
        EXPECT_EQ(c.session.offences(), 1u) << size;
        EXPECT_EQ(c.session.framesReceived(), 0u) << size;
    }
    LoneClient c;
    c.give(whole);
    EXPECT_EQ(c.session.offences(), 0u);
    EXPECT_EQ(c.session.framesReceived(), 6u);
}

// The largest Input a client sends (every input repeated, each with all its
// key messages and an aim, and a ping) is within what the host reads from a
// client, and the host takes it.
TEST(NetHostBounds, TheLargestInputFitsTheHostsBound) {
    Input m;
    m.hasPing = true;
    m.pingTime = 0xFFFFFFFF;
    m.received = 0;
    for (size_t i = 0; i < kInputRedundancy; ++i) {
        PlayerInput in;
        for (size_t k = 0; k < kMaxActions; ++k) in.addEvent(kEventWeapon1);
        in.aiming = true;
        in.aimX = in.aimY = 0xFFFF;
        m.inputs.push_back(InputAt{uint32_t(i), in});
    }
    const std::vector<uint8_t> bytes = encode(m);
    EXPECT_LE(bytes.size(), HostSession::kMaxClientPacketBytes);
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    h.host.received(1, bytes.data(), bytes.size(), h.now);
    EXPECT_EQ(h.host.offences(1), 0u);
    EXPECT_EQ(h.host.droppedPackets(), 0u);
}

// Over ENet on 127.0.0.1, a match as the game plays it (the host's frames
// sent together every kFrameSendIntervalMs, the clients predicting, every
// player's keys changing every few frames): per frame of the match, each
// client sends and receives at most half a datagram (30 a second at 60
// frames a second) and 1.5 KB a second of ENet's bytes with two humans,
// 4 KB with twelve. Counted per frame decided, never per second of the wall
// clock: the sessions' clock is the frames'.
TEST(NetEnet, AMatchStaysWithinItsPacketsAndBytesPerFrame) {
    struct Case {
        int clients;
        double bytesPerSecond;
    };
    for (const Case c : {Case{1, 1536}, Case{11, 4096}}) {
        EnetLink hostLink;
        ASSERT_TRUE(hostLink.listen(0, true));
        uint32_t now = 1000;
        MatchStart start;
        start.mapBytes.assign(100, 1);
        start.humanSlots = 1;
        HostSession host(start, "HOST", now);
        host.setFrameInterval(kFrameSendIntervalMs);
        std::vector<std::unique_ptr<EnetLink>> links;
        std::vector<std::unique_ptr<ClientSession>> clients;
        for (int i = 0; i < c.clients; ++i) {
            links.push_back(std::make_unique<EnetLink>());
            ASSERT_TRUE(links.back()->connect("127.0.0.1", hostLink.port()));
            clients.push_back(std::make_unique<ClientSession>("P" + std::to_string(i), now));
        }
        auto keys = [](uint32_t frame, int who) {
            return held(uint16_t(((frame / uint32_t(3 + who % 5)) * 2654435761u) >> 28));
        };
        int frame = 0;
        auto pass = [&] {
            now += kFrameMs;
            pumpHost(host, hostLink.transport(), now);
            host.decideFrame(kFrameMs, keys(uint32_t(frame), 0), nullptr, now);
            host.flush(now);
            pumpHost(host, hostLink.transport(), now);
            for (int i = 0; i < c.clients; ++i) {
                const Transport t = links[size_t(i)]->transport();
                ClientSession& client = *clients[size_t(i)];
                pumpClient(client, t, now);
                client.submitInputFor(keys(uint32_t(frame), i + 1), client.inputFrame(now), now);
                FrameEntry e;
                while (client.nextFrame(e)) {}
                pumpClient(client, t, now);
            }
            ++frame;
        };
        const uint32_t deadline = wallMs() + 5000;
        while (host.humans() < c.clients + 1 && int32_t(wallMs() - deadline) < 0) {
            pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(host.humans(), c.clients + 1);
        for (int i = 0; i < 120; ++i) pass();  // the welcome's reliable traffic is done
        std::vector<uint64_t> up, down, bytesUp, bytesDown;
        for (const auto& l : links) {
            up.push_back(l->datagramsSent());
            down.push_back(l->datagramsReceived());
            bytesUp.push_back(l->bytesSent());
            bytesDown.push_back(l->bytesReceived());
        }
        constexpr int kFrames = 600;
        for (int i = 0; i < kFrames; ++i) pass();
        const double seconds = kFrames * kFrameMs / 1000.0;
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_LE(links[i]->datagramsSent() - up[i], uint64_t(kFrames / 2)) << c.clients;
            EXPECT_LE(links[i]->datagramsReceived() - down[i], uint64_t(kFrames / 2)) << c.clients;
            EXPECT_LE(double(links[i]->bytesSent() - bytesUp[i]) / seconds, c.bytesPerSecond)
                << c.clients;
            EXPECT_LE(double(links[i]->bytesReceived() - bytesDown[i]) / seconds, c.bytesPerSecond)
                << c.clients;
            EXPECT_EQ(clients[i]->offences(), 0u);
        }
        EXPECT_GT(host.inputTimings().front().received, 100u) << "inputs kept coming";
    }
}

// The host knows each peer's round trip from its acknowledgements: from the
// batch that brought new frames to the first Input that has them, one probe
// at a time, smoothed.
TEST(NetHostBounds, AcknowledgementsTellThePeersRoundTrip) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    EXPECT_EQ(h.host.roundTripMs(1), -1);
    EXPECT_EQ(h.host.roundTripMs(9), -1);
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.flush(h.now);  // frame 0 goes: the probe
    h.now += 30;
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.flush(h.now);  // frame 1 goes while the probe waits
    h.now += 40;
    h.say(1, ack(0));
    EXPECT_EQ(h.host.roundTripMs(1), -1) << "not yet the probe's frame";
    h.say(1, ack(1));
    EXPECT_EQ(h.host.roundTripMs(1), 70);
    h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    h.host.flush(h.now);
    h.now += 30;
    h.say(1, ack(3));
    EXPECT_EQ(h.host.roundTripMs(1), 65);  // 70 + (30 - 70) / 8
}

// Each kind of offence is counted on its own; the peer dropped at the limit
// is reported with its counts before its LEFT, and a peer below the limit
// has its counts among the figures.
TEST(NetHostBounds, APeerDroppedForOffencesIsLoggedWithWhatItDid) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.host.peerConnected(2, h.now);
    h.say(1, Hello{"ANNA"});
    h.say(2, Hello{"BOB"});
    h.host.takeNotices();
    for (int i = 0; i < 10; ++i) h.host.decideFrame(16, PlayerInput{}, nullptr, h.now);
    // BOB: an input far in the future and an acknowledgement of no end.
    h.say(2, Input{0, {InputAt{100000, held(1)}}});
    h.say(2, EndAck{10});
    EXPECT_EQ(h.host.offences(2, Offence::InputFrame), 1u);
    EXPECT_EQ(h.host.offences(2, Offence::WrongAck), 1u);
    EXPECT_EQ(h.host.offences(2, Offence::HelloAgain), 0u);
    // ANNA: one short of the limit, in three kinds.
    h.say(1, Hello{"ANNA"});
    h.say(1, Frames{});
    uint32_t sequence = 0;
    while (h.host.offences(1) + 1 < HostSession::kMaxOffences)
        h.say(1, Input{sequence++, {InputAt{100000, held(1)}}});
    EXPECT_TRUE(h.dropped().empty());
    EXPECT_TRUE(h.host.takeNotices().empty());
    const std::vector<std::string> figures = h.host.offenceReports();
    EXPECT_EQ(figures, (std::vector<std::string>{
                           "ANNA: 63 OFFENCES (UNDECODABLE 1, HELLO AGAIN 1, INPUT FRAME 61)",
                           "BOB: 2 OFFENCES (INPUT FRAME 1, WRONG ACK 1)"}));
    h.say(1, Input{sequence++, {InputAt{100000, held(1)}}});
    EXPECT_EQ(h.dropped(), std::vector<PeerId>{1});
    EXPECT_EQ(
        h.host.takeNotices(),
        (std::vector<std::string>{
            "ANNA BROKE THE RULES: 64 OFFENCES (UNDECODABLE 1, HELLO AGAIN 1, INPUT FRAME 62)",
            "ANNA LEFT"}));
    EXPECT_EQ(h.host.offenceReports(),
              std::vector<std::string>{"BOB: 2 OFFENCES (INPUT FRAME 1, WRONG ACK 1)"});
}

// A peer that falls silent is said to have, before its LEFT.
TEST(NetHostBounds, ASilentPeerIsLoggedAsSilent) {
    BareHost h;
    h.host.peerConnected(1, h.now);
    h.say(1, Hello{"ANNA"});
    h.host.takeNotices();
    h.host.flush(h.now + kSilenceLimitMs);
    EXPECT_TRUE(h.dropped().empty());
    h.host.flush(h.now + kSilenceLimitMs + 1);
    EXPECT_EQ(h.dropped(), std::vector<PeerId>{1});
    EXPECT_EQ(h.host.takeNotices(), (std::vector<std::string>{"ANNA FELL SILENT", "ANNA LEFT"}));
}

namespace {

// The inputs of the Input messages in a client's outbox, by their numbers
// (the sequence of the first and those after it); the outbox is emptied.
std::vector<uint32_t> inputsSent(ClientSession& session, int& messages) {
    std::vector<uint32_t> numbers;
    messages = 0;
    for (const Outgoing& o : session.outbox()) {
        const Decoded d = decode(o.bytes.data(), o.bytes.size());
        if (d.status != DecodeStatus::Ok || !std::holds_alternative<Input>(d.message)) continue;
        ++messages;
        const Input& in = std::get<Input>(d.message);
        for (size_t i = 0; i < in.inputs.size(); ++i) numbers.push_back(in.sequence + uint32_t(i));
    }
    session.outbox().clear();
    return numbers;
}

}  // namespace

// A client whose guesses have reached their bound waits for the host's
// frames and makes no input. An input it made just before, not yet sent,
// goes out all the same once kOwedInputLimitMs have passed since its last
// message, and not sooner (so a client that makes inputs keeps its pace),
// instead of when the frames come back: seconds past its frame. Its
// repeats ride, as ever, on the acknowledgements of the frames.
TEST(NetClientBounds, InputsMadeBeforeAWaitGoOutDuringIt) {
    LoneClient c;
    c.session.submitInputFor(held(1), 10, c.now);
    int messages = 0;
    EXPECT_EQ(inputsSent(c.session, messages), std::vector<uint32_t>{0});
    const uint32_t sentAt = c.now;
    c.now += 10;
    c.session.submitInputFor(held(2), 11, c.now);  // within the interval: it waits
    EXPECT_TRUE(inputsSent(c.session, messages).empty());
    c.now = sentAt + ClientSession::kOwedInputLimitMs - 1;
    c.session.update(c.now);
    EXPECT_TRUE(inputsSent(c.session, messages).empty()) << "sent before the limit";
    c.now = sentAt + ClientSession::kOwedInputLimitMs;
    c.session.update(c.now);
    EXPECT_EQ(inputsSent(c.session, messages), (std::vector<uint32_t>{0, 1}));
    // Nothing more while it waits three seconds, then the repeats with the
    // acknowledgement of the frames that come.
    int laterMessages = 0;
    for (int i = 0; i < 200; ++i) {
        c.now += 16;
        c.session.update(c.now);
        inputsSent(c.session, messages);
        laterMessages += messages;
    }
    EXPECT_EQ(laterMessages, 0);
    c.give(framesFrom(0, 1));
    for (int i = 0; i < 2; ++i) {
        c.now += 16;
        c.session.update(c.now);
    }
    EXPECT_EQ(inputsSent(c.session, messages), (std::vector<uint32_t>{0, 1}));
}

// A client whose host's frames come seconds late guesses on a world that
// far behind the host; its inputs are tagged no further back than half the
// host's bound behind the host's clock, so that the host takes them (at its
// next frame) rather than refusing each as an offence. Tags within it stay.
TEST(NetClientBounds, AnInputIsNeverTaggedForAFrameTheHostWouldRefuse) {
    constexpr uint32_t kHostFrame = 1000;
    constexpr uint32_t kOldest = kHostFrame - HostSession::kMaxInputBehindFrames / 2;
    struct Case {
        uint32_t frame, tagged;
    };
    for (const Case c : {Case{10, kOldest}, Case{kOldest - 1, kOldest}, Case{kOldest, kOldest},
                         Case{kOldest + 1, kOldest + 1}, Case{kHostFrame + 5, kHostFrame + 5}}) {
        LoneClient client;
        EXPECT_EQ(client.session.oldestFrameTaken(client.now), 0u) << "no clock yet";
        // The host answers at once: its frame now is the one it says.
        client.give(encode(Pong{client.now, kHostFrame, kNoMargin}));
        EXPECT_EQ(client.session.oldestFrameTaken(client.now), kOldest);
        client.session.submitInputFor(held(1), c.frame, client.now);
        std::vector<uint32_t> tags;
        for (const Outgoing& o : client.session.outbox()) {
            const Decoded d = decode(o.bytes.data(), o.bytes.size());
            if (d.status == DecodeStatus::Ok && std::holds_alternative<Input>(d.message))
                for (const InputAt& in : std::get<Input>(d.message).inputs)
                    tags.push_back(in.frame);
        }
        EXPECT_EQ(tags, std::vector<uint32_t>{c.tagged}) << c.frame;
        EXPECT_EQ(client.session.lastInputFrame(), c.tagged) << c.frame;
    }
}
