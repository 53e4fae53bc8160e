// Pixel-level work shared by the Display, Sprites and the font: the fit rule
// of every copy, the copy itself, and reads and writes of single pixels in a
// surface's own format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/rect.h"

struct SDL_Surface;

namespace pixels {

// True when rect lies wholly inside a width x height picture and is not empty.
inline bool rectInside(const Rect& rect, int width, int height) {
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= width && rect.bottom <= height;
}

// Copies rect of source (nullptr: all of it) to (x, y) of target. Draws
// nothing unless the source rectangle lies wholly inside the source and the
// destination wholly inside the target; nothing is ever clipped. keyed skips
// source pixels equal to the source's colour key; unkeyed copies every pixel,
// whatever colour key the source carries. Null surfaces draw nothing.
void copyRect(SDL_Surface* source, const Rect* rect, SDL_Surface* target, int x, int y, bool keyed);

// A run of a rectangle's row that holds no pixel equal to the colour key:
// row `row` of the rectangle, its columns start up to end (exclusive).
struct OpaqueRun {
    uint16_t row, start, end;
};
// Appends the runs of the rectangle (inside the surface) that hold no key
// pixel, row by row, left to right; a surface without a key is all runs.
void opaqueRuns(SDL_Surface* surface, const Rect& rect, std::vector<OpaqueRun>& out);
// The keyed copy of rect of source to (x, y) of target, where `runs` are
// what opaqueRuns gives for that rectangle: only the runs are read and
// written, so a small picture with much key (a glyph) costs its ink alone.
// The fit rule of copyRect; between formats, copyRect itself.
void copyRuns(SDL_Surface* source, const Rect& rect, SDL_Surface* target, int x, int y,
              const OpaqueRun* runs, size_t count);

// Sets every pixel of rect (which the caller has checked to fit) to the
// stored value. The same pixels as SDL_FillRect, written as whole rows.
void fillRect(SDL_Surface* surface, const Rect& rect, uint32_t value);

// The surface's stored value of a colour, and back. mapColour is what a
// colour key compares against; unmapColour drops the bits that the format
// does not keep (RGB565 keeps 5, 6 and 5).
uint32_t mapColour(const SDL_Surface* surface, ColourRef colour);
ColourRef unmapColour(const SDL_Surface* surface, uint32_t value);

// Stored values of single pixels. The caller checks the position and holds
// the surface lock where the surface needs one.
uint32_t readValue(const SDL_Surface* surface, int x, int y);
void writeValue(SDL_Surface* surface, int x, int y, uint32_t value);

// Holds the lock of a surface that needs one for direct pixel access.
class SurfaceLock {
public:
    explicit SurfaceLock(SDL_Surface* surface);
    ~SurfaceLock();
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool ok() const { return ok_; }

private:
    SDL_Surface* surface_;
    bool locked_ = false;
    bool ok_ = false;
};

}  // namespace pixels
