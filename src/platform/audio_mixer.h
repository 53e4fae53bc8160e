// The arithmetic of the SDL backend's audio callback, apart from any device
// so that it can be tested: voices are added into a 32-bit accumulator, which
// the Limiter then brings into signed 16-bit output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A voice's gain on each side of a stereo device, in 1/kUnityGain steps:
// kUnityGain leaves the recording as it is.
constexpr int kUnityGain = 4096;
struct VoiceGains {
    int left = kUnityGain;
    int right = kUnityGain;
    bool unity() const { return left == kUnityGain && right == kUnityGain; }
};

// One play position over interleaved signed 16-bit frames.
struct MixVoice {
    const int16_t* frames = nullptr;
    size_t frameCount = 0;
    size_t position = 0;  // next frame to play
    bool playing = false;
    bool looping = false;
    VoiceGains gains;
};

// The full level of a recording, and the master volume the device starts at.
constexpr int kFullVolume = 100;

// Adds up to `frames` frames of the voice into `accumulator` (frames x
// channels values) and advances it. Each value is scaled by volume / 100
// (0 to 100, truncated toward zero; 100 adds the recording unchanged). A
// voice played once stops at the end of its sample and is back at the start;
// a looping voice wraps. A voice with an empty sample stops at once.
// Gains other than unity then scale the first channel by gains.left and the
// second by gains.right (a mono device takes their mean), truncated toward
// zero; at unity the arithmetic is the plain one above, value for value.
void mixVoice(MixVoice& voice, int32_t* accumulator, size_t frames, int channels,
              int volume = kFullVolume);

// The volume the device's callback mixes every voice at, 0 to 100 (values
// outside are clamped). Set from the game's thread, read by the audio thread.
void setMasterVolume(int volume);
int masterVolume();

// out[i] = accumulator[i] clamped to -32768..32767.
void saturate(const int32_t* accumulator, int16_t* out, size_t count);

// Turns the mixed sum into 16-bit output without the hard clipping that makes
// overlapping loud voices (eight UZI shots) crackle. While the sum fits, the
// gain is 1 and every value comes out exactly as mixed, so one voice alone is
// never altered. When overlapping voices add up past full scale, the gain
// falls along a short ramp that ends at the loudest frame (looking ahead
// within the block) and recovers slowly once the sum fits again. The state
// carries over from one block to the next; a peak right at the start of a
// block, after a quiet one, is met by an immediate drop.
class Limiter {
public:
    explicit Limiter(int sampleRate = 22050);

    // Processes `frames` frames of `channels` interleaved values.
    void process(const int32_t* accumulator, int16_t* out, size_t frames, int channels);
    float gain() const { return gain_; }

private:
    float gain_ = 1.0f;
    float attackStep_;              // largest fall of the gain per frame on a ramp
    float releaseStep_;             // rise of the gain per frame on the way back to 1
    std::vector<float> frameGain_;  // the block's gains, reused between blocks
};

}  // namespace platform
