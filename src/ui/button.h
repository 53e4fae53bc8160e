// A 16x16 icon with a text label that runs an action when clicked.
#pragma once

#include <string>

class BitmapFont;
class Display;
struct WidgetStyle;

class Button {
public:
    using Action = void (*)();

    void setLabel(const std::string& label) { label_ = label; }
    void setPosition(int x, int y) {
        x_ = x;
        y_ = y;
    }
    void setCallback(Action action) { onClick_ = action; }
    // A plated button draws the start screen's button plate behind itself,
    // for buttons where the background picture has none.
    void setPlated(bool plated) { plated_ = plated; }
    bool plated() const { return plated_; }
    // The label's font; without one the button draws its icon only. Not owned.
    void setFont(const BitmapFont* font) { font_ = font; }
    // Drawn on a panel in a style (not owned), or as always with none; the
    // clickable area is the same.
    void setStyle(const WidgetStyle* style) { style_ = style; }
    const std::string& label() const { return label_; }
    int x() const { return x_; }
    int y() const { return y_; }

    // (x, y) to (x + 21 + 8 * label length, y + 16), corners included.
    bool contains(int px, int py) const;
    bool click(int px, int py) const;
    void draw(Display* display) const;

private:
    void drawStyled(Display* display, bool pointed) const;
    std::string label_;
    int x_ = 0;
    int y_ = 0;
    Action onClick_ = nullptr;
    bool plated_ = false;
    const BitmapFont* font_ = nullptr;
    const WidgetStyle* style_ = nullptr;
};
