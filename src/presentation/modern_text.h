// Text in the MODERN look: a font's glyphs at twice their size with their
// diagonals smoothed (the Scale2x rule), a light fill that warms towards
// the bottom, a dark outline all round and a shadow below, so that a
// message reads over sky, city and metal alike.
#pragma once

#include <string>

#include "gfx/rect.h"

class BitmapFont;
class Display;
class Sprite;

namespace look {

constexpr int kTextScale = 2;
constexpr ColourRef kTextFill = makeColour(255, 246, 222);
constexpr ColourRef kTextWarm = makeColour(255, 204, 110);
constexpr ColourRef kTextOutline = makeColour(14, 14, 22);
// The outline's width around the glyphs, at the drawn size.
constexpr int kTextMargin = 2;

// The drawn size of a line of text in the font.
int outlinedWidth(const BitmapFont& font, const std::string& text);
int outlinedHeight(const BitmapFont& font);
// Draws the line with its middle at centreX and its top (the outline's) at
// y; the picture is made once per text, font and display format.
void drawOutlinedText(Display* display, const BitmapFont& font, const std::string& text,
                      int centreX, int y);
// A label over a soldier (its rank, an online player's name): the font's
// glyphs at their own size in the team's label colour, ringed by a
// one-pixel outline of kTextOutline, so that the team's colour reads on the
// dark sky as on the lit city. (x, y) is where the font would draw the text;
// the outline stands one pixel outside it. What falls off the canvas is cut.
constexpr ColourRef kLabelColour[3] = {makeColour(236, 236, 236), makeColour(120, 170, 255),
                                       makeColour(255, 104, 88)};
void drawLabel(Sprite& canvas, const BitmapFont& font, int team, const std::string& text, int x,
               int y);
// Forgets the pictures made last.
void resetText();

}  // namespace look
