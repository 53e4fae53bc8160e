// The frame reader of the match record (demo files carry these frames) on
// arbitrary bytes: it must refuse or accept without reading past the end,
// and every frame it accepts must pack again into bytes that read back to
// the same frame (buttons, events, slot changes, settings and mouse aims).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/match_record.h"

namespace {

bool sameInput(const PlayerInput& a, const PlayerInput& b) {
    return a.buttons == b.buttons && a.eventCount == b.eventCount &&
           std::memcmp(a.events, b.events, a.eventCount) == 0 && a.aiming == b.aiming &&
           (!a.aiming || (a.aimX == b.aimX && a.aimY == b.aimY));
}

bool sameFrame(const FrameRecord& a, const FrameRecord& b) {
    if (a.delta != b.delta || a.settingsChanged != b.settingsChanged) return false;
    if (a.settingsChanged && a.settings != b.settings) return false;
    if (a.slotChangeCount != b.slotChangeCount) return false;
    for (int i = 0; i < a.slotChangeCount; ++i)
        if (a.slotChanges[i].slot != b.slotChanges[i].slot ||
            a.slotChanges[i].kind != b.slotChanges[i].kind)
            return false;
    for (int i = 0; i < kMaxHumans; ++i)
        if (!sameInput(a.input[i], b.input[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FrameReader reader(data, size);
    FrameLog repacked;
    FrameRecord frames[64];
    size_t count = 0;
    FrameRecord f;
    while (count < 64 && reader.next(f)) {
        frames[count++] = f;
        repacked.append(f);
    }
    FrameReader again(repacked.bytes().data(), repacked.byteSize());
    for (size_t i = 0; i < count; ++i) {
        FrameRecord g;
        if (!again.next(g) || !sameFrame(frames[i], g)) __builtin_trap();
    }
    if (!again.atEnd()) __builtin_trap();
    return 0;
}
