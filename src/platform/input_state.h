// The seam's input rules, written once for every backend.
//
// Messages: a first-in first-out queue the main loop peeks at and takes one
// message from per pass; the quit message may go ahead of the rest. Keys: per
// polled virtual-key code, the query reads true when the key is held now or
// was pressed since the previous query of that key, and the query clears the
// pressed bit. The keyboard answers through the key map (key_map.h: the
// physical key bound to the polled one); a game controller holds the polled
// keys themselves. A backend feeds this from its device events; the headless
// backend from the test.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/platform.h"

namespace platform {

// The largest rectangle of the 800x600 picture's aspect inside an area of
// width x height (both at least 1), centred: the presenter shows the picture
// there, with black bars beside or above it.
struct Letterbox {
    int x = 0, y = 0, w = 0, h = 0;
};
Letterbox letterbox(int width, int height);
// A pointer at (wx, wy) in a window of width x height, in display
// coordinates: the letterbox's offset taken off, scaled to 800x600, and
// clamped to 0..799, 0..599 (a pointer on a bar reads as the nearest edge).
void windowToDisplay(int wx, int wy, int width, int height, int& x, int& y);

// Where a held key comes from; each source holds and releases its own keys.
enum class KeySource { Keyboard, Controller };

class InputState {
public:
    static constexpr uint32_t kKeyCount = 256;

    // Messages.
    void queue(MessageKind kind, uint32_t code = 0, uint32_t modifiers = 0);
    // Puts the message ahead of every waiting one.
    void queueFirst(MessageKind kind, uint32_t code = 0);
    bool peek() const { return !messages_.empty(); }
    bool take(Message& out);
    size_t queued() const { return messages_.size(); }
    void clearMessages() { messages_.clear(); }

    // A key going down in a source marks it pressed as well (when it was not
    // held there already); going up releases it in that source only. Codes
    // of 0 and from kKeyCount up are ignored.
    void setHeld(KeySource source, uint32_t vk, bool down);
    // Holds or releases without marking the key pressed.
    void setHeldQuietly(KeySource source, uint32_t vk, bool down);
    // Marks the keyboard key pressed since the last query, without holding it.
    void markPressed(uint32_t vk);
    bool isHeld(KeySource source, uint32_t vk) const;
    // The KeyModifier bits of the keyboard's modifier keys held now.
    uint32_t heldModifiers() const;
    // The key-state query: held by a source, or pressed since the previous
    // query of this key; clears the pressed bit.
    bool query(uint32_t vk);
    void releaseSource(KeySource source);
    void releaseAll();

private:
    static constexpr size_t kSourceCount = 2;
    static bool valid(uint32_t vk) { return vk != 0 && vk < kKeyCount; }

    std::deque<Message> messages_;
    std::bitset<kKeyCount> held_[kSourceCount];
    std::bitset<kKeyCount> pressed_[kSourceCount];
};

}  // namespace platform
