#include "sound/sound_effect.h"

#include "sound/wave.h"

namespace {

bool g_soundDeviceOpen = false;
bool g_soundsMuted = false;

constexpr platform::SampleId kNoSample = -1;
constexpr platform::VoiceId kNoVoice = -1;

}  // namespace

// Opening an open device keeps it: the effects made on it stay valid.
bool createSoundDevice() {
    if (!g_soundDeviceOpen) g_soundDeviceOpen = platform::backend().openAudio();
    return g_soundDeviceOpen;
}

bool soundDeviceReady() { return g_soundDeviceOpen; }

// Every effect must be destroyed first: their samples and voices belong to
// the device.
void closeSoundDevice() {
    if (!g_soundDeviceOpen) return;
    platform::backend().closeAudio();
    g_soundDeviceOpen = false;
}

SoundEffect* SoundEffect::create(const char* resourceName, int voiceCount) {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (!findWaveResource(resourceName, bytes, size)) return nullptr;
    return createFromWave(bytes, size, voiceCount);
}

SoundEffect* SoundEffect::createFromWave(const uint8_t* bytes, size_t size, int voiceCount) {
    if (!g_soundDeviceOpen) return nullptr;
    WaveData wave;
    if (!parseWave(bytes, size, wave)) return nullptr;

    // Only whole sample frames reach the device; a recording without one
    // has nothing to play.
    const uint32_t frameBytes = uint32_t(wave.channels) * (wave.bitsPerSample / 8u);
    const uint32_t playableBytes = wave.sampleBytes - wave.sampleBytes % frameBytes;
    if (playableBytes == 0) return nullptr;

    platform::SampleFormat format;
    format.channels = wave.channels;
    format.bitsPerSample = wave.bitsPerSample;
    format.samplesPerSecond = int(wave.samplesPerSecond);

    const platform::Backend& audio = platform::backend();
    SoundEffect* effect = new SoundEffect;
    effect->sample_ = audio.createSample(wave.samples, playableBytes, format);
    if (effect->sample_ == kNoSample) {
        destroy(effect);
        return nullptr;
    }
    const int count = voiceCount < 1 ? 1 : voiceCount;
    effect->voices_.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const platform::VoiceId voice = audio.createVoice(effect->sample_);
        if (voice == kNoVoice) {
            destroy(effect);
            return nullptr;
        }
        effect->voices_.push_back(voice);
    }
    return effect;
}

void SoundEffect::destroy(SoundEffect* effect) { delete effect; }

SoundEffect::~SoundEffect() {
    const platform::Backend& audio = platform::backend();
    for (platform::VoiceId voice : voices_) audio.destroyVoice(voice);
    if (sample_ != kNoSample) audio.destroySample(sample_);
}

// The current voice when it is free. When it is busy, a one-voice effect
// gives none; otherwise the next voice in turn is taken over, stopped and
// rewound if it still plays. The index moves only past a busy voice.
platform::VoiceId SoundEffect::chooseFreeVoice() {
    if (voices_.empty()) return kNoVoice;
    const platform::Backend& audio = platform::backend();
    if (!audio.isVoicePlaying(voices_[size_t(currentVoice_)]))
        return voices_[size_t(currentVoice_)];
    if (voices_.size() == 1) return kNoVoice;

    currentVoice_ = (currentVoice_ + 1) % voiceCount();
    const platform::VoiceId voice = voices_[size_t(currentVoice_)];
    if (audio.isVoicePlaying(voice)) audio.stopVoice(voice);
    return voice;
}

void SoundEffect::setMuted(bool muted) { g_soundsMuted = muted; }
bool SoundEffect::muted() { return g_soundsMuted; }

namespace {

// A voice taken over keeps no gains of the sound it played before.
bool startVoice(platform::VoiceId voice, bool looping, const platform::VoiceGains& gains) {
    if (voice == kNoVoice) return false;
    const platform::Backend& audio = platform::backend();
    if (audio.setVoiceGains) audio.setVoiceGains(voice, gains.left, gains.right);
    return audio.playVoice(voice, looping);
}

}  // namespace

bool SoundEffect::play(SoundEffect* effect) { return play(effect, platform::VoiceGains{}); }

bool SoundEffect::play(SoundEffect* effect, const platform::VoiceGains& gains) {
    if (!effect || g_soundsMuted) return false;
    return startVoice(effect->chooseFreeVoice(), false, gains);
}

bool SoundEffect::playLooping(SoundEffect* effect) {
    if (!effect || g_soundsMuted || effect->voiceCount() != 1) return false;
    return startVoice(effect->chooseFreeVoice(), true, platform::VoiceGains{});
}

bool SoundEffect::playLooping(SoundEffect* effect, const platform::VoiceGains& gains) {
    if (!effect || g_soundsMuted || effect->voiceCount() != 1) return false;
    const platform::VoiceId voice = effect->voices_[0];
    const platform::Backend& audio = platform::backend();
    if (!audio.isVoicePlaying(voice)) return startVoice(voice, true, gains);
    if (audio.setVoiceGains) audio.setVoiceGains(voice, gains.left, gains.right);
    return true;
}

bool SoundEffect::stop(SoundEffect* effect) {
    if (!effect) return false;
    for (platform::VoiceId voice : effect->voices_) platform::backend().stopVoice(voice);
    return true;
}
