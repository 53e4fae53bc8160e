// The line a player types a chat message into during an online match: the
// chat key (CHAT, T by default) opens it at the bottom of the match, typed
// printable characters go into it, Backspace takes the last one back, Enter
// hands the text over to be said and Esc drops it. While it is open the
// match's keys do not act.
#pragma once

#include <cstdint>
#include <string>

class BitmapFont;
class Display;

class ChatLine {
public:
    // The most characters the line holds: as many as one chat message.
    static constexpr size_t kMaxChars = 120;

    // What a key did to the line.
    enum class KeyResult { Ignored, Taken, Send };

    bool isOpen() const { return open_; }
    const std::string& text() const { return text_; }
    // Opens an empty line; the character of the key that opened it, when it
    // arrives next, is not typed into it.
    void open(uint32_t openingKey);
    void close();
    // A key while the line is open: Enter (Send, the line closes and text()
    // keeps what was typed until the next open), Esc (closes it), Backspace;
    // every other key is Taken so that the match does not see it.
    KeyResult keyDown(uint32_t key);
    // A typed character: printable ASCII only, while there is room.
    void charInput(uint32_t ch);
    // The line at the bottom of the screen, its end in view when it is longer
    // than the screen is wide.
    void draw(Display* display, const BitmapFont& font) const;

private:
    bool open_ = false;
    uint32_t skipChar_ = 0;
    std::string text_;
};
