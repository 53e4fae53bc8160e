// An online match in one process: this program's Application joins as a
// client (CONNECT, the real OnlineMatch with its prediction) a host that the
// test runs beside it, a HostSession and a Game of its own on an ENet link on
// 127.0.0.1. Between the host and its link the test holds every packet for a
// delay and loses some of the unreliable ones, as a relay would. Host and
// client take turns, one 16 ms pass each on one clock the test moves, so
// that nothing depends on how busy the machine is: counts are frames and
// passes, never seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/application.h"
#include "app/demo_session.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/online_match.h"
#include "console/console.h"
#include "game/checksum.h"
#include "game/game.h"
#include "net/enet_link.h"
#include "net/host_session.h"
#include "net/protocol.h"
#include "net/transport.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "record/demo_file.h"
#include "record/match_record.h"
#include "test_support.h"

using namespace net;

namespace {

constexpr uint32_t kPassMs = kNetFrameMs;

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The host's side of its ENet link, held as a relay would hold it: what
// goes through waits `delayMs` of the test's clock each way, and
// `lossPercent` of what travels unreliably is lost (the host's unreliable
// packets, and the clients' inputs and pings, which they always send so).
// The clients' side is not held, so a round trip is twice the delay.
class HeldLink {
public:
    explicit HeldLink(EnetLink& link) : link_(link) {}
    uint32_t delayMs = 0;
    int lossPercent = 0;
    uint32_t now = 0;

    Transport transport() { return Transport{this, poll, send, disconnect}; }
    // Hands ENet the packets whose time has come.
    void advance(uint32_t at) {
        now = at;
        while (!out_.empty() && int32_t(now - out_.front().due) >= 0) {
            link_.send(out_.front().packet);
            out_.pop_front();
        }
    }
    uint32_t lost = 0;

private:
    struct HeldEvent {
        uint32_t due = 0;
        LinkEvent event;
    };
    struct HeldPacket {
        uint32_t due = 0;
        Outgoing packet;
    };
    bool lose() {
        seed_ = seed_ * 1103515245u + 12345u;
        if (int((seed_ >> 16) % 100) >= lossPercent) return false;
        ++lost;
        return true;
    }
    static bool unreliable(const LinkEvent& e) {
        if (e.kind != LinkEvent::Kind::Received) return false;
        const Decoded d = decode(e.bytes.data(), e.bytes.size());
        return d.status == DecodeStatus::Ok && (std::holds_alternative<Input>(d.message) ||
                                                std::holds_alternative<Ping>(d.message));
    }
    static bool poll(void* self, LinkEvent& out) {
        HeldLink& h = *static_cast<HeldLink*>(self);
        LinkEvent e;
        while (h.link_.poll(e))
            if (!(h.unreliable(e) && h.lose()))
                h.in_.push_back(HeldEvent{h.now + h.delayMs, std::move(e)});
        if (h.in_.empty() || int32_t(h.now - h.in_.front().due) < 0) return false;
        out = std::move(h.in_.front().event);
        h.in_.pop_front();
        return true;
    }
    static void send(void* self, const Outgoing& packet) {
        HeldLink& h = *static_cast<HeldLink*>(self);
        if (!packet.reliable && h.lose()) return;
        h.out_.push_back(HeldPacket{h.now + h.delayMs, packet});
    }
    static void disconnect(void* self, PeerId peer) {
        static_cast<HeldLink*>(self)->link_.disconnect(peer);
    }

    EnetLink& link_;
    std::deque<HeldEvent> in_;
    std::deque<HeldPacket> out_;
    uint32_t seed_ = 7;
};

// The host's own player and the client's, as scripts of frame numbers.
using Script = PlayerInput (*)(uint32_t frame);
using KeyScript = void (*)(uint32_t pass);

PlayerInput standStill(uint32_t) { return PlayerInput{}; }

class OnlineMatchTest : public ::testing::Test {
protected:
    // The client's world after a pass: the frames it stepped, whether some
    // of them were guesses past the host's, and its checksum.
    struct Shown {
        uint32_t frames = 0;
        bool guessed = false;  // frames past the host's were stepped on guesses
        uint32_t confirmed = 0;
        uint32_t checksum = 0;
    };

    void SetUp() override {
        startHeadlessProgram();
        setUserFolder(user_.path());
        g_demosFolder = user_.path() + "/Demos";
        theApp().console()->execute("SET NAME ANNA");
        start_.mapBytes = fileBytes("Data/Maps/ARENA.MAP");
        ASSERT_FALSE(start_.mapBytes.empty());
        start_.settings = MatchSettings::defaults();
        start_.settings.values[kSettingFragLimit] = 999;
        start_.randomState = 0x5eed;
        start_.startClock = platform::clockMs();
        start_.humanSlots = 1u;
        ASSERT_TRUE(link_.listen(0, true)) << link_.error();
    }
    void TearDown() override {
        link_.close();
        hostGame_.reset();
        host_.reset();
        setUserFolder("");
        freshProgram();
    }

    // The host with `maxClients` soldiers (bots fill the places no human
    // has), the client joined to it through the held link.
    void join(int maxClients) {
        start_.settings.values[kSettingMaxClients] = maxClients;
        host_ = std::make_unique<HostSession>(start_, "HOSTY", platform::clockMs());
        host_->setFrameInterval(kFrameSendIntervalMs);
        std::string why;
        hostGame_.reset(newMatchFromStart(start_, why));
        ASSERT_NE(hostGame_, nullptr) << why;
        theApp().console()->execute("CONNECT 127.0.0.1:" + std::to_string(link_.port()));
        ASSERT_NE(theApp().online(), nullptr);
        for (int i = 0; i < 500 && host_->humans() < 2; ++i) pass(false);
        ASSERT_EQ(host_->humans(), 2) << "the client did not join";
        for (int i = 0; i < 200 && !clientPlaying(); ++i) pass(false);
        ASSERT_TRUE(clientPlaying()) << "the client's match did not start";
    }
    bool clientPlaying() const {
        const OnlineMatch* m = theApp().online();
        return m && m->drivesGame() && m->prediction();
    }

    // One pass of each: the host decides a frame (when `decide`), steps its
    // world through it and sends; then the client's program runs a pass.
    void pass(bool decide = true) {
        const uint32_t now = platform::clockMs() + kPassMs;
        held_.advance(now);
        const Transport t = held_.transport();
        pumpHost(*host_, t, now);
        if (decide && !ended_) {
            const FrameEntry& f =
                host_->decideFrame(kNetFrameMs, hostScript_(host_->frameCount()), nullptr, now);
            hostGame_->stepFrame(recordOf(f), false);
            hostGame_->sounds.effects.clear();
            hostChecksums_.push_back(hostGame_->checksum());
            if (f.frame % kChecksumEveryFrames == 0)
                host_->setChecksum(f.frame, hostChecksums_.back());
        }
        host_->flush(now);
        pumpHost(*host_, t, now);
        held_.advance(now);

        if (clientKeys_) clientKeys_(passes_);
        headless::setClock(now);
        runPass();
        ++passes_;
        noteShownWorld();
    }

    // What the client shows after its pass: its world at the newest frame
    // it stepped, guessed or confirmed, against the host's world there.
    void noteShownWorld() {
        const OnlineMatch* m = theApp().online();
        if (!m || !m->prediction() || !theApp().game()) return;
        const ClientPrediction& p = *m->prediction();
        if (p.nextFrame() == 0) return;
        // A client runs ahead of the host: the host's world at that frame may
        // come later.
        shown_.push_back(Shown{p.nextFrame(), p.aheadFrames() > 0, p.confirmedFrames(),
                               theApp().game()->checksum()});
    }
    // Whether the client's world at a shown frame was the host's at it.
    bool same(const Shown& s) const {
        return s.frames <= hostChecksums_.size() && s.checksum == hostChecksums_[s.frames - 1];
    }

    // The host ends the match at its frame now; the client's passes run
    // until its match is gone (its last frames, its MATCH OVER, its link).
    void endMatch() {
        ended_ = true;
        host_->endMatch(EndReason::HostEnded, host_->frameCount());
        for (int i = 0; i < 1000 && theApp().online(); ++i) pass(false);
        EXPECT_EQ(theApp().online(), nullptr) << "the client's match did not end";
    }

    bool logHas(const std::string& text) const {
        for (const std::string& l : theApp().console()->log())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string matchOverLine() const {
        for (const std::string& l : theApp().console()->log())
            if (l.rfind("MATCH OVER: ", 0) == 0) return l;
        return "";
    }
    std::string logLine(const std::string& start) const {
        for (const std::string& l : theApp().console()->log())
            if (l.rfind(start, 0) == 0) return l;
        return "";
    }
    std::string hostsMatchOver() const {
        return "MATCH OVER: " + std::to_string(host_->frameCount()) + " FRAMES, CHECKSUM " +
               checksumText(hostGame_->checksum());
    }

    // The client's recorded match (its LAST demo), replayed in a Game of its
    // own: the checksum it reaches and the frames it took.
    void replayClientsDemo(uint32_t& checksum, size_t& frames) {
        const std::vector<uint8_t>& bytes = theApp().demos().lastMatchBytes();
        ASSERT_FALSE(bytes.empty()) << "the client recorded no match";
        Demo demo;
        std::string why;
        uint32_t version = 0;
        ASSERT_EQ(parseDemo(bytes.data(), bytes.size(), demo, why, version), DemoParse::Read)
            << why;
        EXPECT_EQ(demo.checksum, hostGame_->checksum()) << "the demo's own checksum";
        std::unique_ptr<Game> game(newMatchFromStart(demo.start, why));
        ASSERT_NE(game, nullptr) << why;
        FrameReader reader(demo.frames.bytes().data(), demo.frames.byteSize());
        FrameRecord f;
        frames = 0;
        while (!game->over && reader.next(f)) {
            game->stepFrame(f, false);
            ++frames;
        }
        checksum = game->checksum();
    }

    TempDir user_;
    MatchStart start_;
    EnetLink link_;
    HeldLink held_{link_};
    std::unique_ptr<HostSession> host_;
    std::unique_ptr<Game> hostGame_;
    std::vector<uint32_t> hostChecksums_;  // the host's world after each frame
    std::vector<Shown> shown_;
    Script hostScript_ = standStill;
    KeyScript clientKeys_ = nullptr;
    uint32_t passes_ = 0;
    bool ended_ = false;
};

// The host's player changes its keys every few frames: runs, jumps, flies,
// fires and picks weapons.
PlayerInput restlessHost(uint32_t frame) {
    PlayerInput in;
    const uint32_t phase = (frame / 23) % 6;
    in.buttons = uint8_t(phase == 0   ? kButtonLeft
                         : phase == 1 ? kButtonRight | kButtonFire
                         : phase == 2 ? kButtonJump
                         : phase == 3 ? kButtonJetpack | kButtonLeft
                         : phase == 4 ? kButtonFire
                                      : 0);
    if (frame % 150 == 40) in.addEvent(uint8_t(kEventWeapon1 + (frame / 150) % 6));
    return in;
}

// The client's player, on its keyboard: left and right by turns with
// jumps and fire, a new key every 7 to 31 passes.
void restlessClientKeys(uint32_t pass) {
    const uint32_t phase = (pass * 7 / 90) % 5;
    auto hold = [](uint32_t vk, bool down) {
        if (down)
            headless::holdKey(vk);
        else
            headless::releaseKey(vk);
    };
    hold(platform::VK_LEFT, phase == 0 || phase == 3);
    hold(platform::VK_RIGHT, phase == 1);
    hold(platform::VK_MENU, phase == 2 || pass % 31 == 0);
    hold(platform::VK_SPACE, phase == 3 || pass % 13 < 3);
}

// A match of both players moving and bots, through 50 ms each way and a
// tenth of the unreliable packets lost: the client ends on the host's
// MATCH OVER line, its recorded match replays to the same checksum, and
// on the way it guessed, was wrong and was put right.
TEST_F(OnlineMatchTest, ADelayedLossyMatchEndsOnTheHostsChecksumAndItsDemoToo) {
    constexpr int kFrames = 1500;
    held_.delayMs = 50;
    held_.lossPercent = 10;
    hostScript_ = restlessHost;
    clientKeys_ = restlessClientKeys;
    ASSERT_NO_FATAL_FAILURE(join(6));
    for (int i = 0; i < kFrames; ++i) pass();
    ASSERT_NE(theApp().online(), nullptr);
    const ClientPrediction& p = *theApp().online()->prediction();
    EXPECT_GT(p.framesSteppedAgain(), 0u);
    const uint64_t timedFrames = theApp().online()->restepTimes().frames();
    EXPECT_GT(held_.lost, 0u) << "nothing was lost";
    const std::vector<HostSession::InputTiming> timing = host_->inputTimings();
    ASSERT_EQ(timing.size(), 1u);
    // Made at least every fourth frame, repeated against the loss: most
    // reach the host before it decides their frame.
    EXPECT_GE(timing[0].received, uint32_t(kFrames / 4));
    EXPECT_LE(timing[0].late * 10, timing[0].received)
        << timing[0].late << " of " << timing[0].received << " late";
    endMatch();

    EXPECT_FALSE(logHas("OUT OF SYNC"));
    EXPECT_EQ(matchOverLine(), hostsMatchOver());
    EXPECT_EQ(host_->frameCount(), uint32_t(kFrames));
    uint32_t replayed = 0;
    size_t frames = 0;
    replayClientsDemo(replayed, frames);
    EXPECT_EQ(frames, size_t(kFrames));
    EXPECT_EQ(checksumText(replayed), checksumText(hostGame_->checksum()));

    // The client's line of what its putting back and stepping again took,
    // once, with a figure for every frame it showed while it predicted.
    const std::string restep = logLine("RESTEP PER FRAME: ");
    ASSERT_FALSE(restep.empty()) << "no RESTEP line";
    int restepLines = 0;
    for (const std::string& l : theApp().console()->log())
        restepLines += l.rfind("RESTEP PER FRAME: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(restepLines, 1);
    double median = -1, p99 = -1, worst = -1;
    unsigned long long overFrames = 0;
    ASSERT_EQ(
        std::sscanf(restep.c_str(),
                    "RESTEP PER FRAME: MEDIAN %lf MS, P99 %lf MS, WORST %lf MS OVER %llu FRAMES",
                    &median, &p99, &worst, &overFrames),
        4)
        << restep;
    EXPECT_GE(overFrames, timedFrames);
    EXPECT_GE(timedFrames, uint64_t(kFrames) * 9 / 10) << "a pass that showed a frame went untimed";
    EXPECT_LE(overFrames, uint64_t(passes_));
    EXPECT_GE(median, 0.0);
    EXPECT_LE(median, p99);
    EXPECT_LE(p99, worst);
    EXPECT_GT(worst, 0.0) << "the work of stepping again took no time at all";

    // The client played its own keys: the host's record holds them.
    int clientMoves = 0;
    for (const FrameEntry& f : host_->record())
        for (const SlotInput& s : f.inputs)
            if (s.slot != 0 && (s.input.buttons & (kButtonLeft | kButtonRight)) != 0) ++clientMoves;
    EXPECT_GT(clientMoves, kFrames / 4);
    // Shown worlds ahead of the host's: right guesses, wrong ones, and the
    // host's world bit for bit in the end.
    int right = 0, wrong = 0;
    for (const Shown& s : shown_)
        if (s.guessed && s.frames <= hostChecksums_.size()) (same(s) ? right : wrong)++;
    EXPECT_GT(right, 0);
    EXPECT_GT(wrong, 0);
}

// The host's player stands, then runs right from frame 300: until then
// every world the client guesses ahead is the host's at that frame (once
// the first frame, which holds the players' joins, has come); the
// guesses over frame 300 are wrong (the client held the host's player
// still), and once the host's frames past it come the client's world is
// the host's again, and stays so, at the frames it shows.
PlayerInput runsFromFrame300(uint32_t frame) {
    PlayerInput in;
    if (frame >= 300 && frame < 360) in.buttons = kButtonRight;
    return in;
}

TEST_F(OnlineMatchTest, AWrongGuessIsPutRight) {
    constexpr uint32_t kTurn = 300;
    constexpr uint32_t kStop = 360;
    held_.delayMs = 40;
    hostScript_ = runsFromFrame300;
    ASSERT_NO_FATAL_FAILURE(join(2));  // no bots: only the host's keys are guessed
    for (int i = 0; i < 600; ++i) pass();
    // The shown frames the host has decided too.
    while (!shown_.empty() && shown_.back().frames > hostChecksums_.size()) shown_.pop_back();
    int before = 0, wrongOverTheTurn = 0, afterRight = 0, afterWrong = 0;
    for (const Shown& s : shown_) {
        if (!s.guessed || s.confirmed == 0) continue;
        if (s.frames <= kTurn) {
            ++before;
            EXPECT_TRUE(same(s)) << "a guess of a standing player was wrong at frame " << s.frames;
        } else if (s.frames <= kTurn + 20) {
            wrongOverTheTurn += same(s) ? 0 : 1;
        } else if (s.frames > kStop + 60) {
            (same(s) ? afterRight : afterWrong)++;
        }
    }
    EXPECT_GT(before, 100);
    EXPECT_GT(wrongOverTheTurn, 0) << "the guess over the turn was right: nothing to put right";
    EXPECT_GT(afterRight, 100);
    EXPECT_EQ(afterWrong, 0) << "the client's world stayed off the host's";
    endMatch();
    EXPECT_EQ(matchOverLine(), hostsMatchOver());
}

}  // namespace
