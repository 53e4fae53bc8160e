/*
 * Paints framed boxes as overlapping solid fills, from the outside in: each layer leaves a thin
 * strip of an earlier one showing, and those strips are the borders. buttonPlate works out the
 * rectangle around a button for drawPlate to fill, and drawPanel makes a dark box with the same
 * outline colour.
 */
#include "ui/plate.h"

#include "gfx/display.h"

namespace {

// The colours of the picture's plate behind EXIT.
constexpr ColourRef kOutline = makeColour(0x0E, 0x0C, 0x10);
constexpr ColourRef kLight = makeColour(0xFA, 0xF6, 0xE8);
constexpr ColourRef kShade = makeColour(0x96, 0x8C, 0x78);
constexpr ColourRef kFace = makeColour(0xDE, 0xD6, 0xC0);
constexpr ColourRef kPanelFace = makeColour(0x14, 0x0A, 0x1A);
constexpr ColourRef kPanelEdge = makeColour(0x5C, 0x4E, 0x6E);

// Around a button at (x, y): 8 pixels left, 6 above, 10 right of the
// clickable area and 5 below the icon, as the picture has it for EXIT.
constexpr int kPlateLeft = 8;
constexpr int kPlateTop = 6;
constexpr int kPlateRight = 10;
constexpr int kPlateBottom = 21;
// This and the advance below must equal the values in button.cpp, or the plate no longer fits the
// clickable area.
constexpr int kLabelOffsetX = 21;
constexpr int kLabelAdvance = 8;

Rect inset(const Rect& r, int by) {
    return Rect{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

}  // namespace

void drawPlate(Display* display, const Rect& area) {
    // At 4 pixels the borders use up the whole width or height and the face is just empty;
    // anything smaller would turn it inside out.
    if (!display || area.right - area.left < 4 || area.bottom - area.top < 4) return;
    display->fillRect(area, kOutline);
    const Rect inner = inset(area, 1);
    display->fillRect(inner, kShade);
    display->fillRect(Rect{inner.left, inner.top, inner.right - 1, inner.bottom - 1}, kLight);
    display->fillRect(Rect{inner.left, inner.top, inner.left + 1, inner.bottom}, kLight);
    display->fillRect(Rect{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1},
                      kFace);
}

Rect buttonPlate(int x, int y, int labelLength) {
    // A button at (100, 50) with 4 characters has right = 153 and gets the plate (92, 44) to (164,
    // 72); the + 1 puts the far edges one past the last pixel.
    const int right = x + kLabelOffsetX + kLabelAdvance * labelLength;
    return Rect{x - kPlateLeft, y - kPlateTop, right + kPlateRight + 1, y + kPlateBottom + 1};
}

void drawPanel(Display* display, const Rect& area) {
    if (!display || area.right - area.left < 4 || area.bottom - area.top < 4) return;
    display->fillRect(area, kOutline);
    display->fillRect(inset(area, 1), kPanelEdge);
    display->fillRect(inset(area, 2), kOutline);
    display->fillRect(inset(area, 3), kPanelFace);
}
