// The start screen's widgets: the button and the list box, drawn on a 32-bit
// display with solid-coloured pictures made in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "test_support.h"
#include "ui/button.h"
#include "ui/list_box.h"

namespace {

// Each picture is one flat colour, and all of these differ from the white glyphs, so a single
// presented pixel tells which picture lies on top there.
constexpr uint32_t kListColour = 0x204060;
constexpr uint32_t kBarColour = 0xC0C000;
constexpr uint32_t kIconInColour = 0x00C000;
constexpr uint32_t kIconOutColour = 0xC00000;
// The list tests place the box's top left corner here. Literal mouse positions in their case
// tables are worked out from it, so moving the box means recalculating them.
constexpr int kBoxX = 287;
constexpr int kBoxY = 239;

// Shared by the whole program run, so a test that counts clicks has to zero it first.
int g_clicks = 0;
void countClick() { ++g_clicks; }

// Selections pile up here in the order they are reported; clear it before an action whose result
// is compared as a whole.
std::vector<std::string> g_selected;
void recordSelection(std::string text) { g_selected.push_back(text); }

// The cases fix the area as x to x + 21 + 8 per label character and y to y + 16, both ends
// included. "EXIT" at (20, 571) therefore reaches 20 + 21 + 32 = 73 across and 587 down, and 74 or
// 588 is already outside.
TEST(Button, ClickableAreaIncludesBothCorners) {
    Button exit;
    exit.setLabel("EXIT");
    exit.setPosition(20, 571);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {20, 571, true},  {73, 587, true},  {73, 571, true},  {20, 587, true},  {45, 580, true},
        {74, 580, false}, {19, 580, false}, {45, 570, false}, {45, 588, false},
    };
    for (const Case& c : cases) EXPECT_EQ(exit.contains(c.x, c.y), c.inside) << c.x << "," << c.y;

    // With no label only the fixed part remains, so x = 21 is the last column that hits.
    Button unlabelled;
    unlabelled.setPosition(0, 0);
    EXPECT_TRUE(unlabelled.contains(21, 16));
    EXPECT_FALSE(unlabelled.contains(22, 16));
}

TEST(Button, ClickRunsTheActionOnlyOnAHit) {
    g_clicks = 0;
    Button button;
    button.setLabel("GO");
    button.setPosition(100, 100);
    EXPECT_TRUE(button.click(100, 100)) << "a hit without an action is still a hit";
    button.setCallback(countClick);
    EXPECT_FALSE(button.click(99, 100));
    EXPECT_EQ(g_clicks, 0);
    // The far corner of "GO": 100 + 21 + 2 * 8 = 137 across and 100 + 16 = 116 down.
    EXPECT_TRUE(button.click(137, 116));
    EXPECT_EQ(g_clicks, 1);
}

// Gives every pixel the same colour; the coordinates are accepted only because makeBmp's painter
// is handed them.
uint32_t solid(uint32_t colour, int, int) { return colour; }

// Gives each test a fresh 800x600 display, a font and a list box dressed in flat pictures. Tests
// put the headless cursor somewhere, draw, present, and then read pixels of the presented frame.
class WidgetPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        ASSERT_TRUE(display.setMode(800, 600, 32, kFullscreenExclusive));
        // One strip of 128 glyphs, 7 by 9 pixels each and all white, so any character draws as a
        // solid block and a sample inside it needs no knowledge of letter shapes.
        font.load(&display,
                  dir.write("font.bmp", makeBmp(128 * 7, 9, [](int, int) { return 0xFFFFFFu; })), 7,
                  9, 0);
        list.setListSprite(&display,
                           dir.write("list.bmp", makeBmp(227, 317,
                                                         [](int x, int y) {
                                                             return solid(kListColour, x, y);
                                                         })),
                           227, 317);
        list.setSelectionSprite(&display,
                                dir.write("sel.bmp", makeBmp(227, 13,
                                                             [](int x, int y) {
                                                                 return solid(kBarColour, x, y);
                                                             })),
                                227, 13);
        list.setFont(&font);
        list.setSelectCallback(recordSelection);
        // The list of selections outlives the fixture, so entries from an earlier test must go.
        g_selected.clear();
    }

    // Draws the list with the mouse at (mx, my) and presents the frame.
    void drawWithMouseAt(int mx, int my) {
        headless::setCursor(mx, my);
        list.draw(&display, kBoxX, kBoxY);
        display.present();
    }

    // Whether row `row` of the shown rows (0 at the top) carries the bar.
    bool barOnRow(int row) {
        const int ty = kBoxY + 8 + row * 12;
        return headless::presentedPixel(kBoxX + 150, ty + 4) == kBarColour;
    }

    void addItems(int count) {
        for (int i = 0; i < count; ++i) list.addItem("MAP " + std::to_string(i));
    }

    // Members are destroyed in reverse order: the list goes before the font it points to, and both
    // go before the display they were set up with.
    TempDir dir;
    Display display{true};
    BitmapFont font;
    ListBox list;
};

TEST_F(WidgetPictureTest, ButtonShowsTheInIconUnderTheMouse) {
    assets::buttonIn =
        new Sprite(&display,
                   dir.write("in.bmp",
                             makeBmp(16, 16,
                                     [](int x, int y) { return solid(kIconInColour, x, y); })),
                   0, 0, 16, 16);
    assets::buttonOut =
        new Sprite(&display,
                   dir.write("out.bmp",
                             makeBmp(16, 16,
                                     [](int x, int y) { return solid(kIconOutColour, x, y); })),
                   0, 0, 16, 16);
    Button exit;
    exit.setLabel("EXIT");
    exit.setPosition(20, 571);
    struct Step {
        int mx, my;
        uint32_t icon;
    };
    // Steps on and just past the far corner (73, 587) show that drawing uses the same area as the
    // hit test; returning inside at the end shows that the icon is chosen anew on each draw.
    const Step steps[] = {{400, 300, kIconOutColour},
                          {73, 587, kIconInColour},
                          {74, 587, kIconOutColour},
                          {25, 575, kIconInColour}};
    for (const Step& s : steps) {
        headless::setCursor(s.mx, s.my);
        exit.draw(&display);
        display.present();
        // The sample lies 7 pixels right of and below the button's corner, within the 16x16 icon.
        EXPECT_EQ(headless::presentedPixel(27, 578), s.icon) << s.mx << "," << s.my;
    }
    // The pictures hang on globals, so they are released here, while the fixture's display still
    // exists.
    assets::releasePictures();
}

// The label is drawn in the font the button was handed, and only then.
TEST_F(WidgetPictureTest, ButtonDrawsItsLabelInTheFontItWasGiven) {
    Button exit;
    exit.setLabel("EXIT");
    exit.setPosition(20, 571);
    headless::setCursor(400, 300);
    const int labelX = 20 + 21 + 1, labelY = 571 + 3 + 1;  // inside the first glyph
    exit.draw(&display);
    display.present();
    EXPECT_EQ(headless::presentedPixel(labelX, labelY), 0u) << "no font, no label";
    exit.setFont(&font);
    exit.draw(&display);
    display.present();
    EXPECT_EQ(headless::presentedPixel(labelX, labelY), 0xFFFFFFu);
}

TEST(ListBox, ScrollingStopsAtBothEnds) {
    struct Case {
        int items;
        int lowestTop;
    };
    // The lowest top is the item count less the 25 visible rows, but not below 0: 30 items give 5,
    // while 25 or fewer leave nothing to scroll. Forty steps overshoot every case.
    for (const Case c : {Case{30, 5}, Case{26, 1}, Case{25, 0}, Case{3, 0}, Case{0, 0}}) {
        ListBox list;
        for (int i = 0; i < c.items; ++i) list.addItem(std::to_string(i));
        for (int i = 0; i < 40; ++i) list.scrollDown();
        EXPECT_EQ(list.top(), c.lowestTop) << c.items;
        list.scrollUp();
        EXPECT_EQ(list.top(), c.lowestTop > 0 ? c.lowestTop - 1 : 0) << c.items;
        for (int i = 0; i < 40; ++i) list.scrollUp();
        EXPECT_EQ(list.top(), 0);
    }
}

TEST_F(WidgetPictureTest, ClickHitsRowsButNotGapsOrTheBoxEdge) {
    addItems(30);
    struct Case {
        int mx, my;
        const char* item;  // nullptr: nothing hit
    };
    // Rows start at 239 + 8 = 247 and repeat every 12 pixels, 10 that hit and 2 of gap, so row 0
    // covers 247 to 256. Across, the hits run from 288 to 513, inside the edges 287 and 287 + 227
    // = 514. Row 24 covers 535 to 544; 550 would fall on a row 25, which isn't shown.
    const Case cases[] = {
        {300, 247, "MAP 0"}, {300, 256, "MAP 0"}, {300, 257, nullptr},  {300, 258, nullptr},
        {300, 259, "MAP 1"}, {288, 250, "MAP 0"}, {287, 250, nullptr},  {513, 250, "MAP 0"},
        {514, 250, nullptr}, {300, 246, nullptr}, {300, 540, "MAP 24"}, {300, 550, nullptr},
    };
    for (const Case& c : cases) {
        g_selected.clear();
        headless::setCursor(c.mx, c.my);
        // The arguments are the box's corner; the mouse position comes from the headless cursor
        // set just before.
        EXPECT_EQ(list.click(kBoxX, kBoxY), c.item != nullptr) << c.mx << "," << c.my;
        // Comparing the whole vector also catches a miss that reports something and a hit that
        // reports twice.
        EXPECT_EQ(g_selected,
                  c.item ? std::vector<std::string>{c.item} : std::vector<std::string>{})
            << c.mx << "," << c.my;
    }
    EXPECT_EQ(list.hover(), 0) << "clicks leave the highlight alone";

    list.scrollDown();
    headless::setCursor(300, 247);
    list.click(kBoxX, kBoxY);
    EXPECT_EQ(g_selected.back(), "MAP 1") << "rows count from the first shown item";
    EXPECT_EQ(list.top(), 1);
}

TEST_F(WidgetPictureTest, ClickWithoutAnActionStillHits) {
    ListBox bare;
    // Reuses the picture file SetUp wrote into the same directory.
    bare.setListSprite(&display, dir.path() + "/list.bmp", 227, 317);
    bare.setFont(&font);
    bare.addItem("ONLY");
    headless::setCursor(300, 250);
    EXPECT_TRUE(bare.click(kBoxX, kBoxY));
}

TEST_F(WidgetPictureTest, HighlightFollowsTheMouseAndStaysInsideTheBox) {
    addItems(5);
    drawWithMouseAt(100, 100);  // outside the box
    EXPECT_FALSE(barOnRow(0)) << "no bar while the mouse is outside";
    // The same pixel barOnRow(0) reads, checked for the list's own colour so that a frame with no
    // list drawn can't pass.
    EXPECT_EQ(headless::presentedPixel(kBoxX + 150, kBoxY + 12), kListColour);

    drawWithMouseAt(400, 500);  // inside, below the last item
    EXPECT_TRUE(barOnRow(0)) << "a new list highlights item 0 while the mouse is inside";

    drawWithMouseAt(400, kBoxY + 8 + 2 * 12 + 4);  // over item 2
    EXPECT_EQ(list.hover(), 2);
    drawWithMouseAt(400, kBoxY + 8 + 2 * 12 + 10);  // the gap under item 2
    EXPECT_TRUE(barOnRow(2)) << "the bar stays on the last row touched";
    EXPECT_FALSE(barOnRow(0));
    EXPECT_FALSE(barOnRow(1));

    drawWithMouseAt(kBoxX, kBoxY + 8 + 2 * 12 + 4);  // on the left edge: outside
    // Leaving the box hides the bar but keeps the remembered row; adding an item is what sends it
    // back to 0.
    EXPECT_EQ(list.hover(), 2);
    list.addItem("ANOTHER");
    EXPECT_EQ(list.hover(), 0);
}

TEST_F(WidgetPictureTest, OnlyTheVisibleRowsAreDrawn) {
    addItems(30);
    // With 30 items, y = 500 is over row 21, which keeps the bar away from the two rows sampled
    // below.
    drawWithMouseAt(400, 500);
    // Row 24 is the last one shown; the white glyphs of row 25 would be at
    // y = 247 + 25 * 12 = 547, inside the 317-pixel box.
    EXPECT_EQ(headless::presentedPixel(kBoxX + 5, kBoxY + 8 + 24 * 12), 0xFFFFFFu);
    EXPECT_EQ(headless::presentedPixel(kBoxX + 5, kBoxY + 8 + 25 * 12), kListColour);
}

}  // namespace
