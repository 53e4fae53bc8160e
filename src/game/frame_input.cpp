/*
 * Fills, compares and applies the input that Game steps the world with. Events and slot changes
 * are appended to fixed arrays until those are full, and equality looks only at what a frame uses,
 * so bytes left past a count don't make two frames differ.
 */
#include "game/frame_input.h"

#include <cstring>

#include "game/game.h"

bool PlayerInput::addEvent(uint8_t event) {
    // In a live match Game::playerEvent acts on an event only when this returns true, so a ninth
    // in one frame is neither recorded nor played.
    if (eventCount >= kMaxEventsPerFrame) return false;
    events[eventCount++] = event;
    return true;
}

bool PlayerInput::operator==(const PlayerInput& o) const {
    if (aiming != o.aiming || (aiming && (aimX != o.aimX || aimY != o.aimY))) return false;
    // Capped so that a count above 8 can't make memcmp read past the array.
    const size_t n = eventCount <= kMaxEventsPerFrame ? eventCount : kMaxEventsPerFrame;
    return buttons == o.buttons && eventCount == o.eventCount &&
           std::memcmp(events, o.events, n) == 0;
}

bool FrameRecord::operator==(const FrameRecord& o) const {
    if (delta != o.delta || settingsChanged != o.settingsChanged) return false;
    if (settingsChanged && settings != o.settings) return false;
    if (slotChangeCount != o.slotChangeCount) return false;
    for (int i = 0; i < slotChangeCount && i < kMaxHumans; ++i)
        if (slotChanges[i].slot != o.slotChanges[i].slot ||
            slotChanges[i].kind != o.slotChanges[i].kind)
            return false;
    for (int i = 0; i < kMaxHumans; ++i)
        if (input[i] != o.input[i]) return false;
    return true;
}

MatchSettings MatchSettings::defaults() {
    MatchSettings s;
    s.values[kSettingAi] = 1;
    s.values[kSettingCtf] = 0;
    s.values[kSettingTracers] = 1;
    s.values[kSettingArrow] = 1;
    s.values[kSettingShowRank] = 1;
    s.values[kSettingAutoswitchAmmo] = 0;
    s.values[kSettingAutoswitchPickup] = 1;
    s.values[kSettingMaxClients] = 1;
    s.values[kSettingFragLimit] = 12;
    s.values[kSettingFragsPerCapture] = 2;
    return s;
}

bool MatchSettings::operator==(const MatchSettings& o) const {
    return std::memcmp(values, o.values, sizeof values) == 0;
}

bool FrameRecord::addSlotChange(uint8_t slot, uint8_t kind) {
    if (slotChangeCount >= kMaxHumans) return false;
    slotChanges[slotChangeCount++] = SlotChange{slot, kind};
    return true;
}

// Replaces the whole set; runFrame then caps the frag limit in the world's copy, not the caller's.
void Game::applySettings(const MatchSettings& s) { core.settings = s; }
