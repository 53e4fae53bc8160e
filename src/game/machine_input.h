// What a Game reads of the machine it runs on: the keys and the pointer (the
// live controls, mouse aim and the editor) and the clock a match starts at.
// The Application hands every Game the platform's; a part that is none reads
// as nothing held, the pointer at 0,0 and the clock at 0.
#pragma once

#include <cstdint>

struct MachineInput {
    uint32_t (*clockMs)() = nullptr;
    bool (*keyState)(uint32_t vk) = nullptr;
    void (*cursorPosition)(int& x, int& y) = nullptr;

    uint32_t clock() const { return clockMs ? clockMs() : 0; }
    // Down now, or pressed since the previous query of that key.
    bool key(uint32_t vk) const { return keyState != nullptr && keyState(vk); }
    void cursor(int& x, int& y) const {
        x = y = 0;
        if (cursorPosition) cursorPosition(x, y);
    }
};
