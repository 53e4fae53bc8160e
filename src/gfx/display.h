// The display: one 800x600 back buffer that everything is drawn into, the
// present that shows it, and the frames-per-second count.
//
// Behind the one back buffer the game sees stand two surfaces, as behind a
// flip: the present hands the drawn one to the platform, which may keep it
// until the next present, and drawing goes on in the other. That other one
// is brought up to the picture just presented only when a frame draws into
// it without first covering it whole (the usual frame starts by copying a
// full 800x600 picture), so the back buffer keeps its contents from frame to
// frame, as a single buffer would, at no cost to the usual frame.
//
// A frame whose picture already lies in a larger one (the map canvas, where
// the world is drawn) need not be copied out of it: showView makes that
// rectangle of the picture the back buffer for the rest of the frame. What
// the frame draws over it (HUD, console, cursor) goes into the picture, the
// pixels it covers saved first; once presented, or when the owner takes its
// picture back, they are put back, so the owner finds its picture as it left
// it. The present then makes the one copy of the frame there is, into the
// platform's own surface or texture.
//
// Copies never clip: a copy whose source rectangle is not wholly inside the
// source, or whose destination is not wholly inside the back buffer, draws
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/pixels.h"
#include "gfx/rect.h"

struct SDL_Surface;
class Sprite;

class Display {
public:
    // windowReady: the main window exists; without it the Display is never ready.
    explicit Display(bool windowReady);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Creates the back buffer: width x height at 16 (RGB565) or 32 (XRGB8888)
    // bits per pixel. Any failure leaves the Display not ready for good.
    bool setMode(int width, int height, int bitsPerPixel, uint32_t flags);

    // Copies the rectangle of the source (none: all of it) so that its
    // top-left corner lands at (x, y). Returns the ready flag.
    bool draw(const Sprite* source, int x, int y, bool keyed, const Rect* rect = nullptr);
    // The keyed copy of the source's rectangle by its opaque runs (see
    // pixels::copyRuns).
    void drawRuns(const Sprite* source, const Rect& rect, int x, int y,
                  const pixels::OpaqueRun* runs, size_t count);

    // Fills the rectangle of the back buffer with a colour; like a copy, a
    // rectangle not wholly inside the back buffer fills nothing.
    void fillRect(const Rect& rect, ColourRef colour);

    // Makes the rectangle of the picture (exactly the back buffer's size,
    // wholly inside it, in the display's format) the back buffer until the
    // present, as if it had been copied there whole. False, and nothing
    // changed, when it cannot: the caller copies the rectangle instead. A
    // view shown before in the same frame is taken back first.
    bool showView(Sprite* picture, const Rect& rect);
    // Puts back the pixels of the picture that drawing over its shown view
    // covered, and stops showing it; nothing when it is not shown. The owner
    // calls it before changing the picture or freeing it. keepFrame: the
    // frame drawn so far goes on in the Display's own back buffer (a copy);
    // otherwise the frame is to be drawn again.
    void takeBackView(const Sprite* picture, bool keepFrame);

    // Counts the frame and hands the back buffer to the platform's presenter.
    bool present();

    bool isReady() const { return ready_; }
    int fps() const { return fps_; }

    // The back buffer, holding what has been drawn so far, for code that
    // writes its pixels directly; and the pixel format every picture shares.
    SDL_Surface* backBuffer();
    uint32_t pixelFormat() const { return pixelFormat_; }  // an SDL_PixelFormatEnum
    int bitsPerPixel() const { return bitsPerPixel_; }

private:
    // Brings the back buffer up to the last presented picture if it is behind.
    void catchUp();
    // The surface drawn into: the shown view, or the own back buffer.
    SDL_Surface* target() const { return shown_ ? view_ : backBuffer_; }
    // Saves the pixels of the shown view under the rectangle about to be
    // drawn (nothing when no view is shown or it does not fit).
    void saveUnder(const Rect& rect);
    // Writes the saved pixels back, the last saved first, and forgets them.
    void restoreUnder();

    struct Saved {
        Rect rect;
        size_t offset;  // into saved_
    };

    bool ready_ = true;
    SDL_Surface* backBuffer_ = nullptr;  // the one drawn into
    SDL_Surface* presented_ = nullptr;   // the one last handed to the platform
    bool behind_ = false;                // backBuffer_ does not hold presented_'s picture
    // The shown view: a surface over the owner's pixels, while shown_.
    SDL_Surface* view_ = nullptr;
    const Sprite* viewOwner_ = nullptr;  // the view's picture, until taken back
    Rect viewRect_{};
    bool shown_ = false;
    // The last present showed the owner's view: a frame that draws without
    // covering the back buffer starts from that view (without what was drawn
    // over it, which has been put back).
    bool presentedView_ = false;
    std::vector<Saved> savedRects_;
    std::vector<uint8_t> saved_;
    uint32_t pixelFormat_ = 0;
    int bitsPerPixel_ = 16;
    uint32_t fpsWindowStart_ = 0;
    int fps_ = 0;
    int frameCounter_ = 0;
};

// DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN: the flags the Application passes.
constexpr uint32_t kFullscreenExclusive = 17;
