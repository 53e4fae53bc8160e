// Pixel painting for the MODERN look: solid, blended and glowing shapes on a
// picture, cut to a clip rectangle. At 32 bits a shape of partial strength
// is mixed into what lies under it (or added to it, for light); at 16 bits
// it is an ordered dither of the solid colour, so that the same shape reads
// the same without any mixing. One Painter holds the picture's lock for all
// the shapes of a pass; the picture's changed tiles are marked as it paints.
#pragma once

#include <cstdint>

#include "gfx/rect.h"

class Sprite;
struct SDL_Surface;

namespace look {

// Strength of a shape, 0 (nothing) to kOpaque (the colour itself).
constexpr int kOpaque = 256;

// Whether a pixel of strength `alpha` at (x, y) is written at 16 bits: a 4x4
// ordered dither, so that alpha/256 of any 4x4 block is written.
bool ditherWrites(int x, int y, int alpha);

// What one channel of a mixed or added pixel becomes.
inline int mixChannel(int under, int over, int alpha) {
    return under + (over - under) * alpha / 256;
}
inline int addChannel(int under, int over, int alpha) {
    const int sum = under + over * alpha / 256;
    return sum > 255 ? 255 : sum;
}

class Painter {
public:
    // Paints on `canvas` inside `clip` (cut to the picture). Nothing is
    // painted when the picture has no pixels.
    Painter(Sprite& canvas, const Rect& clip);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    bool ok() const { return surface_ != nullptr; }
    // Whether the picture keeps 32 bits a pixel (true mixing) or 16 (dither).
    bool mixes() const { return bytes_ == 4; }
    const Rect& clip() const { return clip_; }

    void fill(const Rect& r, ColourRef colour) { blend(r, colour, kOpaque); }
    // The colour over the rectangle at strength alpha.
    void blend(const Rect& r, ColourRef colour, int alpha);
    // The colour added to the rectangle's pixels at strength alpha (light).
    void add(const Rect& r, ColourRef colour, int alpha);
    // A disc of radius r around (cx, cy): solid, or a glow whose strength
    // falls from alpha at the centre to nothing at the rim (added when
    // `light`, mixed otherwise).
    void disc(int cx, int cy, int r, ColourRef colour, int alpha);
    void glow(int cx, int cy, int r, ColourRef colour, int alpha, bool light);
    // A line `width` pixels thick from (x0, y0) to (x1, y1); one of partial
    // strength should be 1 wide (its squares overlap).
    void line(float x0, float y0, float x1, float y1, int width, ColourRef colour, int alpha);

private:
    void pixel(int x, int y, uint32_t value, ColourRef colour, int alpha, bool light);
    void span(int y, int x0, int x1, ColourRef colour, int alpha, bool light);
    Sprite& canvas_;
    SDL_Surface* surface_ = nullptr;
    Rect clip_;
    int bytes_ = 0;
    bool locked_ = false;
};

}  // namespace look
