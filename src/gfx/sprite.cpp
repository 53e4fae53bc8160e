#include "gfx/sprite.h"

#include <SDL.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "gfx/display.h"
#include "gfx/pixels.h"
#include "platform/paths.h"

namespace {

constexpr size_t kInfoHeaderOffset = 14;
constexpr size_t kSizeFieldsEnd = kInfoHeaderOffset + 12;  // header size, width, height
constexpr uint32_t kCoreHeaderSize = 12;  // the old OS/2 header with unsigned 16-bit sizes

// Reads the header at the start of rw, puts the read position back, and
// asks bmpSizeAcceptable.
bool headerAcceptable(SDL_RWops* rw) {
    uint8_t header[kSizeFieldsEnd] = {};
    const Sint64 start = SDL_RWtell(rw);
    const size_t got = SDL_RWread(rw, header, 1, sizeof header);
    SDL_RWseek(rw, start, RW_SEEK_SET);
    return bmpSizeAcceptable(header, got);
}

SDL_Surface* loadBmp(const std::string& path) {
    SDL_RWops* rw = SDL_RWFromFile(resolvePath(path).c_str(), "rb");
    if (!rw) return nullptr;
    if (!headerAcceptable(rw)) {
        SDL_RWclose(rw);
        return nullptr;
    }
    return SDL_LoadBMP_RW(rw, 1);
}

// Pictures from this size on (a large map's canvas) get their pixels from a
// mapping of their own that asks the kernel for huge pages: filling tens of
// megabytes then costs a few hundred page faults instead of many thousands.
constexpr size_t kHugePictureBytes = size_t(2) << 20;

// Pixels of a huge picture; SDL does not free pixels it was given.
SDL_Surface* createHugeSurface(int width, int height, int bitsPerPixel, uint32_t format) {
    const size_t pitch = (size_t(width) * size_t(bitsPerPixel / 8) + 3) & ~size_t(3);
    const size_t bytes = pitch * size_t(height);
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    madvise(memory, bytes, MADV_HUGEPAGE);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(memory, width, height, bitsPerPixel, int(pitch), format);
    if (!surface) munmap(memory, bytes);
    return surface;
}

// Whether a Sprite of that size can have a surface: a display with a mode
// and a size that is not empty. Files are read only for such Sprites.
bool canHoldPicture(const Display* display, int width, int height) {
    return display && display->isReady() && display->pixelFormat() != 0 && width > 0 && height > 0;
}

// A surface for a Sprite of the display's format with its colour key set;
// nullptr without a display that has a mode, or when SDL cannot make it.
SDL_Surface* createSurface(const Display* display, int width, int height, ColourRef colourKey) {
    if (!canHoldPicture(display, width, height)) return nullptr;
    const int bits = display->bitsPerPixel();
    SDL_Surface* surface =
        size_t(width) * size_t(height) * size_t(bits / 8) >= kHugePictureBytes
            ? createHugeSurface(width, height, bits, display->pixelFormat())
            : SDL_CreateRGBSurfaceWithFormat(0, width, height, bits, display->pixelFormat());
    if (surface) SDL_SetColorKey(surface, SDL_TRUE, pixels::mapColour(surface, colourKey));
    return surface;
}

void freeSurface(SDL_Surface* surface) {
    if (!surface) return;
    if (surface->flags & SDL_PREALLOC) {
        void* memory = surface->pixels;
        const size_t bytes = size_t(surface->pitch) * size_t(surface->h);
        SDL_FreeSurface(surface);
        munmap(memory, bytes);
        return;
    }
    SDL_FreeSurface(surface);
}

}  // namespace

bool bmpSizeAcceptable(const uint8_t* header, size_t size) {
    if (!header || size < kSizeFieldsEnd) return false;
    auto le32 = [&](size_t at) {
        return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 |
               uint32_t(header[at + 2]) << 16 | uint32_t(header[at + 3]) << 24;
    };
    auto le16 = [&](size_t at) { return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8; };
    int64_t width = 0;
    int64_t height = 0;
    if (le32(kInfoHeaderOffset) == kCoreHeaderSize) {
        width = le16(kInfoHeaderOffset + 4);
        height = le16(kInfoHeaderOffset + 6);
    } else {
        width = int32_t(le32(kInfoHeaderOffset + 4));
        height = int32_t(le32(kInfoHeaderOffset + 8));
    }
    if (width < 0) width = -width;
    if (height < 0) height = -height;
    return width * height <= kMaxBmpPixels;
}

BmpFile::~BmpFile() {
    if (picture_) SDL_FreeSurface(picture_);
}

SDL_Surface* BmpFile::picture() const {
    if (!read_) {
        read_ = true;
        picture_ = loadBmp(path_);
    }
    return picture_;
}

Sprite::Sprite(Display* display, const std::string& path, int left, int top, int right, int bottom,
               ColourRef colourKey)
    : Sprite(display, BmpFile(path), left, top, right, bottom, colourKey) {}

Sprite::Sprite(Display* display, const BmpFile& file, int left, int top, int right, int bottom,
               ColourRef colourKey)
    : colourKey_(colourKey), display_(display) {
    if (!canHoldPicture(display, right - left, bottom - top)) return;
    if (SDL_Surface* picture = file.picture()) cutFrom(picture, left, top, right, bottom);
}

// Whatever of the rectangle lies outside the file's picture stays
// transparent; the rest is converted to the display's format 1:1. On any
// failure the Sprite stays empty.
void Sprite::cutFrom(SDL_Surface* picture, int left, int top, int right, int bottom) {
    const int width = right - left;
    const int height = bottom - top;
    SDL_Surface* surface = createSurface(display_, width, height, colourKey_);
    if (!surface) return;
    SDL_FillRect(surface, nullptr, pixels::mapColour(surface, colourKey_));
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_Rect from{left, top, width, height};
    SDL_Rect to{0, 0, width, height};
    if (SDL_BlitSurface(picture, &from, surface, &to) != 0) {
        freeSurface(surface);
        return;
    }
    surface_ = surface;
    width_ = width;
    height_ = height;
}

Sprite::Sprite(Display* display, int width, int height)
    : width_(width), height_(height), display_(display) {
    surface_ = createSurface(display, width, height, colourKey_);
}

Sprite::~Sprite() { freeSurface(surface_); }

bool Sprite::draw(const Sprite* source, int x, int y, bool keyed, const Rect* rect) {
    if (!source) return true;
    source->settle(rect);
    if (tracking_) {
        const int64_t w = rect ? int64_t(rect->right) - rect->left : source->width();
        const int64_t h = rect ? int64_t(rect->bottom) - rect->top : source->height();
        markTiles(x, y, x + w, y + h);
    }
    pixels::copyRect(source->surface(), rect, surface_, x, y, keyed);
    return true;
}

void Sprite::drawRuns(const Sprite* source, const Rect& rect, int x, int y,
                      const pixels::OpaqueRun* runs, size_t count) {
    if (!source) return;
    source->settle(&rect);
    if (tracking_)
        markTiles(x, y, x + (int64_t(rect.right) - rect.left),
                  y + (int64_t(rect.bottom) - rect.top));
    pixels::copyRuns(source->surface(), rect, surface_, x, y, runs, count);
}

ColourRef Sprite::getPixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return kInvalidColour;
    const Rect pixel{x, y, x + 1, y + 1};
    settle(&pixel);
    pixels::SurfaceLock lock(surface_);
    if (!lock.ok()) return kInvalidColour;
    return pixels::unmapColour(surface_, pixels::readValue(surface_, x, y));
}

void Sprite::setPixel(int x, int y, ColourRef colour) {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return;
    touched(x, y, x + 1, y + 1);
    pixels::SurfaceLock lock(surface_);
    if (lock.ok()) pixels::writeValue(surface_, x, y, pixels::mapColour(surface_, colour));
}

void Sprite::fill(ColourRef colour) {
    if (!surface_) return;
    if (tracking_) markAll(colour != background_);
    SDL_FillRect(surface_, nullptr, pixels::mapColour(surface_, colour));
}

void Sprite::fillWholly(const Rect& rect, ColourRef colour) {
    if (!surface_ || !pixels::rectInside(rect, surface_->w, surface_->h)) return;
    // The background over a tracked picture (a platform's white body on the
    // canvas) need only be written where a tile is marked: a clean tile holds
    // it already, and stays clean.
    const uint32_t value = pixels::mapColour(surface_, colour);
    if (tracking_ && value == pixels::mapColour(surface_, background_)) {
        clearToBackground(rect);
        return;
    }
    touched(rect.left, rect.top, rect.right, rect.bottom);
    pixels::fillRect(surface_, rect, value);
}

void Sprite::fillRect(int x, int y, int width, int height, ColourRef colour) {
    if (!surface_ || width <= 0 || height <= 0) return;
    touched(x, y, int64_t(x) + width, int64_t(y) + height);
    SDL_Rect r{x, y, width, height};
    SDL_FillRect(surface_, &r, pixels::mapColour(surface_, colour));
}

void Sprite::drawBorderedBox(int penWidth) {
    if (!surface_) return;
    if (tracking_) markAll(true);
    // GDI draws a pen of width 0 one pixel wide.
    const int pen = penWidth < 1 ? 1 : penWidth;
    const int w = surface_->w;
    const int h = surface_->h;
    fill(kWhite);
    const Uint32 black = pixels::mapColour(surface_, kBlack);
    const SDL_Rect edges[4] = {
        {0, 0, w, pen},        // top rows
        {0, h - pen, w, pen},  // bottom rows
        {0, 0, pen, h},        // left columns
        {w - pen, 0, pen, h},  // right columns
    };
    for (const SDL_Rect& edge : edges) SDL_FillRect(surface_, &edge, black);
}

void Sprite::trackChanges(ColourRef background, bool fresh) {
    tracking_ = true;
    background_ = background;
    tileColumns_ = (width_ + kTileSize - 1) / kTileSize;
    tileRows_ = (height_ + kTileSize - 1) / kTileSize;
    const bool zeros = fresh && surface_;
    marked_.assign(size_t(tileColumns_) * size_t(tileRows_), zeros ? kTileFresh : kTileMarked);
    dirtyRows_.assign(marked_.size(), DirtyRows{0, kTileSize});
    freshTiles_ = zeros ? marked_.size() : 0;
    freshInRow_.assign(size_t(tileRows_), zeros ? tileColumns_ : 0);
}

void Sprite::markAll(bool marked) {
    std::fill(marked_.begin(), marked_.end(), marked ? kTileMarked : kTileClean);
    std::fill(dirtyRows_.begin(), dirtyRows_.end(), DirtyRows{0, kTileSize});
    freshTiles_ = 0;
    std::fill(freshInRow_.begin(), freshInRow_.end(), 0);
}

void Sprite::freshen(int column, int row) const {
    uint8_t& tile = marked_[size_t(row) * size_t(tileColumns_) + size_t(column)];
    if (tile != kTileFresh) return;
    tile = kTileClean;
    --freshTiles_;
    --freshInRow_[size_t(row)];
    if (!surface_) return;
    const Rect r{column * kTileSize, row * kTileSize, std::min((column + 1) * kTileSize, width_),
                 std::min((row + 1) * kTileSize, height_)};
    pixels::fillRect(surface_, r, pixels::mapColour(surface_, background_));
}

void Sprite::settleRect(const Rect* rect) const {
    const Rect whole{0, 0, width_, height_};
    const Rect& r = rect ? *rect : whole;
    const int left = std::max(r.left, 0), top = std::max(r.top, 0);
    const int right = std::min(r.right, width_), bottom = std::min(r.bottom, height_);
    if (left >= right || top >= bottom) return;
    const int first = left / kTileSize, last = (right - 1) / kTileSize;
    for (int row = top / kTileSize; row <= (bottom - 1) / kTileSize; ++row) {
        if (freshInRow_[size_t(row)] == 0) continue;
        const uint8_t* tiles = &marked_[size_t(row) * size_t(tileColumns_)];
        for (int column = first; column <= last; ++column) {
            const int count = last - column + 1;  // tiles left in the row, at least one
            const void* fresh = std::memchr(tiles + column, kTileFresh, size_t(count));
            if (!fresh) break;
            column = int(static_cast<const uint8_t*>(fresh) - tiles);
            freshen(column, row);
        }
    }
}

// In each row of tiles the rectangle meets, the runs of marked tiles are
// filled (cut to the rectangle), or the whole row where more than an eighth is
// marked, each in the pixel rows its tiles may have drawn on; the tiles wholly
// inside the rectangle are unmarked, the ones it cuts stay marked for what
// lies outside.
void Sprite::clearToBackground(const Rect& rect) {
    if (!tracking_) {
        fillWholly(rect, background_);
        return;
    }
    if (!surface_ || !pixels::rectInside(rect, surface_->w, surface_->h)) return;
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    settle(&rect);
    const uint32_t value = pixels::mapColour(surface_, background_);
    const int c0 = rect.left / kTileSize, c1 = (rect.right - 1) / kTileSize;
    const int r0 = rect.top / kTileSize, r1 = (rect.bottom - 1) / kTileSize;
    for (int r = r0; r <= r1; ++r) {
        const int tileTop = r * kTileSize;
        const int y0 = std::max(rect.top, tileTop);
        const int y1 = std::min(rect.bottom, tileTop + kTileSize);
        const bool rowInside = y0 == tileTop && (y1 == tileTop + kTileSize || y1 == height_);
        uint8_t* row = &marked_[size_t(r) * size_t(tileColumns_)];
        const DirtyRows* dirty = &dirtyRows_[size_t(r) * size_t(tileColumns_)];
        // Unmarks the tiles first..last that columns x0..x1 hold whole.
        auto unmarkInside = [&](int first, int last, int x0, int x1) {
            for (int t = first; t <= last; ++t) {
                const int tileLeft = t * kTileSize;
                if (x0 <= tileLeft && (x1 >= tileLeft + kTileSize || x1 == width_))
                    row[t] = kTileClean;
            }
        };
        // Fills columns x0..x1 of the tile row, in the rows the marked tiles
        // first..last may have drawn on, and unmarks the tiles it holds whole.
        auto whiten = [&](int first, int last, int x0, int x1) {
            int top = kTileSize, bottom = 0;
            for (int t = first; t <= last; ++t) {
                if (!row[t]) continue;
                top = std::min(top, int(dirty[t].top));
                bottom = std::max(bottom, int(dirty[t].bottom));
            }
            const int from = std::max(y0, tileTop + top), to = std::min(y1, tileTop + bottom);
            if (from < to) pixels::fillRect(surface_, Rect{x0, from, x1, to}, value);
            if (rowInside) unmarkInside(first, last, x0, x1);
        };
        int marked = 0;
        for (int c = c0; c <= c1; ++c) marked += row[c];
        if (marked == 0) continue;
        // Many marked tiles: a few long fills cost less than many short
        // ones. The row is cut where three or more clean tiles lie between
        // marked ones; in each piece, each pixel row is filled from the first
        // to the last tile that may have drawn on it, rows alike as one
        // rectangle. A clean span that wide costs more to fill than a fill
        // of its own costs to start.
        if (marked * 8 > c1 - c0 + 1) {
            constexpr int kBridgedTiles = 2;
            for (int c = c0; c <= c1;) {
                if (!row[c]) {
                    ++c;
                    continue;
                }
                const int first = c;
                int last = c;
                for (++c; c <= c1 && c <= last + 1 + kBridgedTiles; ++c)
                    if (row[c]) last = c;
                c = last + 1;
                const int pieceLeft = std::max(rect.left, first * kTileSize);
                const int pieceRight = std::min(rect.right, (last + 1) * kTileSize);
                int from[kTileSize], to[kTileSize];
                std::fill(from, from + kTileSize, pieceRight);
                std::fill(to, to + kTileSize, pieceLeft);
                for (int t = first; t <= last; ++t) {
                    if (!row[t]) continue;
                    const int left = std::max(rect.left, t * kTileSize);
                    const int right = std::min(rect.right, (t + 1) * kTileSize);
                    for (int y = dirty[t].top; y < dirty[t].bottom; ++y) {
                        from[y] = std::min(from[y], left);
                        to[y] = std::max(to[y], right);
                    }
                }
                for (int y = y0 - tileTop; y < y1 - tileTop;) {
                    int end = y + 1;
                    while (end < y1 - tileTop && from[end] == from[y] && to[end] == to[y]) ++end;
                    if (from[y] < to[y])
                        pixels::fillRect(surface_, Rect{from[y], tileTop + y, to[y], tileTop + end},
                                         value);
                    y = end;
                }
            }
            if (rowInside) unmarkInside(c0, c1, rect.left, rect.right);
            continue;
        }
        for (int c = c0; c <= c1;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c <= c1 && row[c]) ++c;
            whiten(first, c - 1, std::max(rect.left, first * kTileSize),
                   std::min(rect.right, c * kTileSize));
        }
    }
}

SpriteStrip::~SpriteStrip() {
    for (uint32_t i = 0; i < frameCount_; ++i) delete frames_[i];
    delete[] frames_;
}

bool SpriteStrip::load(Display* display, const std::string& path, int left, int top, int frameWidth,
                       int frameHeight, uint32_t frameCount, uint32_t frameDuration) {
    for (uint32_t i = 0; i < frameCount_; ++i) delete frames_[i];
    delete[] frames_;
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    frameCount_ = frameCount;
    frameDuration_ = frameDuration;
    cycleLength_ = frameCount * frameDuration;
    frames_ = new Sprite*[frameCount];
    const BmpFile file(path);  // read once, every frame cut from it
    for (uint32_t i = 0; i < frameCount; ++i) {
        const int frameLeft = left + int(i) * frameWidth;
        frames_[i] = new Sprite(display, file, frameLeft, top, frameLeft + frameWidth,
                                top + frameHeight, kColourKey);
    }
    return true;
}

Sprite* SpriteStrip::frameAt(uint32_t t) const {
    // A strip never loaded, or one whose frames last no time, has no frame
    // to show; the guard also keeps the divisions below away from zero.
    if (frameCount_ == 0 || frameDuration_ == 0 || cycleLength_ == 0) return nullptr;
    if (t == 0) return frames_[0];
    // cycleLength_ may have wrapped, but it then is below frameCount_ *
    // frameDuration_, so the index stays below frameCount_.
    return frames_[(t % cycleLength_) / frameDuration_];
}

void SpriteStrip::draw(Sprite* target, int x, int y, bool keyed, uint32_t t,
                       const Rect* rect) const {
    Sprite* frame = frameAt(t);
    if (target && frame) target->draw(frame, x, y, keyed, rect);
}
