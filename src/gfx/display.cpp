#include "gfx/display.h"

#include <SDL.h>

#include "gfx/pixels.h"
#include "gfx/sprite.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kFpsWindowMs = 1000;

// The SDL pixel format of a colour depth; 0 for a depth the game does not use.
uint32_t formatForDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 16:
            return SDL_PIXELFORMAT_RGB565;
        case 32:
            return SDL_PIXELFORMAT_XRGB8888;
        default:
            return 0;
    }
}

}  // namespace

Display::Display(bool windowReady) : ready_(windowReady) {
    if (ready_) fpsWindowStart_ = platform::clockMs();
}

Display::~Display() {
    if (backBuffer_) SDL_FreeSurface(backBuffer_);
}

bool Display::setMode(int width, int height, int bitsPerPixel, uint32_t flags) {
    if (!ready_) return false;
    const uint32_t format = formatForDepth(bitsPerPixel);
    SDL_Surface* buffer =
        format != 0 && width > 0 && height > 0
            ? SDL_CreateRGBSurfaceWithFormat(0, width, height, bitsPerPixel, format)
            : nullptr;
    if (!buffer) {
        ready_ = false;
        return false;
    }
    if (backBuffer_) SDL_FreeSurface(backBuffer_);
    backBuffer_ = buffer;
    pixelFormat_ = format;
    bitsPerPixel_ = bitsPerPixel;
    return ready_;
}

bool Display::draw(const Sprite* source, int x, int y, bool keyed, const Rect* rect) {
    if (!ready_) return false;
    if (source) pixels::copyRect(source->surface(), rect, backBuffer_, x, y, keyed);
    return ready_;
}

void Display::fillRect(const Rect& rect, ColourRef colour) {
    if (!ready_ || !backBuffer_) return;
    if (!pixels::rectInside(rect, backBuffer_->w, backBuffer_->h)) return;
    SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    SDL_FillRect(backBuffer_, &area, pixels::mapColour(backBuffer_, colour));
}

bool Display::present() {
    if (!ready_) return false;
    // A present that closes a window is counted in neither window.
    if (platform::clockMs() > fpsWindowStart_ + kFpsWindowMs) {
        fps_ = frameCounter_;
        frameCounter_ = 0;
        fpsWindowStart_ = platform::clockMs();
    } else {
        ++frameCounter_;
    }
    if (backBuffer_) platform::backend().present(backBuffer_);
    return ready_;
}
