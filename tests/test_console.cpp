// The console: line editing, the slide, the log, the registry and parser, and
// the built-in commands. Most tests run on a Console without a display; the
// picture tests give it a display and pictures made in memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "gfx/display.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "test_support.h"

using platform::VK_DOWN;
using platform::VK_RETURN;
using platform::VK_SPACE;
using platform::VK_UP;

namespace {

// A closed console rests at a slide offset of minus this value, whether or not a picture was
// loaded. The generated background is made with the same 350 rows, so offsets and picture rows can
// be compared directly.
constexpr float kPictureHeight = 350.0f;

// Settles the console in the Open state.
void openFully(Console& console) {
    // The toggle key just starts the slide; draw() is what moves the state on to Open once the
    // clock has advanced. One second is well over the slide's 410 ms or so, so a single draw is
    // enough.
    console.onChar('`');
    headless::advanceClock(1000);
    console.draw();
}

// Copies the entries from index first to the end. The index must have been taken from the same log
// earlier and must not exceed its present size, or the range is invalid.
std::vector<std::string> linesSince(const Console& console, size_t first) {
    return std::vector<std::string>(console.log().begin() + long(first), console.log().end());
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        console = std::make_unique<Console>(nullptr);
        // No such font exists, but the cell size of 7 by 9 is still passed, the same as in the
        // picture tests. The input limit of 98 characters holds with it.
        console->font().load(nullptr, "no such font", 7, 9, 0);
    }

    // Runs a line and returns the lines it added to the log.
    std::vector<std::string> run(const std::string& line) {
        // The size is taken before the call so that older lines stay out of the result. execute()
        // does not echo its line; the echo with the prompt belongs to the Enter key, which is why
        // expected results here have no ">" line.
        const size_t before = console->log().size();
        console->execute(line);
        return linesSince(*console, before);
    }

    std::unique_ptr<Console> console;
};

// ---------------------------------------------------------------------------
// Typing

TEST_F(ConsoleTest, CharactersTakenAndFoldedWhileOpen) {
    struct Case {
        uint32_t ch;
        bool taken;
        const char* input;  // the input after typing it into an empty line
    };
    // Lower-case letters fold to upper case, while the characters from '{' upward, control codes
    // and codes above 0x7F are refused. Space is refused too, because it arrives through onKeyDown
    // as VK_SPACE; taking it in both places would enter it twice.
    const Case cases[] = {
        {'a', true, "A"},  {'z', true, "Z"},  {'Q', true, "Q"},   {'!', true, "!"},
        {'0', true, "0"},  {'@', true, "@"},  {'\\', true, "\\"}, {'[', true, "["},
        {'_', true, "_"},  {'"', true, "\""}, {' ', false, ""},   {'\r', false, ""},
        {'{', false, ""},  {'|', false, ""},  {'}', false, ""},   {0x7F, false, ""},
        {0xE9, false, ""}, {0x01, false, ""}, {27, false, ""},
    };
    openFully(*console);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(console->onChar(c.ch), c.taken);
        EXPECT_EQ(console->input(), c.input);
        // Each case leaves at most one character, so the second Backspace acts on an empty line.
        // The next case therefore starts from an empty input.
        console->onChar(8);
        console->onChar(8);
    }
}

TEST_F(ConsoleTest, ClosedConsoleTakesOnlyTheToggleKeys) {
    // A false result tells the caller that the console did not use the key, so it remains
    // available to others. Backspace, Enter and Up are refused in the same way as letters.
    EXPECT_FALSE(console->onChar('a'));
    EXPECT_FALSE(console->onChar(8));
    EXPECT_FALSE(console->onKeyDown(VK_RETURN));
    EXPECT_FALSE(console->onKeyDown(VK_UP));
    EXPECT_EQ(console->input(), "");
    // No draw has happened yet, so the state is Opening and not Open.
    EXPECT_TRUE(console->onChar('~'));
    EXPECT_EQ(console->state(), Opening);
}

TEST_F(ConsoleTest, ToggleOpensClosesAndIgnoresWhileSliding) {
    EXPECT_TRUE(console->onChar('`'));
    EXPECT_EQ(console->state(), Opening);
    // The toggle itself moves nothing: until time passes and draw() runs, the offset is still that
    // of the closed console.
    EXPECT_FLOAT_EQ(console->slideOffset(), -kPictureHeight);
    EXPECT_TRUE(console->onChar('`'));  // while sliding down: ignored
    EXPECT_EQ(console->state(), Opening);
    EXPECT_EQ(console->input(), "");

    headless::advanceClock(1000);
    console->draw();
    ASSERT_EQ(console->state(), Open);
    console->onChar('g');
    console->onChar('e');
    EXPECT_TRUE(console->onChar('~'));
    EXPECT_EQ(console->state(), Closing);
    EXPECT_EQ(console->input(), "") << "closing clears a half-typed line";
    EXPECT_TRUE(console->onChar('`'));  // while sliding up: ignored
    EXPECT_EQ(console->state(), Closing);
    // One step longer than the whole slide must end exactly at the closed position, not beyond it.
    headless::advanceClock(1000);
    console->draw();
    EXPECT_EQ(console->state(), Closed);
    EXPECT_FLOAT_EQ(console->slideOffset(), -kPictureHeight);
}

TEST_F(ConsoleTest, OpeningTakesLettersButNotTheEditingKeys) {
    console->onChar('`');
    EXPECT_TRUE(console->onChar('a'));
    for (uint32_t vk :
         {uint32_t(VK_RETURN), uint32_t(VK_SPACE), uint32_t(VK_UP), uint32_t(VK_DOWN)})
        EXPECT_FALSE(console->onKeyDown(vk)) << vk;
    // The letter typed during the slide is kept, and the refused Space left no blank behind it.
    EXPECT_EQ(console->input(), "A");
    EXPECT_TRUE(console->log().empty()) << "Enter while opening runs nothing";
    // Nothing was queued: once open, the input is what was typed.
    headless::advanceClock(1000);
    console->draw();
    EXPECT_EQ(console->input(), "A");
}

TEST_F(ConsoleTest, InputLimitHoldsForPrintablesButNotForSpaces) {
    // The counts below rest on this limit, so the test stops here if it differs.
    ASSERT_EQ(console->maxInputLength(), 98u);
    openFully(*console);
    for (int i = 0; i < 98; ++i) console->onChar('x');
    ASSERT_EQ(console->input().size(), 98u);
    // At the limit a printable character is still reported as taken, though it is dropped. A
    // caller that read the result as "was added" would be wrong.
    EXPECT_TRUE(console->onChar('y'));
    EXPECT_TRUE(console->onChar('7'));
    EXPECT_TRUE(console->onChar('_'));
    EXPECT_EQ(console->input().size(), 98u);
    // Spaces pass the limit, so the input grows to 98 + 2 = 100 characters. Code that sizes a
    // buffer or a text row from maxInputLength() has to allow for this.
    EXPECT_TRUE(console->onKeyDown(VK_SPACE));
    EXPECT_TRUE(console->onKeyDown(VK_SPACE));
    EXPECT_EQ(console->input(), std::string(98, 'X') + "  ");
}

TEST_F(ConsoleTest, BackspaceOnEmptyInputIsTaken) {
    openFully(*console);
    // Backspace is used up even with nothing to delete, and the empty string is left as it is.
    EXPECT_TRUE(console->onChar(8));
    EXPECT_EQ(console->input(), "");
    console->onChar('a');
    console->onChar('b');
    EXPECT_TRUE(console->onChar(8));
    EXPECT_EQ(console->input(), "A");
}

TEST_F(ConsoleTest, EnterEchoesAndRunsTheFoldedLine) {
    console->registerBuiltins();
    int32_t ai = 1;
    console->registerIntVariable("AI", &ai);
    openFully(*console);
    // Typed in lower case on purpose: names are matched with regard to case, so "get ai" finds GET
    // and AI because onChar has folded the letters first.
    for (char c : std::string("get")) console->onChar(uint32_t(c));
    console->onKeyDown(VK_SPACE);
    for (char c : std::string("ai")) console->onChar(uint32_t(c));
    EXPECT_TRUE(console->onKeyDown(VK_RETURN));
    // The echo, prompt included, is logged before the command runs, so it stands above the
    // command's own output.
    EXPECT_EQ(console->log(), (std::vector<std::string>{">GET AI", "AI IS 1"}));
    EXPECT_EQ(console->input(), "");
}

TEST_F(ConsoleTest, EnterOnEmptyInputAddsNothing) {
    openFully(*console);
    EXPECT_TRUE(console->onKeyDown(VK_RETURN));
    EXPECT_TRUE(console->log().empty());
    // The input is now one blank, which makes the echo "> ": the prompt followed by that blank.
    console->onKeyDown(VK_SPACE);
    console->onKeyDown(VK_RETURN);
    EXPECT_EQ(console->log(), (std::vector<std::string>{"> ", "UNRECOGNIZED COMMAND."}))
        << "a line of spaces is not empty: it is echoed and matches nothing";
}

// ---------------------------------------------------------------------------
// The log

TEST_F(ConsoleTest, ScrollStopsAtOldestAndNewLineJumpsBack) {
    // With the newest line at the bottom, scroll() equals the number of lines in the log, here 40.
    for (int i = 0; i < 40; ++i) console->print("LINE %d", i);
    EXPECT_EQ(console->scroll(), 40);
    openFully(*console);
    EXPECT_TRUE(console->onKeyDown(VK_DOWN));
    EXPECT_EQ(console->scroll(), 40);
    // From 40 there are 39 steps down to 1, so the last six presses change nothing. They are still
    // taken.
    for (int i = 0; i < 45; ++i) EXPECT_TRUE(console->onKeyDown(VK_UP));
    EXPECT_EQ(console->scroll(), 1);
    console->onKeyDown(VK_DOWN);
    EXPECT_EQ(console->scroll(), 2);
    // A new line moves the view from wherever it was to the end: the scroll goes from 2 to 41, the
    // new number of lines, and not to 3.
    console->report("NEW");
    EXPECT_EQ(console->scroll(), 41);
}

TEST_F(ConsoleTest, OutputOffKeepsEchoAndMessagesOutOfTheLog) {
    console->print("FIRST");
    openFully(*console);
    // The switch covers the echo, the parser's error for the unknown command X, report() and
    // addLine(). The line logged earlier stays, and the scroll position does not move.
    console->setOutputEnabled(false);
    console->onChar('x');
    console->onKeyDown(VK_RETURN);
    console->report("HIDDEN %d", 1);
    console->addLine("HIDDEN TOO");
    EXPECT_EQ(console->log(), std::vector<std::string>{"FIRST"});
    EXPECT_EQ(console->scroll(), 1);
}

TEST_F(ConsoleTest, LongMessagesAreCutTo255Characters) {
    const std::string text(400, 'A');
    console->print("%s", text.c_str());
    console->report("<%s>", text.c_str());
    console->addLine(text);
    ASSERT_EQ(console->log().size(), 3u);
    EXPECT_EQ(console->log()[0], std::string(255, 'A'));
    // The limit applies to the formatted text, not to the argument: '<' and 254 letters make 255
    // characters, and the closing '>' is lost.
    EXPECT_EQ(console->log()[1], "<" + std::string(254, 'A'));
    EXPECT_EQ(console->log()[2], text) << "addLine never shortens a line";
}

TEST_F(ConsoleTest, LinesOfTheLogGoToStandardOutput) {
    testing::internal::CaptureStdout();
    console->print("ONE %d", 1);
    console->setOutputEnabled(false);
    console->report("KEPT OUT");
    console->setOutputEnabled(true);
    console->addLine("TWO");
    // A line that is kept out of the log is not copied either, and each copied line ends with a
    // newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ONE 1\nTWO\n");
}

// A standard output whose reader has gone fails the write: the copy stops
// for good (nothing is written even when the output works again), and the log
// goes on.
TEST_F(ConsoleTest, BrokenStandardOutputStopsTheCopy) {
    // Writing to a pipe without a reader raises SIGPIPE, whose default action ends the process.
    // Ignored, it turns into a failed write that the console can notice.
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    // Text still buffered belongs to the real output. It has to leave before the descriptor is
    // swapped, or it would end up in one of the pipes.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    int closed[2];
    ASSERT_EQ(pipe(closed), 0);
    // With the read end closed first, a write to this pipe can only fail.
    close(closed[0]);
    dup2(closed[1], STDOUT_FILENO);
    // STDOUT_FILENO is now a second descriptor for the write end, so the extra one can go. The
    // same is done with the working pipe, where a write end left open would keep the reader from
    // seeing the end of the data.
    close(closed[1]);
    console->addLine("LOST");

    int working[2];
    ASSERT_EQ(pipe(working), 0);
    dup2(working[1], STDOUT_FILENO);
    close(working[1]);
    console->addLine("STILL LOGGED");
    // Flushed while standard output is still the working pipe, so that a line waiting in the
    // buffer would arrive there and be caught by the read below.
    std::fflush(stdout);
    // The real output comes back before the checks, whose failure messages are printed to it.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::signal(SIGPIPE, previous);

    // The write ends have been closed by now, so an empty pipe reads as 0. Should one still be
    // open, non-blocking mode gives -1 in place of waiting for ever; the check accepts both.
    fcntl(working[0], F_SETFL, O_NONBLOCK);
    char buffer[64];
    const ssize_t got = read(working[0], buffer, sizeof buffer);
    close(working[0]);
    // The max() keeps a result of -1 from becoming a huge length when it is converted to size_t
    // for the message.
    EXPECT_LE(got, 0) << std::string(buffer, size_t(std::max<ssize_t>(got, 0)));
    ASSERT_GE(console->log().size(), 2u);
    EXPECT_EQ(console->log().back(), "STILL LOGGED");
}

// ---------------------------------------------------------------------------
// The slide

TEST_F(ConsoleTest, SlidesTakeAbout410MillisecondsEachWay) {
    console->onChar('`');
    int elapsed = 0;
    // Steps of 1 ms make elapsed the slide's length in milliseconds. The bound of 2000 ends the
    // loop if the console never opens, and the state check then fails.
    while (console->state() == Opening && elapsed < 2000) {
        headless::advanceClock(1);
        console->draw();
        ++elapsed;
    }
    EXPECT_EQ(console->state(), Open);
    EXPECT_GE(elapsed, 400);
    EXPECT_LE(elapsed, 420);

    console->onChar('`');
    // 100 ms at 0.45 px/ms is 45 pixels, measured from offset 0 of the open console. At that speed
    // the full 350 pixels would take about 778 ms, so the slide has to speed up later to finish
    // within the limits below.
    headless::advanceClock(100);
    console->draw();
    EXPECT_NEAR(console->slideOffset(), -45.0f, 0.01f) << "closing starts at 0.45 px/ms";
    // The step just made counts towards the total.
    elapsed = 100;
    while (console->state() == Closing && elapsed < 2000) {
        headless::advanceClock(1);
        console->draw();
        ++elapsed;
    }
    EXPECT_EQ(console->state(), Closed);
    EXPECT_GE(elapsed, 395);
    EXPECT_LE(elapsed, 425);
}

TEST_F(ConsoleTest, MissingBackgroundKeepsNominalGeometry) {
    // This test uses its own console with a display, not the fixture's. Both pictures fail to
    // load, and the limit, the closed offset and the slide must still be the same as with them.
    headless::reset();
    Display display(true);
    ASSERT_TRUE(display.setMode(800, 600, 32, kFullscreenExclusive));
    Console pictureless(&display);
    pictureless.font().load(&display, "no such font", 7, 9, 0);
    pictureless.loadBackground("no such background");
    // Gives draw() a line of text to handle while there is neither a font picture nor a
    // background.
    pictureless.print("SOMETHING TO COMPOSE");
    EXPECT_EQ(pictureless.maxInputLength(), 98u);
    pictureless.onChar('`');
    EXPECT_FLOAT_EQ(pictureless.slideOffset(), -kPictureHeight);
    for (int i = 0; i < 1000 && pictureless.state() == Opening; ++i) {
        headless::advanceClock(1);
        pictureless.draw();
    }
    EXPECT_EQ(pictureless.state(), Open);
    pictureless.onChar('`');
    // A single step many times longer than the slide must still settle in Closed.
    headless::advanceClock(5000);
    pictureless.draw();
    EXPECT_EQ(pictureless.state(), Closed);
}

// ---------------------------------------------------------------------------
// Pictures: a console on a 32-bit display with a background whose rows each
// have their own colour, and a font whose glyphs are solid blocks of a colour
// made from the character code.

uint32_t rowColour(int, int y) {
    // The lowest byte is the constant 0x10, which marks a background pixel. The row number needs
    // two bytes because it passes 255: row 349 is 0x15D and gives 0x015D10.
    return 0x000010u | uint32_t(y & 0xFF) << 8 | uint32_t(y >> 8) << 16;
}
// The middle byte is the character code, so 'Q' (0x51) gives 0x805180. The lowest byte 0x80 keeps
// glyphs distinct from background rows, which have 0x10 there.
uint32_t glyphColour(int c) { return 0x800000u | uint32_t(c) << 8 | 0x80u; }
// The font picture is one row of 128 cells, each 7 pixels wide, so x / 7 is the character code:
// columns 567 to 573 belong to 81, 'Q'.
uint32_t fontPixel(int x, int) { return glyphColour(x / 7); }

class ConsolePictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        // The display gets its mode before the console loads pictures onto it.
        ASSERT_TRUE(display.setMode(800, 600, 32, kFullscreenExclusive));
        const std::string background = dir.write("bkg.bmp", makeBmp(800, 350, rowColour));
        const std::string font = dir.write("font.bmp", makeBmp(128 * 7, 9, fontPixel));
        console = std::make_unique<Console>(&display);
        console->font().load(&display, font, 7, 9, 0);
        console->loadBackground(background);
    }

    // draw() puts the console into the frame and present() shows it; presentedPixel() reads what
    // was shown, so the order matters.
    uint32_t shownAfterDraw(int x, int y) {
        console->draw();
        display.present();
        return headless::presentedPixel(x, y);
    }

    TempDir dir;
    // Members are destroyed in reverse order. The console holds on to this display, so it has to
    // be declared after it.
    Display display{true};
    std::unique_ptr<Console> console;
};

TEST_F(ConsolePictureTest, SlidingConsoleShowsTheLowerRowsAtTheTop) {
    console->print("X");
    console->onChar('`');
    headless::advanceClock(100);
    const uint32_t top = shownAfterDraw(400, 0);
    // The offset is the negative count of picture rows above the screen's top edge. At -200, row
    // 200 would be seen at y = 0.
    const int firstRow = int(-console->slideOffset());
    // These bounds make sure that the picture is partly visible; at either end of the slide the
    // checks below would prove little.
    ASSERT_GT(firstRow, 150);
    ASSERT_LT(firstRow, 250);
    EXPECT_EQ(top, rowColour(0, firstRow));
    // Picture row r is shown at y = r - firstRow, so the last row, 349, is at 349 - firstRow. One
    // pixel lower, the background's marker byte 0x10 must be gone.
    EXPECT_EQ(headless::presentedPixel(400, 349 - firstRow), rowColour(0, 349));
    EXPECT_NE(headless::presentedPixel(400, 350 - firstRow) & 0xFF, 0x10u)
        << "nothing of the console below its picture";
}

TEST_F(ConsolePictureTest, OpenConsoleShowsNewestThirtyLinesAndTheInput) {
    // Line i starts with the character 0x21 + i, so the colour at the start of
    // a text row tells which line is drawn there.
    for (int i = 0; i < 40; ++i) console->print("%c LINE", char(0x21 + i));
    openFully(*console);
    console->onChar('q');
    struct Row {
        int y;
        uint32_t colour;
    };
    const Row rows[] = {
        {326, glyphColour(0x21 + 39)},                               // newest line at the bottom
        {315, glyphColour(0x21 + 38)}, {7, glyphColour(0x21 + 10)},  // the 30th line
        {3, rowColour(4, 3)},                                        // no 31st line above it
        {337, glyphColour('>')},                                     // the prompt
    };
    shownAfterDraw(0, 0);
    for (const Row& row : rows) EXPECT_EQ(headless::presentedPixel(4, row.y), row.colour) << row.y;
    // One cell to the right of the prompt, showing the typed 'q' in its folded form.
    EXPECT_EQ(headless::presentedPixel(12, 337), glyphColour('Q'));

    console->onKeyDown(VK_UP);
    EXPECT_EQ(shownAfterDraw(4, 326), glyphColour(0x21 + 38)) << "one line further back";
}

TEST_F(ConsolePictureTest, ClosedConsoleDrawsNothingAndMagentaIsTransparent) {
    console->print("X");
    EXPECT_NE(shownAfterDraw(400, 100), rowColour(400, 100));
    // What the display shows here without the console, kept to compare with the hole below. It is
    // read only after the closed console has been drawn and found to leave the frame alone.
    const uint32_t behind = headless::presentedPixel(5, 5);
    // The same picture with a magenta hole: what is behind shows through.
    const std::string holed = dir.write("holed.bmp", makeBmp(800, 350, [](int x, int y) {
                                            return x < 10 && y < 10 ? 0xFF00FFu : rowColour(x, y);
                                        }));
    console->loadBackground(holed);
    openFully(*console);
    // openFully() has drawn the open console already, so presenting the frame is enough.
    display.present();
    // (5, 5) lies inside the 10 by 10 hole, while (20, 5) is on the same row outside it and keeps
    // the picture's colour.
    EXPECT_EQ(headless::presentedPixel(5, 5), behind);
    EXPECT_EQ(headless::presentedPixel(20, 5), rowColour(20, 5));
}

// ---------------------------------------------------------------------------
// Tab completion

TEST_F(ConsoleTest, TabCompletesCommandsAndVariableNames) {
    console->registerBuiltins();
    int32_t a = 0, b = 0, c = 0;
    console->registerIntVariable("AUTOSWITCH_AMMO", &a);
    console->registerIntVariable("AUTOSWITCH_PICKUP", &b);
    console->registerIntVariable("AI", &c);
    struct Case {
        const char* typed;
        const char* completed;
    };
    // A single candidate is completed and followed by a space. Several are completed as far as
    // they agree: AU becomes AUTOSWITCH_ without a space, since AMMO and PICKUP differ from there.
    // Variable names are offered as the second word of GET and SET, but not after CMDLIST.
    const Case cases[] = {
        {"CM", "CMDLIST "},
        {"V", "VARLIST "},
        {"GET AU", "GET AUTOSWITCH_"},
        {"SET AUTOSWITCH_P", "SET AUTOSWITCH_PICKUP "},
        {"GET X", "GET X"},          // no candidate
        {"SET AI AU", "SET AI AU"},  // values are not completed
        {"CMDLIST AU", "CMDLIST AU"},
    };
    openFully(*console);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        for (const char* p = k.typed; *p; ++p) {
            // onChar() refuses a space, so blanks have to go in as key presses.
            if (*p == ' ')
                console->onKeyDown(VK_SPACE);
            else
                console->onChar(uint32_t(*p));
        }
        // Tab is taken even when there is nothing to complete.
        EXPECT_TRUE(console->onChar('\t'));
        EXPECT_EQ(console->input(), k.completed);
        while (!console->input().empty()) console->onChar(8);
    }
    // Each input had a single Tab, and listing candidates needs a second one.
    EXPECT_TRUE(console->log().empty());
}

TEST_F(ConsoleTest, SecondTabListsSeveralCandidates) {
    console->registerBuiltins();
    // Two commands with the same first word count as one candidate. SAVE is listed once below, and
    // "SA" completes to "SAVE " without being ambiguous.
    console->registerCommand("SAVE %s", nullptr);
    console->registerCommand("SAVE %s %s", nullptr);
    openFully(*console);
    console->onChar('s');
    console->onChar('\t');
    EXPECT_EQ(console->input(), "S");
    EXPECT_TRUE(console->log().empty()) << "the first Tab lists nothing";
    console->onChar('\t');
    EXPECT_EQ(console->log(), (std::vector<std::string>{"  SET", "  SAVE"}));
    EXPECT_EQ(console->input(), "S");
    console->onChar('a');
    console->onChar('\t');
    EXPECT_EQ(console->input(), "SAVE ");
    EXPECT_EQ(console->log().size(), 2u);
}

TEST_F(ConsoleTest, TabIsTakenOnlyWhileOpen) {
    console->registerBuiltins();
    EXPECT_FALSE(console->onChar('\t'));
    console->onChar('`');
    // "C" could be completed to CMDLIST, so the refused Tab is due to the state and not to a lack
    // of candidates.
    console->onChar('c');
    EXPECT_FALSE(console->onChar('\t')) << "still sliding";
    EXPECT_EQ(console->input(), "C");
}

// ---------------------------------------------------------------------------
// Registry and parser

TEST(Tokenize, CutsLinesIntoWords) {
    using Words = std::vector<std::string>;
    struct Case {
        const char* line;
        Words words;
    };
    // Quotes keep spaces inside a word and are dropped themselves, even in the middle of a word:
    // A"B C"D is the one word AB CD. An empty pair yields no word, an unclosed quote runs to the
    // end of the line, and a tab does not separate words.
    const Case cases[] = {
        {"", {}},
        {"    ", {}},
        {"GET AI", {"GET", "AI"}},
        {"  SET   AI  0  ", {"SET", "AI", "0"}},
        {"SET NAME \"TWO WORDS\"", {"SET", "NAME", "TWO WORDS"}},
        {"A\"B C\"D E", {"AB CD", "E"}},
        {"X \"\" Y", {"X", "Y"}},
        {"LOAD \"OPEN TO THE END", {"LOAD", "OPEN TO THE END"}},
        {"TAB\tIS\tA\tLETTER", {"TAB\tIS\tA\tLETTER"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokenize(c.line), c.words) << '[' << c.line << ']';
}

// Handlers are plain functions without state of their own, so their calls are recorded in a
// global. It outlives a test, and whoever uses it must clear it first.
std::vector<std::string> g_calls;

// The count includes the command's own word: "MOVE 5" arrives as two words.
bool recordFirst(std::vector<std::string>& words, Console*) {
    g_calls.push_back("FIRST " + std::to_string(words.size()));
    return true;
}

bool recordSecond(std::vector<std::string>& words, Console*) {
    g_calls.push_back("SECOND");
    return true;
}

TEST_F(ConsoleTest, FirstMatchingCommandRunsEvenWhenItsCheckFails) {
    g_calls.clear();
    // Registration order decides. "MOVE X" fits the shape of "MOVE %d", fails its number check and
    // ends there, so "MOVE %s" is never tried. Words are numbered from 1 with the command as word
    // 1, hence the error in word 2.
    console->registerCommand("MOVE %d", recordFirst);
    console->registerCommand("MOVE %s", recordSecond);
    console->registerCommand("MOVE", nullptr);
    EXPECT_TRUE(run("MOVE 5").empty());
    EXPECT_EQ(run("MOVE X"), std::vector<std::string>{"ERROR: EXPECTED NUMBER IN WORD 2"});
    EXPECT_TRUE(run("MOVE").empty()) << "a command without a handler matches and does nothing";
    EXPECT_EQ(g_calls, std::vector<std::string>{"FIRST 2"});
}

// Records the number of words and the last one, which shows whether the rest of the line arrived
// as one piece. back() needs a non-empty list; the command's own word provides that.
bool recordRest(std::vector<std::string>& words, Console*) {
    g_calls.push_back(std::to_string(words.size()) + ":" + words.back());
    return true;
}

// "%r" takes the rest of the line, one word or more, as the last word.
TEST_F(ConsoleTest, ARestPlaceholderTakesTheRestOfTheLineAsOneWord) {
    g_calls.clear();
    console->registerCommand("SAY %r", recordRest);
    console->registerCommand("TELL %s %r", recordRest);
    EXPECT_EQ(run("SAY"), std::vector<std::string>{"UNRECOGNIZED COMMAND."});
    EXPECT_TRUE(run("SAY HI").empty());
    EXPECT_TRUE(run("SAY  HELLO   \"TWO WORDS\" QUIT").empty());
    EXPECT_EQ(run("TELL ANNA"), std::vector<std::string>{"UNRECOGNIZED COMMAND."});
    EXPECT_TRUE(run("TELL ANNA GOOD GAME").empty());
    // The rest is joined from the parsed words with single spaces, so runs of blanks and the
    // quotes are gone. TELL takes ANNA for %s first and gives three words in all.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"2:HI", "2:HELLO TWO WORDS QUIT", "3:GOOD GAME"}));
}

TEST_F(ConsoleTest, LinesThatMatchNothing) {
    console->registerBuiltins();
    int32_t ai = 0;
    console->registerIntVariable("AI", &ai);
    // The number of words must fit exactly and case counts. A line of blanks or of empty quotes
    // has no words at all, yet it is still answered with the message.
    for (const char* line : {"", "   ", "GET", "GET AI AI", "get AI", "CMDLIST X", "EXIT", "\"\""})
        EXPECT_EQ(run(line), std::vector<std::string>{"UNRECOGNIZED COMMAND."})
            << '[' << line << ']';
}

TEST_F(ConsoleTest, PlaceholderChecks) {
    g_calls.clear();
    int32_t ai = 0;
    console->registerIntVariable("AI", &ai);
    console->registerCommand("EDIT %d %d", recordFirst);
    console->registerCommand("N %n %f", recordFirst);
    console->registerCommand("V %v", recordFirst);
    // % and %q have no check of their own and accept any word, as the last case below shows.
    console->registerCommand("ANY % %q %s", recordFirst);
    using Lines = std::vector<std::string>;
    struct Case {
        const char* line;
        Lines printed;
        bool called;
    };
    // The number check wants a leading digit: 9X passes, while -800 and .5 fail. Checking goes on
    // after a failure, so "EDIT X Y" reports words 2 and 3. %v wants the exact name of a
    // registered variable.
    const Case cases[] = {
        {"EDIT X Y",
         {"ERROR: EXPECTED NUMBER IN WORD 2", "ERROR: EXPECTED NUMBER IN WORD 3"},
         false},
        {"EDIT -800 600", {"ERROR: EXPECTED NUMBER IN WORD 2"}, false},
        {"EDIT 9X 600", {}, true},
        {"EDIT 800 .5", {"ERROR: EXPECTED NUMBER IN WORD 3"}, false},
        {"N 1 X", {"ERROR: EXPECTED NUMBER IN WORD 3"}, false},
        {"N 1 2", {}, true},
        {"V AI", {}, true},
        {"V ai", {"ERROR: \"ai\" DOES NOT EXIST"}, false},
        {"ANY - % ?", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        g_calls.clear();
        EXPECT_EQ(run(c.line), c.printed);
        // One failed word is enough to keep the handler from running.
        EXPECT_EQ(g_calls.size(), c.called ? 1u : 0u);
    }
}

TEST_F(ConsoleTest, VariablesRegisterOnceAndUnregisterByName) {
    int32_t first = 1, second = 2;
    float f = 0.5f;
    EXPECT_TRUE(console->registerIntVariable("X", &first));
    EXPECT_FALSE(console->registerIntVariable("X", &second));
    // A name is taken for all types, so a float cannot be registered over an integer.
    EXPECT_FALSE(console->registerFloatVariable("X", &f));
    EXPECT_EQ(console->findVariable("X")->getInt(), 1) << "the first binding stays";
    EXPECT_EQ(console->findVariable("x"), nullptr);
    EXPECT_TRUE(console->registerFloatVariable("Y", &f));
    EXPECT_TRUE(console->unregisterVariable("X"));
    EXPECT_FALSE(console->unregisterVariable("X"));
    EXPECT_EQ(console->findVariable("X"), nullptr);
    EXPECT_EQ(first, 1) << "unregistering leaves the storage alone";
    ASSERT_EQ(console->variables().size(), 1u);
    EXPECT_EQ(console->variables()[0].name(), "Y");
}

TEST_F(ConsoleTest, TypedAccessRefusesOtherTypes) {
    int32_t i = 7;
    float f = 2.5f;
    std::string s = "TEXT";
    console->registerIntVariable("I", &i);
    console->registerFloatVariable("F", &f);
    console->registerStringVariable("S", &s);
    // Looked up after the last registration, so that no later insertion can disturb the pointers.
    ConsoleVariable* vi = console->findVariable("I");
    ConsoleVariable* vf = console->findVariable("F");
    ConsoleVariable* vs = console->findVariable("S");
    EXPECT_EQ(vi->getInt(), 7);
    // Reading as another type does not convert: the integer 7 gives -1.0 and "-1", not 7.0 and
    // "7". A true value of -1 cannot be told from a refusal.
    EXPECT_FLOAT_EQ(vi->getFloat(), -1.0f);
    EXPECT_EQ(vi->getString(), "-1");
    EXPECT_EQ(vf->getInt(), -1);
    EXPECT_FLOAT_EQ(vf->getFloat(), 2.5f);
    EXPECT_EQ(vs->getInt(), -1);
    EXPECT_EQ(vs->getString(), "TEXT");
    // A refused write returns false and leaves the bound variable as it was, which is checked
    // before the accepted writes change it.
    EXPECT_FALSE(vi->setFloat(1.0f));
    EXPECT_FALSE(vi->setString("1"));
    EXPECT_FALSE(vf->setInt(1));
    EXPECT_FALSE(vs->setInt(1));
    EXPECT_EQ(i, 7);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(s, "TEXT");
    // Accepted writes go straight to the caller's variables.
    EXPECT_TRUE(vi->setInt(-3));
    EXPECT_TRUE(vf->setFloat(0.25f));
    EXPECT_TRUE(vs->setString("NEW"));
    EXPECT_EQ(i, -3);
    EXPECT_FLOAT_EQ(f, 0.25f);
    EXPECT_EQ(s, "NEW");
}

// ---------------------------------------------------------------------------
// Built-in commands

class BuiltinsTest : public ConsoleTest {
protected:
    void SetUp() override {
        // The base has to run first, since it makes the console that everything below registers
        // with.
        ConsoleTest::SetUp();
        console->registerBuiltins();
        console->registerIntVariable("AI", &ai);
        console->registerFloatVariable("SPEED", &speed);
        console->registerStringVariable("NAME", &name);
    }
    // The console is given the addresses of these members, so a test can set them directly and see
    // at once what SET has written.
    int32_t ai = 1;
    float speed = 0.45f;
    std::string name = "BOB";
};

TEST_F(BuiltinsTest, GetPrintsByType) {
    EXPECT_EQ(run("GET AI"), std::vector<std::string>{"AI IS 1"});
    // Floats are printed with six decimals, and strings in quotes.
    EXPECT_EQ(run("GET SPEED"), std::vector<std::string>{"SPEED IS 0.450000"});
    EXPECT_EQ(run("GET NAME"), std::vector<std::string>{"NAME IS \"BOB\""});
    EXPECT_EQ(run("GET NOBODY"), std::vector<std::string>{"ERROR: \"NOBODY\" DOES NOT EXIST"});
}

TEST_F(BuiltinsTest, SetConvertsLikeTheCLibrary) {
    struct Case {
        const char* line;
        int32_t ai;
    };
    // Conversion reads as far as the number goes: 12ABC gives 12, ABC gives 0, and leading blanks
    // kept by quotes are skipped. 4294967296 is 2^32 and would become 0 if cut to 32 bits, so
    // INT32_MAX shows that it is limited instead.
    const Case cases[] = {{"SET AI 12ABC", 12},
                          {"SET AI ABC", 0},
                          {"SET AI -1", -1},
                          {"SET AI \"  42\"", 42},
                          {"SET AI +7", 7},
                          // Beyond the int range the value stops at its end.
                          {"SET AI 4294967296", INT32_MAX},
                          {"SET AI 99999999999999999999", INT32_MAX},
                          {"SET AI -99999999999", INT32_MIN}};
    for (const Case& c : cases) {
        // No case expects 99, so a SET that wrote nothing would be noticed. Text without a number
        // is no error: it stores 0 and still answers DONE.
        ai = 99;
        EXPECT_EQ(run(c.line), std::vector<std::string>{"DONE."}) << c.line;
        EXPECT_EQ(ai, c.ai) << c.line;
    }
    run("SET SPEED 1.5X");
    EXPECT_FLOAT_EQ(speed, 1.5f);
    run("SET SPEED NOPE");
    EXPECT_FLOAT_EQ(speed, 0.0f);
    run("SET NAME \"TWO WORDS\"");
    EXPECT_EQ(name, "TWO WORDS");
}

TEST_F(BuiltinsTest, RegisteringTwiceAddsNothing) {
    console->registerBuiltins();
    // The fixture has already registered GET, SET, CMDLIST and VARLIST; the second call must not
    // double them.
    EXPECT_EQ(console->commands().size(), 4u);
}

TEST_F(ConsoleTest, ListsOnAFreshConsole) {
    console->registerBuiltins();
    EXPECT_EQ(run("CMDLIST"), (std::vector<std::string>{"------------ COMMANDS -------------",
                                                        "  GET", "  SET", "  CMDLIST", "  VARLIST",
                                                        "-----------------------------------"}));
    // With no variables registered, the heading and the closing line are still printed.
    EXPECT_EQ(run("VARLIST"), (std::vector<std::string>{"------------ VARIABLES ------------",
                                                        "-----------------------------------"}));
}

TEST_F(BuiltinsTest, ListsShowRegistrationOrderAndLabels) {
    console->registerCommand("%v IS", nullptr);  // a placeholder first word is not listed
    console->registerCommand("MOVE %d", nullptr);
    const std::vector<std::string> commands = run("CMDLIST");
    // Heading, four built-ins, MOVE and closing line make 7. "%v IS" is left out, so MOVE is at
    // index 5, and its placeholder is not shown.
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[5], "  MOVE");
    // The type labels are padded to the length of INTEGER, which lines up the names.
    EXPECT_EQ(run("VARLIST"),
              (std::vector<std::string>{"------------ VARIABLES ------------", "  INTEGER AI",
                                        "  FLOAT   SPEED", "  STRING  NAME",
                                        "-----------------------------------"}));
}

TEST_F(BuiltinsTest, ListsAreHiddenWhileOutputIsOff) {
    console->setOutputEnabled(false);
    run("CMDLIST");
    run("VARLIST");
    run("GET AI");
    EXPECT_TRUE(console->log().empty());
}

}  // namespace
