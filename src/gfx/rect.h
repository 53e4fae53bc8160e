// Rectangles and colours of the drawing code.
#pragma once

#include <cstdint>

// left, top inclusive; right, bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A colour as the game writes it: 0x00BBGGRR.
using ColourRef = uint32_t;

constexpr ColourRef kColourKey = 0xFF00FF;  // magenta: transparent in every picture
constexpr ColourRef kBlack = 0x000000;
constexpr ColourRef kWhite = 0xFFFFFF;

constexpr ColourRef makeColour(uint8_t r, uint8_t g, uint8_t b) {
    return ColourRef(r) | (ColourRef(g) << 8) | (ColourRef(b) << 16);
}
