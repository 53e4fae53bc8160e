// The start screen's HOST, JOIN and FIND: always drawn, the panel of the one
// in use, JOIN's address field, HOST's choice of a map; and the online match
// they start, seen from the Application.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/main_loop.h"
#include "app/online_match.h"
#include "console/console.h"
#include "game/game.h"
#include "gfx/sprite.h"
#include "net/enet_link.h"
#include "net/protocol.h"
#include "platform/headless/headless.h"
#include "presentation/scoreboard.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "ui/list_box.h"

namespace {

constexpr int kListX = 287;
constexpr int kListY = 239;

uint32_t asShown(ColourRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

void passes(int count, uint32_t msEach = 1) {
    for (int i = 0; i < count; ++i) {
        headless::advanceClock(msEach);
        runPass();
    }
}

void clickAt(int x, int y) {
    headless::setCursor(x, y);
    headless::queueMessage(platform::MessageKind::LeftDown);
    passes(1);
    headless::queueMessage(platform::MessageKind::LeftUp);
    passes(1);
}

bool logHas(const std::string& line) {
    for (const std::string& l : theApp().console()->log())
        if (l == line) return true;
    return false;
}

class NetMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        theApp().console()->execute("SET HOSTLOCAL 1");
    }
    void TearDown() override { freshProgram(); }
};

// Pixels of the strip where HOST, JOIN and FIND sit, against the background.
int stripDifferences() {
    Sprite background(theApp().display(), "Data\\Base\\Bkg.bmp", 0, 0, 800, 600);
    int differ = 0;
    for (int y = net::NetMenu::kButtonY; y < net::NetMenu::kButtonY + 16; ++y)
        for (int x = net::NetMenu::kHostX; x < net::NetMenu::kFindX + 53; ++x)
            if (headless::presentedPixel(x, y) != asShown(background.getPixel(x, y))) ++differ;
    return differ;
}

// Pixels of the panel's place at the bottom left, against the background.
int panelDifferences() {
    Sprite background(theApp().display(), "Data\\Base\\Bkg.bmp", 0, 0, 800, 600);
    int differ = 0;
    for (int y = net::NetMenu::kPanelBottom - 60; y < net::NetMenu::kPanelBottom; ++y)
        for (int x = net::NetMenu::kPanelLeft; x < net::NetMenu::kPanelRight; ++x)
            if (headless::presentedPixel(x, y) != asShown(background.getPixel(x, y))) ++differ;
    return differ;
}

TEST_F(NetMenuTest, HostJoinAndFindAreAlwaysDrawnAndThePanelOnlyInUse) {
    for (const auto& [x, y] : {std::pair{100, 100}, {795, 596}, {310, 578}, {760, 580}}) {
        headless::setCursor(x, y);
        passes(2);
        EXPECT_GT(stripDifferences(), 300) << x << "," << y;
        EXPECT_EQ(panelDifferences(), 0) << x << "," << y;
    }
    // HOST: the panel names the map under the pointer, the port and the name.
    theApp().console()->execute("SET NAME ANNA");
    clickAt(net::NetMenu::kHostX + 4, net::NetMenu::kButtonY + 4);
    const std::vector<std::string>& items = theApp().mapList()->items();
    int row = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == "ARENA") row = int(i);
    ASSERT_GE(row, 0);
    headless::setCursor(kListX + 40, kListY + 8 + row * 12 + 4);
    passes(2);
    EXPECT_GT(panelDifferences(), 100);
    EXPECT_EQ(theApp().netMenu().panelLines("ARENA"),
              (std::vector<std::string>{"HOST ARENA", "ON PORT 24726", "AS ANNA"}));
    clickAt(net::NetMenu::kHostX + 4, net::NetMenu::kButtonY + 4);
    EXPECT_FALSE(theApp().netMenu().choosingHostMap()) << "HOST again cancels";
    passes(2);
    EXPECT_EQ(panelDifferences(), 0);
}

TEST_F(NetMenuTest, JoinAsksForTheAddressAndRemembersTheLastOne) {
    net::NetMenu& menu = theApp().netMenu();
    clickAt(net::NetMenu::kJoinX + 4, net::NetMenu::kButtonY + 4);
    ASSERT_TRUE(menu.editingAddress());
    EXPECT_EQ(menu.address(), "");
    headless::queueText("127.0.0.1:24799x");
    passes(20);
    headless::queueChar(8);
    passes(2);
    EXPECT_EQ(menu.address(), "127.0.0.1:24799");
    // The panel shows the field while it is in use.
    headless::setCursor(100, 100);
    passes(2);
    EXPECT_GT(panelDifferences(), 100);
    EXPECT_EQ(menu.panelLines(""),
              (std::vector<std::string>{"JOIN THE MATCH AT", "127.0.0.1:24799_"}));
    headless::queueChar(13);
    passes(2);
    EXPECT_FALSE(menu.editingAddress());
    ASSERT_NE(theApp().online(), nullptr) << "Enter connects";
    EXPECT_FALSE(theApp().online()->isHost());
    EXPECT_EQ(net::g_lastAddress, "127.0.0.1:24799");
    // Nothing answers there: the attempt ends with the plain message.
    for (int i = 0; i < 400 && !logHas("NO MATCH AT 127.0.0.1:24799"); ++i) passes(1, 10);
    EXPECT_TRUE(logHas("NO MATCH AT 127.0.0.1:24799"));
    EXPECT_EQ(theApp().game(), nullptr);

    // The next JOIN starts from the last address; Esc leaves it.
    clickAt(net::NetMenu::kJoinX + 4, net::NetMenu::kButtonY + 4);
    EXPECT_EQ(menu.address(), "127.0.0.1:24799");
    headless::queueChar(27);
    passes(2);
    EXPECT_FALSE(menu.editingAddress());
}

TEST_F(NetMenuTest, HostHostsTheNextMapChosenFromTheList) {
    net::NetMenu& menu = theApp().netMenu();
    // HOST listens on the default port; this test takes any free port so that
    // another run of the tests on this machine cannot be in its way.
    EXPECT_EQ(menu.hostPort, net::kDefaultPort);
    menu.hostPort = 0;
    clickAt(net::NetMenu::kHostX + 4, net::NetMenu::kButtonY + 4);
    ASSERT_TRUE(menu.choosingHostMap());
    const std::vector<std::string>& items = theApp().mapList()->items();
    int row = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == "ARENA") row = int(i);
    ASSERT_GE(row, 0);
    clickAt(kListX + 40, kListY + 8 + row * 12 + 4);
    EXPECT_FALSE(menu.choosingHostMap());
    ASSERT_NE(theApp().online(), nullptr);
    EXPECT_TRUE(theApp().online()->isHost());
    const uint16_t port = theApp().online()->link().port();
    EXPECT_GT(port, 0);
    EXPECT_TRUE(logHas("HOSTING Data\\Maps\\ARENA.MAP ON PORT " + std::to_string(port)));
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_TRUE(theApp().game()->drivenByRecord);

    // The host's own frames run the match; Esc ends it for everyone.
    passes(100, 16);
    EXPECT_GE(theApp().online()->hostSession()->frameCount(), 90u);
    headless::queueKeyDown(platform::VK_ESCAPE);
    passes(1);
    EXPECT_EQ(theApp().game(), nullptr);
    bool over = false;
    for (const std::string& l : theApp().console()->log()) over |= l.rfind("MATCH OVER: ", 0) == 0;
    EXPECT_TRUE(over);
    // Nobody is connected: the port closes at once.
    passes(2);
    EXPECT_EQ(theApp().online(), nullptr);
}

TEST_F(NetMenuTest, HostFramesEndsTheHostsMatchAtThatFrame) {
    Console& c = *theApp().console();
    c.execute("SET HOSTFRAMES 50");
    c.execute("HOST ARENA 0");
    ASSERT_NE(theApp().online(), nullptr);
    const uint16_t port = theApp().online()->link().port();
    EXPECT_GT(port, 0);
    EXPECT_TRUE(logHas("HOSTING ARENA ON PORT " + std::to_string(port)));
    passes(40, 16);
    EXPECT_NE(theApp().game(), nullptr) << "40 passes of 16 ms are 40 frames";
    passes(40, 16);
    EXPECT_EQ(theApp().game(), nullptr);
    int over = 0;
    for (const std::string& l : c.log())
        over += l.rfind("MATCH OVER: 50 FRAMES, CHECKSUM ", 0) == 0;
    EXPECT_EQ(over, 1);
}

TEST_F(NetMenuTest, HostWaitHoldsTheMatchAtItsStartUntilThePlayersAreIn) {
    Console& c = *theApp().console();
    c.execute("SET HOSTWAIT 2");
    c.execute("HOST ARENA 0");
    ASSERT_NE(theApp().online(), nullptr);
    passes(100, 16);
    EXPECT_EQ(theApp().online()->hostSession()->frameCount(), 0u) << "the host alone waits";
    c.execute("SET HOSTWAIT 1");
    passes(100, 16);
    EXPECT_GE(theApp().online()->hostSession()->frameCount(), 90u);
}

std::vector<uint32_t> presentedPicture() {
    std::vector<uint32_t> picture;
    picture.reserve(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) picture.push_back(headless::presentedPixel(x, y));
    return picture;
}

// Passes in which no frame is due still show the match: the console that
// slides over it and goes up again leaves nothing of itself behind.
TEST_F(NetMenuTest, PassesWithoutAFrameShowTheMatchAgain) {
    Console& c = *theApp().console();
    c.execute("HOST ARENA 0");
    ASSERT_NE(theApp().online(), nullptr);
    passes(10, 16);
    ASSERT_NE(theApp().game(), nullptr);
    const uint32_t frames = theApp().online()->hostSession()->frameCount();
    const std::vector<uint32_t> shown = presentedPicture();
    // At the slowest host speed a pass of 10 ms gathers no time at all.
    c.execute("SET HOSTSPEED 1");
    c.open();
    passes(200, 10);
    EXPECT_NE(presentedPicture(), shown) << "the console is down";
    c.close();
    passes(200, 10);
    EXPECT_EQ(theApp().online()->hostSession()->frameCount(), frames) << "no frame was due";
    EXPECT_TRUE(presentedPicture() == shown);
}

TEST_F(NetMenuTest, HostAndConnectRefuseWhatTheyCannotDo) {
    Console& c = *theApp().console();
    c.execute("HOST NOSUCHMAP");
    EXPECT_TRUE(logHas("MAP NOSUCHMAP DOES NOT EXIST."));
    c.execute("HOST ARENA 65536");
    EXPECT_TRUE(logHas("A PORT IS A NUMBER FROM 0 (ANY FREE PORT) TO 65535."));
    c.execute("CONNECT 127.0.0.1:99999");
    EXPECT_TRUE(logHas("NO MATCH AT 127.0.0.1:99999"));
    EXPECT_EQ(theApp().online(), nullptr);
    theApp().loadMap("Data\\Maps\\ARENA.MAP", false);
    c.execute("HOST ARENA");
    c.execute("CONNECT 127.0.0.1");
    int refusals = 0;
    for (const std::string& l : c.log()) refusals += l == "A GAME IS ALREADY IN PROGRESS.";
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(theApp().online(), nullptr);
}

// HOST takes its file as LOAD does: what LOAD refuses, HOST refuses with the
// same words, and nothing it is given ends the program.
TEST_F(NetMenuTest, HostRefusesWhatLoadRefusesWithTheSameWords) {
    TempDir dir;
    const std::string junk = dir.write("JUNK.MAP", std::vector<uint8_t>(40, 0xEE));
    const std::string empty = dir.write("EMPTY.MAP", std::vector<uint8_t>{});
    std::vector<uint8_t> tooLarge(size_t(16) * 1024 * 1024 + 1, 0);
    const std::string large = dir.write("LARGE.MAP", tooLarge);
    Console& c = *theApp().console();
    for (const std::string& path : {std::string("DATA"), std::string("Data/Maps"), dir.path(), junk,
                                    empty, large, std::string("NOSUCHMAP")}) {
        c.execute("LOAD \"" + path + "\"");
        ASSERT_EQ(theApp().game(), nullptr) << path;
        const std::string loadSaid = c.log().back();
        c.execute("HOST \"" + path + "\" 0");
        EXPECT_EQ(theApp().online(), nullptr) << path;
        EXPECT_EQ(theApp().game(), nullptr) << path;
        EXPECT_EQ(c.log().back(), loadSaid) << path;
    }
    // The folder is named as given.
    EXPECT_TRUE(logHas("MAP DATA DOES NOT EXIST."));
    // A map LOAD plays, HOST hosts.
    c.execute("HOST Data/Maps/ARENA.MAP 0");
    EXPECT_NE(theApp().online(), nullptr);
}

}  // namespace

namespace {

// What a client heard from a real host: its welcome, the frames, and the
// host's own world checksum after each frame it stepped.
struct HeardMatch {
    net::Welcome welcome;
    std::vector<net::FrameEntry> frames;
    std::map<uint32_t, uint32_t> hostChecksums;
};

// HOST in this program, and a client session of the test's own over ENet on
// 127.0.0.1, until the client has `count` frames. The host decides one frame
// a pass (16 ms of its clock), once the client is in (HOSTWAIT 2).
HeardMatch hearRealHost(uint32_t count) {
    HeardMatch heard;
    Console& c = *theApp().console();
    c.execute("SET HOSTWAIT 2");
    c.execute("HOST ARENA 0");
    if (!theApp().online()) return heard;
    net::EnetLink link;
    if (!link.connect("127.0.0.1", theApp().online()->link().port())) return heard;
    net::ClientSession client("anna", 0);
    const net::Transport t = link.transport();
    uint32_t now = 0;
    for (int i = 0; i < 20000 && heard.frames.size() < count; ++i) {
        passes(1, 16);
        const net::HostSession* host = theApp().online()->hostSession();
        if (theApp().game() && host->frameCount() > 0)
            heard.hostChecksums[host->frameCount() - 1] = theApp().game()->checksum();
        net::pumpClient(client, t, now += 16);
        net::FrameEntry f;
        while (client.nextFrame(f)) heard.frames.push_back(f);
        // The datagrams cross the loopback interface between the passes.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    heard.welcome = client.welcome();
    theApp().endGame();
    link.close();
    for (int i = 0; i < 1000 && theApp().online(); ++i) passes(1, 16);
    return heard;
}

}  // namespace

// The real host attaches its world's checksum after every 60th frame, and
// only then: what each client compares its own world with.
TEST_F(NetMenuTest, TheHostAttachesItsWorldsChecksumToEverySixtiethFrame) {
    const HeardMatch heard = hearRealHost(181);
    ASSERT_GE(heard.frames.size(), 181u);
    for (const net::FrameEntry& f : heard.frames) {
        if (f.frame > 180) break;
        const bool due = f.frame % net::kChecksumEveryFrames == 0;
        EXPECT_EQ(f.hasChecksum, due) << "frame " << f.frame;
        if (!due) continue;
        ASSERT_EQ(heard.hostChecksums.count(f.frame), 1u) << f.frame;
        EXPECT_EQ(f.checksum, heard.hostChecksums.at(f.frame)) << "frame " << f.frame;
    }
    EXPECT_EQ(theApp().online(), nullptr);
}

// A match whose world differs on one side: this program joins a host that
// sends a real host's frames with its checksums, but with other inputs from
// frame 61 on. The frames up to 60 agree; at 120 the program says so, tells
// the host and leaves.
TEST_F(NetMenuTest, AClientWhoseWorldDiffersFromTheHostsSaysOutOfSync) {
    HeardMatch heard = hearRealHost(200);
    ASSERT_GE(heard.frames.size(), 200u);
    for (net::FrameEntry& f : heard.frames)
        if (f.frame > 60 && f.frame < 120)
            for (net::SlotInput& s : f.inputs) s.input.buttons = kButtonRight | kButtonJump;

    net::EnetLink host;
    ASSERT_TRUE(host.listen(0, true));
    Console& c = *theApp().console();
    c.execute("CONNECT 127.0.0.1:" + std::to_string(host.port()));
    ASSERT_NE(theApp().online(), nullptr);
    int64_t reported = -1;
    bool sent = false;
    for (int i = 0; i < 20000 && reported < 0; ++i) {
        passes(1, 16);
        net::LinkEvent e;
        while (host.poll(e)) {
            if (e.kind != net::LinkEvent::Kind::Received) continue;
            const net::Decoded d = net::decode(e.bytes.data(), e.bytes.size());
            if (d.status != net::DecodeStatus::Ok) continue;
            if (std::holds_alternative<net::Hello>(d.message) && !sent) {
                host.send(net::Outgoing{e.peer, true, net::encode(heard.welcome)});
                net::Frames frames;
                frames.frames.assign(heard.frames.begin(), heard.frames.begin() + 200);
                host.send(net::Outgoing{e.peer, true, net::encode(frames)});
                sent = true;
            }
            if (const auto* oos = std::get_if<net::OutOfSync>(&d.message)) reported = oos->frame;
        }
        host.flush();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(reported, 120);
    for (int i = 0; i < 200 && theApp().game(); ++i) passes(1, 16);
    EXPECT_TRUE(logHas("OUT OF SYNC WITH THE HOST AT FRAME 120"));
    EXPECT_EQ(theApp().game(), nullptr);
}

// A hosted match that the player `client` joined over `link` and took 60
// frames of, ended by the host with END; `now` is the player's clock.
void playThenEnd(net::EnetLink& link, net::ClientSession& client, uint32_t& now) {
    Console& c = *theApp().console();
    c.execute("SET HOSTWAIT 2");
    c.execute("HOST ARENA 0");
    ASSERT_NE(theApp().online(), nullptr);
    ASSERT_TRUE(link.connect("127.0.0.1", theApp().online()->link().port()));
    const net::Transport t = link.transport();
    for (int i = 0; i < 20000 && client.framesReceived() < 60; ++i) {
        passes(1, 16);
        net::pumpClient(client, t, now += 16);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_GE(client.framesReceived(), 60u);
    c.execute("END");
}

// A player that goes on talking but has not yet taken the end (a late joiner
// still catching up) keeps the host waiting past the silence limit, until it
// falls silent, and at most the host's longest wait.
TEST_F(NetMenuTest, TheHostWaitsForAPlayerThatStillTalks) {
    for (const bool stopsTalking : {true, false}) {
        SCOPED_TRACE(stopsTalking ? "the player falls silent" : "the player talks on");
        net::EnetLink link;
        net::ClientSession client("anna", 0);
        uint32_t now = 0;
        ASSERT_NO_FATAL_FAILURE(playThenEnd(link, client, now));
        const net::Transport t = link.transport();
        // From here the player only pings: what the host sends is read off
        // the link and dropped, so the end is never taken.
        const uint32_t talkUntil = stopsTalking ? 2 * net::kSilenceLimitMs : 2 * net::kHostLingerMs;
        uint32_t waited = 0;
        while (theApp().online() && waited < 3 * net::kHostLingerMs) {
            if (waited < talkUntil && waited % 256 == 0) {
                t.send(t.self, net::Outgoing{0, true, net::encode(net::Ping{waited})});
                link.flush();
            }
            net::LinkEvent e;
            while (t.poll(t.self, e)) {}
            passes(1, 16);
            waited += 16;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (stopsTalking) {
            // Past the silence limit while it talked, then let go with it.
            EXPECT_GT(waited, 2 * net::kSilenceLimitMs + net::kSilenceLimitMs - 300);
            EXPECT_LE(waited, 2 * net::kSilenceLimitMs + net::kSilenceLimitMs + 300);
        } else {
            EXPECT_GE(waited, net::kHostLingerMs);
            EXPECT_LE(waited, net::kHostLingerMs + 100);
        }
        EXPECT_EQ(theApp().online(), nullptr);
        link.close();
    }
}

// After the end the host keeps its link until the player has the end: past the
// second it once waited, and closed as soon as the answer comes. A player who
// never answers is let go with the silence limit.
TEST_F(NetMenuTest, TheHostKeepsItsLinkUntilEveryPlayerHasTheEnd) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the player answers" : "the player is silent");
        net::EnetLink link;
        net::ClientSession client("anna", 0);
        uint32_t now = 0;
        ASSERT_NO_FATAL_FAILURE(playThenEnd(link, client, now));
        const net::Transport t = link.transport();
        // 1.6 s of the host's clock without a word from the player.
        passes(100, 16);
        ASSERT_NE(theApp().online(), nullptr) << "the host waits for the answer";
        uint32_t waited = 1600;
        if (answers) {
            // The host's clock moves 1 ms a pass here: it closes on the
            // answer, not when its longest wait runs out.
            int pass = 0;
            for (; pass < 20000 && theApp().online(); ++pass) {
                net::pumpClient(client, t, now += 16);
                net::FrameEntry f;
                while (client.nextFrame(f)) {}
                passes(1, 1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            EXPECT_LT(pass, 1000);
            EXPECT_EQ(client.outcome(), net::ClientOutcome::HostEnded);
            EXPECT_TRUE(client.finished());
        } else {
            while (theApp().online() && waited < 10000) {
                passes(1, 16);
                waited += 16;
            }
            // Silent since its last ping, at most one ping interval before END.
            EXPECT_GT(waited, net::kSilenceLimitMs - net::kPingIntervalMs - 32);
            EXPECT_LE(waited, net::kSilenceLimitMs + 100);
        }
        EXPECT_EQ(theApp().online(), nullptr);
        link.close();
    }
}

namespace {

// The frames a client of the test's own takes from the host in this program
// until `until` says it has what it waits for; `during` runs on each pass.
template <typename Until, typename During>
void joinOwnHost(net::ClientSession& client, net::EnetLink& link, Until until, During during) {
    const net::Transport t = link.transport();
    uint32_t now = 0;
    for (int i = 0; i < 20000 && !until(); ++i) {
        passes(1, 16);
        during();
        net::pumpClient(client, t, now += 16);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

// The host's SET of a match setting reaches every peer in the next frame it
// decides, and its GET reads the match's value.
TEST_F(NetMenuTest, TheHostSetsTheMatchsSettingsThroughItsFrames) {
    Console& c = *theApp().console();
    c.execute("SET HOSTWAIT 2");
    c.execute("HOST ARENA 0");
    ASSERT_NE(theApp().online(), nullptr);
    net::EnetLink link;
    ASSERT_TRUE(link.connect("127.0.0.1", theApp().online()->link().port()));
    net::ClientSession client("anna", 0);
    std::vector<net::FrameEntry> changed;
    uint32_t setAt = 0;
    joinOwnHost(
        client, link, [&] { return !changed.empty(); },
        [&] {
            net::FrameEntry f;
            while (client.nextFrame(f))
                if (f.hasSettings) changed.push_back(f);
            if (setAt == 0 && client.framesReceived() >= 30) {
                setAt = theApp().online()->hostSession()->frameCount();
                c.execute("SET FRAGLIMIT 3");
                c.execute("SET AI 0");
            }
        });
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].frame, setAt) << "the frame after the SET";
    EXPECT_EQ(changed[0].settings.values[kSettingFragLimit], 3);
    EXPECT_EQ(changed[0].settings.values[kSettingAi], 0);
    c.execute("GET FRAGLIMIT");
    EXPECT_TRUE(logHas("FRAGLIMIT IS 3"));
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_EQ(theApp().game()->setting(kSettingAi), 0);
    theApp().endGame();
    link.close();
    for (int i = 0; i < 1000 && theApp().online(); ++i) passes(1, 16);
}

// A client's console reads the host's match settings while it plays, and a
// SET of one is refused; other variables stay its own, and after the match
// its own match settings are back.
TEST_F(NetMenuTest, AClientReadsTheHostsMatchSettingsButCannotSetThem) {
    Console& c = *theApp().console();
    c.execute("SET AI 0");
    c.execute("SET TRACERS 0");
    HeardMatch heard = hearRealHost(100);
    ASSERT_GE(heard.frames.size(), 100u);
    heard.frames.resize(100);
    // The host's FRAGLIMIT changes at frame 60 (the checksums after it are
    // the real host's, of the other world: left out).
    MatchSettings later = heard.welcome.start.settings;
    later.values[kSettingFragLimit] = 5;
    for (net::FrameEntry& f : heard.frames) {
        if (f.frame == 60) {
            f.hasSettings = true;
            f.settings = later;
        }
        if (f.frame >= 60) f.hasChecksum = false;
    }
    const int32_t hostsMaxClients = heard.welcome.start.settings.values[kSettingMaxClients];
    const int32_t hostsFragLimit = heard.welcome.start.settings.values[kSettingFragLimit];
    ASSERT_NE(hostsFragLimit, 5);
    c.execute("SET AI 1");
    c.execute("SET TRACERS 1");

    net::EnetLink host;
    ASSERT_TRUE(host.listen(0, true));
    c.execute("CONNECT 127.0.0.1:" + std::to_string(host.port()));
    ASSERT_NE(theApp().online(), nullptr);
    auto sendFrames = [&](long from, long to, net::PeerId peer) {
        net::Frames frames;
        frames.frames.assign(heard.frames.begin() + from, heard.frames.begin() + to);
        host.send(net::Outgoing{peer, true, net::encode(frames)});
    };
    net::PeerId peer = 0;
    bool welcomed = false;
    auto serve = [&](uint32_t frames) {
        for (int i = 0; i < 20000; ++i) {
            if (theApp().game() && theApp().online()->clientSession()->framesSimulated() >= frames)
                return;
            passes(1, 16);
            net::LinkEvent e;
            while (host.poll(e)) {
                if (e.kind != net::LinkEvent::Kind::Received) continue;
                const net::Decoded d = net::decode(e.bytes.data(), e.bytes.size());
                if (d.status == net::DecodeStatus::Ok &&
                    std::holds_alternative<net::Hello>(d.message) && !welcomed) {
                    peer = e.peer;
                    host.send(net::Outgoing{peer, true, net::encode(heard.welcome)});
                    sendFrames(0, 30, peer);
                    welcomed = true;
                }
            }
            host.flush();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    serve(30);
    ASSERT_NE(theApp().game(), nullptr);
    c.execute("GET AI");
    c.execute("GET TRACERS");
    c.execute("GET MAXCLIENTS");
    c.execute("GET FRAGLIMIT");
    EXPECT_TRUE(logHas("AI IS 0"));
    EXPECT_TRUE(logHas("TRACERS IS 0"));
    EXPECT_TRUE(logHas("MAXCLIENTS IS " + std::to_string(hostsMaxClients)));
    EXPECT_TRUE(logHas("FRAGLIMIT IS " + std::to_string(hostsFragLimit)));

    struct Refused {
        const char* line;
        const char* said;
    };
    const Refused refused[] = {{"SET AI 1", "ONLY THE HOST CAN SET AI."},
                               {"SET MAXCLIENTS 2", "ONLY THE HOST CAN SET MAXCLIENTS."},
                               {"SET FRAGLIMIT 1", "ONLY THE HOST CAN SET FRAGLIMIT."}};
    for (const Refused& r : refused) {
        c.execute(r.line);
        EXPECT_EQ(c.log().back(), r.said) << r.line;
    }
    EXPECT_EQ(theApp().game()->setting(kSettingAi), 0);
    EXPECT_EQ(theApp().game()->matchSettings().values[kSettingMaxClients], hostsMaxClients);
    // A variable of this machine's own is set as ever.
    c.execute("SET VOLUME 50");
    EXPECT_EQ(c.log().back(), "DONE.");

    sendFrames(30, 100, peer);
    serve(100);
    c.execute("GET FRAGLIMIT");
    EXPECT_EQ(c.log().back(), "FRAGLIMIT IS 5") << "the host's change, from its frame";

    c.execute("END");
    for (int i = 0; i < 200 && theApp().online(); ++i) passes(1, 16);
    c.execute("GET AI");
    EXPECT_EQ(c.log().back(), "AI IS 1");
    c.execute("GET TRACERS");
    EXPECT_EQ(c.log().back(), "TRACERS IS 1");
    c.execute("SET VOLUME 100");
}

// Online, a player with no soldier of their own watches: the view follows a
// soldier at once, and Tab moves it on to the next one (where a player with
// a soldier switches the ranks). Here the host is a dedicated one, which has
// no soldier, with one player in so that the match runs.
TEST_F(NetMenuTest, TabMovesASpectatorsViewOnToTheNextSoldier) {
    Console& c = *theApp().console();
    net::g_dedicated = true;
    c.execute("SET MAXCLIENTS 4");
    c.execute("HOST ARENA 0");
    ASSERT_NE(theApp().online(), nullptr);
    net::EnetLink link;
    ASSERT_TRUE(link.connect("127.0.0.1", theApp().online()->link().port()));
    net::ClientSession client("anna", 0);
    // Soldiers enter one per 1.5 s of game time.
    joinOwnHost(
        client, link, [&] { return theApp().game() && theApp().game()->soldiers.size() >= 3; },
        [] {});
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    ASSERT_GE(game->soldiers.size(), 3u);
    std::vector<int> numbers;
    for (const Soldier& s : game->soldiers) numbers.push_back(s.number);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(game->followedNumber, numbers[0]) << "the first soldier, before any key";
    const int32_t showRank = game->setting(kSettingShowRank);
    for (size_t i = 1; i <= numbers.size(); ++i) {
        headless::queueKeyDown(platform::VK_TAB);
        passes(1);
        EXPECT_EQ(game->followedNumber, numbers[i % numbers.size()]) << "Tab " << i;
    }
    EXPECT_EQ(game->setting(kSettingShowRank), showRank) << "the ranks stay";
    theApp().endGame();
    link.close();
    for (int i = 0; i < 1000 && theApp().online(); ++i) passes(1, 16);
}

// A won round online: the final scoreboard stands over the last picture for
// kResultsMs, or until a key, and then the start screen comes back.
TEST_F(NetMenuTest, AWonRoundShowsTheFinalScoreboardForAFewSeconds) {
    for (const bool keyPressed : {false, true}) {
        Console& c = *theApp().console();
        c.execute("SET NAME ANNA");
        c.execute("SET MAXCLIENTS 4");
        c.execute("SET AI 1");
        c.execute("SET HOSTSPEED 1000");
        c.execute("HOST ARENA 0");
        ASSERT_NE(theApp().online(), nullptr);
        c.execute("SET FRAGLIMIT 1");
        for (int i = 0; i < 20000 && !theApp().online()->showingResults(); ++i) passes(1, 16);
        ASSERT_TRUE(theApp().online()->showingResults());
        ASSERT_NE(theApp().game(), nullptr);
        EXPECT_TRUE(theApp().game()->over);
        passes(1, 16);
        ASSERT_NE(scoreboardPanelOf(*theApp().game()), nullptr) << "the scoreboard was drawn";
        std::vector<std::string> names;
        for (const Soldier* s : theApp().game()->scoreboardOrder())
            names.push_back(theApp().game()->soldierName(*s));
        EXPECT_NE(std::find(names.begin(), names.end(), "ANNA"), names.end())
            << "the host's player by name";
        const uint32_t frames = theApp().online()->hostSession()->frameCount();
        if (keyPressed) {
            headless::queueKeyDown('A');
            passes(2, 16);
        } else {
            passes(int(net::kResultsMs / 16) - 3, 16);
            EXPECT_NE(theApp().game(), nullptr) << "just before its end";
            EXPECT_EQ(theApp().online()->hostSession()->frameCount(), frames) << "no frame more";
            passes(4, 16);
        }
        EXPECT_EQ(theApp().game(), nullptr) << (keyPressed ? "a key" : "the time");
        for (int i = 0; i < 100 && theApp().online(); ++i) passes(1, 16);
        EXPECT_EQ(theApp().online(), nullptr);
        c.execute("SET FRAGLIMIT 12");
    }
}
