// The keys, the pointer and the clock of the machine a program runs on. The
// Application polls the live controls and the editor's frame input through
// it; a Game keeps one only for what its key and button messages ask of the
// pointer and for the editor's marks. A part that is none reads as nothing
// held, the pointer at 0,0 and the clock at 0.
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
