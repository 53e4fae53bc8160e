// The start screen's way into online play: HOST and JOIN buttons at the
// bottom, right of the middle, shown only while the pointer is over the strip
// they sit in (or one of them is in use), so that the start screen is drawn
// exactly as before until a player goes looking there.
//
// HOST: the next map chosen from the list is hosted (HOST MAP on the default
// port) instead of played; clicking HOST again cancels. JOIN: a text field
// for the address, holding the last address given to CONNECT; Enter connects,
// Esc cancels, Backspace deletes.
#pragma once

#include <cstdint>
#include <string>

#include "app/match_finder.h"
#include "net/protocol.h"

class Display;
class BitmapFont;

namespace net {

class NetMenu {
public:
    static constexpr int kHostX = 600;
    static constexpr int kJoinX = 690;
    static constexpr int kButtonY = 571;
    // The pointer over this strip shows the buttons.
    static constexpr int kStripLeft = 590;
    static constexpr int kStripRight = 754;  // exclusive
    static constexpr int kStripTop = 561;
    static constexpr size_t kMaxAddressLength = 40;

    bool shown(int x, int y) const;
    void draw(Display* display, const BitmapFont* font, int x, int y) const;
    // A click on the start screen at (x, y); true when the menu used it.
    bool click(int x, int y);
    // A typed character with no Game; true when the address field used it.
    bool charInput(uint32_t ch);
    // The map list's choice: true when it was hosted rather than played.
    bool mapChosen(const std::string& mapFile);

    // SERVERS and FIND: a search of the local network, whose answers the
    // passes take (`poll`) and the start screen lists.
    bool find();
    void poll();
    const MatchFinder& finder() const { return finder_; }

    bool choosingHostMap() const { return choosingHostMap_; }
    bool editingAddress() const { return editingAddress_; }
    const std::string& address() const { return address_; }
    void reset();

    // The port HOST listens on (the default port; 0 takes any free port).
    uint16_t hostPort = kDefaultPort;

private:
    bool choosingHostMap_ = false;
    bool editingAddress_ = false;
    std::string address_;
    MatchFinder finder_;
};

}  // namespace net
