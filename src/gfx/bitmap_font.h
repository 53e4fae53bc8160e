// Fixed-width text from one row of 128 glyphs, recoloured at load time.
#pragma once

#include <string>
#include <vector>

#include "gfx/pixels.h"
#include "gfx/rect.h"

class Display;
class Sprite;

class BitmapFont {
public:
    BitmapFont() = default;
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // colour 0 keeps the picture's colours; any other colour replaces every
    // pure black pixel.
    void load(Display* display, const std::string& path, int glyphWidth, int glyphHeight,
              ColourRef colour);

    // Character i lands at x + i * (glyphWidth + spacing); spaces and codes
    // 128..255 draw nothing. Glyphs that do not fit draw nothing.
    void drawText(const char* text, Sprite* target, int x, int y) const;
    void drawTextOnDisplay(const char* text, Display* display, int x, int y) const;

    int glyphWidth() const { return glyphWidth_; }
    int glyphHeight() const { return glyphHeight_; }
    int spacing() const { return spacing_; }
    int advance() const { return glyphWidth_ + spacing_; }
    const Sprite* sprite() const { return sprite_; }

private:
    // One entry for every byte: codes from 128 on have no glyph (an empty
    // rectangle and no runs), so that no text can index past the table.
    Rect glyphs_[256] = {};
    // Each glyph's opaque runs: glyph c's are runs_[runStart_[c]] up to
    // runs_[runStart_[c + 1]], found once the picture is recoloured.
    std::vector<pixels::OpaqueRun> runs_;
    uint32_t runStart_[257] = {};
    int glyphHeight_ = 0;
    int glyphWidth_ = 0;
    int spacing_ = 1;
    Sprite* sprite_ = nullptr;
};
