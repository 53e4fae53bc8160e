// Feeds arbitrary bytes to the Sprite loader as a BMP file, on a ready 16-bit
// Display. Whatever the bytes, the Sprite is either empty with size 0 or
// holds a surface of exactly the requested rectangle in the display's
// format, and reading and drawing it stays inside its pixels.
#include <unistd.h>

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gfx/display.h"
#include "gfx/sprite.h"

namespace {

// The rectangle asked of every input: it reaches past small pictures, so the
// transparent filling of what lies outside the file is exercised as well.
constexpr int kLeft = 2;
constexpr int kTop = 1;
constexpr int kRight = 34;
constexpr int kBottom = 17;

struct Harness {
    Display display{true};
    Sprite target{&display, 40, 24};
    std::string path = "/tmp/quillfray-fuzz-bmp-" + std::to_string(getpid()) + ".bmp";

    Harness() { display.setMode(800, 600, 16, kFullscreenExclusive); }
};

Harness& harness() {
    static Harness h;
    return h;
}

bool writeInput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness& h = harness();
    if (!h.display.isReady() || !writeInput(h.path, data, size)) return 0;

    Sprite sprite(&h.display, h.path, kLeft, kTop, kRight, kBottom);
    // Gone before anything can stop the run: libFuzzer ends without destructors.
    std::remove(h.path.c_str());
    if (sprite.empty()) {
        if (sprite.width() != 0 || sprite.height() != 0) __builtin_trap();
        return 0;
    }
    SDL_Surface* surface = sprite.surface();
    if (sprite.width() != kRight - kLeft || sprite.height() != kBottom - kTop ||
        surface->w != sprite.width() || surface->h != sprite.height() ||
        surface->format->format != h.display.pixelFormat())
        __builtin_trap();
    // Every position inside gives a colour 0x00BBGGRR, never kInvalidColour.
    for (int y = 0; y < sprite.height(); ++y)
        for (int x = 0; x < sprite.width(); ++x)
            if (sprite.getPixel(x, y) >> 24 != 0) __builtin_trap();
    h.target.draw(&sprite, 0, 0, true);
    h.display.draw(&sprite, 10, 10, false);
    return 0;
}
