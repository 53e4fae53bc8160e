// The start screen's way into online play: HOST, JOIN and FIND, labelled
// buttons always drawn at the bottom, under the map list, so that the rest of
// the start screen is drawn as before. While one is in use a panel at the
// bottom left says what it does.
//
// HOST: the next map chosen from the list is hosted (on hostPort) instead of
// played; the panel names the map under the pointer, the port and the name
// the host will play as. Clicking HOST again cancels. JOIN: a text field for
// the address, holding the last address given to CONNECT (a saved option);
// Enter connects, Esc cancels, Backspace deletes. FIND (and SERVERS on the
// console): a search of the local network, whose matches the panel lists; a
// click on one joins it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/match_finder.h"
#include "gfx/rect.h"
#include "net/protocol.h"

class Display;
class BitmapFont;

namespace net {

class NetMenu {
public:
    static constexpr int kHostX = 296;
    static constexpr int kJoinX = 374;
    static constexpr int kFindX = 452;
    static constexpr int kButtonY = 571;
    static constexpr size_t kMaxAddressLength = 40;
    // The panel: its left, right and bottom edges, and its rows.
    static constexpr int kPanelLeft = 8;
    static constexpr int kPanelRight = 272;
    static constexpr int kPanelBottom = 560;
    static constexpr int kPanelRow = 12;
    static constexpr int kPanelPadding = 6;
    static constexpr size_t kPanelColumns = 32;

    // The fonts: the buttons' labels, the panel's text and the match under
    // the pointer; `highlightedMap`: the list's entry under the pointer.
    struct Fonts {
        const BitmapFont* label = nullptr;
        const BitmapFont* text = nullptr;
        const BitmapFont* highlight = nullptr;
    };
    void draw(Display* display, const Fonts& fonts, const std::string& highlightedMap, int x,
              int y) const;
    // A click on the start screen at (x, y); true when the menu used it.
    bool click(int x, int y);
    // A typed character with no Game; true when the address field used it.
    bool charInput(uint32_t ch);
    // The map list's choice: true when it was hosted rather than played.
    bool mapChosen(const std::string& mapFile);

    // SERVERS and FIND: a search of the local network, whose answers the
    // passes take (`poll`) and the panel lists.
    bool find();
    void poll();
    const MatchFinder& finder() const { return finder_; }
    bool listingMatches() const { return listingMatches_; }

    bool choosingHostMap() const { return choosingHostMap_; }
    bool editingAddress() const { return editingAddress_; }
    const std::string& address() const { return address_; }
    void reset();

    // The panel's lines as drawn now, and the area of each (the rows of found
    // matches are the ones a click joins).
    std::vector<std::string> panelLines(const std::string& highlightedMap) const;
    Rect panelRow(size_t row, size_t rows) const;

    // The port HOST listens on (the default port; 0 takes any free port).
    uint16_t hostPort = kDefaultPort;

private:
    // The first panel row that lists a found match.
    static constexpr size_t kFirstMatchRow = 1;
    void closeAll();

    bool choosingHostMap_ = false;
    bool editingAddress_ = false;
    bool listingMatches_ = false;
    std::string address_;
    MatchFinder finder_;
};

}  // namespace net
