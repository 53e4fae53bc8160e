// The raised plate the start screen's picture puts behind its EXIT button: a
// dark outline, a light upper-left edge, a shaded lower-right edge and a pale
// face. Buttons placed elsewhere on the screen, and the boxes of the options
// screen and the controls help, are drawn on the same plate.
#pragma once

#include "gfx/rect.h"

class Display;

// The plate filling the rectangle; nothing unless it lies wholly inside the
// screen.
void drawPlate(Display* display, const Rect& area);

// The area of the plate behind a button at (x, y) with a label of n
// characters, placed around it as the picture's plate is around EXIT.
Rect buttonPlate(int x, int y, int labelLength);

// A dark panel with the plate's outline, for boxes of text over the game.
void drawPanel(Display* display, const Rect& area);
