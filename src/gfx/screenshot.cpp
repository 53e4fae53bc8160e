#include "gfx/screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "gfx/display.h"

// Between frames the back buffer is (brought up to) the last presented
// picture. It is RGB565 or XRGB8888; the file gets plain 24-bit RGB, the same
// picture whichever depth the game runs in.
bool writeScreenshot(Display& display, const std::string& filePath, std::string& error) {
    SDL_Surface* buffer = display.backBuffer();
    if (!buffer) {
        error = "NO PICTURE";
        return false;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(buffer, SDL_PIXELFORMAT_RGB24, 0);
    if (!rgb) {
        error = SDL_GetError();
        return false;
    }
    const bool written = IMG_SavePNG(rgb, filePath.c_str()) == 0;
    if (!written) error = SDL_GetError();
    SDL_FreeSurface(rgb);
    return written;
}
