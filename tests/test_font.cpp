// BitmapFont: glyph layout, placement, recolouring and the characters that
// have no glyph, on the headless backend at both colour depths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "test_support.h"

namespace {

constexpr int kGlyphW = 7;
constexpr int kGlyphH = 9;
constexpr int kFontWidth = 128 * kGlyphW;  // 896
constexpr uint32_t kRgbMagenta = 0xFF00FF;

// A colour per character code that stays distinct in RGB565 and is neither
// black nor magenta: 5 bits of red, 2 of green, a fixed blue.
uint32_t codeColour(int code) {
    return uint32_t(code & 31) << 19 | uint32_t(code >> 5) << 14 | 0x80;
}

// Each glyph: its first column in the code's colour, its last row's last
// pixel white, the rest magenta (transparent).
uint32_t markedGlyphs(int x, int y) {
    const int code = x / kGlyphW;
    const int column = x % kGlyphW;
    if (column == 0) return codeColour(code);
    if (column == kGlyphW - 1 && y == kGlyphH - 1) return 0xFFFFFF;
    return kRgbMagenta;
}

// presentedPixel gives 0x00RRGGBB; the game's colours are 0x00BBGGRR.
uint32_t toRgb(ColourRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

class FontTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        freshProgram();
        display = std::make_unique<Display>(true);
        ASSERT_TRUE(display->setMode(800, 600, GetParam(), kFullscreenExclusive));
        fontPath = dir.write("Font.bmp", makeBmp(kFontWidth, kGlyphH, markedGlyphs));
        font.load(display.get(), fontPath, kGlyphW, kGlyphH, 0);
        ASSERT_NE(font.sprite(), nullptr);
        ASSERT_FALSE(font.sprite()->empty());
        target = std::make_unique<Sprite>(display.get(), 120, 20);
        target->fill(kBlack);
    }

    // The colour code c's marker column has once stored in this depth.
    ColourRef stored(int code) const { return font.sprite()->getPixel(code * kGlyphW, 0); }

    TempDir dir;
    std::string fontPath;
    std::unique_ptr<Display> display;
    BitmapFont font;
    std::unique_ptr<Sprite> target;
};

INSTANTIATE_TEST_SUITE_P(Depth, FontTest, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "bits";
                         });

TEST_P(FontTest, GlyphTableCoversOneRowOf128) {
    EXPECT_EQ(font.glyphWidth(), 7);
    EXPECT_EQ(font.glyphHeight(), 9);
    EXPECT_EQ(font.spacing(), 1);
    EXPECT_EQ(font.advance(), 8);
    EXPECT_EQ(font.sprite()->width(), 896);
    EXPECT_EQ(font.sprite()->height(), 9);
    // Glyph 65 is x = 455..461 of the picture.
    font.drawText("A", target.get(), 0, 0);
    EXPECT_EQ(target->getPixel(0, 0), stored('A'));
    EXPECT_EQ(stored('A'), font.sprite()->getPixel(455, 0));
    EXPECT_EQ(target->getPixel(6, 8), kWhite);
    EXPECT_EQ(target->getPixel(7, 0), kBlack);
    EXPECT_EQ(target->getPixel(3, 3), kBlack);  // magenta is transparent
}

// A character's place depends only on its index; spaces take a place and
// draw nothing.
TEST_P(FontTest, CharactersAdvanceByGlyphWidthPlusSpacing) {
    font.drawText("AB C", target.get(), 5, 5);
    EXPECT_EQ(target->getPixel(5, 5), stored('A'));
    EXPECT_EQ(target->getPixel(13, 5), stored('B'));
    EXPECT_EQ(target->getPixel(21, 5), kBlack);
    EXPECT_EQ(target->getPixel(29, 5), stored('C'));
    EXPECT_EQ(target->getPixel(35, 13), kWhite);
    EXPECT_EQ(target->getPixel(37, 5), kBlack);

    font.drawTextOnDisplay("AB C", display.get(), 5, 5);
    display->present();
    for (auto [x, code] : {std::pair{5, int('A')}, {13, int('B')}, {29, int('C')}})
        EXPECT_EQ(headless::presentedPixel(x, 5), toRgb(stored(code))) << x;
    EXPECT_EQ(headless::presentedPixel(21, 5), 0u);
}

TEST_P(FontTest, GlyphsThatDoNotFitDrawNothingTheRestDraw) {
    // 120 wide: with x = 101, A at 101..107 and B at 109..115 fit, C at 117 does not.
    font.drawText("ABC", target.get(), 101, 0);
    EXPECT_EQ(target->getPixel(101, 0), stored('A'));
    EXPECT_EQ(target->getPixel(109, 0), stored('B'));
    EXPECT_EQ(target->getPixel(117, 0), kBlack);
    // Same on the display's 800 columns, and with a line starting left of it.
    font.drawTextOnDisplay("ABC", display.get(), 781, 0);
    font.drawTextOnDisplay("ABC", display.get(), -4, 20);
    display->present();
    EXPECT_NE(headless::presentedPixel(781, 0), 0u);
    EXPECT_NE(headless::presentedPixel(789, 0), 0u);
    EXPECT_EQ(headless::presentedPixel(797, 0), 0u);
    EXPECT_EQ(headless::presentedPixel(0, 20), 0u);
    EXPECT_NE(headless::presentedPixel(4, 20), 0u);
    EXPECT_NE(headless::presentedPixel(12, 20), 0u);
}

// Text draws exactly what keyed copies of its glyphs draw, into a picture
// and onto the display, over what was there, at places in, across and past
// the edges: on glyphs of scattered ink in several colours.
uint32_t speckledGlyphs(int x, int y) {
    const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    if (h % 5 < 3) return kRgbMagenta;
    return h % 2 ? codeColour(x / kGlyphW) : 0x30A0F0;
}

TEST_P(FontTest, TextDrawsWhatKeyedCopiesOfItsGlyphsDraw) {
    BitmapFont speckled;
    speckled.load(display.get(),
                  dir.write("Speckled.bmp", makeBmp(kFontWidth, kGlyphH, speckledGlyphs)), kGlyphW,
                  kGlyphH, 0);
    Sprite byText(display.get(), 120, 40), byCopies(display.get(), 120, 40);
    byText.fill(kBlack);
    byCopies.fill(kBlack);
    const char* const lines[] = {"HELLO", "A-Z 0..9!", "\x7f~{}", "WWWWWWWWWWWWWWWWWWWW"};
    for (int i = 0; i < 200; ++i) {
        const char* text = lines[i % 4];
        const int x = (i * 37) % 160 - 30, y = (i * 11) % 50 - 10;
        speckled.drawText(text, &byText, x, y);
        for (int k = 0; text[k] != '\0'; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[k]);
            if (c == ' ' || c >= 128) continue;
            const Rect glyph{c * kGlyphW, 0, c * kGlyphW + kGlyphW, kGlyphH};
            byCopies.draw(speckled.sprite(), x + k * speckled.advance(), y, true, &glyph);
        }
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(byText.getPixel(x, y), byCopies.getPixel(x, y)) << x << "," << y;

    speckled.drawTextOnDisplay("EDGE", display.get(), 780, 5);
    speckled.drawTextOnDisplay("EDGE", display.get(), 10, 595);
    speckled.drawTextOnDisplay("INSIDE", display.get(), 300, 200);
    display->present();
    std::vector<uint32_t> shownByText;
    for (int y = 190; y < 215; ++y)
        for (int x = 290; x < 350; ++x) shownByText.push_back(headless::presentedPixel(x, y));
    display->fillRect(Rect{0, 0, 800, 600}, kBlack);
    const char* inside = "INSIDE";
    for (int k = 0; inside[k] != '\0'; ++k) {
        const int c = inside[k];
        const Rect glyph{c * kGlyphW, 0, c * kGlyphW + kGlyphW, kGlyphH};
        display->draw(speckled.sprite(), 300 + k * speckled.advance(), 200, true, &glyph);
    }
    display->present();
    size_t at = 0;
    for (int y = 190; y < 215; ++y)
        for (int x = 290; x < 350; ++x)
            ASSERT_EQ(headless::presentedPixel(x, y), shownByText[at++]) << x << "," << y;
    // What does not fit draws nothing.
    EXPECT_EQ(headless::presentedPixel(797, 5), 0u);
}

// Codes 128..255 have no glyph: they draw nothing and take a place.
TEST_P(FontTest, CodesAbove127DrawNothing) {
    auto heapFont = std::make_unique<BitmapFont>();  // reads past its table would show under ASan
    heapFont->load(display.get(), fontPath, kGlyphW, kGlyphH, 0);
    const std::string text = std::string("\x80\xC8\xFF") + "A";
    heapFont->drawText(text.c_str(), target.get(), 0, 0);
    for (int x = 0; x < 24; ++x)
        for (int y = 0; y < kGlyphH; ++y)
            ASSERT_EQ(target->getPixel(x, y), kBlack) << x << "," << y;
    EXPECT_EQ(target->getPixel(24, 0), stored('A'));
    heapFont->drawTextOnDisplay(text.c_str(), display.get(), 0, 0);
}

// Code 127 is the table's last glyph; every byte from 128 on draws nothing,
// into a picture and onto the display alike, and still takes its place.
TEST_P(FontTest, EveryByteFrom128DrawsNothingOnEitherTarget) {
    auto heapFont = std::make_unique<BitmapFont>();
    heapFont->load(display.get(), fontPath, kGlyphW, kGlyphH, 0);
    const int step = heapFont->advance();
    for (int code : {126, 127, 128, 129, 160, 200, 254, 255}) {
        SCOPED_TRACE(code);
        const bool glyph = code < 128;
        const char text[] = {char(code), 'A', '\0'};

        target->fill(kBlack);
        heapFont->drawText(text, target.get(), 0, 0);
        EXPECT_EQ(target->getPixel(0, 0), glyph ? stored(code) : kBlack);
        int lit = 0;
        for (int x = 0; x < step; ++x)
            for (int y = 0; y < kGlyphH; ++y) lit += target->getPixel(x, y) != kBlack;
        EXPECT_EQ(lit > 0, glyph);
        EXPECT_EQ(target->getPixel(step, 0), stored('A'));

        display->fillRect(Rect{0, 0, 800, 600}, kBlack);
        heapFont->drawTextOnDisplay(text, display.get(), 100, 100);
        display->present();
        lit = 0;
        for (int x = 90; x < 100 + step; ++x)
            for (int y = 90; y < 100 + kGlyphH + 10; ++y)
                lit += headless::presentedPixel(x, y) != 0;
        EXPECT_EQ(lit > 0, glyph);
        EXPECT_EQ(headless::presentedPixel(100 + step, 100), toRgb(stored('A')));
    }
}

TEST_P(FontTest, NothingDrawnForEmptyTextMissingFileOrNoLoad) {
    font.drawText("", target.get(), 0, 0);
    font.drawText(nullptr, target.get(), 0, 0);
    BitmapFont missing;
    missing.load(display.get(), dir.path() + "/NoFont.bmp", kGlyphW, kGlyphH, 0x0000FF);
    EXPECT_TRUE(missing.sprite()->empty());
    missing.drawText("ABC", target.get(), 0, 0);
    BitmapFont unloaded;
    unloaded.drawText("ABC", target.get(), 0, 0);
    unloaded.drawTextOnDisplay("ABC", display.get(), 0, 0);
    for (int x = 0; x < 30; ++x) ASSERT_EQ(target->getPixel(x, 0), kBlack) << x;
}

TEST_P(FontTest, SecondLoadReplacesThePicture) {
    const std::string plain =
        dir.write("Plain.bmp",
                  makeBmp(kFontWidth, kGlyphH, [](int, int) -> uint32_t { return 0xFFFFFF; }));
    font.load(display.get(), plain, kGlyphW, kGlyphH, 0);
    font.drawText("A", target.get(), 0, 0);
    EXPECT_EQ(target->getPixel(3, 3), kWhite);
}

// Recolouring turns pure black into the colour and leaves every other
// colour, magenta included, as it was; colour 0 keeps the picture.
TEST_P(FontTest, RecolouringReplacesPureBlackOnly) {
    const std::string path =
        dir.write("Mixed.bmp", makeBmp(kFontWidth, kGlyphH, [](int x, int) -> uint32_t {
                      switch (x % 4) {
                          case 0: return 0x000000;
                          case 1: return 0xFF00FF;
                          case 2: return 0x080808;  // near black
                          default: return 0xFFFFFF;
                      }
                  }));
    struct Case {
        ColourRef colour;
        ColourRef black;  // what black becomes
    };
    const Case cases[] = {{0x0000FF, 0x0000FF}, {0xFF0000, 0xFF0000}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        BitmapFont recoloured;
        recoloured.load(display.get(), path, kGlyphW, kGlyphH, c.colour);
        const Sprite* s = recoloured.sprite();
        for (int x : {0, 4, 892}) EXPECT_EQ(s->getPixel(x, 0), c.black);
        EXPECT_EQ(s->getPixel(1, 8), kColourKey);
        EXPECT_EQ(s->getPixel(2, 4), 0x080808u);
        EXPECT_EQ(s->getPixel(895, 0), kWhite);
    }
}

}  // namespace
