// Display, Sprite and SpriteStrip on the headless backend, at both colour
// depths where the pixel format matters.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "base/random.h"
#include "gfx/display.h"
#include "gfx/pixels.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "test_support.h"

namespace {

// These constants have blue in the low byte and suit presentedPixel() and the makeBmp() callbacks.
// Sprite::getPixel() gives red in the low byte, so blue is 0x0000FF here and 0xFF0000 there; the
// two orders must not be mixed.
constexpr uint32_t kRgbBlack = 0x000000;  // presentedPixel gives 0x00RRGGBB
constexpr uint32_t kRgbGreen = 0x00FF00;
constexpr uint32_t kRgbBlue = 0x0000FF;
constexpr uint32_t kRgbMagenta = 0xFF00FF;
constexpr uint32_t kRgbWhite = 0xFFFFFF;

// makeBmp() calls such a function for the colour of each position; a plain picture ignores the
// position.
uint32_t solidGreen(int, int) { return kRgbGreen; }
uint32_t solidWhite(int, int) { return kRgbWhite; }
// Blue with a magenta 4x4 top-left corner.
uint32_t blueMagentaCorner(int x, int y) { return x < 4 && y < 4 ? kRgbMagenta : kRgbBlue; }
// Four quadrants of a 32x32 picture: red, green / blue, white.
uint32_t quadrants(int x, int y) {
    if (y < 16) return x < 16 ? 0xFF0000 : kRgbGreen;
    return x < 16 ? kRgbBlue : kRgbWhite;
}

// A fresh program with a ready 800x600 Display and a folder for BMP fixtures.
class GfxTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The program is reset before the Display is made, so that the presents and the clock of
        // an earlier test do not carry over into this one.
        freshProgram();
        display = std::make_unique<Display>(true);
        ASSERT_TRUE(display->setMode(800, 600, GetParam(), kFullscreenExclusive));
    }

    // The picture goes through a real BMP file, so every test using this helper also runs the file
    // loader. The rectangle covers the whole picture, and the caller owns the Sprite.
    std::unique_ptr<Sprite> load(const std::string& name, int w, int h,
                                 uint32_t (*pixel)(int, int)) {
        const std::string path = dir.write(name, makeBmp(w, h, pixel));
        return std::make_unique<Sprite>(display.get(), path, 0, 0, w, h);
    }

    // Each call presents a frame. Several calls in a row can probe one drawing because the back
    // buffer keeps its picture across presents.
    uint32_t shown(int x, int y) {
        display->present();
        return headless::presentedPixel(x, y);
    }

    TempDir dir;
    std::unique_ptr<Display> display;
};

INSTANTIATE_TEST_SUITE_P(Depth, GfxTest, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Gives the instances the names 16bits and 32bits instead of bare
                             // index numbers.
                             return std::to_string(info.param) + "bits";
                         });

TEST_P(GfxTest, SetModeMakesBackBufferOfTheDepth) {
    SDL_Surface* buffer = display->backBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->w, 800);
    EXPECT_EQ(buffer->h, 600);
    // The two supported depths each have one pixel format, and the surface and the Display must
    // agree on it.
    const uint32_t format = GetParam() == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
    EXPECT_EQ(buffer->format->format, format);
    EXPECT_EQ(display->pixelFormat(), format);
    EXPECT_EQ(display->bitsPerPixel(), GetParam());
}

// Every copy either lands whole or not at all: never clipped.
TEST_P(GfxTest, FitRuleDrawsWholeCopiesOrNothing) {
    auto sprite = load("green.bmp", 16, 16, solidGreen);
    ASSERT_FALSE(sprite->empty());
    struct Case {
        int x, y;
        bool hasRect;
        Rect rect;
        bool drawn;
        int probeX, probeY;  // a pixel the copy covers when it is drawn
    };
    const Case cases[] = {
        {790, 300, false, {}, false, 795, 305},            // right edge overhangs
        {790, 300, true, {0, 0, 10, 16}, true, 799, 315},  // shortened source fits
        {784, 584, false, {}, true, 799, 599},             // flush with the corner
        {784, 300, false, {}, true, 799, 300},             // flush with the right edge
        {785, 300, false, {}, false, 799, 300},            // one pixel past the right edge
        {10, 584, false, {}, true, 10, 599},               // flush with the bottom
        {0, 10, false, {}, true, 0, 10},                   // flush with the left edge
        {10, 0, false, {}, true, 10, 0},                   // flush with the top
        {10, -1, false, {}, false, 10, 0},                 // above the screen
        {-1, 10, false, {}, false, 0, 10},                 // left of the screen
        {10, 585, false, {}, false, 10, 599},              // below the screen
        {10, 10, true, {8, 0, 24, 16}, false, 12, 12},     // source rect leaves the sprite
        {10, 10, true, {-1, 0, 8, 8}, false, 12, 12},      // source rect starts outside
        {10, 10, true, {4, 4, 4, 8}, false, 10, 10},       // empty source rect
        {2147483640, 10, false, {}, false, 0, 10},         // no overflow in x + width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.x << "," << c.y);
        SDL_FillRect(display->backBuffer(), nullptr, 0);
        EXPECT_TRUE(display->draw(sprite.get(), c.x, c.y, false, c.hasRect ? &c.rect : nullptr));
        EXPECT_EQ(shown(c.probeX, c.probeY), c.drawn ? kRgbGreen : kRgbBlack);
    }
}

// The same rule for a copy into a picture (the map canvas): flush with each
// edge it lands, one pixel past any edge it draws nothing.
TEST_P(GfxTest, ACopyIntoAPictureLandsWholeOrNotAtAll) {
    auto sprite = load("green.bmp", 16, 16, solidGreen);
    const struct {
        int x, y;
        bool drawn;
        const char* where;
    } cases[] = {
        {16, 8, true, "flush with the right edge"}, {17, 8, false, "one past the right edge"},
        {0, 8, true, "flush with the left edge"},   {-1, 8, false, "one past the left edge"},
        {8, 16, true, "flush with the bottom"},     {8, 17, false, "one past the bottom"},
        {8, 0, true, "flush with the top"},         {8, -1, false, "one past the top"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Sprite canvas(display.get(), 32, 32);
        canvas.fill(kWhite);
        canvas.draw(sprite.get(), c.x, c.y, false);
        int green = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) green += canvas.getPixel(x, y) != kWhite;
        EXPECT_EQ(green, c.drawn ? 16 * 16 : 0);
    }
}

TEST_P(GfxTest, ShortenedSourceShowsItsLeftColumnsOnly) {
    auto sprite = load("quad.bmp", 32, 32, quadrants);
    // The right and bottom edges are exclusive, so this takes columns 0 to 9 and rows 0 to 15, all
    // from the red quadrant.
    const Rect leftTen{0, 0, 10, 16};
    display->draw(sprite.get(), 790, 300, false, &leftTen);
    EXPECT_EQ(shown(790, 300), 0xFF0000u);
    EXPECT_EQ(shown(799, 315), 0xFF0000u);
    // The pixels just left of the copy and just under it must be untouched.
    EXPECT_EQ(shown(789, 300), kRgbBlack);
    EXPECT_EQ(shown(790, 316), kRgbBlack);
}

TEST_P(GfxTest, KeyedDrawSkipsKeyPixelsUnkeyedCopiesThem) {
    auto background = load("white.bmp", 32, 32, solidWhite);
    auto sprite = load("corner.bmp", 16, 16, blueMagentaCorner);
    display->draw(background.get(), 100, 100, false);
    display->draw(background.get(), 200, 100, false);
    display->draw(sprite.get(), 100, 100, true);
    display->draw(sprite.get(), 200, 100, false);
    EXPECT_EQ(shown(100, 100), kRgbWhite);
    // The corner is 4x4, so offset 3 is its last key pixel and offset 4 the first blue one.
    EXPECT_EQ(shown(103, 103), kRgbWhite);
    EXPECT_EQ(shown(104, 100), kRgbBlue);
    EXPECT_EQ(shown(200, 100), kRgbMagenta);
    EXPECT_EQ(shown(204, 100), kRgbBlue);
    // The unkeyed copy must not have cost the sprite its key.
    display->draw(sprite.get(), 200, 100, true);
    EXPECT_EQ(shown(200, 100), kRgbMagenta);
    // The spot already holds magenta, which looks the same whether key pixels are skipped or
    // copied. Fresh white underneath makes the difference visible.
    display->draw(background.get(), 200, 100, false);
    display->draw(sprite.get(), 200, 100, true);
    EXPECT_EQ(shown(200, 100), kRgbWhite);
}

// The key is the stored value of magenta: in RGB565 colours that store the
// same value are transparent too; in 32 bits only magenta itself is.
// Two surfaces stand behind the back buffer, yet it behaves as one: what a
// frame does not draw over stays from the frames before, and drawing the next
// frame never changes the one already presented.
TEST_P(GfxTest, BackBufferKeepsItsPictureAcrossPresents) {
    auto screen = load("screen.bmp", 800, 600, solidWhite);
    auto quad = load("quad.bmp", 32, 32, quadrants);
    display->draw(screen.get(), 0, 0, false);
    display->draw(quad.get(), 10, 10, false);
    display->present();
    EXPECT_EQ(headless::presentedPixel(10, 10), 0xFF0000u);

    // A partial frame: the earlier picture is still under it.
    display->draw(quad.get(), 100, 10, false);
    EXPECT_EQ(headless::presentedPixel(100, 10), kRgbWhite)
        << "drawing changed the presented frame";
    display->present();
    EXPECT_EQ(headless::presentedPixel(10, 10), 0xFF0000u);
    EXPECT_EQ(headless::presentedPixel(100, 10), 0xFF0000u);

    // A present with nothing drawn shows the same picture again.
    display->present();
    EXPECT_EQ(headless::presentedPixel(10, 10), 0xFF0000u);
    EXPECT_EQ(headless::presentedPixel(100, 10), 0xFF0000u);

    // Direct writes see the picture so far too.
    SDL_Surface* buffer = display->backBuffer();
    SDL_Rect spot{300, 300, 1, 1};
    SDL_FillRect(buffer, &spot, SDL_MapRGB(buffer->format, 0, 0, 255));
    display->present();
    EXPECT_EQ(headless::presentedPixel(300, 300), kRgbBlue);
    EXPECT_EQ(headless::presentedPixel(10, 10), 0xFF0000u);

    // A fill, of the whole screen or of part of it, is what the next frame
    // shows, under what is drawn after it.
    display->present();
    display->fillRect(Rect{0, 0, 800, 600}, kBlack);
    display->draw(quad.get(), 10, 10, true);
    display->present();
    EXPECT_EQ(headless::presentedPixel(100, 10), kRgbBlack);
    EXPECT_EQ(headless::presentedPixel(10, 10), 0xFF0000u);
    display->fillRect(Rect{0, 0, 50, 50}, kWhite);
    display->draw(quad.get(), 300, 300, true);
    display->present();
    EXPECT_EQ(headless::presentedPixel(10, 10), kRgbWhite);
    EXPECT_EQ(headless::presentedPixel(300, 300), 0xFF0000u);
    EXPECT_EQ(headless::presentedPixel(100, 100), kRgbBlack) << "the fill lost what was there";

    // A whole-screen copy replaces everything, whichever surface is behind.
    display->draw(screen.get(), 0, 0, false);
    display->present();
    EXPECT_EQ(headless::presentedPixel(10, 10), kRgbWhite);
    EXPECT_EQ(headless::presentedPixel(300, 300), kRgbWhite);
}

// A keyed copy gives the pixels SDL's own keyed blit gives, for pictures of
// every small width (the copy works several pixels at a time) and any values.
TEST_P(GfxTest, KeyedCopyMatchesSdlsKeyedBlit) {
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int w = 1; w <= 21; ++w) {
        for (int h : {1, 5}) {
            SCOPED_TRACE(::testing::Message() << w << "x" << h);
            Sprite source(display.get(), w, h);
            Sprite target(display.get(), 40, 12);
            Sprite expected(display.get(), 40, 12);
            SDL_Surface* s = source.surface();
            const uint32_t key = pixels::mapColour(s, kColourKey);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t v =
                        next() % 3 == 0 ? key : pixels::mapColour(s, next() & 0xFFFFFF);
                    pixels::writeValue(s, x, y, v);
                }
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 40; ++x) target.setPixel(x, y, next() & 0xFFFFFF);
            expected.draw(&target, 0, 0, false);
            const Rect part{0, 0, w, h};
            target.draw(&source, 3, 4, true, &part);
            SDL_Rect from{0, 0, w, h};
            SDL_Rect to{3, 4, w, h};
            ASSERT_EQ(SDL_BlitSurface(s, &from, expected.surface(), &to), 0);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(pixels::readValue(target.surface(), x, y),
                              pixels::readValue(expected.surface(), x, y))
                        << "at " << x << "," << y;
        }
    }
}

// fillWholly paints exactly the rectangle, and nothing when it does not fit.
// The copy by opaque runs gives what the keyed copy gives, for runs of
// every length from one pixel to past the short-run copies (ink and key
// alternating in runs of 1..24 pixels), in rectangles cut from the picture.
TEST_P(GfxTest, CopyByRunsGivesTheKeyedCopy) {
    const int w = 64, h = 6;
    Sprite source(display.get(), w, h);
    SDL_Surface* s = source.surface();
    const uint32_t key = pixels::mapColour(s, kColourKey);
    int length = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0, left = 0, ink = y % 2; x < w; ++x, --left) {
            if (left == 0) {
                ink = 1 - ink;
                left = length;
                length = length % 24 + 1;
            }
            pixels::writeValue(s, x, y,
                               ink ? pixels::mapColour(s, makeColour(7, uint8_t(x * 4),
                                                                     uint8_t(y * 40)))
                                   : key);
        }
    for (const Rect& part : {Rect{0, 0, w, h}, Rect{3, 1, 40, 5}, Rect{17, 0, 18, 6}}) {
        SCOPED_TRACE(::testing::Message() << part.left << "," << part.top);
        std::vector<pixels::OpaqueRun> runs;
        pixels::opaqueRuns(s, part, runs);
        ASSERT_FALSE(runs.empty());
        Sprite byRuns(display.get(), 80, 10), keyed(display.get(), 80, 10);
        byRuns.fill(kBlack);
        keyed.fill(kBlack);
        byRuns.drawRuns(&source, part, 5, 2, runs.data(), runs.size());
        keyed.draw(&source, 5, 2, true, &part);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ(pixels::readValue(byRuns.surface(), x, y),
                          pixels::readValue(keyed.surface(), x, y))
                    << "at " << x << "," << y;
    }
}

// The row fill gives what SDL's fill gives, for every width from one pixel
// to past the narrow rows, in a colour of one repeated byte and in one not.
TEST_P(GfxTest, RowFillGivesSdlsFill) {
    for (const ColourRef colour : {kBlack, kWhite, makeColour(12, 200, 77)}) {
        for (int w = 1; w <= 20; ++w) {
            SCOPED_TRACE(::testing::Message() << w << " wide, colour " << colour);
            Sprite ours(display.get(), 30, 8), sdls(display.get(), 30, 8);
            ours.fill(makeColour(1, 2, 3));
            sdls.fill(makeColour(1, 2, 3));
            const uint32_t value = pixels::mapColour(ours.surface(), colour);
            pixels::fillRect(ours.surface(), Rect{3, 2, 3 + w, 7}, value);
            SDL_Rect area{3, 2, w, 5};
            ASSERT_EQ(SDL_FillRect(sdls.surface(), &area, value), 0);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 30; ++x)
                    ASSERT_EQ(pixels::readValue(ours.surface(), x, y),
                              pixels::readValue(sdls.surface(), x, y))
                        << "at " << x << "," << y;
        }
    }
}

// fillWholly paints exactly the rectangle, and nothing when it does not fit.
TEST_P(GfxTest, FillWhollyFollowsTheFitRule) {
    Sprite canvas(display.get(), 40, 30);
    canvas.fill(kBlack);
    canvas.fillWholly(Rect{10, 5, 20, 15}, kWhite);
    EXPECT_EQ(canvas.getPixel(10, 5), kWhite);
    EXPECT_EQ(canvas.getPixel(19, 14), kWhite);
    EXPECT_EQ(canvas.getPixel(20, 14), kBlack);
    EXPECT_EQ(canvas.getPixel(19, 15), kBlack);
    EXPECT_EQ(canvas.getPixel(9, 5), kBlack);
    // In turn these pass the right edge (41 of 40), start left of the picture, pass the bottom (31
    // of 30) and have no width. The four probes lie where a clipped fill, or one that widened the
    // empty rectangle, would leave white.
    for (const Rect& outside :
         {Rect{30, 0, 41, 10}, Rect{-1, 0, 5, 5}, Rect{0, 25, 5, 31}, Rect{5, 5, 5, 9}}) {
        canvas.fillWholly(outside, kWhite);
        EXPECT_EQ(canvas.getPixel(35, 5), kBlack);
        EXPECT_EQ(canvas.getPixel(0, 0), kBlack);
        EXPECT_EQ(canvas.getPixel(2, 27), kBlack);
        EXPECT_EQ(canvas.getPixel(5, 6), kBlack);
    }
}

// A picture that tracks its changes, cleared piece by piece, holds what the
// same drawing and whole fills give a picture that does not: random copies,
// fills, pixels and clears, over the edges too, on a size that is no
// multiple of the tile.
TEST_P(GfxTest, TrackedClearsGiveWhatWholeFillsGive) {
    seedRandom(77);
    const int w = 203, h = 151;
    Sprite tracked(display.get(), w, h), plain(display.get(), w, h);
    tracked.trackChanges(kWhite);
    tracked.fill(kWhite);
    plain.fill(kWhite);
    Sprite brush(display.get(), 40, 30);
    brush.fill(makeColour(0, 0, 255));
    brush.fillRect(3, 3, 10, 10, kColourKey);
    auto r = [](int lo, int hi) { return lo + gameRand() % (hi - lo + 1); };
    for (int step = 0; step < 3000; ++step) {
        const int x = r(-30, w), y = r(-30, h), sw = r(0, 60), sh = r(0, 60);
        const bool keyed = r(0, 1) == 1;
        const ColourRef colour = makeColour(uint8_t(r(0, 255)), uint8_t(r(0, 255)), 9);
        const Rect clear{r(-5, w), r(-5, h), r(0, w + 5), r(0, h + 5)};
        const Rect part{r(0, 20), r(0, 15), r(20, 40), r(15, 30)};
        switch (step % 6) {
            case 0:
                for (Sprite* s : {&tracked, &plain}) s->fillRect(x, y, sw, sh, colour);
                break;
            case 1:
                for (Sprite* s : {&tracked, &plain}) s->setPixel(x, y, colour);
                break;
            case 2:
                for (Sprite* s : {&tracked, &plain}) s->draw(&brush, x, y, keyed, &part);
                break;
            case 3:
                // Half of them in the background colour, as a platform's body.
                for (Sprite* s : {&tracked, &plain})
                    s->fillWholly(Rect{x, y, x + sw, y + sh}, keyed ? kWhite : colour);
                break;
            default:
                tracked.clearToBackground(clear);
                plain.fillWholly(clear, kWhite);
                break;
        }
        if (step % 97 == 0) {
            // Now and then a whole fill, white or not.
            const ColourRef c = keyed ? kWhite : colour;
            tracked.fill(c);
            plain.fill(c);
        }
        const SDL_Surface* a = tracked.surface();
        const SDL_Surface* b = plain.surface();
        for (int py = 0; py < h; ++py)
            ASSERT_EQ(std::memcmp(static_cast<const uint8_t*>(a->pixels) + py * a->pitch,
                                  static_cast<const uint8_t*>(b->pixels) + py * b->pitch,
                                  size_t(w) * size_t(a->format->BytesPerPixel)),
                      0)
                << "step " << step << " row " << py;
    }
    // Nothing is cleared again where the tracking knows the picture is white.
    tracked.fill(kWhite);
    tracked.draw(&brush, 100, 100, false);
    tracked.clearToBackground(Rect{0, 0, w, h});
    EXPECT_FALSE(tracked.tileMarked(0, 0));
    EXPECT_FALSE(tracked.tileMarked(110, 110));
    EXPECT_FALSE(tracked.tileMarked(w - 1, h - 1));
}

// The clear of a tracked picture writes the pixel rows its marked tiles were
// drawn on, and no others: probes written behind the tracking's back, just
// outside those rows, survive it; drawing again widens the rows. A fill in
// the background colour marks nothing.
TEST_P(GfxTest, TrackedClearWritesTheRowsDrawnOnAndNoOthers) {
    for (int width : {64, 320}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        Sprite canvas(display.get(), width, 48);
        canvas.trackChanges(kWhite);
        canvas.fill(kWhite);
        const ColourRef blue = makeColour(0, 0, 255);
        auto probe = [&](int x, int y) {
            pixels::writeValue(canvas.surface(), x, y, pixels::mapColour(canvas.surface(), blue));
        };
        const Rect whole{0, 0, width, 48};

        // A line two rows high across two tiles of the second tile row (16..31).
        canvas.fillRect(4, 19, 24, 2, kBlack);
        for (int y : {18, 21}) probe(8, y);
        canvas.clearToBackground(whole);
        EXPECT_EQ(canvas.getPixel(4, 19), kWhite);
        EXPECT_EQ(canvas.getPixel(27, 20), kWhite);
        EXPECT_EQ(canvas.getPixel(8, 18), blue);
        EXPECT_EQ(canvas.getPixel(8, 21), blue);
        EXPECT_FALSE(canvas.tileMarked(8, 19));

        // Two pixels in one tile: the rows from the first to the second are written.
        canvas.setPixel(5, 17, kBlack);
        canvas.setPixel(6, 24, kBlack);
        for (int y : {16, 25}) probe(9, y);
        canvas.clearToBackground(whole);
        for (int y : {17, 18, 21, 24}) EXPECT_EQ(canvas.getPixel(y == 17 ? 5 : 8, y), kWhite) << y;
        EXPECT_EQ(canvas.getPixel(6, 24), kWhite);
        EXPECT_EQ(canvas.getPixel(9, 16), blue);
        EXPECT_EQ(canvas.getPixel(9, 25), blue);

        // A clear that cuts the tile's rows writes its part of them and keeps the
        // tile marked for the rest.
        canvas.fillRect(40, 33, 4, 6, kBlack);  // rows 33..38 of the third tile row
        canvas.clearToBackground(Rect{32, 32, width, 36});
        EXPECT_EQ(canvas.getPixel(41, 35), kWhite);
        EXPECT_EQ(canvas.getPixel(41, 36), kBlack);
        EXPECT_TRUE(canvas.tileMarked(41, 36));
        canvas.clearToBackground(whole);
        EXPECT_EQ(canvas.getPixel(41, 38), kWhite);
        EXPECT_FALSE(canvas.tileMarked(41, 36));

        // A row drawn on in one tile alone is filled in that tile alone.
        canvas.fillRect(0, 16, 16, 16, kBlack);
        canvas.fillRect(50, 20, 6, 1, kBlack);
        probe(52, 25);
        canvas.clearToBackground(whole);
        EXPECT_EQ(canvas.getPixel(5, 25), kWhite);
        EXPECT_EQ(canvas.getPixel(52, 20), kWhite);
        EXPECT_EQ(canvas.getPixel(52, 25), blue);

        // The background colour over clean tiles leaves them clean; over a marked
        // one it is written.
        canvas.fillWholly(Rect{0, 0, 40, 30}, kWhite);
        EXPECT_FALSE(canvas.tileMarked(0, 0));
        EXPECT_FALSE(canvas.tileMarked(39, 29));
        canvas.setPixel(50, 40, kBlack);
        canvas.fillWholly(Rect{48, 38, 56, 44}, kWhite);
        EXPECT_EQ(canvas.getPixel(50, 40), kWhite);
    }
}

// With many tiles of a row marked, each pixel row is written along the tiles
// drawn on in it: a gap of two clean tiles is bridged, one of three is not,
// and a tile painted in every row does not widen the rows the others drew on.
TEST_P(GfxTest, TrackedClearOfManyTilesWritesEachRowWhereItWasDrawnOn) {
    Sprite canvas(display.get(), 320, 32);
    canvas.trackChanges(kWhite);
    canvas.fill(kWhite);
    const ColourRef blue = makeColour(0, 0, 255);
    const Rect whole{0, 0, 320, 32};
    // Tiles 0, 4, 8 and 11 of the first tile row: 4 of 20, enough to be many.
    canvas.fillRect(2, 0, 1, 16, kBlack);    // tile 0, every row
    canvas.fillRect(64, 5, 16, 1, kBlack);   // tile 4, row 5: three clean tiles after tile 0
    canvas.fillRect(128, 5, 16, 1, kBlack);  // tile 8, row 5: three clean tiles after tile 4
    canvas.fillRect(176, 0, 1, 16, kBlack);  // tile 11, every row: two clean tiles after tile 8
    const struct {
        int x, y;
        bool written;
    } probes[] = {
        {40, 5, false},   // tile 2: between tiles 0 and 4
        {40, 8, false},   // tile 2, a row only tiles 0 and 11 drew on
        {100, 5, false},  // tile 6: between tiles 4 and 8
        {150, 5, true},   // tile 9: between tiles 8 and 11, bridged
        {170, 5, true},   // tile 10
        {150, 8, false},  // tile 9, a row tile 8 did not draw on
        {200, 5, false},  // tile 12: past the last marked tile
        {40, 20, false},  // the second tile row: nothing drawn there
    };
    for (const auto& p : probes)
        pixels::writeValue(canvas.surface(), p.x, p.y, pixels::mapColour(canvas.surface(), blue));
    canvas.clearToBackground(whole);
    for (const auto& p : probes)
        EXPECT_EQ(canvas.getPixel(p.x, p.y), p.written ? kWhite : blue) << p.x << "," << p.y;
    for (const auto& [x, y] : {std::pair{2, 0}, {2, 15}, {64, 5}, {79, 5}, {130, 5}, {176, 12}})
        EXPECT_EQ(canvas.getPixel(x, y), kWhite) << x << "," << y;
    for (int x : {2, 70, 130, 176}) EXPECT_FALSE(canvas.tileMarked(x, 5)) << x;
}

TEST_P(GfxTest, NearMagentaIsTransparentOnlyWhereItStoresAsMagenta) {
    auto background = load("white.bmp", 16, 16, solidWhite);
    auto sprite = load("near.bmp", 16, 16, [](int, int) -> uint32_t { return 0xFA00FA; });
    display->draw(background.get(), 0, 0, false);
    display->draw(sprite.get(), 0, 0, true);
    const uint32_t pixel = shown(5, 5);
    // RGB565 keeps five bits of red and blue: 0xFA >> 3 and 0xFF >> 3 are both 31, so the colour
    // is stored as magenta and counts as key. At 32 bits the two remain different.
    if (GetParam() == 16)
        EXPECT_EQ(pixel, kRgbWhite);
    else
        EXPECT_EQ(pixel, 0xFA00FAu);
}

TEST_P(GfxTest, EmptyOrMissingSourceDrawsNothing) {
    auto background = load("white.bmp", 16, 16, solidWhite);
    display->draw(background.get(), 0, 0, false);
    Sprite missing(display.get(), dir.path() + "/none.bmp", 0, 0, 16, 16);
    EXPECT_TRUE(missing.empty());
    // Nothing to draw is not an error: the Display is ready, so the result is true and the white
    // underneath stays.
    EXPECT_TRUE(display->draw(&missing, 0, 0, false));
    EXPECT_TRUE(display->draw(nullptr, 0, 0, false));
    EXPECT_EQ(shown(0, 0), kRgbWhite);
}

TEST_P(GfxTest, QuarterRectangleOfAFile) {
    const std::string path = dir.write("quad.bmp", makeBmp(32, 32, quadrants));
    // Arguments are left, top, right and bottom, so this picks the top right quadrant, the green
    // one.
    Sprite quarter(display.get(), path, 16, 0, 32, 16);
    ASSERT_FALSE(quarter.empty());
    EXPECT_EQ(quarter.width(), 16);
    EXPECT_EQ(quarter.height(), 16);
    // All four corners are read because a rectangle off by one would bring in a neighbouring
    // quadrant, or the key, at one of them.
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}})
        EXPECT_EQ(quarter.getPixel(x, y), makeColour(0, 255, 0)) << x << "," << y;
}

TEST_P(GfxTest, RectangleBeyondThePictureIsTransparentThere) {
    const std::string path = dir.write("quad.bmp", makeBmp(32, 32, quadrants));
    Sprite overhang(display.get(), path, 24, 28, 40, 36);  // 8x4 of picture, rest outside
    ASSERT_FALSE(overhang.empty());
    EXPECT_EQ(overhang.width(), 16);
    // Pixel (7, 3) is the file's last one, (31, 31), from the white quadrant. One step further
    // right or down lies outside the file and is filled with the key.
    EXPECT_EQ(overhang.getPixel(7, 3), kWhite);
    EXPECT_EQ(overhang.getPixel(8, 3), kColourKey);
    EXPECT_EQ(overhang.getPixel(0, 4), kColourKey);
    Sprite outside(display.get(), path, -16, 0, 0, 16);
    // A rectangle wholly outside the picture still gives a Sprite of the requested size, made of
    // key pixels; it is not treated as a failed load.
    ASSERT_FALSE(outside.empty());
    EXPECT_EQ(outside.getPixel(15, 0), kColourKey);
}

TEST_P(GfxTest, SpriteIntoSpriteFollowsTheFitRule) {
    auto source = load("green10.bmp", 10, 16, solidGreen);
    Sprite target(display.get(), 10, 16);
    target.fill(kWhite);
    // 1 + 10 = 11 passes the target's width of 10, so the copy is left out, yet the call returns
    // true just as it does on a Display.
    EXPECT_TRUE(target.draw(source.get(), 1, 0, false));
    EXPECT_EQ(target.getPixel(5, 5), kWhite);
    EXPECT_TRUE(target.draw(source.get(), 0, 0, false));
    EXPECT_EQ(target.getPixel(5, 5), makeColour(0, 255, 0));
    EXPECT_EQ(target.getPixel(9, 15), makeColour(0, 255, 0));
}

TEST_P(GfxTest, SpriteIntoSpriteKeyed) {
    auto source = load("corner.bmp", 16, 16, blueMagentaCorner);
    Sprite target(display.get(), 20, 20);
    target.fill(kWhite);
    target.draw(source.get(), 2, 2, true);
    EXPECT_EQ(target.getPixel(2, 2), kWhite);
    EXPECT_EQ(target.getPixel(6, 2), makeColour(0, 0, 255));
    target.draw(source.get(), 2, 2, false);
    // The unkeyed copy puts magenta itself into the target, and it reads back as exactly the key
    // colour at 16 bits as well.
    EXPECT_EQ(target.getPixel(2, 2), kColourKey);
}

TEST_P(GfxTest, PixelAccessInGameColourOrder) {
    Sprite sprite(display.get(), 8, 4);
    ASSERT_FALSE(sprite.empty());
    sprite.fill(makeColour(255, 0, 0));
    EXPECT_EQ(sprite.getPixel(7, 3), 0x0000FFu);  // red is the low byte
    sprite.setPixel(2, 1, makeColour(0, 0, 255));
    EXPECT_EQ(sprite.getPixel(2, 1), 0xFF0000u);
    EXPECT_EQ(sprite.getPixel(3, 1), 0x0000FFu);
    // Outside the picture: writes ignored, reads invalid.
    sprite.setPixel(8, 0, kWhite);
    sprite.setPixel(-1, 0, kWhite);
    EXPECT_EQ(sprite.getPixel(8, 0), kInvalidColour);
    EXPECT_EQ(sprite.getPixel(0, -1), kInvalidColour);
    // Where rows are packed without padding, a write to (8, 0) would land on (0, 1). That pixel
    // still being red shows the write was dropped.
    EXPECT_EQ(sprite.getPixel(0, 1), 0x0000FFu);
    const ColourRef odd = makeColour(0x12, 0x34, 0x56);
    sprite.setPixel(0, 0, odd);
    // At 16 bits red 0x12 is cut to 0x12 >> 3 = 2, which reads back as 0x10, so the exact colour
    // cannot return.
    if (GetParam() == 32)
        EXPECT_EQ(sprite.getPixel(0, 0), odd);
    else
        EXPECT_NE(sprite.getPixel(0, 0), odd);  // RGB565 keeps 5/6/5 bits
}

TEST_P(GfxTest, BorderedBoxBlackPenWhiteInside) {
    for (int pen : {1, 2}) {
        SCOPED_TRACE(pen);
        Sprite box(display.get(), 6, 5);
        box.drawBorderedBox(pen);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                // With a pen of 2 the 6x5 box keeps just two white pixels, (2, 2) and (3, 2); an
                // error of one in any border would show.
                const bool border = x < pen || y < pen || x >= 6 - pen || y >= 5 - pen;
                EXPECT_EQ(box.getPixel(x, y), border ? kBlack : kWhite) << x << "," << y;
            }
        }
    }
}

TEST_P(GfxTest, BlankSpriteHasKeyAndSize) {
    Sprite blank(display.get(), 30, 20);
    ASSERT_FALSE(blank.empty());
    EXPECT_EQ(blank.width(), 30);
    EXPECT_EQ(blank.height(), 20);
    EXPECT_EQ(blank.colourKey(), kColourKey);
    // A blank Sprite is given its key on creation, so a keyed draw of a picture holding nothing
    // but key leaves the background as it was.
    blank.fill(kColourKey);
    auto background = load("white.bmp", 32, 32, solidWhite);
    display->draw(background.get(), 0, 0, false);
    display->draw(&blank, 0, 0, true);
    EXPECT_EQ(shown(10, 10), kRgbWhite);
}

// A picture stored top-down (negative height) within the bound loads, its
// first stored row at the top.
TEST_P(GfxTest, ATopDownPictureLoads) {
    std::vector<uint8_t> b = makeBmp(32, 32, quadrants);
    const uint32_t minus32 = uint32_t(-32);
    for (int i = 0; i < 4; ++i) b[22 + size_t(i)] = uint8_t(minus32 >> (8 * i));
    Sprite flipped(display.get(), dir.write("topdown.bmp", b), 0, 0, 32, 32);
    auto upright = load("upright.bmp", 32, 32, quadrants);
    ASSERT_FALSE(flipped.empty());
    ASSERT_NE(upright->getPixel(3, 3), upright->getPixel(3, 28));
    for (int y = 0; y < 32; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(flipped.getPixel(3, y), upright->getPixel(3, 31 - y));
    }
}

// Whatever goes wrong while loading, the Sprite is empty and harmless.
TEST_P(GfxTest, BadSourcesGiveEmptySprites) {
    std::vector<uint8_t> truncated = makeBmp(16, 16, solidGreen);
    truncated.resize(60);
    std::vector<uint8_t> notBmp(200, 'x');
    std::vector<uint8_t> huge = makeBmp(2, 2, solidGreen);
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x00;  // 16M pixels wide
    huge[22] = 0x00, huge[23] = 0x01, huge[24] = 0x00, huge[25] = 0x00;  // 256 rows
    std::vector<uint8_t> tall = makeBmp(2, 2, solidGreen);
    tall[18] = 0x00, tall[19] = 0x10;                                    // 4096 wide
    tall[22] = 0x00, tall[23] = 0x00, tall[24] = 0xF0, tall[25] = 0xFF;  // -1M rows: top-down
    const std::string paths[] = {
        dir.path() + "/missing.bmp",   dir.write("truncated.bmp", truncated),
        dir.write("text.bmp", notBmp), dir.write("huge.bmp", huge),
        dir.write("tall.bmp", tall),   dir.write("empty.bmp", std::vector<uint8_t>{}),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Sprite sprite(display.get(), path, 0, 0, 16, 16);
        EXPECT_TRUE(sprite.empty());
        EXPECT_EQ(sprite.width(), 0);
        EXPECT_EQ(sprite.height(), 0);
        EXPECT_EQ(sprite.getPixel(0, 0), kInvalidColour);
        sprite.fill(kWhite);
        sprite.drawBorderedBox(1);
        EXPECT_TRUE(sprite.draw(&sprite, 0, 0, true));
    }
}

// The size a BMP header claims, at the loader's bound of 2^24 pixels: both
// signs of the height (negative: stored top-down) and of the width, the old
// 16-bit header, and headers cut short.
TEST(BmpHeader, ASizeBeyondTheBoundIsRefusedWhateverItsSign) {
    auto header = [](uint32_t headerSize, int64_t width, int64_t height) {
        std::vector<uint8_t> b = makeBmp(1, 1, solidGreen);
        auto put = [&](size_t at, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        put(14, headerSize, 4);
        if (headerSize == 12) {
            put(18, uint32_t(width), 2);
            put(20, uint32_t(height), 2);
        } else {
            put(18, uint32_t(int32_t(width)), 4);
            put(22, uint32_t(int32_t(height)), 4);
        }
        return b;
    };
    const struct {
        uint32_t headerSize;
        int64_t width, height;
        bool accepted;
    } cases[] = {
        {40, 4096, 4096, true},
        {40, 4096, 4097, false},
        {40, 4096, -4096, true},
        {40, 4096, -4097, false},
        {40, -4096, 4096, true},
        {40, -4097, 4096, false},
        {40, 1, 1 << 24, true},
        {40, 1, (1 << 24) + 1, false},
        {40, 1, -(1 << 24), true},
        {40, 1, -(1 << 24) - 1, false},
        {40, 4096, -(1 << 20), false},
        {40, 65535, INT32_MIN, false},
        {40, 2, -2, true},
        {12, 4096, 4096, true},
        {12, 4096, 4097, false},
        {12, 65535, 65535, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.headerSize << ": " << c.width << " x " << c.height);
        const std::vector<uint8_t> b = header(c.headerSize, c.width, c.height);
        EXPECT_EQ(bmpSizeAcceptable(b.data(), b.size()), c.accepted);
    }
    const std::vector<uint8_t> b = header(40, 2, 2);
    EXPECT_TRUE(bmpSizeAcceptable(b.data(), 26));
    EXPECT_FALSE(bmpSizeAcceptable(b.data(), 25)) << "cut inside the height";
    EXPECT_FALSE(bmpSizeAcceptable(nullptr, 0));
}

TEST(GfxDisplay, WithoutReadyDisplaySpritesAreEmptyBlanksKeepSize) {
    freshProgram();
    TempDir dir;
    const std::string path = dir.write("green.bmp", makeBmp(16, 16, solidGreen));
    Display notReady(false);
    Display noMode(true);
    // Three ways of having no usable Display: one without a window, one whose mode was never set,
    // and none at all.
    for (Display* d : {&notReady, &noMode, static_cast<Display*>(nullptr)}) {
        Sprite fromFile(d, path, 0, 0, 16, 16);
        EXPECT_TRUE(fromFile.empty());
        EXPECT_EQ(fromFile.width(), 0);
        // The size of a blank comes from its arguments, so it is known even though no surface
        // could be made.
        Sprite blank(d, 40, 30);
        EXPECT_TRUE(blank.empty());
        EXPECT_EQ(blank.width(), 40);
        EXPECT_EQ(blank.height(), 30);
    }
}

TEST(GfxDisplay, FailedSetModeLeavesDisplayNotReadyForGood) {
    struct Case {
        bool window;
        int width, height, bits;
    };
    // Each case breaks one condition: no window, a depth of 24, a width of 0, a depth of 8. Depths
    // 16 and 32 are the ones that other tests set successfully.
    const Case cases[] = {{false, 800, 600, 16},
                          {true, 800, 600, 24},
                          {true, 0, 600, 16},
                          {true, 800, 600, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window << " " << c.width << " " << c.bits);
        freshProgram();
        Display display(c.window);
        EXPECT_FALSE(display.setMode(c.width, c.height, c.bits, kFullscreenExclusive));
        EXPECT_FALSE(display.isReady());
        // These arguments would succeed on a new Display with a window. The earlier failure is
        // final, so the call is refused.
        EXPECT_FALSE(display.setMode(800, 600, 16, kFullscreenExclusive));
        Sprite blank(&display, 16, 16);
        // A Display that is not ready returns false, in contrast to a copy that merely does not
        // fit, which returns true.
        EXPECT_FALSE(display.draw(&blank, 0, 0, false));
        EXPECT_FALSE(display.present());
        EXPECT_EQ(headless::presentedFrames(), 0);
        EXPECT_EQ(display.fps(), 0);
    }
}

// A present every 10 ms: the presents at 10..1000 ms fill the first window,
// the one at 1010 ms closes it and is counted in neither window.
TEST(GfxDisplay, FpsCountsPresentsOfClosedWindows) {
    freshProgram();
    headless::setClock(0);
    Display display(true);
    ASSERT_TRUE(display.setMode(800, 600, 16, kFullscreenExclusive));
    for (uint32_t t = 10; t <= 1000; t += 10) {
        headless::setClock(t);
        ASSERT_TRUE(display.present());
        // At 1000 ms the window is exactly 1000 ms old and still open; it takes more than 1000 to
        // close it, so no rate is known yet.
        ASSERT_EQ(display.fps(), 0) << "at " << t;
    }
    headless::setClock(1010);
    display.present();
    EXPECT_EQ(display.fps(), 100);
    for (uint32_t t = 1020; t <= 2010; t += 10) {
        headless::setClock(t);
        display.present();
    }
    EXPECT_EQ(display.fps(), 100);
    // The second window began at 1010, so the present at 2010 is still inside it and the one at
    // 2020 closes it.
    headless::setClock(2020);
    display.present();
    EXPECT_EQ(display.fps(), 100);  // 1020..2010; the closing present of 1010 not among them
    headless::setClock(2500);
    display.present();
    headless::setClock(5000);
    display.present();
    // The third window ran from 2020 to 5000 and contained the present at 2500 alone. The result
    // is that count as it stands, not divided by the window's real length.
    EXPECT_EQ(display.fps(), 1);
    // 100 presents up to 1000 ms, one at 1010, 100 up to 2010, then those at 2020, 2500 and 5000
    // make 204.
    EXPECT_EQ(headless::presentedFrames(), 204);
}

TEST(GfxDisplay, FpsWindowStartsAtConstruction) {
    freshProgram();
    headless::setClock(50000);
    Display display(true);
    ASSERT_TRUE(display.setMode(800, 600, 32, kFullscreenExclusive));
    headless::setClock(51000);
    display.present();
    // 51000 is exactly 1000 ms after construction, so this present is counted and the window stays
    // open. One millisecond later it closes with a count of 1; a window starting at the first
    // present would still be open then.
    EXPECT_EQ(display.fps(), 0);
    headless::setClock(51001);
    display.present();
    EXPECT_EQ(display.fps(), 1);
}

// Sprites made for a 16-bit Display drawn onto a 32-bit one: SDL converts,
// and an unkeyed copy still copies the key pixels.
TEST(GfxDisplay, CopiesBetweenPixelFormats) {
    freshProgram();
    TempDir dir;
    const std::string path = dir.write("corner.bmp", makeBmp(16, 16, blueMagentaCorner));
    Display sixteen(true);
    ASSERT_TRUE(sixteen.setMode(800, 600, 16, kFullscreenExclusive));
    Display thirtyTwo(true);
    ASSERT_TRUE(thirtyTwo.setMode(800, 600, 32, kFullscreenExclusive));
    Sprite sprite(&sixteen, path, 0, 0, 16, 16);
    // The first copy is unkeyed and the second keyed, 20 pixels further right, so both results can
    // be read from one presented frame.
    thirtyTwo.draw(&sprite, 0, 0, false);
    thirtyTwo.draw(&sprite, 20, 0, true);
    thirtyTwo.present();
    EXPECT_EQ(headless::presentedPixel(0, 0), kRgbMagenta);
    // The skipped corner shows the back buffer's black, and the blue begins at 20 + 4 = 24.
    EXPECT_EQ(headless::presentedPixel(20, 0), kRgbBlack);
    EXPECT_EQ(headless::presentedPixel(24, 0), kRgbBlue);
}

// Strips: frame i of the file is coloured i, so a frame's pixel names it.
class StripTest : public ::testing::TestWithParam<int> {
protected:
    // The index sits in the green byte as 0x20, 0x50, 0x80 and 0xB0, steps wide enough to stay
    // distinct after RGB565 rounding.
    static uint32_t frameColour(int i) { return uint32_t(0x20 + 0x30 * i) << 8; }
    static uint32_t frames(int x, int) { return frameColour(x / 4); }

    void SetUp() override {
        freshProgram();
        display = std::make_unique<Display>(true);
        ASSERT_TRUE(display->setMode(800, 600, GetParam(), kFullscreenExclusive));
        path = dir.write("strip.bmp", makeBmp(16, 4, frames));
    }

    // Finds the file's frame by comparing with references loaded through the same Display, so
    // 16-bit rounding affects both sides alike. It returns -1 when the strip gives no frame and -2
    // when the pixel matches none of the four.
    int frameIndex(const SpriteStrip& strip, uint32_t t) {
        Sprite* frame = strip.frameAt(t);
        if (!frame) return -1;
        for (int i = 0; i < 4; ++i) {
            Sprite reference(display.get(), path, 4 * i, 0, 4 * i + 4, 4);
            if (frame->getPixel(0, 0) == reference.getPixel(0, 0)) return i;
        }
        return -2;
    }

    TempDir dir;
    std::string path;
    std::unique_ptr<Display> display;
};

INSTANTIATE_TEST_SUITE_P(Depth, StripTest, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "bits";
                         });

TEST_P(StripTest, FrameChosenByTime) {
    struct Case {
        uint32_t count, duration, t;
        int frame;
    };
    // The expected frame is (t % (count * duration)) / duration. For 4 frames of 250 ms at 999999
    // that is 999 / 250 = 3; for 3 frames of 200 ms at the largest time it is 495 / 200 = 2.
    const Case cases[] = {
        {3, 200, 0, 0},       {3, 200, 1, 0},
        {3, 200, 199, 0},     {3, 200, 200, 1},
        {3, 200, 399, 1},     {3, 200, 400, 2},
        {3, 200, 599, 2},     {3, 200, 600, 0},
        {4, 250, 1000000, 0}, {4, 250, 1000250, 1},
        {4, 250, 999999, 3},  {3, 200, 0xFFFFFFFFu, int((0xFFFFFFFFu % 600) / 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << "x" << c.duration << " at " << c.t);
        SpriteStrip strip;
        // With a count of 3 the file's fourth frame is not part of the strip, so time 600 has to
        // wrap to frame 0.
        ASSERT_TRUE(strip.load(display.get(), path, 0, 0, 4, 4, c.count, c.duration));
        EXPECT_EQ(frameIndex(strip, c.t), c.frame);
    }
}

TEST_P(StripTest, FramesAreCellsLeftToRightFromTheOrigin) {
    SpriteStrip strip;
    strip.load(display.get(), path, 4, 0, 4, 4, 3, 100);
    EXPECT_EQ(strip.frameWidth(), 4);
    EXPECT_EQ(strip.frameHeight(), 4);
    EXPECT_EQ(strip.frameCount(), 3u);
    // The origin is at x 4, one cell in, so the strip's frame 0 is the file's frame 1 and its last
    // is the file's frame 3.
    EXPECT_EQ(frameIndex(strip, 0), 1);
    EXPECT_EQ(frameIndex(strip, 100), 2);
    EXPECT_EQ(frameIndex(strip, 200), 3);
}

TEST_P(StripTest, NoFrameWithoutFramesOrDuration) {
    SpriteStrip never;
    EXPECT_EQ(never.frameAt(0), nullptr);
    EXPECT_EQ(never.frameAt(1234), nullptr);
    SpriteStrip instant;
    instant.load(display.get(), path, 0, 0, 4, 4, 3, 0);
    // A duration of 0 makes the cycle 0 as well, and the remainder by it would be a division by
    // zero, so no frame is given.
    EXPECT_EQ(instant.frameAt(0), nullptr);
    EXPECT_EQ(instant.frameAt(7), nullptr);
    SpriteStrip wrapped;  // 4 x 2^30 ms wraps the cycle to 0
    wrapped.load(display.get(), path, 0, 0, 4, 4, 4, 1u << 30);
    EXPECT_EQ(wrapped.frameAt(5), nullptr);
    Sprite target(display.get(), 8, 8);
    target.fill(kWhite);
    // A strip without a current frame must leave the target alone.
    never.draw(&target, 0, 0, false, 0);
    EXPECT_EQ(target.getPixel(0, 0), kWhite);
}

TEST_P(StripTest, DrawPutsTheCurrentFrameIntoTheTarget) {
    SpriteStrip strip;
    strip.load(display.get(), path, 0, 0, 4, 4, 4, 50);
    Sprite target(display.get(), 8, 8);
    target.fill(kWhite);
    strip.draw(&target, 2, 2, false, 160);
    // Time 160 lies in the first 200 ms cycle, and 160 / 50 = 3, so the expected picture is the
    // cell with index 3, from x 12 to 16.
    Sprite third(display.get(), path, 12, 0, 16, 4);
    EXPECT_EQ(target.getPixel(2, 2), third.getPixel(0, 0));
    EXPECT_EQ(target.getPixel(1, 1), kWhite);
    // 5 + 4 = 9 passes the target's 8 pixels, so the fit rule applies to strips too.
    strip.draw(&target, 5, 5, false, 160);  // overhangs: nothing
    EXPECT_EQ(target.getPixel(6, 6), kWhite);
}

TEST_P(StripTest, ReloadReplacesTheFrames) {
    SpriteStrip strip;
    strip.load(display.get(), path, 0, 0, 4, 4, 4, 100);
    strip.load(display.get(), path, 8, 0, 4, 4, 2, 100);
    // The count is 2, not 6, so the second load has dropped the first four frames instead of
    // appending to them.
    EXPECT_EQ(strip.frameCount(), 2u);
    EXPECT_EQ(frameIndex(strip, 0), 2);
    // The cycle is now 200 ms, so 150 / 100 picks strip frame 1. Starting from x 8, that is the
    // file's frame 3.
    EXPECT_EQ(frameIndex(strip, 150), 3);
}

}  // namespace
