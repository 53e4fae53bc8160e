// Writes the desktop icon: the game's window icon (a BMP with the magenta
// key) as a PNG whose key pixels are transparent.
// Usage: make_icon Icon.bmp quillfray.png
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon ICON.BMP OUT.PNG\n");
        return 2;
    }
    SDL_Surface* bmp = SDL_LoadBMP(argv[1]);
    if (!bmp) {
        std::fprintf(stderr, "make_icon: %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(bmp);
    if (!rgba) {
        std::fprintf(stderr, "make_icon: %s\n", SDL_GetError());
        return 1;
    }
    // ABGR8888 is R, G, B, A in memory order.
    for (int y = 0; y < rgba->h; ++y) {
        Uint8* row = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            Uint8* p = row + 4 * x;
            if (p[0] == 0xFF && p[1] == 0x00 && p[2] == 0xFF) p[3] = 0;
        }
    }
    const int result = IMG_SavePNG(rgba, argv[2]);
    SDL_FreeSurface(rgba);
    if (result != 0) {
        std::fprintf(stderr, "make_icon: %s: %s\n", argv[2], SDL_GetError());
        return 1;
    }
    return 0;
}
