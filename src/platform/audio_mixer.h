// The arithmetic of the SDL backend's audio callback, apart from any device
// so that it can be tested: voices are added into a 32-bit accumulator, which
// is then saturated into signed 16-bit output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// One play position over interleaved signed 16-bit frames.
struct MixVoice {
    const int16_t* frames = nullptr;
    size_t frameCount = 0;
    size_t position = 0;  // next frame to play
    bool playing = false;
    bool looping = false;
};

// Adds up to `frames` frames of the voice into `accumulator` (frames x
// channels values) and advances it. A voice played once stops at the end of
// its sample and is back at the start; a looping voice wraps. A voice with an
// empty sample stops at once.
void mixVoice(MixVoice& voice, int32_t* accumulator, size_t frames, int channels);

// out[i] = accumulator[i] clamped to -32768..32767.
void saturate(const int32_t* accumulator, int16_t* out, size_t count);

}  // namespace platform
