/*
 * Turns clicks, typed characters and map choices on the start screen into hosting, joining or
 * searching for an online match, and draws the buttons and the panel that reflect it. Three flags
 * hold the mode, and closeAll() runs before one is set, so at most one is on. panelLines() derives
 * the text from those flags, and draw() and click() both place rows through panelRow(), so what is
 * seen is what is hit. A match that OnlineMatch manages to create is handed to the Application
 * through startOnline().
 */
#include "app/net_menu.h"

#include <cctype>

#include "app/application.h"
#include "app/online_match.h"
#include "console/console.h"
#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "platform/platform.h"
#include "ui/button.h"
#include "ui/plate.h"

namespace net {

namespace {

constexpr uint32_t kBackspace = 8;
constexpr uint32_t kEnter = 13;
constexpr uint32_t kEscape = 27;
const char* const kHostLabel = "HOST";
const char* const kJoinLabel = "JOIN";
const char* const kFindLabel = "FIND";

// Buttons are rebuilt for each draw and each hit test from the same constants, so none is kept
// between calls.
Button makeButton(const char* label, int x, const BitmapFont* font) {
    Button b;
    b.setLabel(label);
    b.setPosition(x, NetMenu::kButtonY);
    b.setPlated(true);
    b.setFont(font);
    return b;
}

// The end of a line too long for the panel (an address being typed).
std::string lastColumns(const std::string& text) {
    // With 40 characters typed and the cursor mark added there are 41, so the first 9 drop out and
    // the cursor stays visible.
    return text.size() <= NetMenu::kPanelColumns
               ? text
               : text.substr(text.size() - NetMenu::kPanelColumns);
}

std::string firstColumns(const std::string& text) { return text.substr(0, NetMenu::kPanelColumns); }

// A found match as the panel lists it: where, then what.
std::string matchRow(const DiscoverySearch::Found& f) {
    return firstColumns(f.address + ":" + std::to_string(f.match.port) + " " + f.match.map + " " +
                        std::to_string(f.match.players) + "/" + std::to_string(f.match.places));
}

}  // namespace

std::vector<std::string> NetMenu::panelLines(const std::string& highlightedMap) const {
    if (choosingHostMap_) {
        const std::string map =
            highlightedMap.empty() ? std::string("THE MAP YOU CLICK") : highlightedMap;
        const std::string port =
            hostPort == 0 ? std::string("ANY FREE PORT") : "PORT " + std::to_string(hostPort);
        return {"HOST " + firstColumns(map), "ON " + port,
                firstColumns("AS " +
                             (g_playerName.empty() ? std::string(kDefaultName) : g_playerName))};
    }
    if (editingAddress_) return {"JOIN THE MATCH AT", lastColumns(address_ + "_")};
    if (listingMatches_) {
        // The order matters: an empty result means no matches only once the search has ended.
        if (finder_.searching()) return {"LOOKING FOR MATCHES..."};
        if (finder_.found().empty()) return {"NO MATCHES FOUND"};
        std::vector<std::string> lines = {"CLICK A MATCH TO JOIN IT"};
        for (const DiscoverySearch::Found& f : finder_.found()) lines.push_back(matchRow(f));
        return lines;
    }
    return {};
}

// Rows stack upwards from a fixed bottom edge, so a row's place depends on the total. With 3 rows,
// row 0 starts at 560 - 6 - 36 = 518 and row 2 ends at 554.
Rect NetMenu::panelRow(size_t row, size_t rows) const {
    const int top = kPanelBottom - kPanelPadding - int(rows) * kPanelRow + int(row) * kPanelRow;
    return Rect{kPanelLeft + kPanelPadding, top, kPanelRight - kPanelPadding, top + kPanelRow};
}

void NetMenu::draw(Display* display, const Fonts& fonts, const std::string& highlightedMap, int x,
                   int y) const {
    if (!display) return;
    makeButton(kHostLabel, kHostX, fonts.label).draw(display);
    makeButton(kJoinLabel, kJoinX, fonts.label).draw(display);
    makeButton(kFindLabel, kFindX, fonts.label).draw(display);
    const std::vector<std::string> lines = panelLines(highlightedMap);
    if (lines.empty() || !fonts.text) return;
    const Rect first = panelRow(0, lines.size());
    drawPanel(display, Rect{kPanelLeft, first.top - kPanelPadding, kPanelRight, kPanelBottom});
    const bool matches = listingMatches_ && !finder_.searching() && !finder_.found().empty();
    for (size_t i = 0; i < lines.size(); ++i) {
        const Rect r = panelRow(i, lines.size());
        // The heading never lights up, and the right and bottom edges are exclusive, so a pointer
        // on a shared edge belongs to one row.
        const bool under = matches && i >= kFirstMatchRow && x >= r.left && x < r.right &&
                           y >= r.top && y < r.bottom;
        const BitmapFont* font = under && fonts.highlight ? fonts.highlight : fonts.text;
        font->drawTextOnDisplay(lines[i].c_str(), display, r.left, r.top + 2);
    }
}

void NetMenu::closeAll() {
    choosingHostMap_ = false;
    editingAddress_ = false;
    listingMatches_ = false;
}

bool NetMenu::click(int x, int y) {
    if (makeButton(kHostLabel, kHostX, nullptr).contains(x, y)) {
        // Read before closeAll() clears it, otherwise a second click could not cancel.
        const bool was = choosingHostMap_;
        closeAll();
        choosingHostMap_ = !was;
        return true;
    }
    if (makeButton(kJoinLabel, kJoinX, nullptr).contains(x, y)) {
        const bool was = editingAddress_;
        closeAll();
        editingAddress_ = !was;
        // Cut here as well, since the remembered address may be longer than the field allows.
        if (editingAddress_) address_ = g_lastAddress.substr(0, kMaxAddressLength);
        return true;
    }
    if (makeButton(kFindLabel, kFindX, nullptr).contains(x, y)) {
        // Only a finished list is closed by FIND; a click during a search calls find() again.
        if (listingMatches_ && !finder_.searching()) {
            listingMatches_ = false;
            return true;
        }
        find();
        return true;
    }
    if (!listingMatches_ || finder_.searching()) return false;
    const std::vector<DiscoverySearch::Found> found = finder_.found();
    // Must equal the line count panelLines() gives, heading included, or the hit areas shift
    // against the drawn rows.
    const size_t rows = found.size() + kFirstMatchRow;
    for (size_t i = 0; i < found.size(); ++i) {
        const Rect r = panelRow(i + kFirstMatchRow, rows);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        listingMatches_ = false;
        // Built from the found entry, because the drawn row may have been cut to the panel's
        // width.
        const std::string where = found[i].address + ":" + std::to_string(found[i].match.port);
        if (OnlineMatch* m = OnlineMatch::connect(where)) theApp().startOnline(m);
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
        // Only codes 33 to 126 get here, so spaces are dropped; 'a' is stored as 'A'.
        address_ += char(std::toupper(int(ch)));
    }
    // While the field is open it uses up even the characters it ignores.
    return true;
}

bool NetMenu::mapChosen(const std::string& mapFile) {
    if (!choosingHostMap_) return false;
    choosingHostMap_ = false;
    // A failed host() has reported why and still counts as used, so the map is not played offline
    // instead.
    if (OnlineMatch* m = OnlineMatch::host(mapFile, hostPort)) theApp().startOnline(m);
    return true;
}

bool NetMenu::find() {
    closeAll();
    listingMatches_ = finder_.start(g_hostLocal != 0, platform::clockMs());
    return listingMatches_;
}

void NetMenu::poll() { finder_.poll(platform::clockMs()); }

// Leaves hostPort as it was set.
void NetMenu::reset() {
    finder_.reset();
    closeAll();
    address_.clear();
}

}  // namespace net
