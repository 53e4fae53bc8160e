// The chat line of an online match: what its keys and typed characters do to
// it, and, in a match hosted on 127.0.0.1, the chat key that opens it, the
// line said on Enter, Esc that drops it, the match's keys held back while it
// is open, and its binding; offline the key does nothing new. The match
// hands the scoreboard its pings the same way.
#include <gtest/gtest.h>

#include <string>

#include "app/application.h"
#include "app/chat_line.h"
#include "app/key_bindings.h"
#include "app/local_input.h"
#include "app/main_loop.h"
#include "app/online_match.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "record/match_record.h"
#include "test_support.h"

namespace {

using Result = ChatLine::KeyResult;

TEST(ChatLine, KeysAndCharactersEditTheLine) {
    ChatLine line;
    EXPECT_EQ(line.keyDown('A'), Result::Ignored) << "a closed line takes no key";
    line.charInput('a');
    EXPECT_EQ(line.text(), "");

    line.open('T');
    ASSERT_TRUE(line.isOpen());
    line.charInput('t');  // the opening key's own character
    EXPECT_EQ(line.text(), "");
    line.charInput('t');  // typed after it
    for (char c : std::string("o ALL!~")) line.charInput(uint32_t(c));
    EXPECT_EQ(line.text(), "TO ALL!~");
    for (uint32_t ch : {9u, 13u, 27u, 31u, 127u, 200u, 8u}) line.charInput(ch);
    EXPECT_EQ(line.text(), "TO ALL!~") << "only printable ASCII is typed";
    EXPECT_EQ(line.keyDown(platform::VK_BACK), Result::Taken);
    EXPECT_EQ(line.text(), "TO ALL!");
    EXPECT_EQ(line.keyDown(platform::VK_LEFT), Result::Taken) << "the match's keys are the line's";
    EXPECT_EQ(line.keyDown(platform::VK_RETURN), Result::Send);
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(line.text(), "TO ALL!") << "the text stays to be said";

    line.open('T');
    EXPECT_EQ(line.text(), "") << "a new line starts empty";
    line.charInput('x');  // not the opening key's character: typed
    EXPECT_EQ(line.text(), "X");
    EXPECT_EQ(line.keyDown(platform::VK_BACK), Result::Taken);
    EXPECT_EQ(line.keyDown(platform::VK_BACK), Result::Taken) << "Backspace on an empty line";
    EXPECT_EQ(line.text(), "");
    line.charInput('q');
    EXPECT_EQ(line.keyDown(platform::VK_ESCAPE), Result::Taken);
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(line.text(), "") << "Esc drops the line";
}

TEST(ChatLine, HoldsAtMostOneChatMessage) {
    ChatLine line;
    line.open('T');
    line.keyDown('B');  // the opening character never came
    for (size_t i = 0; i < ChatLine::kMaxChars - 1; ++i) line.charInput('a');
    EXPECT_EQ(line.text().size(), ChatLine::kMaxChars - 1);
    line.charInput('b');
    EXPECT_EQ(line.text().size(), ChatLine::kMaxChars);
    EXPECT_EQ(line.text().back(), 'B') << "the 120th character is typed";
    line.charInput('c');
    EXPECT_EQ(line.text().size(), ChatLine::kMaxChars) << "the 121st is not";
    EXPECT_EQ(line.text().back(), 'B');
    EXPECT_EQ(ChatLine::kMaxChars, net::kMaxChatLength);
}

void passes(int count, uint32_t msEach = 16) {
    for (int i = 0; i < count; ++i) {
        headless::advanceClock(msEach);
        runPass();
    }
}

int logCount(const std::string& line) {
    int n = 0;
    for (const std::string& l : theApp().console()->log()) n += l == line;
    return n;
}

// Presses a key as the player would: its key-down, then the character it types.
void typeKey(uint32_t vk, char ch) {
    headless::queueKeyDown(vk);
    passes(1);
    headless::queueChar(uint32_t(ch));
    passes(1);
}

// A pass takes one message: a pass for each character.
void typeText(const std::string& text) {
    headless::queueText(text);
    passes(int(text.size()));
}

uint8_t localButtons() {
    FrameRecord frame;
    captureLocalInput(*theApp().game(), theApp().machineInput(), frame, false);
    return frame.input[0].buttons;
}

class ChatKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        Console& c = *theApp().console();
        c.execute("SET HOSTLOCAL 1");
        c.execute("SET NAME ANNA");
    }
    void TearDown() override { freshProgram(); }
    void host() {
        theApp().console()->execute("HOST ARENA 0");
        ASSERT_NE(theApp().online(), nullptr);
        passes(20);
        ASSERT_NE(theApp().game(), nullptr);
    }
};

TEST_F(ChatKeyTest, TheChatKeyOpensALineThatEnterSays) {
    host();
    typeKey('T', 't');
    ASSERT_TRUE(theApp().chatLine().isOpen());
    EXPECT_EQ(theApp().chatLine().text(), "") << "T's own character is not typed";
    typeText("hi there");
    EXPECT_EQ(theApp().chatLine().text(), "HI THERE");
    // Every key is the line's: Esc does not leave the match, and a held key
    // does not run the soldier.
    headless::holdKey(platform::VK_LEFT);
    EXPECT_EQ(localButtons(), kButtonConsoleStop);
    headless::releaseAllKeys();
    headless::queueKeyDown(platform::VK_BACK);
    passes(1);
    headless::queueKeyDown(platform::VK_RETURN);
    passes(2);
    EXPECT_FALSE(theApp().chatLine().isOpen());
    EXPECT_EQ(logCount("ANNA: HI THER"), 1);
    headless::holdKey(platform::VK_LEFT);
    EXPECT_NE(localButtons(), kButtonConsoleStop) << "the keys are the match's again";
    headless::releaseAllKeys();
}

TEST_F(ChatKeyTest, EscDropsTheLineAndTheMatchGoesOn) {
    host();
    typeKey('T', 't');
    typeText("never sent");
    headless::queueKeyDown(platform::VK_ESCAPE);
    passes(2);
    EXPECT_FALSE(theApp().chatLine().isOpen());
    ASSERT_NE(theApp().game(), nullptr) << "Esc closed the line, not the match";
    EXPECT_NE(theApp().online(), nullptr);
    EXPECT_EQ(logCount("ANNA: NEVER SENT"), 0);
    // An empty line sends nothing.
    typeKey('T', 't');
    headless::queueKeyDown(platform::VK_RETURN);
    passes(2);
    EXPECT_FALSE(theApp().chatLine().isOpen());
    EXPECT_EQ(logCount("ANNA: "), 0);
}

TEST_F(ChatKeyTest, TheChatKeyIsBindable) {
    EXPECT_EQ(chatKey(), uint32_t('T'));
    theApp().console()->execute("BIND G CHAT");
    EXPECT_EQ(chatKey(), uint32_t('G'));
    host();
    typeKey('T', 't');
    EXPECT_FALSE(theApp().chatLine().isOpen()) << "T is no longer the chat key";
    typeKey('G', 'g');
    ASSERT_TRUE(theApp().chatLine().isOpen());
    typeKey('G', 'g');
    EXPECT_EQ(theApp().chatLine().text(), "G") << "in the line the key types";
    resetKeyBindings();
}

// The same wiring hands the scoreboard the pings this peer knows: the
// hosting player's own (0) and none for a slot nobody has.
TEST_F(ChatKeyTest, AnOnlineMatchGivesTheScoreboardItsPings) {
    host();
    const Game& game = *theApp().game();
    EXPECT_TRUE(game.scoreboardPings);
    EXPECT_EQ(game.humanPingMs[0], 0);
    for (int slot = 1; slot < kMaxHumans; ++slot) EXPECT_EQ(game.humanPingMs[slot], -1) << slot;
}

TEST_F(ChatKeyTest, OfflineTheChatKeyDoesNothingNew) {
    theApp().console()->execute("LOAD DATA\\MAPS\\ARENA.MAP");
    passes(5);
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_FALSE(theApp().game()->scoreboardPings) << "offline the scoreboard has no pings";
    typeKey('T', 't');
    EXPECT_FALSE(theApp().chatLine().isOpen());
    headless::holdKey(platform::VK_LEFT);
    EXPECT_NE(localButtons(), kButtonConsoleStop);
    headless::releaseAllKeys();
}

}  // namespace
