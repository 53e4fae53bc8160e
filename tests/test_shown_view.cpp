// Display::showView: a rectangle of a larger picture shown as the frame
// without copying it, with what is drawn over it put back after the present.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "app/application.h"
#include "app/main_loop.h"
#include "game/game.h"
#include "gfx/display.h"
#include "gfx/pixels.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "test_support.h"

namespace {

constexpr int kCanvasWidth = 1000;
constexpr int kCanvasHeight = 700;
constexpr int kBlock = 10;

// A colour per 10x10 block that differs from its neighbours', so that a view
// shown one pixel off shows other colours at the blocks' edges.
ColourRef blockColour(int bx, int by) {
    return ColourRef(((bx * 37) & 0xF8) | ((by * 53) & 0xFC) << 8 | ((bx + by) * 29 & 0xF8) << 16);
}

uint32_t rgbOf(SDL_Surface* s, int x, int y) {
    uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(pixels::readValue(s, x, y), s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

class ShownViewTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        freshProgram();
        display = std::make_unique<Display>(true);
        ASSERT_TRUE(display->setMode(800, 600, GetParam(), kFullscreenExclusive));
        canvas = std::make_unique<Sprite>(display.get(), kCanvasWidth, kCanvasHeight);
        for (int by = 0; by < kCanvasHeight / kBlock; ++by)
            for (int bx = 0; bx < kCanvasWidth / kBlock; ++bx)
                canvas->fillRect(bx * kBlock, by * kBlock, kBlock, kBlock, blockColour(bx, by));
        ink = std::make_unique<Sprite>(display.get(), 40, 30);
        ink->fill(0x00FF00);
    }

    // Every pixel of the canvas as it is now.
    std::vector<uint32_t> canvasPixels() {
        std::vector<uint32_t> out;
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x) out.push_back(rgbOf(canvas->surface(), x, y));
        return out;
    }

    // The presented frame equals the canvas's rectangle from (left, top),
    // checked on a grid that meets every block.
    void expectPresentedIsCanvasFrom(int left, int top) {
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 7)
                ASSERT_EQ(headless::presentedPixel(x, y),
                          rgbOf(canvas->surface(), left + x, top + y))
                    << "at " << x << "," << y;
    }

    std::unique_ptr<Display> display;
    std::unique_ptr<Sprite> canvas;
    std::unique_ptr<Sprite> ink;
};

INSTANTIATE_TEST_SUITE_P(Depth, ShownViewTest, ::testing::Values(16, 32),
                         [](const auto& info) { return std::to_string(info.param) + "bits"; });

// Only a rectangle of exactly the back buffer's size, wholly inside the
// picture, is shown; anything else is refused and leaves the Display as it was.
TEST_P(ShownViewTest, ShowsOnlyAWholeScreenSizedRectangleInside) {
    struct Case {
        Rect rect;
        bool shown;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, true},        // top-left corner
        {{200, 100, 1000, 700}, true},   // touching the right and bottom edges
        {{201, 100, 1001, 700}, false},  // one column past the right edge
        {{200, 101, 1000, 701}, false},  // one row past the bottom edge
        {{-1, 0, 799, 600}, false},      // one column before the left edge
        {{0, -1, 800, 599}, false},      // one row above the top
        {{0, 0, 801, 600}, false},       // one column too wide
        {{0, 0, 799, 600}, false},       // one column too narrow
        {{0, 0, 800, 601}, false},       // one row too tall
        {{0, 0, 800, 599}, false},       // one row too short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rect.left << "," << c.rect.top << " to "
                                          << c.rect.right << "," << c.rect.bottom);
        display->fillRect(Rect{0, 0, 800, 600}, 0x000000);
        display->present();
        EXPECT_EQ(display->showView(canvas.get(), c.rect), c.shown);
        display->present();
        if (c.shown)
            expectPresentedIsCanvasFrom(c.rect.left, c.rect.top);
        else
            EXPECT_EQ(headless::presentedPixel(400, 300), 0x000000u) << "a refused view showed";
    }
}

TEST_P(ShownViewTest, RefusesAPictureOfAnotherFormatOrNone) {
    const int other = GetParam() == 16 ? 32 : 16;
    SDL_Surface* foreign = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, other,
                                                          other == 16 ? SDL_PIXELFORMAT_RGB565
                                                                      : SDL_PIXELFORMAT_XRGB8888);
    ASSERT_NE(foreign, nullptr);
    Display otherDisplay(true);
    ASSERT_TRUE(otherDisplay.setMode(800, 600, other, kFullscreenExclusive));
    Sprite otherCanvas(&otherDisplay, 800, 600);
    EXPECT_FALSE(display->showView(&otherCanvas, Rect{0, 0, 800, 600}));
    EXPECT_FALSE(display->showView(nullptr, Rect{0, 0, 800, 600}));
    Display notReady(false);
    EXPECT_FALSE(notReady.showView(canvas.get(), Rect{0, 0, 800, 600}));
    SDL_FreeSurface(foreign);
}

// What the frame draws over the view is presented, and afterwards the
// picture holds exactly what it held before, however the drawings overlap.
TEST_P(ShownViewTest, DrawingOverTheViewIsPresentedAndPutBack) {
    const std::vector<uint32_t> before = canvasPixels();
    ASSERT_TRUE(display->showView(canvas.get(), Rect{150, 80, 950, 680}));
    display->draw(ink.get(), 10, 20, false);
    display->fillRect(Rect{30, 30, 90, 70}, 0x0000FF);  // over the ink
    display->draw(ink.get(), 760, 570, false);          // touching the far corner
    display->draw(ink.get(), 761, 570, false);          // would not fit: nothing
    SDL_Surface* direct = display->backBuffer();
    pixels::writeValue(direct, 500, 400, pixels::mapColour(direct, 0xFFFFFF));
    display->present();

    EXPECT_EQ(headless::presentedPixel(10, 20), 0x00FF00u);
    EXPECT_EQ(headless::presentedPixel(29, 29), 0x00FF00u);
    EXPECT_EQ(headless::presentedPixel(30, 30), 0xFF0000u);  // ColourRef 0x0000FF is red
    EXPECT_EQ(headless::presentedPixel(799, 599), 0x00FF00u);
    EXPECT_EQ(headless::presentedPixel(500, 400), 0xFFFFFFu);
    EXPECT_EQ(headless::presentedPixel(9, 19), rgbOf(canvas->surface(), 159, 99));
    EXPECT_EQ(canvasPixels(), before) << "the picture was not put back";
}

// The platform keeps its own copy: changing the picture after the present
// leaves the presented frame as it was.
TEST_P(ShownViewTest, PresentedFrameOutlivesChangesToThePicture) {
    ASSERT_TRUE(display->showView(canvas.get(), Rect{0, 0, 800, 600}));
    display->present();
    const uint32_t was = headless::presentedPixel(5, 5);
    canvas->fill(0x123456);
    EXPECT_EQ(headless::presentedPixel(5, 5), was);
    EXPECT_NE(rgbOf(canvas->surface(), 5, 5), was);
}

// Taken back before the present, the frame is either dropped (the owner draws
// it again) or kept in the Display's own buffer, and the picture is restored.
TEST_P(ShownViewTest, TakingTheViewBackRestoresThePicture) {
    const std::vector<uint32_t> before = canvasPixels();
    ASSERT_TRUE(display->showView(canvas.get(), Rect{100, 100, 900, 700}));
    display->draw(ink.get(), 0, 0, false);
    display->takeBackView(canvas.get(), false);
    EXPECT_EQ(canvasPixels(), before);
    // Shown again: the first frame's ink is not in it.
    ASSERT_TRUE(display->showView(canvas.get(), Rect{100, 100, 900, 700}));
    display->present();
    EXPECT_EQ(headless::presentedPixel(0, 0), rgbOf(canvas->surface(), 100, 100));

    // Kept: the frame goes on in the Display's buffer after the picture is gone.
    ASSERT_TRUE(display->showView(canvas.get(), Rect{100, 100, 900, 700}));
    display->draw(ink.get(), 0, 0, false);
    const uint32_t under = rgbOf(canvas->surface(), 100 + 50, 100 + 50);
    display->takeBackView(canvas.get(), true);
    EXPECT_EQ(canvasPixels(), before);
    canvas.reset();
    display->draw(ink.get(), 100, 0, false);
    display->present();
    EXPECT_EQ(headless::presentedPixel(0, 0), 0x00FF00u);
    EXPECT_EQ(headless::presentedPixel(100, 0), 0x00FF00u);
    EXPECT_EQ(headless::presentedPixel(50, 50), under);
}

// A view shown twice in one frame: the second shows the picture without what
// was drawn over the first.
TEST_P(ShownViewTest, ShowingAgainTakesTheFirstViewBack) {
    ASSERT_TRUE(display->showView(canvas.get(), Rect{0, 0, 800, 600}));
    display->draw(ink.get(), 0, 0, false);
    ASSERT_TRUE(display->showView(canvas.get(), Rect{200, 100, 1000, 700}));
    display->present();
    expectPresentedIsCanvasFrom(200, 100);
    EXPECT_EQ(rgbOf(canvas->surface(), 0, 0), rgbOf(canvas->surface(), 1, 1));
}

// In a match the frame is the map canvas's view: the HUD reaches the
// presented frame, never the canvas the world is drawn in.
TEST(ShownViewMatch, TheHudStaysOutOfTheMapCanvas) {
    startHeadlessProgram();
    theApp().newMap(1200, 900);
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    game->editMode = 0;
    game->showFps = true;
    for (int i = 0; i < 3; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    ASSERT_EQ(theApp().game(), game);
    const ViewRect v = game->shownView();
    int inked = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 800; ++x) {
            EXPECT_EQ(game->canvas()->getPixel(v.left + x, v.top + y), 0xFFFFFFu)
                << "HUD pixel left in the canvas at " << x << "," << y;
            if (headless::presentedPixel(x, y) != 0xFFFFFFu) ++inked;
        }
    }
    EXPECT_GT(inked, 50) << "the score and FPS lines were not presented";
}

}  // namespace
