// Copies the world code makes where either side may be missing: a Game built
// without a Display has no canvas, and the shared pictures are nullptr until
// they are loaded. A missing side draws nothing.
#pragma once

#include "gfx/display.h"
#include "gfx/sprite.h"

inline void drawOnto(Sprite* target, const Sprite* source, int x, int y, bool keyed,
                     const Rect* rect = nullptr) {
    if (target && source) target->draw(source, x, y, keyed, rect);
}

inline void drawOnto(Display* target, const Sprite* source, int x, int y, bool keyed,
                     const Rect* rect = nullptr) {
    if (target && source) target->draw(source, x, y, keyed, rect);
}
