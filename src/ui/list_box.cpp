/*
 * Draws a scrolling column of text rows, from pictures or in a widget style, and finds the row
 * under the mouse. Drawing, clicking and the highlight query each read the cursor afresh and build
 * the same row geometry from the box position passed in, so a caller must give all of them the
 * same position. Drawing also updates the remembered hover row, which the highlight query only
 * reads; clicking ignores it and tests the rows themselves.
 */
#include "ui/list_box.h"

#include <algorithm>

#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "platform/platform.h"
#include "ui/widget_style.h"

namespace {

constexpr int kTextInsetX = 5;
constexpr int kFirstRowY = 8;
constexpr int kRowGap = 3;
constexpr int kBarAboveText = 2;

// Where the rows are for a box drawn at (bx, by). The mouse must be strictly
// inside the box, and over a row's text height: the gaps belong to no row.
struct RowGeometry {
    int bx, by, width, height, glyphHeight, top;

    // With a glyph height of 12 the rows stand 15 apart: for top = 4, item 4 is at by + 8 and item
    // 6 at by + 8 + 2 * 15 = by + 38.
    int textY(int i) const { return by + kFirstRowY + (i - top) * (glyphHeight + kRowGap); }
    bool inside(int mx, int my) const {
        return mx > bx && mx < bx + width && my > by && my < by + height;
    }
    bool over(int i, int mx, int my) const {
        const int ty = textY(i);
        // Both ends count, so a glyph height of 12 covers 13 pixel lines and leaves 2 of the 15 to
        // the gap.
        return inside(mx, my) && my >= ty && my <= ty + glyphHeight;
    }
};

// Without a list sprite the width and height are 0 and inside is never true, so no row can be hit.
// The sprite sets the box size in a style too, although it is not drawn there.
RowGeometry geometryOf(const Sprite* list, const BitmapFont* font, int bx, int by, int top) {
    return RowGeometry{
        bx, by, list ? list->width() : 0, list ? list->height() : 0, font ? font->glyphHeight() : 0,
        top};
}

}  // namespace

ListBox::~ListBox() {
    delete selectionSprite_;
    delete listSprite_;
}

void ListBox::setListSprite(Display* display, const std::string& path, int width, int height) {
    delete listSprite_;
    listSprite_ = new Sprite(display, path, 0, 0, width, height, kColourKey);
}

void ListBox::setSelectionSprite(Display* display, const std::string& path, int width, int height) {
    delete selectionSprite_;
    selectionSprite_ = new Sprite(display, path, 0, 0, width, height, kColourKey);
}

void ListBox::addItem(const std::string& text) {
    items_.push_back(text);
    // The first item becomes the remembered row again, whatever was lit before; the scroll
    // position stays.
    hover_ = 0;
}

void ListBox::scrollUp() {
    if (top_ > 0) --top_;
}

void ListBox::scrollDown() {
    // Stops once the last item is in view: 30 items with 25 visible rows let top_ reach 5, and a
    // list that fits never scrolls.
    if (top_ + visibleRows_ < int(items_.size())) ++top_;
}

namespace {

// The list in a style: a panel with a rim, each row's text, and under the
// pointer a lit bar with an accent stripe; `hover` follows as in draw.
void drawStyled(Display* display, const WidgetStyle& st, const RowGeometry& rows,
                const std::vector<std::string>& items, int top, int visibleRows, int& hover, int mx,
                int my) {
    display->fillRect(Rect{rows.bx, rows.by, rows.bx + rows.width, rows.by + rows.height}, st.edge);
    display->fillRect(Rect{rows.bx + 1, rows.by + 1, rows.bx + rows.width - 1,
                           rows.by + rows.height - 1},
                      st.panel);
    const int last = std::min(top + visibleRows, int(items.size()));
    for (int i = top; i < last; ++i) {
        const int ty = rows.textY(i);
        // The remembered row stays lit while the mouse is in a gap, so the bar does not vanish
        // between rows. Outside the box nothing is lit, but hover keeps its value.
        const bool lit = rows.inside(mx, my) && (rows.over(i, mx, my) || hover == i);
        if (lit) {
            hover = i;
            // The bar is filled before the text is drawn, or it would cover the row.
            display->fillRect(Rect{rows.bx + 3, ty - kBarAboveText, rows.bx + rows.width - 3,
                                   ty + rows.glyphHeight + kBarAboveText},
                              st.hoverBar);
            display->fillRect(Rect{rows.bx + 3, ty - kBarAboveText, rows.bx + 6,
                                   ty + rows.glyphHeight + kBarAboveText},
                              st.accent);
        }
        const BitmapFont* font = lit && st.hoverText ? st.hoverText : st.text;
        if (font)
            font->drawTextOnDisplay(items[size_t(i)].c_str(), display, rows.bx + kTextInsetX, ty);
    }
}

}  // namespace

void ListBox::draw(Display* display, int bx, int by) {
    if (!display) return;
    int mx = 0;
    int my = 0;
    platform::cursorPosition(mx, my);
    const RowGeometry rows = geometryOf(listSprite_, font_, bx, by, top_);
    if (style_) {
        drawStyled(display, *style_, rows, items_, top_, visibleRows_, hover_, mx, my);
        return;
    }
    display->draw(listSprite_, bx, by, true);

    const int last = std::min(top_ + visibleRows_, int(items_.size()));
    for (int i = top_; i < last; ++i) {
        const int ty = rows.textY(i);
        if (font_)
            font_->drawTextOnDisplay(items_[size_t(i)].c_str(), display, bx + kTextInsetX, ty);
        if (rows.inside(mx, my) && (rows.over(i, mx, my) || hover_ == i)) {
            hover_ = i;
            // Unlike the styled bar, the picture is drawn after the row's text.
            display->draw(selectionSprite_, bx, ty - kBarAboveText, true);
        }
    }
}

// (bx, by) is where the box is drawn, not the mouse. A hit gives true even when no action is set.
bool ListBox::click(int bx, int by) {
    const int i = itemAt(bx, by);
    if (i < 0) return false;
    // The action takes its string by value, so its text stays valid even if the action changes the
    // list.
    if (onSelect_) onSelect_(items_[size_t(i)]);
    return true;
}

int ListBox::itemAt(int bx, int by) const {
    int mx = 0;
    int my = 0;
    platform::cursorPosition(mx, my);
    const RowGeometry rows = geometryOf(listSprite_, font_, bx, by, top_);
    const int last = std::min(top_ + visibleRows_, int(items_.size()));
    for (int i = top_; i < last; ++i)
        if (rows.over(i, mx, my)) return i;
    return -1;
}

int ListBox::highlighted(int bx, int by) const {
    int mx = 0;
    int my = 0;
    platform::cursorPosition(mx, my);
    const RowGeometry rows = geometryOf(listSprite_, font_, bx, by, top_);
    const int last = std::min(top_ + visibleRows_, int(items_.size()));
    // Scrolling can carry the remembered row out of view, and an empty list has last = 0 with
    // hover_ at 0; both give -1.
    if (!rows.inside(mx, my) || hover_ < top_ || hover_ >= last) return -1;
    return hover_;
}
