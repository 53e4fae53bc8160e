// The display: one 800x600 back buffer that everything is drawn into, the
// present that shows it, and the frames-per-second count.
//
// Copies never clip: a copy whose source rectangle is not wholly inside the
// source, or whose destination is not wholly inside the back buffer, draws
// nothing.
#pragma once

#include <cstdint>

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

    // Fills the rectangle of the back buffer with a colour; like a copy, a
    // rectangle not wholly inside the back buffer fills nothing.
    void fillRect(const Rect& rect, ColourRef colour);

    // Counts the frame and hands the back buffer to the platform's presenter.
    bool present();

    bool isReady() const { return ready_; }
    int fps() const { return fps_; }

    // For Sprites: the back buffer and the pixel format every picture shares.
    SDL_Surface* backBuffer() const { return backBuffer_; }
    uint32_t pixelFormat() const { return pixelFormat_; }  // an SDL_PixelFormatEnum
    int bitsPerPixel() const { return bitsPerPixel_; }

private:
    bool ready_ = true;
    SDL_Surface* backBuffer_ = nullptr;
    uint32_t pixelFormat_ = 0;
    int bitsPerPixel_ = 16;
    uint32_t fpsWindowStart_ = 0;
    int fps_ = 0;
    int frameCounter_ = 0;
};

// DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN: the flags the Application passes.
constexpr uint32_t kFullscreenExclusive = 17;
