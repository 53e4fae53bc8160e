#include "sound/wave.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

// The table the build generates from resources/sounds/<NAME>.wav, ended by a
// row whose name is nullptr.
struct EmbeddedWave {
    const char* name;
    const uint8_t* bytes;
    size_t size;
};
extern const EmbeddedWave kEmbeddedWaves[];

namespace {

constexpr size_t kRiffHeaderBytes = 12;    // "RIFF", length, "WAVE"
constexpr size_t kChunkHeaderBytes = 8;    // identifier, size
constexpr size_t kRiffLengthBase = 8;      // the RIFF length counts from here
constexpr uint32_t kMinFormatBytes = 14;   // the WAVEFORMAT record
constexpr uint32_t kBitsFieldOffset = 14;  // wBitsPerSample, when the record has it
constexpr uint32_t kBitsFieldEnd = 16;
constexpr uint16_t kFormatPcm = 1;

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool hasTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The fields of a WAVEFORMAT record of at least kMinFormatBytes. A 14-byte
// record has no bits field; its sample size then follows from the block
// alignment, as for any PCM data.
void decodeFormat(WaveData& wave) {
    const uint8_t* f = wave.format;
    wave.formatTag = read16(f);
    wave.channels = read16(f + 2);
    wave.samplesPerSecond = read32(f + 4);
    const uint16_t blockAlign = read16(f + 12);
    if (wave.formatSize >= kBitsFieldEnd) {
        wave.bitsPerSample = read16(f + kBitsFieldOffset);
    } else {
        wave.bitsPerSample = wave.channels ? uint16_t(blockAlign * 8 / wave.channels) : 0;
    }
}

// What the sound layer can play: PCM, 8 or 16 bits, mono or stereo.
bool isPlayable(const WaveData& wave) {
    return wave.formatTag == kFormatPcm && (wave.bitsPerSample == 8 || wave.bitsPerSample == 16) &&
           (wave.channels == 1 || wave.channels == 2) && wave.samplesPerSecond > 0;
}

}  // namespace

bool parseWave(const uint8_t* bytes, size_t size, WaveData& out) {
    out = WaveData{};
    if (!bytes || size < kRiffHeaderBytes || !hasTag(bytes, "RIFF") || !hasTag(bytes + 8, "WAVE"))
        return false;

    // 64-bit offsets: no declared size can wrap them around.
    const uint64_t end = std::min<uint64_t>(kRiffLengthBase + uint64_t(read32(bytes + 4)), size);
    WaveData wave;
    for (uint64_t at = kRiffHeaderBytes; at < end;) {
        if (at + kChunkHeaderBytes > size) break;
        const uint8_t* chunk = bytes + at;
        const uint32_t chunkSize = read32(chunk + 4);
        const uint64_t body = at + kChunkHeaderBytes;
        if (body + chunkSize > size) break;

        // An empty "data" chunk counts as no data until the format is known:
        // a later "data" chunk may still take its place.
        bool found = false;
        if (hasTag(chunk, "fmt ") && !wave.format) {
            if (chunkSize < kMinFormatBytes) return false;
            wave.format = bytes + body;
            wave.formatSize = chunkSize;
            decodeFormat(wave);
            found = wave.samples && wave.sampleBytes > 0;
        } else if (hasTag(chunk, "data") && (!wave.samples || wave.sampleBytes == 0)) {
            wave.samples = bytes + body;
            wave.sampleBytes = chunkSize;
            found = wave.format != nullptr;
        }
        if (found) {
            if (!isPlayable(wave)) return false;
            out = wave;
            return true;
        }
        at = body + chunkSize + (chunkSize & 1u);
    }
    return false;
}

bool findWaveResource(const char* name, const uint8_t*& bytes, size_t& size) {
    if (!name) return false;
    // Resource names match without regard to case, as the program's
    // resources always have.
    for (const EmbeddedWave* w = kEmbeddedWaves; w->name; ++w) {
        if (strcasecmp(w->name, name) == 0) {
            bytes = w->bytes;
            size = w->size;
            return true;
        }
    }
    return false;
}
