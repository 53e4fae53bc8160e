/*
 * Draws fixed-width text from a picture that holds its glyphs in one row. load has to come first:
 * it cuts the row into rectangles, recolours the black pixels and then gathers each glyph's opaque
 * runs, which the two draw methods pass on one character at a time. Until then sprite_ is null and
 * drawing does nothing.
 */
#include "gfx/bitmap_font.h"

#include <SDL.h>

#include "gfx/display.h"
#include "gfx/pixels.h"
#include "gfx/sprite.h"

namespace {

constexpr int kGlyphCount = 128;  // the picture's glyphs; the codes above have none
constexpr int kCodeCount = 256;
constexpr unsigned char kSpace = ' ';

// Replaces every pixel that reads back as pure black with colour. One lock
// for the whole picture: the font is recoloured once, at load time.
void recolourBlack(Sprite& sprite, ColourRef colour) {
    SDL_Surface* surface = sprite.surface();
    if (!surface) return;
    pixels::SurfaceLock lock(surface);
    if (!lock.ok()) return;
    const uint32_t replacement = pixels::mapColour(surface, colour);
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            if (pixels::unmapColour(surface, pixels::readValue(surface, x, y)) == kBlack)
                pixels::writeValue(surface, x, y, replacement);
        }
    }
}

}  // namespace

BitmapFont::~BitmapFont() { delete sprite_; }

void BitmapFont::load(Display* display, const std::string& path, int glyphWidth, int glyphHeight,
                      ColourRef colour) {
    delete sprite_;
    glyphWidth_ = glyphWidth;
    glyphHeight_ = glyphHeight;
    sprite_ = new Sprite(display, path, 0, 0, kGlyphCount * glyphWidth, glyphHeight, kColourKey);
    // Each glyph ends where the next begins: at glyph width 8, code 65 spans x from 520 up to 528.
    for (int c = 0; c < kGlyphCount; ++c)
        glyphs_[c] = Rect{c * glyphWidth, 0, c * glyphWidth + glyphWidth, glyphHeight};
    if (colour != kBlack) recolourBlack(*sprite_, colour);
    runs_.clear();
    for (int c = 0; c < kGlyphCount; ++c) {
        runStart_[c] = uint32_t(runs_.size());
        pixels::opaqueRuns(sprite_->surface(), glyphs_[c], runs_);
    }
    // Codes without a glyph start at the end of runs_, so their run count is zero. Entry 128 also
    // closes glyph 127, and the loop includes 256 so that even code 255 has an entry after it.
    for (int c = kGlyphCount; c <= kCodeCount; ++c) runStart_[c] = uint32_t(runs_.size());
}

void BitmapFont::drawText(const char* text, Sprite* target, int x, int y) const {
    if (!text || !target || !sprite_) return;
    for (int i = 0; text[i] != '\0'; ++i) {
        // Plain char may be signed: byte 0xE9 could become a negative index, but as 233 it is
        // skipped below.
        const unsigned char code = static_cast<unsigned char>(text[i]);
        if (code == kSpace || code >= kGlyphCount) continue;
        target->drawRuns(sprite_, glyphs_[code], x + i * advance(), y,
                         runs_.data() + runStart_[code], runStart_[code + 1] - runStart_[code]);
    }
}

void BitmapFont::drawTextOnDisplay(const char* text, Display* display, int x, int y) const {
    if (!text || !display || !sprite_) return;
    for (int i = 0; text[i] != '\0'; ++i) {
        const unsigned char code = static_cast<unsigned char>(text[i]);
        if (code == kSpace || code >= kGlyphCount) continue;
        // The position comes from i, so a skipped character still takes up its room: with an
        // advance of 9, the third one lands at x + 18.
        display->drawRuns(sprite_, glyphs_[code], x + i * advance(), y,
                          runs_.data() + runStart_[code], runStart_[code + 1] - runStart_[code]);
    }
}
