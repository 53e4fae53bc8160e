// Feeds arbitrary bytes to the WAVE chunk walker. Whatever it accepts must
// point inside the input and describe a format the sound layer can play.
#include <cstddef>
#include <cstdint>

#include "sound/wave.h"

namespace {

bool liesInside(const uint8_t* p, uint32_t bytes, const uint8_t* data, size_t size) {
    return p >= data && p <= data + size && bytes <= size_t(data + size - p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveData wave;
    if (!parseWave(data, size, wave)) return 0;
    if (!liesInside(wave.format, wave.formatSize, data, size) || wave.formatSize < 14 ||
        !liesInside(wave.samples, wave.sampleBytes, data, size))
        __builtin_trap();
    if (wave.formatTag != 1 || (wave.channels != 1 && wave.channels != 2) ||
        (wave.bitsPerSample != 8 && wave.bitsPerSample != 16) || wave.samplesPerSecond == 0)
        __builtin_trap();
    return 0;
}
