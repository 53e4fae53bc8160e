/*
 * Plays the game's sounds through one SDL audio device. createSample converts PCM bytes into the
 * device's format, voices play those samples, and SDL calls mixAudio on its own thread to add up
 * the playing voices and pass the sum through the limiter. Sample and voice ids are indexes into
 * the vectors in State, so a destroyed entry is only marked dead and keeps its slot until close;
 * erasing it would shift the ids behind it. The game's calls and the callback share State, which
 * is why they work under AudioLock.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"

namespace sdl::audio {

namespace {

constexpr int kAudioRate = 22050;
constexpr int kAudioChannels = 2;
// At 22050 frames a second, 512 frames last about 23 ms; changes to voices are heard in steps of
// one buffer.
constexpr int kAudioBufferFrames = 512;

// A sample converted into the device format: interleaved signed 16-bit frames.
struct Sample {
    std::vector<int16_t> data;
    size_t frames = 0;
    bool alive = false;
};

struct Voice {
    platform::SampleId sample = -1;
    size_t position = 0;  // in frames
    bool alive = false;
    bool playing = false;
    bool looping = false;
    platform::VoiceGains gains;
};

struct State {
    SDL_AudioDeviceID audioDevice = 0;
    int audioChannels = kAudioChannels;
    int audioRate = kAudioRate;
    // Samples and voices are read by the audio callback: change them only
    // under SDL_LockAudioDevice. Held by pointer so that a new sample never
    // moves the data of the others.
    std::vector<std::unique_ptr<Sample>> samples;
    std::vector<Voice> voices;
    std::vector<int32_t> mixBuffer;         // the callback's own
    platform::Limiter limiter{kAudioRate};  // the callback's own; set up for the device's rate
};

State& state() {
    static State s;
    return s;
}

bool sampleAlive(platform::SampleId id) {
    const State& s = state();
    return id >= 0 && size_t(id) < s.samples.size() && s.samples[size_t(id)]->alive;
}

// SDL's callback: runs on SDL's audio thread while holding the device lock.
void mixAudio(void*, Uint8* stream, int length) {
    State& s = state();
    std::memset(stream, 0, size_t(length));
    const size_t channels = size_t(s.audioChannels);
    // A stereo buffer of 2048 bytes holds 2048 / (2 * 2) = 512 frames.
    const size_t frames = size_t(length) / (sizeof(int16_t) * channels);
    // Voices are summed in 32 bits, as several loud ones together exceed the 16-bit range; the
    // limiter then writes the 16-bit output.
    std::vector<int32_t>& mix = s.mixBuffer;
    mix.assign(frames * channels, 0);
    const int volume = platform::masterVolume();
    for (Voice& v : s.voices) {
        if (!v.alive || !v.playing) continue;
        platform::MixVoice mixed;
        // A voice may outlive its sample. It then goes to the mixer with the default MixVoice data
        // instead of pointing into cleared memory.
        if (sampleAlive(v.sample)) {
            const Sample& sample = *s.samples[size_t(v.sample)];
            mixed.frames = sample.data.data();
            mixed.frameCount = sample.frames;
        }
        mixed.position = v.position;
        mixed.playing = true;
        mixed.looping = v.looping;
        mixed.gains = v.gains;
        platform::mixVoice(mixed, mix.data(), frames, s.audioChannels, volume);
        // Position and playing state are carried back, so the next buffer goes on where this one
        // ended.
        v.position = mixed.position;
        v.playing = mixed.playing;
    }
    s.limiter.process(mix.data(), reinterpret_cast<int16_t*>(stream), frames, s.audioChannels);
}

// Holds the device lock for a scope, keeping the callback out. It remembers the device so that the
// same one is unlocked, and does nothing when none is open. Copying is off because a copy would
// unlock a second time.
class AudioLock {
public:
    AudioLock() : device_(state().audioDevice) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~AudioLock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

// The pointer leads into the voices vector, which may move when createVoice adds to it, so use it
// only while the lock is held.
Voice* findVoice(platform::VoiceId id) {
    State& s = state();
    if (id < 0 || size_t(id) >= s.voices.size() || !s.voices[size_t(id)].alive) return nullptr;
    return &s.voices[size_t(id)];
}

}  // namespace

bool open() {
    State& s = state();
    if (s.audioDevice) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = kAudioChannels;
    want.samples = kAudioBufferFrames;
    want.callback = mixAudio;
    SDL_AudioSpec have;
    // SDL may change the rate and the channel count but not the sample format, so the callback can
    // rely on signed 16-bit output.
    s.audioDevice =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!s.audioDevice) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    s.audioRate = have.freq;
    s.audioChannels = have.channels;
    s.limiter = platform::Limiter(have.freq);
    // The device opens paused. Rate, channels and limiter are set before this line because the
    // callback uses them as soon as it runs.
    SDL_PauseAudioDevice(s.audioDevice, 0);
    return true;
}

void close() {
    State& s = state();
    if (!s.audioDevice) return;
    // Closing the device ends the callback first; only then can samples and voices be cleared
    // without a lock.
    SDL_CloseAudioDevice(s.audioDevice);
    s.audioDevice = 0;
    s.samples.clear();
    s.voices.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

platform::SampleId createSample(const uint8_t* pcm, uint32_t bytes,
                                const platform::SampleFormat& format) {
    State& s = state();
    if (!s.audioDevice || !pcm) return -1;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return -1;
    if (format.channels < 1 || format.channels > 2 || format.samplesPerSecond <= 0) return -1;
    const uint32_t frameBytes = uint32_t(format.channels * format.bitsPerSample / 8);
    // Drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame, leave 8.
    const uint32_t usable = bytes - bytes % frameBytes;

    SDL_AudioCVT cvt;
    const SDL_AudioFormat source = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    if (SDL_BuildAudioCVT(&cvt, source, Uint8(format.channels), format.samplesPerSecond,
                          AUDIO_S16SYS, Uint8(s.audioChannels), s.audioRate) < 0)
        return -1;
    // SDL converts in place, so the buffer must hold the largest intermediate size, len *
    // len_mult, not just the input.
    std::vector<uint8_t> buffer(size_t(usable) * size_t(std::max(cvt.len_mult, 1)) + 16);
    if (usable > 0) std::memcpy(buffer.data(), pcm, usable);
    cvt.buf = buffer.data();
    cvt.len = int(usable);
    // Stays the input size when the source already has the device's format and no conversion runs.
    size_t converted = usable;
    if (cvt.needed && usable > 0) {
        if (SDL_ConvertAudio(&cvt) != 0) return -1;
        converted = size_t(cvt.len_cvt);
    }

    auto sample = std::make_unique<Sample>();
    const size_t deviceFrameBytes = sizeof(int16_t) * size_t(s.audioChannels);
    sample->frames = converted / deviceFrameBytes;
    sample->data.resize(sample->frames * size_t(s.audioChannels));
    if (!sample->data.empty())
        std::memcpy(sample->data.data(), buffer.data(), sample->data.size() * sizeof(int16_t));
    sample->alive = true;

    // Taken only now, so the slow conversion doesn't hold up the callback. The push itself needs
    // it, as the vector may reallocate while the callback reads it.
    AudioLock lock;
    s.samples.push_back(std::move(sample));
    return platform::SampleId(s.samples.size() - 1);
}

void destroySample(platform::SampleId id) {
    State& s = state();
    AudioLock lock;
    if (id < 0 || size_t(id) >= s.samples.size()) return;
    // The lock makes sure that the callback isn't reading the data being cleared. Voices on this
    // sample stay, but playVoice refuses them from now on.
    s.samples[size_t(id)]->alive = false;
    s.samples[size_t(id)]->data.clear();
    s.samples[size_t(id)]->frames = 0;
}

platform::VoiceId createVoice(platform::SampleId sample) {
    State& s = state();
    if (!s.audioDevice) return -1;
    AudioLock lock;
    // Checked under the lock, together with adding the voice.
    if (!sampleAlive(sample)) return -1;
    Voice v;
    v.sample = sample;
    v.alive = true;
    s.voices.push_back(v);
    return platform::VoiceId(s.voices.size() - 1);
}

void destroyVoice(platform::VoiceId id) {
    AudioLock lock;
    if (Voice* v = findVoice(id)) {
        v->alive = false;
        v->playing = false;
    }
}

bool playVoice(platform::VoiceId id, bool looping) {
    AudioLock lock;
    Voice* v = findVoice(id);
    if (!v || !sampleAlive(v->sample)) return false;
    // The position isn't touched, so a voice goes on from where it stands; stopVoice is what
    // rewinds it.
    v->playing = true;
    v->looping = looping;
    return true;
}

void setVoiceGains(platform::VoiceId id, int left, int right) {
    AudioLock lock;
    if (Voice* v = findVoice(id)) v->gains = platform::VoiceGains{left, right};
}

bool isVoicePlaying(platform::VoiceId id) {
    AudioLock lock;
    const Voice* v = findVoice(id);
    return v && v->playing;
}

void stopVoice(platform::VoiceId id) {
    AudioLock lock;
    if (Voice* v = findVoice(id)) {
        v->playing = false;
        v->looping = false;
        v->position = 0;
    }
}

}  // namespace sdl::audio
