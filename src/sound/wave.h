// WAVE data: the RIFF chunk walker and the table of WAVE resources compiled
// into the program.
#pragma once

#include <cstddef>
#include <cstdint>

struct WaveData {
    const uint8_t* format = nullptr;  // the "fmt " chunk's data
    uint32_t formatSize = 0;
    const uint8_t* samples = nullptr;  // the "data" chunk's data
    uint32_t sampleBytes = 0;
    // Decoded from the format chunk.
    uint16_t formatTag = 0;  // 1 for PCM
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint16_t bitsPerSample = 0;
};

// Walks the chunks of a RIFF/WAVE image of `size` bytes. Every chunk size is
// checked against the bytes there are: false when a tag is wrong, a chunk runs
// past the data, "fmt " is under 14 bytes, or "fmt " or "data" is missing.
// Only what the sound layer plays is accepted: PCM at 8 or 16 bits, mono or
// stereo. On success the pointers lie inside `bytes`.
bool parseWave(const uint8_t* bytes, size_t size, WaveData& out);

// The WAVE resource of that name ("9MM", "MANHIT", ...), compiled from
// resources/sounds/<NAME>.wav; false when there is none.
bool findWaveResource(const char* name, const uint8_t*& bytes, size_t& size);
