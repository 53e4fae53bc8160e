// An audio device without a device: the voices the game plays are mixed on
// request into a buffer, with the same arithmetic as the SDL backend's
// callback (platform::mixVoice, then the Limiter), at its rate and in its
// channels. A video of a demo takes its sound track from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform::capture {

constexpr int kRate = 22050;
constexpr int kChannels = 2;

// Replaces the audio entries of `backend` with the capture device's.
void installInto(Backend& backend);
// Mixes the next `frames` frames of every playing voice into `out`
// (frames x kChannels values) and advances them.
void mix(int16_t* out, size_t frames);
// Forgets every sample and voice.
void reset();

}  // namespace platform::capture
