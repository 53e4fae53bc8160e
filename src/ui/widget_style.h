// How the start screen's widgets are drawn in the MODERN look: flat panels in
// place of their pictures, light text, and a lit bar or edge under the
// pointer. A widget without a style draws its pictures as always.
#pragma once

#include "gfx/rect.h"

class BitmapFont;

struct WidgetStyle {
    const BitmapFont* text = nullptr;       // a widget's text
    const BitmapFont* hoverText = nullptr;  // its text under the pointer
    ColourRef panel = 0;                    // the fill behind the text
    ColourRef edge = 0;                     // the panel's rim
    ColourRef hoverBar = 0;                 // a list's row under the pointer
    ColourRef accent = 0;                   // the rim or stripe of what is pointed at
};
