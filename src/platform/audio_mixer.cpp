#include "platform/audio_mixer.h"

#include <algorithm>

namespace platform {

void mixVoice(MixVoice& voice, int32_t* accumulator, size_t frames, int channels) {
    if (!voice.playing) return;
    if (!voice.frames || voice.frameCount == 0) {
        voice.playing = false;
        voice.position = 0;
        return;
    }
    const size_t width = size_t(channels);
    size_t done = 0;
    while (done < frames && voice.playing) {
        const size_t count = std::min(frames - done, voice.frameCount - voice.position);
        const int16_t* src = voice.frames + voice.position * width;
        int32_t* dst = accumulator + done * width;
        for (size_t i = 0; i < count * width; ++i) dst[i] += src[i];
        done += count;
        voice.position += count;
        if (voice.position >= voice.frameCount) {
            voice.position = 0;
            if (!voice.looping) voice.playing = false;
        }
    }
}

void saturate(const int32_t* accumulator, int16_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = int16_t(std::clamp<int32_t>(accumulator[i], INT16_MIN, INT16_MAX));
}

}  // namespace platform
