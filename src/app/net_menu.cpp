#include "app/net_menu.h"

#include <cctype>

#include "app/application.h"
#include "app/online_match.h"
#include "console/console.h"
#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "platform/platform.h"
#include "ui/button.h"

namespace net {

namespace {

constexpr int kPromptX = 440;
constexpr int kPromptY = 550;
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kEnter = 13;
constexpr uint32_t kEscape = 27;

Button makeButton(const char* label, int x) {
    Button b;
    b.setLabel(label);
    b.setPosition(x, NetMenu::kButtonY);
    return b;
}

}  // namespace

bool NetMenu::shown(int x, int y) const {
    return choosingHostMap_ || editingAddress_ ||
           (x >= kStripLeft && x < kStripRight && y >= kStripTop);
}

void NetMenu::draw(Display* display, const BitmapFont* font, int x, int y) const {
    if (!display || !shown(x, y)) return;
    makeButton("HOST", kHostX).draw(display);
    makeButton("JOIN", kJoinX).draw(display);
    if (!font) return;
    if (choosingHostMap_)
        font->drawTextOnDisplay("CHOOSE A MAP TO HOST", display, kPromptX, kPromptY);
    if (editingAddress_) {
        const std::string line = "ADDRESS: " + address_ + "_";
        font->drawTextOnDisplay(line.c_str(), display, kPromptX, kPromptY);
    }
}

bool NetMenu::click(int x, int y) {
    if (!shown(x, y)) return false;
    if (makeButton("HOST", kHostX).contains(x, y)) {
        choosingHostMap_ = !choosingHostMap_;
        editingAddress_ = false;
        return true;
    }
    if (makeButton("JOIN", kJoinX).contains(x, y)) {
        editingAddress_ = !editingAddress_;
        choosingHostMap_ = false;
        if (editingAddress_) address_ = g_lastAddress.substr(0, kMaxAddressLength);
        return true;
    }
    return false;
}

bool NetMenu::charInput(uint32_t ch) {
    if (!editingAddress_) return false;
    if (ch == kEscape) {
        editingAddress_ = false;
    } else if (ch == kBackspace) {
        if (!address_.empty()) address_.pop_back();
    } else if (ch == kEnter) {
        editingAddress_ = false;
        if (!address_.empty()) {
            if (OnlineMatch* m = OnlineMatch::connect(address_)) theApp().startOnline(m);
        }
    } else if (ch > 32 && ch < 127 && address_.size() < kMaxAddressLength) {
        address_ += char(std::toupper(int(ch)));
    }
    return true;
}

bool NetMenu::mapChosen(const std::string& mapFile) {
    if (!choosingHostMap_) return false;
    choosingHostMap_ = false;
    if (OnlineMatch* m = OnlineMatch::host(mapFile, hostPort)) theApp().startOnline(m);
    return true;
}

bool NetMenu::find() { return finder_.start(g_hostLocal != 0, platform::clockMs()); }

void NetMenu::poll() { finder_.poll(platform::clockMs()); }

void NetMenu::reset() {
    finder_.reset();
    choosingHostMap_ = false;
    editingAddress_ = false;
    address_.clear();
}

}  // namespace net
