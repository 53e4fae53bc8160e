#include "gfx/display.h"

#include <SDL.h>

#include <utility>

#include "gfx/pixels.h"
#include "gfx/sprite.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kFpsWindowMs = 1000;

// The SDL pixel format of a colour depth; 0 for a depth the game does not use.
uint32_t formatForDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 16: return SDL_PIXELFORMAT_RGB565;
        case 32: return SDL_PIXELFORMAT_XRGB8888;
        default: return 0;
    }
}

}  // namespace

Display::Display(bool windowReady) : ready_(windowReady) {
    if (ready_) fpsWindowStart_ = platform::clockMs();
}

Display::~Display() {
    if (backBuffer_) SDL_FreeSurface(backBuffer_);
    if (presented_) SDL_FreeSurface(presented_);
}

bool Display::setMode(int width, int height, int bitsPerPixel, uint32_t flags) {
    if (!ready_) return false;
    const uint32_t format = formatForDepth(bitsPerPixel);
    SDL_Surface* buffer = nullptr;
    SDL_Surface* second = nullptr;
    if (format != 0 && width > 0 && height > 0) {
        buffer = SDL_CreateRGBSurfaceWithFormat(0, width, height, bitsPerPixel, format);
        second = SDL_CreateRGBSurfaceWithFormat(0, width, height, bitsPerPixel, format);
    }
    if (!buffer || !second) {
        if (buffer) SDL_FreeSurface(buffer);
        if (second) SDL_FreeSurface(second);
        ready_ = false;
        return false;
    }
    if (backBuffer_) SDL_FreeSurface(backBuffer_);
    if (presented_) SDL_FreeSurface(presented_);
    backBuffer_ = buffer;
    presented_ = second;
    behind_ = false;
    pixelFormat_ = format;
    bitsPerPixel_ = bitsPerPixel;
    return ready_;
}

SDL_Surface* Display::backBuffer() {
    catchUp();
    return backBuffer_;
}

void Display::catchUp() {
    if (!behind_) return;
    behind_ = false;
    const Rect whole{0, 0, presented_->w, presented_->h};
    pixels::copyRect(presented_, &whole, backBuffer_, 0, 0, false);
}

bool Display::draw(const Sprite* source, int x, int y, bool keyed, const Rect* rect) {
    if (!ready_) return false;
    if (!source || !source->surface() || !backBuffer_) return ready_;
    source->settle(rect);
    if (behind_) {
        // An unkeyed copy that lands on the whole back buffer replaces every
        // pixel of it, so what it held before does not matter.
        SDL_Surface* from = source->surface();
        const Rect whole{0, 0, from->w, from->h};
        const Rect& r = rect ? *rect : whole;
        const bool coversAll = !keyed && x == 0 && y == 0 && r.right - r.left == backBuffer_->w &&
                               r.bottom - r.top == backBuffer_->h &&
                               pixels::rectInside(r, from->w, from->h) &&
                               from->format->format == backBuffer_->format->format;
        if (coversAll)
            behind_ = false;
        else
            catchUp();
    }
    pixels::copyRect(source->surface(), rect, backBuffer_, x, y, keyed);
    return ready_;
}

void Display::drawRuns(const Sprite* source, const Rect& rect, int x, int y,
                       const pixels::OpaqueRun* runs, size_t count) {
    if (!ready_ || !source || !source->surface() || !backBuffer_) return;
    source->settle(&rect);
    // A keyed copy keeps pixels of the back buffer, so it must hold them.
    catchUp();
    pixels::copyRuns(source->surface(), rect, backBuffer_, x, y, runs, count);
}

void Display::fillRect(const Rect& rect, ColourRef colour) {
    if (!ready_ || !backBuffer_) return;
    if (!pixels::rectInside(rect, backBuffer_->w, backBuffer_->h)) return;
    // A fill of part of the back buffer keeps the rest, so it must hold the
    // picture so far first; one of all of it replaces every pixel.
    const bool coversAll = rect.left == 0 && rect.top == 0 && rect.right == backBuffer_->w &&
                           rect.bottom == backBuffer_->h;
    if (coversAll)
        behind_ = false;
    else
        catchUp();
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
    if (!backBuffer_) return ready_;
    catchUp();
    platform::backend().present(backBuffer_);
    std::swap(backBuffer_, presented_);
    behind_ = true;
    return ready_;
}
