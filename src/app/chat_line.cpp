/*
 * Edits and draws a one-line message fed by two streams: keyDown gets the keys, charInput the
 * characters typed with them. open stores its key in skipChar_, and the next character or
 * different key clears it, so at most one character is swallowed. Only open and Esc empty the
 * text, which is how it outlives a send.
 */
#include "app/chat_line.h"

#include <cctype>

#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "platform/platform.h"

namespace {

constexpr int kScreenWidth = 800;
constexpr int kLineBottom = 592;
constexpr int kMargin = 4;
constexpr char kPrompt[] = "SAY: ";
constexpr ColourRef kBackground = makeColour(0x10, 0x10, 0x18);
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kFirstPrintable = 32;
constexpr uint32_t kLastPrintable = 126;

}  // namespace

void ChatLine::open(uint32_t openingKey) {
    open_ = true;
    text_.clear();
    skipChar_ = openingKey;
}

void ChatLine::close() {
    open_ = false;
    skipChar_ = 0;
}

ChatLine::KeyResult ChatLine::keyDown(uint32_t key) {
    if (!open_) return KeyResult::Ignored;
    // Any other key first means the opening key's character is not coming.
    if (key != skipChar_) skipChar_ = 0;
    if (key == platform::VK_RETURN) {
        close();
        return KeyResult::Send;
    }
    if (key == platform::VK_ESCAPE) {
        close();
        text_.clear();
    } else if (key == platform::VK_BACK && !text_.empty()) {
        text_.pop_back();
    }
    return KeyResult::Taken;
}

void ChatLine::charInput(uint32_t ch) {
    if (!open_) return;
    // The key that opened the line types its character too: that one
    // character is the key's, not the message's.
    if (skipChar_ != 0) {
        // For an opening key T (84), a typed t (116) is raised to 84 and swallowed. The ch < 128
        // test keeps a character such as 0x154, whose low byte is also 84, from matching.
        const bool opening = uint32_t(std::toupper(int(ch & 0xFF))) == skipChar_ && ch < 128;
        skipChar_ = 0;
        if (opening) return;
    }
    // Backspace has already shortened the text in keyDown.
    if (ch == kBackspace || ch < kFirstPrintable || ch > kLastPrintable) return;
    if (text_.size() >= kMaxChars) return;
    text_ += char(std::toupper(int(ch)));
}

void ChatLine::draw(Display* display, const BitmapFont& font) const {
    if (!open_ || !display) return;
    const int height = font.glyphHeight() + 2 * kMargin;
    const Rect box{0, kLineBottom - height, kScreenWidth, kLineBottom};
    display->fillRect(box, kBackground);
    std::string shown = kPrompt + text_ + "_";
    const int advance = font.advance() > 0 ? font.advance() : 1;
    // With an advance of 8, 99 characters fit; a full line is 5 + 120 + 1 = 126, so its first 27,
    // prompt included, are cut.
    const size_t fits = size_t((kScreenWidth - 2 * kMargin) / advance);
    if (shown.size() > fits) shown = shown.substr(shown.size() - fits);
    font.drawTextOnDisplay(shown.c_str(), display, kMargin, box.top + kMargin);
}
