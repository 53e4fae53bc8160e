// Sound effects: one WAVE resource with a fixed number of voices.
//
// A missing effect is none (nullptr); playing or stopping none does nothing.
// Playing picks the current voice when it is free, otherwise moves on to the
// next voice and takes it over; a one-voice effect drops a request while it
// plays. Only one-voice effects loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/platform.h"

// Opens the platform's audio device; false means the game runs silent.
bool createSoundDevice();
bool soundDeviceReady();
void closeSoundDevice();

class SoundEffect {
public:
    // none when the resource is missing or malformed, or there is no device.
    static SoundEffect* create(const char* resourceName, int voiceCount);
    // The same from a WAVE image held by the caller (the sample is copied
    // into the device, so the bytes need not outlive the call).
    static SoundEffect* createFromWave(const uint8_t* bytes, size_t size, int voiceCount);
    static void destroy(SoundEffect* effect);

    static bool play(SoundEffect* effect);
    // The same at the left and right gains given (a voice played without
    // them plays at unity).
    static bool play(SoundEffect* effect, const platform::VoiceGains& gains);
    static bool playLooping(SoundEffect* effect);
    // The same at the gains given; a loop already playing goes on, from now
    // on at them.
    static bool playLooping(SoundEffect* effect, const platform::VoiceGains& gains);
    static bool stop(SoundEffect* effect);
    // While muted, play and playLooping start nothing and give false (a demo
    // that seeks steps its world without a sound); voices already playing go on.
    static void setMuted(bool muted);
    static bool muted();

    int voiceCount() const { return int(voices_.size()); }
    int currentVoice() const { return currentVoice_; }
    platform::VoiceId voice(int i) const { return voices_[size_t(i)]; }

private:
    SoundEffect() = default;
    ~SoundEffect();
    platform::VoiceId chooseFreeVoice();

    platform::SampleId sample_ = -1;
    int currentVoice_ = 0;
    std::vector<platform::VoiceId> voices_;
};
