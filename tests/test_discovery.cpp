// Finding a match: the query and answer as bytes, their bounds, the host's
// allowance of answers, a search's list; and over real sockets on 127.0.0.1,
// a hosted match answering SERVERS.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/main_loop.h"
#include "app/match_finder.h"
#include "app/net_menu.h"
#include "app/online_match.h"
#include "console/console.h"
#include "net/discovery.h"
#include "net/enet_link.h"
#include "net/protocol.h"
#include "platform/headless/headless.h"
#include "test_support.h"

using namespace net;

namespace {

constexpr uint32_t kNonce = 0x12345678;

MatchSummary arena() {
    MatchSummary m;
    m.port = 24730;
    m.players = 2;
    m.places = 4;
    m.map = "ARENA";
    return m;
}

bool decodes(const std::vector<uint8_t>& b, MatchSummary& out, uint32_t nonce = kNonce) {
    std::string why;
    return decodeDiscoveryAnswer(b.data(), b.size(), nonce, out, why);
}

TEST(DiscoveryCodec, AQueryIsExactlyItsSizeWithZeroPadding) {
    const std::vector<uint8_t> q = encodeDiscoveryQuery(kNonce);
    ASSERT_EQ(q.size(), kDiscoveryQueryBytes);
    uint32_t nonce = 0;
    ASSERT_TRUE(decodeDiscoveryQuery(q.data(), q.size(), nonce));
    EXPECT_EQ(nonce, kNonce);
    EXPECT_TRUE(looksLikeDiscoveryQuery(q.data(), q.size()));

    std::vector<uint8_t> longer = q;
    longer.push_back(0);
    EXPECT_FALSE(decodeDiscoveryQuery(longer.data(), longer.size(), nonce));
    EXPECT_FALSE(decodeDiscoveryQuery(q.data(), q.size() - 1, nonce));
    std::vector<uint8_t> padded = q;
    padded[kDiscoveryQueryBytes - 1] = 1;
    EXPECT_FALSE(decodeDiscoveryQuery(padded.data(), padded.size(), nonce));
    std::vector<uint8_t> version = q;
    version[4] = 2;
    EXPECT_FALSE(decodeDiscoveryQuery(version.data(), version.size(), nonce));
    std::vector<uint8_t> magic = q;
    magic[0] = 'X';
    EXPECT_FALSE(decodeDiscoveryQuery(magic.data(), magic.size(), nonce));
    EXPECT_FALSE(looksLikeDiscoveryQuery(magic.data(), magic.size()));
    EXPECT_FALSE(looksLikeDiscoveryQuery(q.data(), 3));
}

TEST(DiscoveryCodec, AnAnswerCarriesTheMatchAndIsAtMostTwiceTheQuery) {
    MatchSummary out;
    ASSERT_TRUE(decodes(encodeDiscoveryAnswer(kNonce, arena()), out));
    EXPECT_EQ(out.port, 24730);
    EXPECT_EQ(out.players, 2);
    EXPECT_EQ(out.places, 4);
    EXPECT_EQ(out.map, "ARENA");
    EXPECT_EQ(discoveredMatchLine("127.0.0.1", out),
              "MATCH AT 127.0.0.1:24730: ARENA, 2 OF 4 PLAYERS");

    // The longest name fits whole; one more character is cut.
    MatchSummary longest = arena();
    longest.map = std::string(kMaxDiscoveryMapName, 'M');
    const std::vector<uint8_t> full = encodeDiscoveryAnswer(kNonce, longest);
    EXPECT_EQ(full.size(), kMaxDiscoveryAnswerBytes);
    EXPECT_LE(full.size(), kDiscoveryQueryBytes * 2);
    ASSERT_TRUE(decodes(full, out));
    EXPECT_EQ(out.map, longest.map);
    longest.map += "X";
    const std::vector<uint8_t> cut = encodeDiscoveryAnswer(kNonce, longest);
    EXPECT_EQ(cut.size(), kMaxDiscoveryAnswerBytes);
    ASSERT_TRUE(decodes(cut, out));
    EXPECT_EQ(out.map, std::string(kMaxDiscoveryMapName, 'M'));

    // What a name may not hold is not sent.
    MatchSummary odd = arena();
    odd.map = std::string("A\nB\x7f", 4);
    ASSERT_TRUE(decodes(encodeDiscoveryAnswer(kNonce, odd), out));
    EXPECT_EQ(out.map, "A?B?");
    odd.map.clear();
    ASSERT_TRUE(decodes(encodeDiscoveryAnswer(kNonce, odd), out));
    EXPECT_EQ(out.map, "?");
}

TEST(DiscoveryCodec, AnAnswerOutsideItsBoundsIsRefused) {
    const std::vector<uint8_t> good = encodeDiscoveryAnswer(kNonce, arena());
    MatchSummary out;
    ASSERT_TRUE(decodes(good, out));
    EXPECT_FALSE(decodes(good, out, kNonce + 1)) << "an answer to another search";

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // Header: magic 0-3, version 4, nonce 5-8, port 9-10, players 11,
    // places 12, name length 13, name from 14.
    const Case cases[] = {
        {"magic", 3, 'Q'},
        {"version", 4, 0},
        {"port 0", 9, 0},
        {"players one past the most", 11, uint8_t(kMaxHumans + 1)},
        {"places one past the most", 12, uint8_t(kMaxDiscoveryPlaces + 1)},
        {"a name longer than the answer", 13, 6},
        {"a name shorter than the answer", 13, 4},
        {"a name of none", 13, 0},
        {"a control character in the name", 15, '\t'},
        {"a byte past ASCII in the name", 15, 0x80},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        b[c.at] = c.value;
        if (c.at == 9) b[10] = 0;
        EXPECT_FALSE(decodes(b, out)) << c.what;
    }
    // The bounds themselves are taken.
    std::vector<uint8_t> most = good;
    most[11] = uint8_t(kMaxHumans);
    most[12] = uint8_t(kMaxDiscoveryPlaces);
    ASSERT_TRUE(decodes(most, out));
    EXPECT_EQ(out.players, kMaxHumans);
    EXPECT_EQ(out.places, kMaxDiscoveryPlaces);

    std::vector<uint8_t> tooLong = encodeDiscoveryAnswer(kNonce, arena());
    tooLong.resize(kMaxDiscoveryAnswerBytes + 1, 'A');
    tooLong[13] = uint8_t(tooLong.size() - kDiscoveryHeaderBytes);
    EXPECT_FALSE(decodes(tooLong, out));
    EXPECT_FALSE(decodes(std::vector<uint8_t>(good.begin(), good.begin() + 14), out));
}

TEST(DiscoveryResponder, AnswersABurstThenAFewASecond) {
    DiscoveryResponder r;
    const std::vector<uint8_t> q = encodeDiscoveryQuery(kNonce);
    uint32_t now = 5000;
    for (uint32_t i = 0; i < kDiscoveryBurst; ++i)
        EXPECT_FALSE(r.answer(q.data(), q.size(), now, arena()).empty()) << i;
    EXPECT_TRUE(r.answer(q.data(), q.size(), now, arena()).empty()) << "past the burst";
    // One answer comes back every 1000 / kDiscoveryAnswersPerSecond ms, not before.
    const uint32_t each = 1000 / kDiscoveryAnswersPerSecond;
    EXPECT_TRUE(r.answer(q.data(), q.size(), now + each - 1, arena()).empty());
    EXPECT_FALSE(r.answer(q.data(), q.size(), now + each, arena()).empty());
    EXPECT_TRUE(r.answer(q.data(), q.size(), now + each, arena()).empty());
    // A long quiet gives the burst back, no more.
    now += 60000;
    for (uint32_t i = 0; i < kDiscoveryBurst; ++i)
        EXPECT_FALSE(r.answer(q.data(), q.size(), now, arena()).empty()) << i;
    EXPECT_TRUE(r.answer(q.data(), q.size(), now, arena()).empty());
    // What is not a query takes nothing from the allowance and gets no answer.
    DiscoveryResponder fresh;
    std::vector<uint8_t> bad = q;
    bad.push_back(0);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(fresh.answer(bad.data(), bad.size(), 0, arena()).empty());
    EXPECT_FALSE(fresh.answer(q.data(), q.size(), 0, arena()).empty());
}

TEST(DiscoverySearch, KeepsEachMatchOnceUpToItsBound) {
    DiscoverySearch search(kNonce);
    const std::vector<uint8_t> a = encodeDiscoveryAnswer(kNonce, arena());
    EXPECT_TRUE(search.take(a.data(), a.size(), "127.0.0.2", 24730));
    EXPECT_FALSE(search.take(a.data(), a.size(), "127.0.0.2", 24730)) << "heard twice";
    EXPECT_FALSE(search.take(a.data(), a.size(), "127.0.0.3", 24731)) << "from another port";
    const std::vector<uint8_t> other = encodeDiscoveryAnswer(kNonce + 1, arena());
    EXPECT_FALSE(search.take(other.data(), other.size(), "127.0.0.4", 24730));
    EXPECT_TRUE(search.take(a.data(), a.size(), "127.0.0.3", 24730));
    for (int i = 2; i < 40; ++i) {
        MatchSummary m = arena();
        m.port = uint16_t(24000 + i);
        const std::vector<uint8_t> b = encodeDiscoveryAnswer(kNonce, m);
        EXPECT_EQ(search.take(b.data(), b.size(), "127.0.0.9", m.port),
                  size_t(i) < kMaxDiscoveredMatches)
            << i;
    }
    EXPECT_EQ(search.found().size(), kMaxDiscoveredMatches);
}

// Over sockets on 127.0.0.1: HOST in this program on a port SERVERS asks,
// and SERVERS, polled by the passes, finds it within its wait.
class DiscoveryProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        theApp().console()->execute("SET HOSTLOCAL 1");
    }
    void TearDown() override { freshProgram(); }
};

bool logHas(const std::string& line) {
    for (const std::string& l : theApp().console()->log())
        if (l == line) return true;
    return false;
}

// Passes of 16 ms on the clock until the search ends (its wait is a second).
void searchPasses() {
    for (int i = 0; i < 200 && theApp().netMenu().finder().searching(); ++i) {
        headless::advanceClock(16);
        runPass();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

TEST_F(DiscoveryProgramTest, ServersFindsAHostedMatchOnTheAskedPorts) {
    Console& c = *theApp().console();
    // Another run of the tests may hold a port: the first free one of those asked.
    int port = -1;
    for (int i = 0; i < kDiscoveryPorts && port < 0; ++i) {
        c.execute("HOST ARENA " + std::to_string(kDefaultPort + i));
        if (theApp().online()) port = kDefaultPort + i;
    }
    ASSERT_GE(port, 0) << "every port SERVERS asks is taken";
    c.execute("SERVERS");
    EXPECT_TRUE(theApp().netMenu().finder().searching());
    searchPasses();
    EXPECT_FALSE(theApp().netMenu().finder().searching());
    const std::string line =
        "MATCH AT 127.0.0.1:" + std::to_string(port) + ": ARENA, 1 OF 4 PLAYERS";
    EXPECT_TRUE(logHas(line)) << line;
    ASSERT_FALSE(theApp().netMenu().finder().found().empty());

    // Once the match is over nobody answers for it.
    theApp().endGame();
    for (int i = 0; i < 1000 && theApp().online(); ++i) {
        headless::advanceClock(16);
        runPass();
    }
    const size_t lines = c.log().size();
    c.execute("SERVERS");
    searchPasses();
    bool listed = false;
    for (size_t i = lines; i < c.log().size(); ++i)
        if (c.log()[i].find(":" + std::to_string(port) + ":") != std::string::npos) listed = true;
    EXPECT_FALSE(listed);
}

// FIND on the start screen: the panel lists what answered, and a click on a
// match joins it. The match here is a listening link of the test's own that
// answers through the same glue as a host's.
TEST_F(DiscoveryProgramTest, FindListsTheMatchesAndAClickJoinsOne) {
    EnetLink link;
    int port = -1;
    for (int i = 0; i < kDiscoveryPorts && port < 0; ++i)
        if (link.listen(uint16_t(kDefaultPort + i), true)) port = kDefaultPort + i;
    ASSERT_GE(port, 0) << "every port FIND asks is taken";
    MatchAnswerer answerer;
    answerer.summary = [](const void* match, MatchSummary& out) {
        out.port = static_cast<const EnetLink*>(match)->port();
        out.players = 3;
        out.places = 6;
        out.map = "BUNKER";
        return true;
    };
    answerer.match = &link;
    answerer.loopbackOnly = true;
    answerSearches(link, answerer);
    // The link answers only while it polls, as a host's does every pass.
    auto searchWithLink = [&] {
        for (int i = 0; i < 200 && theApp().netMenu().finder().searching(); ++i) {
            LinkEvent e;
            while (link.poll(e)) {}
            headless::advanceClock(16);
            runPass();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    };
    NetMenu& menu = theApp().netMenu();
    headless::setCursor(NetMenu::kFindX + 4, NetMenu::kButtonY + 4);
    headless::queueMessage(platform::MessageKind::LeftDown);
    runPass();
    headless::queueMessage(platform::MessageKind::LeftUp);
    runPass();
    ASSERT_TRUE(menu.listingMatches());
    EXPECT_EQ(menu.panelLines(""), (std::vector<std::string>{"LOOKING FOR MATCHES..."}));
    searchWithLink();
    // Other runs of the tests may host on the other ports asked: this match's row.
    const std::vector<std::string> lines = menu.panelLines("");
    const std::string mine = "127.0.0.1:" + std::to_string(port) + " BUNKER 3/6";
    size_t at = 0;
    while (at < lines.size() && lines[at] != mine) ++at;
    ASSERT_LT(at, lines.size()) << mine;
    EXPECT_EQ(lines[0], "CLICK A MATCH TO JOIN IT");
    const Rect row = menu.panelRow(at, lines.size());
    headless::setCursor(row.left + 4, row.top + 4);
    headless::queueMessage(platform::MessageKind::LeftDown);
    runPass();
    headless::queueMessage(platform::MessageKind::LeftUp);
    runPass();
    ASSERT_NE(theApp().online(), nullptr) << "the click joins";
    EXPECT_FALSE(theApp().online()->isHost());
    EXPECT_EQ(g_lastAddress, "127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(menu.listingMatches());
}

}  // namespace
