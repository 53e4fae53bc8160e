// The keys as the platform names them: Windows virtual-key codes and the
// modifier bits of a key-down message. Plain values, so that the controls and
// the editor can name keys without reaching the platform that reads them.
#pragma once

#include <cstdint>

namespace platform {

// Windows virtual-key codes the game reads.
enum VirtualKey : uint32_t {
    VK_LBUTTON = 1,  // the left mouse button, as a key the game can poll
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,  // Alt
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,  // Page Up
    VK_NEXT = 34,   // Page Down
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_F1 = 112,
    VK_F2 = 113,
    VK_F5 = 116,
    VK_F9 = 120,
    VK_F11 = 122,
    VK_F12 = 123,
};

// The modifier keys of a key-down message, as bits.
enum KeyModifier : uint32_t {
    kModShift = 1,
    kModCtrl = 2,
    kModAlt = 4,
};

}  // namespace platform
