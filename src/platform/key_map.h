// The key seam's bindings: which physical key stands behind each key the
// game polls.
//
// The game polls virtual-key codes (VK_LEFT, 'S', VK_SPACE ...). A key map
// says, for every polled code, which physical key's state answers the query,
// so that a player can move an action to another key without the game's
// controls knowing. Both backends consult it in their key-state query; the
// identity map (the start state) leaves every key as it is.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// polled virtual-key code -> physical virtual-key code.
using KeyMap = std::array<uint8_t, 256>;

KeyMap identityKeyMap();
void setKeyMap(const KeyMap& map);
void clearKeyMap();  // back to the identity
// The physical key whose state answers a query of `polled`; codes beyond the
// map are their own.
uint32_t physicalKey(uint32_t polled);

}  // namespace platform
