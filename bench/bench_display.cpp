// The cost of getting pictures onto the back buffer, each beside the bare
// operation it is built on, at 16 and 32 bits per pixel (the argument):
//   - a full-screen unkeyed Display::draw against memcpy of the same bytes;
//   - a keyed 16x16 Display::draw against SDL_BlitSurface of the same
//     surfaces, which shows what the fit check costs;
//   - the unkeyed copy as built (rows copied directly, the key left on the
//     surface) against switching the key off around an SDL blit;
//   - Display::present on the headless backend with nothing drawn between
//     presents: the picture is carried over to the other surface behind the
//     back buffer (one copy); a frame that covers the whole back buffer
//     presents without any copy (bench_frames measures that);
//   - a platform's picture: a blank Sprite with a bordered box, as a map
//     load makes hundreds of them;
//   - keyed copies of narrow sprites (3 to 21 pixels wide, as projectiles,
//     soldiers and their weapons are) into a picture;
//   - a view of a large tracked canvas drawn on as a frame draws on it
//     (platforms' white bodies and black borders, sprites) and cleared.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/display.h"
#include "gfx/sprite.h"

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

std::unique_ptr<Display> makeDisplay(int bits) {
    auto display = std::make_unique<Display>(true);
    display->setMode(kScreenW, kScreenH, bits, kFullscreenExclusive);
    return display;
}

// A 16x16 picture, half of it the key colour.
std::unique_ptr<Sprite> makeKeyedSprite(Display* display) {
    auto sprite = std::make_unique<Sprite>(display, 16, 16);
    sprite->fill(makeColour(0, 128, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x + y) % 2 == 0) sprite->setPixel(x, y, kColourKey);
    return sprite;
}

void BM_DrawFullScreenUnkeyed(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    Sprite picture(display.get(), kScreenW, kScreenH);
    picture.fill(makeColour(10, 200, 30));
    for (auto _ : state) {
        display->draw(&picture, 0, 0, false);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * display->backBuffer()->pitch * kScreenH);
}
BENCHMARK(BM_DrawFullScreenUnkeyed)->Arg(16)->Arg(32);

void BM_MemcpyFullScreen(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    Sprite picture(display.get(), kScreenW, kScreenH);
    picture.fill(makeColour(10, 200, 30));
    SDL_Surface* from = picture.surface();
    SDL_Surface* to = display->backBuffer();
    const size_t bytes = size_t(to->pitch) * kScreenH;
    for (auto _ : state) {
        std::memcpy(to->pixels, from->pixels, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyFullScreen)->Arg(16)->Arg(32);

void BM_DrawKeyed16x16(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    auto sprite = makeKeyedSprite(display.get());
    for (auto _ : state) {
        display->draw(sprite.get(), 392, 292, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawKeyed16x16)->Arg(16)->Arg(32);

void BM_BareBlitKeyed16x16(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    auto sprite = makeKeyedSprite(display.get());
    for (auto _ : state) {
        SDL_Rect from{0, 0, 16, 16};
        SDL_Rect to{392, 292, 16, 16};
        SDL_BlitSurface(sprite->surface(), &from, display->backBuffer(), &to);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareBlitKeyed16x16)->Arg(16)->Arg(32);

void BM_DrawUnkeyed16x16(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    auto sprite = makeKeyedSprite(display.get());
    for (auto _ : state) {
        display->draw(sprite.get(), 392, 292, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawUnkeyed16x16)->Arg(16)->Arg(32);

// The alternative to the direct row copy: the key switched off for one blit.
void unkeyedByToggling(SDL_Surface* source, SDL_Surface* target, int w, int h) {
    Uint32 key = 0;
    SDL_GetColorKey(source, &key);
    SDL_SetColorKey(source, SDL_FALSE, 0);
    SDL_Rect from{0, 0, w, h};
    SDL_Rect to{0, 0, w, h};
    SDL_BlitSurface(source, &from, target, &to);
    SDL_SetColorKey(source, SDL_TRUE, key);
}

void BM_ToggleKeyUnkeyed16x16(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    auto sprite = makeKeyedSprite(display.get());
    for (auto _ : state) {
        unkeyedByToggling(sprite->surface(), display->backBuffer(), 16, 16);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToggleKeyUnkeyed16x16)->Arg(16)->Arg(32);

void BM_ToggleKeyUnkeyedFullScreen(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    Sprite picture(display.get(), kScreenW, kScreenH);
    picture.fill(makeColour(10, 200, 30));
    for (auto _ : state) {
        unkeyedByToggling(picture.surface(), display->backBuffer(), kScreenW, kScreenH);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToggleKeyUnkeyedFullScreen)->Arg(16)->Arg(32);

void BM_Present(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    for (auto _ : state) display->present();
}
BENCHMARK(BM_Present)->Arg(16)->Arg(32);

void BM_PlatformPicture(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    for (auto _ : state) {
        Sprite platform(display.get(), 300, 40);
        platform.drawBorderedBox(1);
        benchmark::DoNotOptimize(platform.surface());
    }
}
BENCHMARK(BM_PlatformPicture)->Arg(16)->Arg(32);

// A keyed sprite of the given width, 12 rows, a third of it the key.
void BM_DrawKeyedNarrow(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    const int width = int(state.range(1));
    Sprite sprite(display.get(), width, 12);
    sprite.fill(makeColour(200, 40, 90));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + 2 * y) % 3 == 0) sprite.setPixel(x, y, kColourKey);
    Sprite canvas(display.get(), 800, 600);
    canvas.fill(kWhite);
    int i = 0;
    for (auto _ : state) {
        canvas.draw(&sprite, 100 + (i & 255), 100 + (i >> 8 & 255), true);
        ++i;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawKeyedNarrow)->ArgNames({"bits", "width"})->ArgsProduct({{16, 32}, {3, 7, 12, 21}});

// A frame's work on the canvas of a 3200x1200 map: its view cleared, then
// six platforms drawn over it as the game draws them (a white body, black
// borders two pixels wide) and twenty 16x16 keyed sprites.
void BM_ClearDrawnView(benchmark::State& state) {
    auto display = makeDisplay(int(state.range(0)));
    Sprite canvas(display.get(), 3200, 1200);
    canvas.trackChanges(kWhite, true);
    auto sprite = makeKeyedSprite(display.get());
    const Rect view{1200, 300, 2000, 900};
    const Rect bodies[6] = {{1100, 340, 2100, 380},  {1300, 500, 1500, 520},
                            {1600, 560, 1900, 600},  {1250, 700, 1450, 900},
                            {1700, 760, 1760, 1000}, {1900, 420, 2040, 460}};
    int frame = 0;
    for (auto _ : state) {
        canvas.clearToBackground(view);
        for (const Rect& b : bodies) {
            const Rect cut{std::max(b.left, view.left), std::max(b.top, view.top),
                           std::min(b.right, view.right), std::min(b.bottom, view.bottom)};
            canvas.fillWholly(cut, kWhite);
            canvas.fillWholly(Rect{cut.left, b.top, cut.right, b.top + 2}, kBlack);
            canvas.fillWholly(Rect{cut.left, b.bottom - 2, cut.right, b.bottom}, kBlack);
            if (b.left >= view.left)
                canvas.fillWholly(Rect{b.left, cut.top, b.left + 2, cut.bottom}, kBlack);
            if (b.right <= view.right)
                canvas.fillWholly(Rect{b.right - 2, cut.top, b.right, cut.bottom}, kBlack);
        }
        for (int k = 0; k < 20; ++k)
            canvas.draw(sprite.get(), view.left + (k * 173 + frame * 3) % 780,
                        view.top + (k * 97 + frame) % 580, true);
        ++frame;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearDrawnView)->Arg(16)->Arg(32);

}  // namespace
