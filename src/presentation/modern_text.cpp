/*
 * Turns a line of text into a colour-keyed sprite and keeps it, so that a repeated line needs no
 * pixel work. Both drawing calls start from inkOf's mask of one byte per pixel: drawOutlinedText
 * has it doubled by scale2x and coloured in makePicture, drawLabel has it coloured at its own size
 * in makeLabel. The first keeps its last picture in g_text, the second a list in g_labels, and
 * resetText empties both.
 */
#include "presentation/modern_text.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "gfx/pixels.h"
#include "gfx/sprite.h"

namespace look {
namespace {

struct TextPicture {
    std::string text;
    const BitmapFont* font = nullptr;
    const Display* display = nullptr;
    uint32_t format = 0;
    std::unique_ptr<Sprite> picture;
};

TextPicture g_text;

// The labels made so far, for one display format; at most kMostLabels, then
// made again from none (a match shows a handful of ranks and names).
struct LabelPicture {
    std::string text;
    const BitmapFont* font = nullptr;
    // Part of the match because the team's colour is painted into the picture.
    int team = 0;
    std::unique_ptr<Sprite> picture;
};
struct LabelPictures {
    const Display* display = nullptr;
    uint32_t format = 0;
    std::vector<LabelPicture> made;
};
constexpr size_t kMostLabels = 64;

LabelPictures g_labels;

// The ink of the text at the font's own size, row by row.
std::vector<uint8_t> inkOf(const BitmapFont& font, const std::string& text, int& w, int& h) {
    const Sprite* glyphs = font.sprite();
    // The size is set even when the font has no glyphs and the mask stays blank.
    w = int(text.size()) * font.advance();
    h = font.glyphHeight();
    std::vector<uint8_t> ink(size_t(w) * size_t(h), 0);
    if (!glyphs || !glyphs->surface()) return ink;
    SDL_Surface* s = glyphs->surface();
    // Mapped into the surface's format and back, the key gets the rounding of a colour stored
    // there, so the comparison below can be exact.
    const ColourRef key = pixels::unmapColour(s, pixels::mapColour(s, glyphs->colourKey()));
    for (size_t i = 0; i < text.size(); ++i) {
        const int code = static_cast<unsigned char>(text[i]);
        // A skipped character leaves its cell blank but still takes one advance, as positions come
        // from i.
        if (code == ' ' || code >= 128) continue;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < font.glyphWidth(); ++x) {
                // Glyphs stand side by side in one row, indexed by character code: at a width of
                // 8, 'A' (65) starts at column 520.
                const ColourRef c = glyphs->getPixel(code * font.glyphWidth() + x, y);
                if (c != key && c != kInvalidColour)
                    ink[size_t(y) * size_t(w) + size_t(int(i) * font.advance() + x)] = 1;
            }
    }
    return ink;
}

// Scale2x: each pixel becomes four, its corners taking a diagonal's ink
// where the two neighbours beside that corner agree and the others do not.
std::vector<uint8_t> scale2x(const std::vector<uint8_t>& ink, int w, int h) {
    auto at = [&](int x, int y) -> uint8_t {
        // Outside the mask counts as blank, so edge pixels need no case of their own.
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return ink[size_t(y) * size_t(w) + size_t(x)];
    };
    std::vector<uint8_t> out(size_t(w) * 2 * size_t(h) * 2, 0);
    const size_t ow = size_t(w) * 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t p = at(x, y), a = at(x, y - 1), b = at(x + 1, y), c = at(x - 1, y),
                          d = at(x, y + 1);
            // Corners run top left, top right, bottom left, bottom right. A blank pixel with ink
            // only above and to the left has a = c = 1 and b = d = 0: e0 becomes ink, the other
            // three stay blank, and the diagonal's step is filled.
            const uint8_t e0 = (c == a && c != d && a != b) ? a : p;
            const uint8_t e1 = (a == b && a != c && b != d) ? b : p;
            const uint8_t e2 = (d == c && d != b && c != a) ? c : p;
            const uint8_t e3 = (b == d && b != a && d != c) ? d : p;
            const size_t o = size_t(y) * 2 * ow + size_t(x) * 2;
            out[o] = e0;
            out[o + 1] = e1;
            out[o + ow] = e2;
            out[o + ow + 1] = e3;
        }
    return out;
}

// The fill changes at half the doubled height: with bh = 16, glyph rows 0 to 7 take kTextFill and
// 8 to 15 kTextWarm. The picture's size must agree with outlinedWidth and outlinedHeight.
std::unique_ptr<Sprite> makePicture(Display* display, const BitmapFont& font,
                                    const std::string& text) {
    int w = 0, h = 0;
    const std::vector<uint8_t> ink = inkOf(font, text, w, h);
    const std::vector<uint8_t> big = scale2x(ink, w, h);
    const int bw = w * kTextScale, bh = h * kTextScale;
    const int pw = bw + 2 * kTextMargin, ph = bh + 2 * kTextMargin + 1;
    auto picture = std::make_unique<Sprite>(display, pw, ph);
    if (picture->empty()) return picture;
    picture->fill(kColourKey);
    auto inked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < bw && y < bh && big[size_t(y) * size_t(bw) + size_t(x)];
    };
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const int gx = x - kTextMargin, gy = y - kTextMargin;
            if (inked(gx, gy)) {
                // Light above, warmer towards the glyphs' feet.
                const ColourRef c = gy * 2 < bh ? kTextFill : kTextWarm;
                picture->setPixel(x, y, c);
                continue;
            }
            bool near = inked(gx, gy - 1);  // the shadow: one row lower
            for (int dy = -kTextMargin + 1; dy < kTextMargin && !near; ++dy)
                for (int dx = -kTextMargin + 1; dx < kTextMargin && !near; ++dx)
                    near = inked(gx + dx, gy + dy);
            if (near) picture->setPixel(x, y, kTextOutline);
        }
    return picture;
}

// The label's picture: the ink in the team's colour, the eight pixels round
// each inked one in the outline's, a one-pixel border for the outline.
std::unique_ptr<Sprite> makeLabel(Display* display, const BitmapFont& font, int team,
                                  const std::string& text) {
    int w = 0, h = 0;
    const std::vector<uint8_t> ink = inkOf(font, text, w, h);
    auto picture = std::make_unique<Sprite>(display, w + 2, h + 2);
    if (picture->empty()) return picture;
    picture->fill(kColourKey);
    auto inked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && ink[size_t(y) * size_t(w) + size_t(x)];
    };
    for (int y = 0; y < h + 2; ++y)
        for (int x = 0; x < w + 2; ++x) {
            // The border shifts the ink by one, so the offsets -2 to 0 below cover the 3 by 3
            // block round ink pixel (x - 1, y - 1).
            if (inked(x - 1, y - 1)) {
                picture->setPixel(x, y, kLabelColour[team]);
                continue;
            }
            bool near = false;
            for (int dy = -2; dy <= 0 && !near; ++dy)
                for (int dx = -2; dx <= 0 && !near; ++dx) near = inked(x + dx, y + dy);
            if (near) picture->setPixel(x, y, kTextOutline);
        }
    return picture;
}

const Sprite& labelPicture(Display* display, const BitmapFont& font, int team,
                           const std::string& text) {
    const uint32_t format = display->pixelFormat();
    LabelPictures& labels = g_labels;
    // Tested before the search, so once 64 pictures are kept the next call starts from none, even
    // for a label already made.
    if (labels.display != display || labels.format != format || labels.made.size() >= kMostLabels)
        labels = LabelPictures{display, format, {}};
    for (const LabelPicture& l : labels.made)
        if (l.font == &font && l.team == team && l.text == text) return *l.picture;
    // The list may move its entries as it grows, but each sprite stays where it is; the returned
    // reference holds until the list is emptied.
    labels.made.push_back(LabelPicture{text, &font, team, makeLabel(display, font, team, text)});
    return *labels.made.back().picture;
}

}  // namespace

void drawLabel(Sprite& canvas, const BitmapFont& font, int team, const std::string& text, int x,
               int y) {
    Display* display = canvas.display();
    // The team indexes kLabelColour, which has three entries.
    if (!display || text.empty() || team < 0 || team > 2) return;
    const Sprite& p = labelPicture(display, font, team, text);
    if (p.empty()) return;
    // The part of the picture that lands on the canvas.
    const Rect on{std::max(0, 1 - x), std::max(0, 1 - y),
                  std::min(p.width(), canvas.width() - x + 1),
                  std::min(p.height(), canvas.height() - y + 1)};
    // The picture starts at x - 1. At x = -3 its first four columns are cut; at x = 95 on a canvas
    // 100 wide, six columns remain, 94 to 99. Nothing is left when the label lies wholly outside.
    if (on.left >= on.right || on.top >= on.bottom) return;
    canvas.draw(&p, x - 1 + on.left, y - 1 + on.top, true, &on);
}

// Ten characters at an advance of 8 give 10 * 8 * 2 + 4 = 164.
int outlinedWidth(const BitmapFont& font, const std::string& text) {
    return int(text.size()) * font.advance() * kTextScale + 2 * kTextMargin;
}

int outlinedHeight(const BitmapFont& font) {
    return font.glyphHeight() * kTextScale + 2 * kTextMargin + 1;
}

void drawOutlinedText(Display* display, const BitmapFont& font, const std::string& text,
                      int centreX, int y) {
    if (!display || text.empty()) return;
    const uint32_t format = display->pixelFormat();
    if (!g_text.picture || g_text.text != text || g_text.font != &font ||
        g_text.display != display || g_text.format != format) {
        g_text.picture = makePicture(display, font, text);
        g_text.text = text;
        g_text.font = &font;
        g_text.display = display;
        g_text.format = format;
    }
    const Sprite& p = *g_text.picture;
    // A line wider than the screen is drawn from its left edge, as much of
    // it as fits.
    int x = centreX - p.width() / 2;
    if (x < 0) x = 0;
    // A picture 900 wide centred at 400 would start at -50; it starts at 0 and its first 800
    // columns are drawn.
    const Rect part{0, 0, std::min(p.width(), 800 - x), p.height()};
    display->draw(&p, x, y, true, &part);
}

// Fonts and displays are matched by address, so a new one at an old address, or a font changed in
// place, would otherwise get the old picture.
void resetText() {
    g_text = TextPicture{};
    g_labels = LabelPictures{};
}

}  // namespace look
