// The SDL backend's audio device: samples converted once into the device's
// format at creation, voices mixed and limited in SDL's audio callback.
// Every change of a voice happens under the device lock. Without a device
// every call fails (false or -1).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sdl::audio {

bool open();
void close();
platform::SampleId createSample(const uint8_t* pcm, uint32_t bytes,
                                const platform::SampleFormat& format);
void destroySample(platform::SampleId sample);
platform::VoiceId createVoice(platform::SampleId sample);
void destroyVoice(platform::VoiceId voice);
bool playVoice(platform::VoiceId voice, bool looping);
bool isVoicePlaying(platform::VoiceId voice);
void stopVoice(platform::VoiceId voice);
void setVoiceGains(platform::VoiceId voice, int left, int right);

}  // namespace sdl::audio
