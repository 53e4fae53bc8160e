#include "platform/audio_mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform {

namespace {

// The gain ramps down over at most this long before a peak, and climbs back
// from any reduction to 1 over this long.
constexpr float kLimiterAttackMs = 2.0f;
constexpr float kLimiterReleaseMs = 150.0f;
// The rate the game's recordings have, for a limiter told no usable rate.
constexpr int kFallbackSampleRate = 22050;

// The largest gain at which value still fits signed 16 bits.
float fittingGain(int32_t value) {
    if (value > INT16_MAX) return float(INT16_MAX) / float(value);
    if (value < INT16_MIN) return float(INT16_MIN) / float(value);
    return 1.0f;
}

float stepPerFrame(float ms, int sampleRate) {
    const float frames = ms * float(sampleRate > 0 ? sampleRate : kFallbackSampleRate) / 1000.0f;
    return 1.0f / std::max(frames, 1.0f);
}

std::atomic<int> g_masterVolume{kFullVolume};

// The gain of channel `c` of `channels`, clamped to 0..4 x unity.
int64_t channelGain(const VoiceGains& g, size_t c, size_t channels) {
    const int left = std::clamp(g.left, 0, 4 * kUnityGain);
    const int right = std::clamp(g.right, 0, 4 * kUnityGain);
    if (channels < 2) return (int64_t(left) + right) / 2;
    if (c == 0) return left;
    if (c == 1) return right;
    return (int64_t(left) + right) / 2;
}

}  // namespace

void setMasterVolume(int volume) { g_masterVolume.store(std::clamp(volume, 0, kFullVolume)); }

int masterVolume() { return g_masterVolume.load(); }

void mixVoice(MixVoice& voice, int32_t* accumulator, size_t frames, int channels, int volume) {
    if (!voice.playing) return;
    if (!voice.frames || voice.frameCount == 0) {
        voice.playing = false;
        voice.position = 0;
        return;
    }
    const size_t width = size_t(channels);
    const int32_t level = std::clamp(volume, 0, kFullVolume);
    size_t done = 0;
    while (done < frames && voice.playing) {
        const size_t count = std::min(frames - done, voice.frameCount - voice.position);
        const int16_t* src = voice.frames + voice.position * width;
        int32_t* dst = accumulator + done * width;
        if (!voice.gains.unity()) {
            for (size_t f = 0; f < count; ++f)
                for (size_t c = 0; c < width; ++c) {
                    const size_t i = f * width + c;
                    const int64_t scaled = int64_t(src[i]) * level *
                                           channelGain(voice.gains, c, width) /
                                           (int64_t(kFullVolume) * kUnityGain);
                    dst[i] += int32_t(scaled);
                }
        } else if (level == kFullVolume) {
            for (size_t i = 0; i < count * width; ++i) dst[i] += src[i];
        } else {
            for (size_t i = 0; i < count * width; ++i)
                dst[i] += int32_t(src[i]) * level / kFullVolume;
        }
        done += count;
        voice.position += count;
        if (voice.position >= voice.frameCount) {
            voice.position = 0;
            if (!voice.looping) voice.playing = false;
        }
    }
}

void saturate(const int32_t* accumulator, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = int16_t(std::clamp<int32_t>(accumulator[i], INT16_MIN, INT16_MAX));
}

Limiter::Limiter(int sampleRate)
    : attackStep_(stepPerFrame(kLimiterAttackMs, sampleRate)),
      releaseStep_(stepPerFrame(kLimiterReleaseMs, sampleRate)) {}

void Limiter::process(const int32_t* accumulator, int16_t* out, size_t frames, int channels) {
    const size_t width = size_t(channels);
    frameGain_.resize(frames);
    // Backwards: the gain each frame needs so that it and the frames after
    // it fit, falling no faster than the attack ramp allows.
    float ahead = 1.0f;
    for (size_t f = frames; f-- > 0;) {
        float need = 1.0f;
        for (size_t c = 0; c < width; ++c)
            need = std::min(need, fittingGain(accumulator[f * width + c]));
        ahead = std::min(need, ahead + attackStep_);
        frameGain_[f] = ahead;
    }
    // Forwards: follow that ceiling, rising back towards 1 slowly.
    for (size_t f = 0; f < frames; ++f) {
        gain_ = std::min(frameGain_[f], gain_ + releaseStep_);
        const int32_t* in = accumulator + f * width;
        int16_t* to = out + f * width;
        if (gain_ >= 1.0f) {
            gain_ = 1.0f;
            saturate(in, to, width);
            continue;
        }
        for (size_t c = 0; c < width; ++c) {
            const long scaled = std::lround(double(in[c]) * double(gain_));
            to[c] = int16_t(std::clamp<long>(scaled, INT16_MIN, INT16_MAX));
        }
    }
}

}  // namespace platform
