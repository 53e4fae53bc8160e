// What the editor's controls and its marks share: the edit bar's place on the
// screen, the grid a Ctrl-drag snaps to, and the pointer and Ctrl as the
// editor reads them.
#pragma once

#include "base/virtual_keys.h"
#include "game/game.h"
#include "game/machine_input.h"

// The edit bar's screen area (exclusive bounds) and its slots.
constexpr int kBarLeft = 150, kBarRight = 650, kBarTop = 575, kBarBottom = 595;
constexpr int kSlotX = 155, kSlotSpacing = 18;
constexpr int kSlotCount = 9;

constexpr int kSnap = 16;

// Down to a multiple of 16 by the truncating remainder: a negative value
// moves towards zero.
inline int snapToGrid(int v) { return v - v % kSnap; }

inline bool ctrlHeld(const MachineInput& m) { return m.key(platform::VK_CONTROL); }

inline IntPoint pointerOnScreen(const MachineInput& m) {
    IntPoint p;
    m.cursor(p.x, p.y);
    return p;
}
