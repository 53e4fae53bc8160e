// The frame reader of the match record (demo files carry these frames) on
// arbitrary bytes: it must refuse or accept without reading past the end,
// and every frame it accepts must pack again into bytes that read back to
// the same frame (buttons, events, slot changes, settings and mouse aims).
#include <cstddef>
#include <cstdint>

#include "record/match_record.h"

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
        if (!again.next(g) || !(frames[i] == g)) __builtin_trap();
    }
    if (!again.atEnd()) __builtin_trap();
    return 0;
}
