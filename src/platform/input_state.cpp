/*
 * Collects device input for the game and turns window positions into picture positions. Messages
 * wait in a deque that take empties from the front. Keys live in two bit sets per source: held_
 * follows the key's state, while pressed_ remembers a press until query reads it, so a tap that
 * begins and ends between two queries isn't lost. Incoming key codes pass valid before they index
 * the bit sets.
 */
#include "platform/input_state.h"

#include <algorithm>
#include <cstdint>

#include "platform/key_map.h"

namespace platform {

namespace {
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 600;
}  // namespace

Letterbox letterbox(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    Letterbox r;
    // Cross-multiplying compares the two aspects without fractions, in 64 bits so that the
    // products can't overflow. 1920x1080 gives 1152000 > 864000, so the height limits: h = 1080, w
    // = 1440, x = 240, y = 0.
    if (int64_t(width) * kPictureHeight > int64_t(height) * kPictureWidth) {
        r.h = height;
        r.w = int(int64_t(height) * kPictureWidth / kPictureHeight);
    } else {
        r.w = width;
        r.h = int(int64_t(width) * kPictureHeight / kPictureWidth);
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

void windowToDisplay(int wx, int wy, int width, int height, int& x, int& y) {
    const Letterbox view = letterbox(width, height);
    const int dx = view.w > 0 ? int((int64_t(wx - view.x) * kPictureWidth) / view.w) : 0;
    // A window 1 wide gets a letterbox 1 * 600 / 800 = 0 high; the guard avoids dividing by it.
    const int dy = view.h > 0 ? int((int64_t(wy - view.y) * kPictureHeight) / view.h) : 0;
    x = std::clamp(dx, 0, kPictureWidth - 1);
    y = std::clamp(dy, 0, kPictureHeight - 1);
}

void InputState::queue(MessageKind kind, uint32_t code, uint32_t modifiers) {
    Message m;
    m.kind = kind;
    m.code = code;
    m.modifiers = modifiers;
    messages_.push_back(m);
}

uint32_t InputState::heldModifiers() const {
    uint32_t bits = 0;
    if (isHeld(KeySource::Keyboard, VK_SHIFT)) bits |= kModShift;
    if (isHeld(KeySource::Keyboard, VK_CONTROL)) bits |= kModCtrl;
    if (isHeld(KeySource::Keyboard, VK_MENU)) bits |= kModAlt;
    return bits;
}

void InputState::queueFirst(MessageKind kind, uint32_t code) {
    Message m;
    m.kind = kind;
    m.code = code;
    messages_.push_front(m);
}

bool InputState::take(Message& out) {
    if (messages_.empty()) return false;
    out = messages_.front();
    messages_.pop_front();
    return true;
}

void InputState::setHeld(KeySource source, uint32_t vk, bool down) {
    if (!valid(vk)) return;
    // Must come before held_ changes: a repeated down of a key already held is then no new press.
    if (down && !isHeld(source, vk)) pressed_[size_t(source)][vk] = true;
    setHeldQuietly(source, vk, down);
}

void InputState::setHeldQuietly(KeySource source, uint32_t vk, bool down) {
    if (!valid(vk)) return;
    held_[size_t(source)][vk] = down;
}

void InputState::markPressed(uint32_t vk) {
    if (valid(vk)) pressed_[size_t(KeySource::Keyboard)][vk] = true;
}

bool InputState::isHeld(KeySource source, uint32_t vk) const {
    return valid(vk) && held_[size_t(source)][vk];
}

bool InputState::query(uint32_t vk) {
    if (!valid(vk)) return false;
    // The keyboard answers through the key map; a controller drives the
    // polled keys themselves, whatever the keyboard's bindings.
    const size_t keyboard = size_t(KeySource::Keyboard);
    const size_t controller = size_t(KeySource::Controller);
    const uint32_t key = physicalKey(vk);
    const bool result = held_[keyboard][key] || pressed_[keyboard][key] || held_[controller][vk] ||
                        pressed_[controller][vk];
    pressed_[keyboard][key] = false;
    pressed_[controller][vk] = false;
    return result;
}

// Leaves pressed_ alone, so a press made before the release still reaches the next query.
void InputState::releaseSource(KeySource source) { held_[size_t(source)].reset(); }

void InputState::releaseAll() {
    for (auto& held : held_) held.reset();
    for (auto& pressed : pressed_) pressed.reset();
}

}  // namespace platform
