#include "ui/button.h"

#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "media/assets.h"
#include "platform/platform.h"
#include "ui/plate.h"
#include "ui/widget_style.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kLabelOffsetX = 21;
constexpr int kLabelOffsetY = 3;
// The console font's advance per character, which the clickable area assumes.
constexpr int kLabelAdvance = 8;
// How far a styled button's panel reaches beyond its clickable area.
constexpr int kPanelMargin = 3;

}  // namespace

bool Button::contains(int px, int py) const {
    const int right = x_ + kLabelOffsetX + kLabelAdvance * int(label_.size());
    return px >= x_ && px <= right && py >= y_ && py <= y_ + kIconSize;
}

// True whenever the point is inside, also for a button without an action.
bool Button::click(int px, int py) const {
    if (!contains(px, py)) return false;
    if (onClick_) onClick_();
    return true;
}

void Button::draw(Display* display) const {
    if (!display) return;
    int mx = 0;
    int my = 0;
    platform::cursorPosition(mx, my);
    if (style_) {
        drawStyled(display, contains(mx, my));
        return;
    }
    if (plated_) drawPlate(display, buttonPlate(x_, y_, int(label_.size())));
    const Sprite* icon = contains(mx, my) ? assets::buttonIn : assets::buttonOut;
    if (icon) display->draw(icon, x_, y_, true);
    if (font_)
        font_->drawTextOnDisplay(label_.c_str(), display, x_ + kLabelOffsetX, y_ + kLabelOffsetY);
}

// A panel a little larger than the clickable area, its rim lit under the
// pointer, the icon and the label in the style's light text.
void Button::drawStyled(Display* display, bool pointed) const {
    const WidgetStyle& st = *style_;
    const int right = x_ + kLabelOffsetX + kLabelAdvance * int(label_.size());
    const Rect box{x_ - kPanelMargin, y_ - kPanelMargin, right + kPanelMargin,
                   y_ + kIconSize + kPanelMargin};
    display->fillRect(box, pointed ? st.accent : st.edge);
    display->fillRect(Rect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, st.panel);
    const Sprite* icon = pointed ? assets::buttonIn : assets::buttonOut;
    if (icon) display->draw(icon, x_, y_, true);
    const BitmapFont* font = pointed && st.hoverText ? st.hoverText : st.text;
    if (font)
        font->drawTextOnDisplay(label_.c_str(), display, x_ + kLabelOffsetX, y_ + kLabelOffsetY);
}
