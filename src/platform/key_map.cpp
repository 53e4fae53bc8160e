/*
 * Keeps one table for the whole process, built as the identity on first use, replaced whole by the
 * setters and read by physicalKey.
 */
#include "platform/key_map.h"

#include <cstddef>

namespace platform {

namespace {

KeyMap& current() {
    static KeyMap map = identityKeyMap();
    return map;
}

}  // namespace

KeyMap identityKeyMap() {
    KeyMap map{};
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(i);
    return map;
}

void setKeyMap(const KeyMap& map) { current() = map; }

void clearKeyMap() { current() = identityKeyMap(); }

uint32_t physicalKey(uint32_t polled) {
    return polled < current().size() ? current()[polled] : polled;
}

}  // namespace platform
