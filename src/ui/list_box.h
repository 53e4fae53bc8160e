// A scrolling column of texts with a highlight bar under the mouse.
#pragma once

#include <string>
#include <vector>

class BitmapFont;
class Display;
class Sprite;
struct WidgetStyle;

class ListBox {
public:
    using SelectAction = void (*)(std::string text);

    ListBox() = default;
    ~ListBox();
    // The destructor deletes both sprites, so a copied box would delete them a second time.
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    void setListSprite(Display* display, const std::string& path, int width, int height);
    void setSelectionSprite(Display* display, const std::string& path, int width, int height);
    void setFont(BitmapFont* font) { font_ = font; }
    // Drawn in a style (not owned) in place of the pictures, or as always
    // with none; rows and clicks stand where they always do.
    void setStyle(const WidgetStyle* style) { style_ = style; }
    void setSelectCallback(SelectAction action) { onSelect_ = action; }
    void addItem(const std::string& text);
    void scrollUp();
    void scrollDown();
    void draw(Display* display, int bx, int by);
    bool click(int bx, int by);
    // For a box drawn at (bx, by): the item under the mouse (as click finds
    // it), or -1.
    int itemAt(int bx, int by) const;
    // The item whose bar draw shows, or -1 when it shows none (the mouse is
    // outside the box).
    int highlighted(int bx, int by) const;

    const std::vector<std::string>& items() const { return items_; }
    int top() const { return top_; }
    int hover() const { return hover_; }
    int visibleRows() const { return visibleRows_; }

private:
    Sprite* selectionSprite_ = nullptr;
    Sprite* listSprite_ = nullptr;
    BitmapFont* font_ = nullptr;
    const WidgetStyle* style_ = nullptr;
    std::vector<std::string> items_;
    int top_ = 0;
    int visibleRows_ = 25;
    // An item index, not a screen row, so it stays with its text when the list scrolls.
    int hover_ = 0;
    SelectAction onSelect_ = nullptr;
};
