// Sprites: off-screen pictures in the display's pixel format with a colour key,
// cut from a BMP file or made blank; and SpriteStrips, rows of equal frames.
//
// A missing or unreadable BMP gives an empty Sprite (no surface, size 0) that
// draws nothing. Copies into a Sprite follow the display's fit rule: nothing
// is drawn unless both rectangles lie wholly inside their pictures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/pixels.h"
#include "gfx/rect.h"

struct SDL_Surface;
class Display;

// What getPixel gives for a position outside the picture, as GDI does.
constexpr ColourRef kInvalidColour = 0xFFFFFFFF;

// A BMP header may claim any size, and SDL allocates and clears the whole
// picture before it reads a single row: the loader refuses a file whose
// header claims more than this many pixels, whichever sign its height has (a
// negative height is a picture stored top-down), or which is too short to
// say. `bytes` is the start of the file.
constexpr int64_t kMaxBmpPixels = int64_t(1) << 24;
bool bmpSizeAcceptable(const uint8_t* bytes, size_t size);

// A BMP file read for cutting several Sprites from it: the file is read and
// decoded once, when the first Sprite that can hold a picture asks for it.
class BmpFile {
public:
    explicit BmpFile(std::string path) : path_(std::move(path)) {}
    ~BmpFile();
    BmpFile(const BmpFile&) = delete;
    BmpFile& operator=(const BmpFile&) = delete;
    // The decoded picture, or nullptr when the file is missing or unreadable.
    SDL_Surface* picture() const;

private:
    std::string path_;
    mutable SDL_Surface* picture_ = nullptr;
    mutable bool read_ = false;
};

class Sprite {
public:
    // The rectangle (right, bottom exclusive) of the BMP file at path, a game
    // path such as "Data\Game\Spark.bmp".
    Sprite(Display* display, const std::string& path, int left, int top, int right, int bottom,
           ColourRef colourKey = kColourKey);
    // The same rectangle of a file read once for several Sprites.
    Sprite(Display* display, const BmpFile& file, int left, int top, int right, int bottom,
           ColourRef colourKey = kColourKey);
    // A blank picture; its pixels are undefined until the owner fills them.
    // Without a ready display it has no surface but keeps the size.
    Sprite(Display* display, int width, int height);
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Copies the source (or its rectangle) into this Sprite at (x, y); always true.
    bool draw(const Sprite* source, int x, int y, bool keyed, const Rect* rect = nullptr);
    // The keyed copy of the source's rectangle by its opaque runs (see
    // pixels::copyRuns).
    void drawRuns(const Sprite* source, const Rect& rect, int x, int y,
                  const pixels::OpaqueRun* runs, size_t count);

    void size(int& width, int& height) const {
        width = width_;
        height = height_;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return surface_ == nullptr; }
    SDL_Surface* surface() const { return surface_; }
    ColourRef colourKey() const { return colourKey_; }
    Display* display() const { return display_; }

    // The few drawing operations the game makes on its pictures. Positions
    // outside the picture are ignored; an empty Sprite ignores them all.
    // getPixel gives the stored colour as the format keeps it (RGB565 drops
    // low bits), or kInvalidColour outside the picture.
    ColourRef getPixel(int x, int y) const;
    void setPixel(int x, int y, ColourRef colour);
    void fill(ColourRef colour);
    // Fills the rectangle when it lies wholly inside the picture, as a copy of
    // a picture of that colour would; otherwise nothing, as that copy would.
    void fillWholly(const Rect& rect, ColourRef colour);
    // The rectangle cut to the picture, filled with one colour.
    void fillRect(int x, int y, int width, int height, ColourRef colour);
    // The GDI rectangle: the whole picture filled white with a black pen of
    // the given width along its outer rows and columns.
    void drawBorderedBox(int penWidth);

    // Change tracking, for a large picture that is cleared to one colour
    // piece by piece (the map canvas): the picture keeps, per tile of
    // kTileSize x kTileSize pixels, whether the tile may hold anything but
    // the background colour, and between which of its pixel rows. Every
    // drawing operation above marks the tiles (and rows) it may have touched;
    // clearToBackground then writes only those rows of the marked ones, so a
    // line one pixel high costs one row to clear, not a tile's. From the call
    // on, every tile counts as marked whole.
    static constexpr int kTileSize = 16;
    // fresh: the picture holds only zero bytes (as a new one does), which
    // stand for the background until a tile is first written or read: then
    // the tile is filled with it. Memory of a large picture is taken only
    // where it is used.
    void trackChanges(ColourRef background, bool fresh = false);
    // Afterwards every pixel of the rectangle holds the background colour,
    // as after fillWholly(rect, background): nothing when the rectangle does
    // not lie wholly inside the picture. Without tracking it is that fill.
    void clearToBackground(const Rect& rect);
    // Whether the pixel may hold anything but the background: its tile is
    // marked, or the picture does not track changes. False outside it.
    bool tileMarked(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
        if (!tracking_) return true;
        return marked_[size_t(y / kTileSize) * size_t(tileColumns_) + size_t(x / kTileSize)] ==
               kTileMarked;
    }
    // Before the pixels of the rectangle (the whole picture when none) are
    // read: its fresh tiles get the background.
    void settle(const Rect* rect) const {
        if (freshTiles_ != 0) settleRect(rect);
    }
    // Before the caller writes the rectangle's pixels itself (through
    // surface()): its fresh tiles get the background and it counts as drawn.
    void markDrawn(const Rect& rect) { touched(rect.left, rect.top, rect.right, rect.bottom); }

private:
    void cutFrom(SDL_Surface* picture, int left, int top, int right, int bottom);
    // Marks the tiles of the rectangle (right, bottom exclusive), cut to the
    // picture.
    void touched(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        if (tracking_) markTiles(left, top, right, bottom);
    }
    static constexpr uint8_t kTileClean = 0, kTileMarked = 1, kTileFresh = 2;
    // Fills the fresh tile with the background; it is clean afterwards.
    void freshen(int column, int row) const;
    void settleRect(const Rect* rect) const;
    // Most rectangles are small sprites over one to four tiles.
    void markTiles(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        left = left > 0 ? left : 0;
        top = top > 0 ? top : 0;
        right = right < width_ ? right : width_;
        bottom = bottom < height_ ? bottom : height_;
        if (left >= right || top >= bottom) return;
        // Not negative now: unsigned division is a shift.
        const int c0 = int(uint64_t(left) / kTileSize), c1 = int(uint64_t(right - 1) / kTileSize);
        const int r0 = int(uint64_t(top) / kTileSize), r1 = int(uint64_t(bottom - 1) / kTileSize);
        for (int r = r0; r <= r1; ++r) {
            const size_t first = size_t(r) * size_t(tileColumns_);
            uint8_t* row = &marked_[first];
            DirtyRows* rows = &dirtyRows_[first];
            const int tileTop = r * kTileSize;
            const uint8_t from = uint8_t(r == r0 ? int(top) - tileTop : 0);
            const uint8_t to = uint8_t(r == r1 ? int(bottom) - tileTop : kTileSize);
            for (int c = c0; c <= c1; ++c) {
                if (row[c] == kTileFresh) freshen(c, r);
                if (row[c] == kTileMarked) {
                    rows[c].top = std::min(rows[c].top, from);
                    rows[c].bottom = std::max(rows[c].bottom, to);
                } else {
                    rows[c] = DirtyRows{from, to};
                }
                row[c] = kTileMarked;
            }
        }
    }
    void markAll(bool marked);

    bool tracking_ = false;
    ColourRef background_ = 0;
    int tileColumns_ = 0, tileRows_ = 0;
    // tileRows_ x tileColumns_, kTileMarked where marked.
    mutable std::vector<uint8_t> marked_;
    // Per marked tile, its pixel rows (from the tile's top, bottom exclusive)
    // that may hold anything but the background; meaningless elsewhere.
    struct DirtyRows {
        uint8_t top, bottom;
    };
    std::vector<DirtyRows> dirtyRows_;
    mutable size_t freshTiles_ = 0;
    mutable std::vector<int> freshInRow_;  // per row of tiles, so that settling passes rows

    SDL_Surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    ColourRef colourKey_ = kColourKey;
    Display* display_ = nullptr;
};

class SpriteStrip {
public:
    SpriteStrip() = default;
    ~SpriteStrip();
    SpriteStrip(const SpriteStrip&) = delete;
    SpriteStrip& operator=(const SpriteStrip&) = delete;

    // count frames of frameWidth x frameHeight, left to right from (left, top).
    bool load(Display* display, const std::string& path, int left, int top, int frameWidth,
              int frameHeight, uint32_t frameCount, uint32_t frameDuration);

    // The frame shown at time t: frame (t mod cycle) / duration; frame 0 at t = 0.
    // A strip that was never loaded gives nullptr.
    Sprite* frameAt(uint32_t t) const;
    // Frame i, or nullptr past the last.
    Sprite* frame(uint32_t i) const { return i < frameCount_ ? frames_[i] : nullptr; }
    void draw(Sprite* target, int x, int y, bool keyed, uint32_t t,
              const Rect* rect = nullptr) const;

    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    uint32_t frameCount() const { return frameCount_; }

private:
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    uint32_t frameCount_ = 0;
    Sprite** frames_ = nullptr;
    uint32_t frameDuration_ = 500;
    uint32_t cycleLength_ = 0;
};
