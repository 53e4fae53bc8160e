// The console's picture and slide, the input line and the log.
#include "console/console.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "gfx/display.h"
#include "gfx/sprite.h"
#include "platform/platform.h"

namespace {

// The picture's nominal size: the part of the background file the console
// uses, and the geometry it keeps when that file could not be read.
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 350;
// print() and report() cut a message to 255 characters; addLine() has no such limit.
constexpr int kMessageBufferSize = 256;
constexpr uint32_t kBackQuote = 0x60;
constexpr uint32_t kTilde = 0x7E;
constexpr uint32_t kBackspace = 0x08;
constexpr uint32_t kTab = 0x09;

// The first range holds the digits as well. Space is left out because onKeyDown() adds it, and the
// back quote (0x60) because it opens and closes the console.
bool isTypedPunctuation(uint32_t ch) {
    return (ch >= 0x21 && ch <= 0x40) || (ch >= 0x5B && ch <= 0x5F);
}

bool isLetter(uint32_t ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// A missing picture has size 0; the console then keeps the nominal geometry,
// so that the slide still ends and the input keeps a sensible limit.
int pictureWidth(const Sprite* background) {
    return background && background->width() > 0 ? background->width() : kPictureWidth;
}

int pictureHeight(const Sprite* background) {
    return background && background->height() > 0 ? background->height() : kPictureHeight;
}

}  // namespace

// Starting the clock here keeps the first draw() from seeing a huge time step.
Console::Console(Display* display) : display_(display), lastTime_(int32_t(platform::clockMs())) {}

// The two sprites belong to the console; the display does not and must outlive its use here.
Console::~Console() {
    delete canvas_;
    delete background_;
}

void Console::loadBackground(const std::string& path) {
    delete background_;
    delete canvas_;
    background_ = new Sprite(display_, path, 0, 0, kPictureWidth, kPictureHeight, kColourKey);
    // The canvas starts as a copy of the picture, not as a second read and
    // conversion of the file; it is empty when the picture is.
    canvas_ = new Sprite(display_, background_->width(), background_->height());
    canvas_->draw(background_, 0, 0, false);
    dirty_ = true;
}

// The 1 taken off leaves room for the ">" prompt. With 800 pixels, a margin of 4 and an advance of
// 8 this gives 792 / 8 - 1 = 98. An advance of 0 is raised to 1 to avoid dividing by zero.
unsigned Console::maxInputLength() const {
    const int advance = std::max(1, font_.glyphWidth() + font_.spacing());
    const int length = (pictureWidth(background_) - 2 * margin_) / advance - 1;
    return unsigned(std::max(0, length));
}

// slideOffset_ runs from minus the picture's height (hidden) to 0 (fully down); draw() moves it
// and settles the state.
void Console::open() {
    if (state_ == Opening || state_ == Open) return;
    slideOffset_ = -float(pictureHeight(background_));
    state_ = Opening;
    lastTime_ = int32_t(platform::clockMs());
}

// The half-typed line is thrown away, while the log and its scroll position stay.
void Console::close() {
    if (state_ == Closing || state_ == Closed) return;
    slideOffset_ = 0.0f;
    state_ = Closing;
    lastTime_ = int32_t(platform::clockMs());
    input_.clear();
    lastTabCandidates_ = 0;
    dirty_ = true;
}

bool Console::onChar(uint32_t ch) {
    if (ch == kBackQuote || ch == kTilde) {
        if (state_ == Closed)
            open();
        else if (state_ == Open)
            close();
        // Taken even in mid-slide, where it changes nothing, so the character never lands in the
        // input line.
        return true;
    }
    if (state_ != Open && state_ != Opening) return false;

    bool taken = false;
    if (ch == kTab) {
        // Completion works on what is shown, so only in the settled console.
        if (state_ == Open) {
            completeInput();
            taken = true;
        }
    } else {
        // Any character but Tab breaks the run of Tabs that makes completeInput() list its
        // candidates.
        lastTabCandidates_ = 0;
        if (isLetter(ch)) {
            // Letters are stored in capitals, which completeInput() relies on when it compares
            // with "GET" and "SET".
            if (input_.size() < maxInputLength()) input_ += char(std::toupper(int(ch)));
            taken = true;
        } else if (isTypedPunctuation(ch)) {
            if (input_.size() < maxInputLength()) input_ += char(ch);
            taken = true;
        } else if (ch == kBackspace) {
            if (!input_.empty()) input_.pop_back();
            taken = true;
        }
    }
    dirty_ = true;
    return taken;
}

bool Console::onKeyDown(uint32_t vk) {
    if (state_ != Open) return false;

    bool taken = false;
    switch (vk) {
        case platform::VK_UP:
            // scroll_ is the number, counted from 1, of the log line shown lowest. Keeping it
            // within 1 to log_.size() keeps the indexing in recompose() in range.
            if (scroll_ > 1) --scroll_;
            taken = true;
            break;
        case platform::VK_DOWN:
            if (scroll_ < int32_t(log_.size())) ++scroll_;
            taken = true;
            break;
        case platform::VK_SPACE:
            // Spaces are not held to maxInputLength.
            input_ += ' ';
            lastTabCandidates_ = 0;
            taken = true;
            break;
        case platform::VK_RETURN:
            if (!input_.empty()) {
                // Echoed before it runs, so that the command's output follows it in the log.
                addLine(">" + input_);
                // A copy, so the text being run stays whole if a command changes input_, as
                // close() does.
                const std::string line = input_;
                execute(line);
            }
            input_.clear();
            lastTabCandidates_ = 0;
            taken = true;
            break;
        default: break;
    }
    dirty_ = true;
    return taken;
}

// Redraws the canvas from scratch: picture, input line, then log lines upwards from scroll_ until
// one would start above the top. With height 350 and glyphs 12 high, the input is at y 334, the
// lowest log line at 320 and the next at 306.
void Console::recompose() {
    dirty_ = false;
    if (!canvas_) return;
    const int height = pictureHeight(background_);
    const int fh = font_.glyphHeight();
    canvas_->draw(background_, 0, 0, false);
    font_.drawText((">" + input_).c_str(), canvas_, margin_, height - margin_ - fh);

    const int bottomLineY = height - margin_ - 2 * fh - lineSpacing_;
    const int pitch = fh + lineSpacing_;
    for (int32_t n = scroll_; n >= 1; --n) {
        const int y = bottomLineY - (scroll_ - n) * pitch;
        if (y < 0) break;
        font_.drawText(log_[size_t(n - 1)].c_str(), canvas_, margin_, y);
    }
}

void Console::draw() {
    const uint32_t now = platform::clockMs();
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
    // is 32.
    const float dt = float(now - uint32_t(lastTime_));
    lastTime_ = int32_t(now);

    if (dirty_ && !log_.empty()) recompose();

    const int width = pictureWidth(background_);
    const float height = float(pictureHeight(background_));
    // The speed grows with the distance from the open position, so opening slows down and closing
    // speeds up. At height 350 and 16 ms a step is 1.45 * 16 = 23.2 pixels when hidden and 0.45 *
    // 16 = 7.2 near the end. Without slideSpeed_ a close would never leave offset 0.
    const float step = ((-slideOffset_) / height + slideSpeed_) * dt;
    switch (state_) {
        case Closed: return;
        case Open: break;
        case Opening:
            slideOffset_ += step;
            if (slideOffset_ >= 0.0f) {
                slideOffset_ = 0.0f;
                state_ = Open;
            }
            break;
        case Closing:
            slideOffset_ -= step;
            if (slideOffset_ <= -height) {
                slideOffset_ = -height;
                state_ = Closed;
                return;
            }
            break;
    }

    // Checked only after the slide has moved, so the state also settles without a display.
    if (!display_) return;
    if (state_ == Open) {
        display_->draw(canvas_, 0, 0, true);
        return;
    }
    // At offset -100 and height 350 this covers rows 100 to 350, drawn from the top of the
    // display, so the picture's lower edge comes in first.
    const Rect rows{0, int(-slideOffset_), width, int(height)};
    display_->draw(canvas_, 0, 0, true, &rows);
}

void Console::addLine(const std::string& text) {
    // With output off the line is dropped altogether, from the log as well as from standard
    // output.
    if (!outputEnabled_) return;
    log_.push_back(text);
    copyToStandardOutput(text);
    // A new line brings the view back to the end of the log, even if the user had scrolled up.
    scroll_ = int32_t(log_.size());
    dirty_ = true;
}

void Console::copyToStandardOutput(const std::string& text) {
    if (standardOutputBroken_) return;
    // Flushed line by line so that a reader at the other end gets each one at once; the chain
    // stops at the first failure.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                         std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    if (!written) {
        standardOutputBroken_ = true;
        std::clearerr(stdout);
    }
}

// The text is a printf format, so a string that may hold a percent sign goes through "%s" or
// addLine().
void Console::print(const char* format, ...) {
    static char buffer[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    addLine(buffer);
}

void Console::report(const char* format, ...) {
    static char buffer[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    addLine(buffer);
}

// Tab: completes the word being typed, a command word in the first position
// or a variable name after GET or SET. Several candidates complete to their
// common prefix; a second Tab in a row lists them.
void Console::completeInput() {
    if (input_.find('"') != std::string::npos) return;  // quoted words: no guessing
    // For "SET FRAG" the word starts at 4, prefix is "FRAG" and before holds just "SET".
    const size_t wordStart = input_.rfind(' ') == std::string::npos ? 0 : input_.rfind(' ') + 1;
    const std::string prefix = input_.substr(wordStart);
    const std::vector<std::string> before = tokenize(input_.substr(0, wordStart));

    std::vector<std::string> candidates;
    auto offer = [&](const std::string& word) {
        if (word.compare(0, prefix.size(), prefix) != 0) return;
        // Commands may share a first word with different patterns; it is offered once.
        if (std::find(candidates.begin(), candidates.end(), word) == candidates.end())
            candidates.push_back(word);
    };
    if (before.empty()) {
        for (const ConsoleCommand& command : commands_)
            if (!command.pattern.empty() && command.pattern[0][0] != '%') offer(command.pattern[0]);
    } else if (before.size() == 1 && (before[0] == "GET" || before[0] == "SET")) {
        for (const ConsoleVariable& variable : variables_) offer(variable.name());
    }
    if (candidates.empty()) {
        lastTabCandidates_ = 0;
        return;
    }

    // Shrinks the first candidate to what all of them share: "VOLUME" and "VOICE" leave "VO".
    std::string completed = candidates[0];
    for (const std::string& candidate : candidates) {
        size_t common = 0;
        while (common < completed.size() && common < candidate.size() &&
               completed[common] == candidate[common])
            ++common;
        completed.resize(common);
    }
    const bool unique = candidates.size() == 1;
    if (wordStart + completed.size() <= maxInputLength()) {
        input_ = input_.substr(0, wordStart) + completed + (unique ? " " : "");
    }

    // Lists only when this Tab could add nothing and the one before it also found several
    // candidates.
    if (!unique && completed == prefix && lastTabCandidates_ > 1) {
        for (const std::string& candidate : candidates) print("  %s", candidate.c_str());
    }
    // Set last, since the test above needs the count from the previous Tab.
    lastTabCandidates_ = int(candidates.size());
}
