/*
 * Paints rectangles, discs, glows and lines straight into a picture's pixel memory. The
 * constructor checks the format, cuts the clip and takes the lock, which the destructor gives
 * back. Each shape cuts itself to that clip, marks the area it may change, maps its colour once
 * and then goes pixel by pixel through one routine that dithers at 16 bits and mixes or adds at
 * 32.
 */
#include "presentation/look_paint.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "gfx/pixels.h"
#include "gfx/sprite.h"

namespace look {
namespace {

// The 4x4 Bayer matrix, thresholds in 16ths.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

Rect cutTo(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool empty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

bool ditherWrites(int x, int y, int alpha) {
    if (alpha >= kOpaque) return true;
    if (alpha <= 0) return false;
    // Strength 128 becomes 8, which beats the eight thresholds 0 to 7, so half of each block is
    // written; below 16 it becomes 0 and nothing is.
    return alpha * 16 / kOpaque > kBayer[y & 3][x & 3];
}

Painter::Painter(Sprite& canvas, const Rect& clip) : canvas_(canvas) {
    SDL_Surface* s = canvas.surface();
    if (!s || (s->format->BytesPerPixel != 2 && s->format->BytesPerPixel != 4)) return;
    clip_ = cutTo(clip, Rect{0, 0, s->w, s->h});
    if (empty(clip_)) return;
    if (SDL_MUSTLOCK(s)) {
        if (SDL_LockSurface(s) != 0) return;
        locked_ = true;
    }
    // Set last, so after any early return it stays null: the public shapes then paint nothing and
    // the destructor has no lock to release.
    surface_ = s;
    bytes_ = s->format->BytesPerPixel;
}

Painter::~Painter() {
    if (locked_) SDL_UnlockSurface(surface_);
}

// Checks no bounds: callers must pass a point inside the clip. At 16 bits light has no effect, as
// the dither writes the plain mapped colour.
void Painter::pixel(int x, int y, uint32_t value, ColourRef colour, int alpha, bool light) {
    uint8_t* row = static_cast<uint8_t*>(surface_->pixels) + size_t(y) * size_t(surface_->pitch);
    if (bytes_ == 2) {
        if (ditherWrites(x, y, alpha)) reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value);
        return;
    }
    uint32_t& px = reinterpret_cast<uint32_t*>(row)[x];
    // Full-strength light can't take this shortcut, since it still has to be added to the pixel
    // beneath.
    if (alpha >= kOpaque && !light) {
        px = value;
        return;
    }
    // XRGB8888 under, 0x00BBGGRR over.
    const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
    const int cr = int(colour & 0xFF), cg = int((colour >> 8) & 0xFF),
              cb = int((colour >> 16) & 0xFF);
    const int nr = light ? addChannel(r, cr, alpha) : mixChannel(r, cr, alpha);
    const int ng = light ? addChannel(g, cg, alpha) : mixChannel(g, cg, alpha);
    const int nb = light ? addChannel(b, cb, alpha) : mixChannel(b, cb, alpha);
    // The top byte is kept as it was.
    px = (px & 0xFF000000u) | (uint32_t(nr) << 16) | (uint32_t(ng) << 8) | uint32_t(nb);
}

void Painter::span(int y, int x0, int x1, ColourRef colour, int alpha, bool light) {
    if (y < clip_.top || y >= clip_.bottom) return;
    x0 = std::max(x0, clip_.left);
    x1 = std::min(x1, clip_.right);
    if (x0 >= x1 || alpha <= 0) return;
    canvas_.markDrawn(Rect{x0, y, x1, y + 1});
    const uint32_t value = pixels::mapColour(surface_, colour);
    for (int x = x0; x < x1; ++x) pixel(x, y, value, colour, alpha, light);
}

void Painter::blend(const Rect& r, ColourRef colour, int alpha) {
    if (!surface_) return;
    const Rect cut = cutTo(r, clip_);
    if (empty(cut) || alpha <= 0) return;
    canvas_.markDrawn(cut);
    const uint32_t value = pixels::mapColour(surface_, colour);
    for (int y = cut.top; y < cut.bottom; ++y)
        for (int x = cut.left; x < cut.right; ++x) pixel(x, y, value, colour, alpha, false);
}

void Painter::add(const Rect& r, ColourRef colour, int alpha) {
    if (!surface_) return;
    const Rect cut = cutTo(r, clip_);
    if (empty(cut) || alpha <= 0) return;
    canvas_.markDrawn(cut);
    const uint32_t value = pixels::mapColour(surface_, colour);
    for (int y = cut.top; y < cut.bottom; ++y)
        for (int x = cut.left; x < cut.right; ++x) pixel(x, y, value, colour, alpha, true);
}

void Painter::disc(int cx, int cy, int r, ColourRef colour, int alpha) {
    if (!surface_ || r < 0) return;
    for (int dy = -r; dy <= r; ++dy) {
        // Widest half-width that fits the row. The extra r in the limit rounds the outline: radius
        // 2 has limit 6 and gives rows 3, 5, 5, 5 and 3 wide, while radius 0 gives a single pixel.
        int dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= r * r + r) ++dx;
        span(cy + dy, cx - dx, cx + dx + 1, colour, alpha, false);
    }
}

void Painter::glow(int cx, int cy, int r, ColourRef colour, int alpha, bool light) {
    if (!surface_ || r <= 0 || alpha <= 0) return;
    const Rect box = cutTo(Rect{cx - r, cy - r, cx + r + 1, cy + r + 1}, clip_);
    if (empty(box)) return;
    canvas_.markDrawn(box);
    const uint32_t value = pixels::mapColour(surface_, colour);
    const int rr = r * r;
    for (int y = box.top; y < box.bottom; ++y) {
        const int dy = y - cy;
        for (int x = box.left; x < box.right; ++x) {
            const int dx = x - cx;
            const int d = dx * dx + dy * dy;
            if (d >= rr) continue;
            // Strength falls as the square of the distance: a soft rim.
            const int a = alpha * (rr - d) / rr;
            pixel(x, y, value, colour, a, light);
        }
    }
}

void Painter::line(float x0, float y0, float x1, float y1, int width, ColourRef colour, int alpha) {
    if (!surface_ || width <= 0) return;
    const float dx = x1 - x0, dy = y1 - y0;
    // One step per pixel of the longer axis leaves no gaps, and at least one keeps the division
    // valid for a line of no length.
    const int steps = std::max(1, int(std::lround(std::max(std::fabs(dx), std::fabs(dy)))));
    // An even width leans right and down: width 2 covers x and x + 1, width 3 covers x - 1 to x +
    // 1.
    const int half = (width - 1) / 2;
    // Squares along the line, one per step; those of a thick line overlap,
    // so a blended line is best one pixel wide.
    int lastX = INT32_MIN, lastY = INT32_MIN;
    for (int i = 0; i <= steps; ++i) {
        const int x = int(std::floor(x0 + dx * float(i) / float(steps)));
        const int y = int(std::floor(y0 + dy * float(i) / float(steps)));
        // Painting the same square twice would double a partial strength there.
        if (x == lastX && y == lastY) continue;
        lastX = x;
        lastY = y;
        blend(Rect{x - half, y - half, x - half + width, y - half + width}, colour, alpha);
    }
}

}  // namespace look
