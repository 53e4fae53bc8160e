/*
 * Plays voices into a caller's buffer from one static State. createSample converts a recording
 * once to the mixing rate and channels, and voices then refer to it by id. Each mix call lends the
 * state of every playing voice to mixVoice, takes back the new position and passes the sum through
 * the limiter. Ids are indices into the vectors, and destroyed entries keep their slots, so an id
 * is not reused until reset. Samples and voices can be created only after openAudio.
 */
#include "platform/capture_audio.h"

#include <algorithm>
#include <vector>

#include "platform/audio_mixer.h"

namespace platform::capture {

namespace {

struct Sample {
    std::vector<int16_t> data;  // interleaved, kChannels per frame
    bool alive = false;
};

struct Voice {
    SampleId sample = -1;
    // Counted in frames, not in single values.
    size_t position = 0;
    bool alive = false;
    bool playing = false;
    bool looping = false;
    VoiceGains gains;
};

struct State {
    bool open = false;
    std::vector<Sample> samples;
    std::vector<Voice> voices;
    std::vector<int32_t> accumulator;
    Limiter limiter{kRate};
};

State& state() {
    static State s;
    return s;
}

// The pointer goes into the voices vector, so it must not be kept across createVoice or reset.
Voice* findVoice(VoiceId id) {
    State& s = state();
    if (id < 0 || size_t(id) >= s.voices.size() || !s.voices[size_t(id)].alive) return nullptr;
    return &s.voices[size_t(id)];
}

bool sampleAlive(SampleId id) {
    const State& s = state();
    return id >= 0 && size_t(id) < s.samples.size() && s.samples[size_t(id)].alive;
}

// One source value of frame `i`, channel `c`, as signed 16 bits.
int16_t sourceValue(const uint8_t* pcm, const SampleFormat& f, size_t i, int c) {
    const int channel = std::min(c, f.channels - 1);
    const size_t index = i * size_t(f.channels) + size_t(channel);
    // Eight-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    if (f.bitsPerSample == 8) return int16_t((int(pcm[index]) - 128) * 256);
    // Low byte first, put together bytewise so that pcm needs no 16-bit alignment.
    return int16_t(uint16_t(pcm[index * 2]) | uint16_t(pcm[index * 2 + 1] << 8));
}

bool openAudio() {
    state().open = true;
    return true;
}

void closeAudio() { reset(); }

// To the device's rate by the nearest earlier source frame, and to its
// channels by repeating a mono one.
SampleId createSample(const uint8_t* pcm, uint32_t bytes, const SampleFormat& f) {
    State& s = state();
    if (!s.open || !pcm) return -1;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return -1;
    if (f.channels < 1 || f.channels > 2 || f.samplesPerSecond <= 0) return -1;
    const size_t frameBytes = size_t(f.channels) * size_t(f.bitsPerSample / 8);
    // An incomplete frame at the end is dropped.
    const size_t sourceFrames = bytes / frameBytes;
    // Rounded down, which keeps every source index below sourceFrames. 100 frames at 11025 Hz
    // become 200, and the last of them, 199, reads source frame 99.
    const size_t frames = size_t(uint64_t(sourceFrames) * kRate / uint64_t(f.samplesPerSecond));
    Sample sample;
    sample.alive = true;
    sample.data.resize(frames * kChannels);
    for (size_t i = 0; i < frames; ++i) {
        const size_t from = size_t(uint64_t(i) * uint64_t(f.samplesPerSecond) / kRate);
        for (int c = 0; c < kChannels; ++c)
            sample.data[i * kChannels + size_t(c)] = sourceValue(pcm, f, from, c);
    }
    s.samples.push_back(std::move(sample));
    return SampleId(s.samples.size() - 1);
}

void destroySample(SampleId id) {
    State& s = state();
    if (id < 0 || size_t(id) >= s.samples.size()) return;
    // Frees the recording but keeps the slot, so later ids stay valid.
    s.samples[size_t(id)] = Sample{};
}

VoiceId createVoice(SampleId sample) {
    State& s = state();
    if (!s.open || !sampleAlive(sample)) return -1;
    Voice v;
    v.sample = sample;
    v.alive = true;
    s.voices.push_back(v);
    return VoiceId(s.voices.size() - 1);
}

void destroyVoice(VoiceId id) {
    if (Voice* v = findVoice(id)) *v = Voice{};
}

// The position is left alone: a voice still playing goes on from where it is, and one that ran out
// was already put back to 0 by mixVoice.
bool playVoice(VoiceId id, bool looping) {
    Voice* v = findVoice(id);
    if (!v || !sampleAlive(v->sample)) return false;
    v->playing = true;
    v->looping = looping;
    return true;
}

void setVoiceGains(VoiceId id, int left, int right) {
    if (Voice* v = findVoice(id)) v->gains = VoiceGains{left, right};
}

// A voice reaches its end only through mix, so without mix calls it goes on reporting true.
bool isVoicePlaying(VoiceId id) {
    const Voice* v = findVoice(id);
    return v && v->playing;
}

void stopVoice(VoiceId id) {
    if (Voice* v = findVoice(id)) {
        v->playing = false;
        v->looping = false;
        v->position = 0;
    }
}

}  // namespace

void installInto(Backend& b) {
    b.openAudio = openAudio;
    b.closeAudio = closeAudio;
    b.createSample = createSample;
    b.destroySample = destroySample;
    b.createVoice = createVoice;
    b.destroyVoice = destroyVoice;
    b.playVoice = playVoice;
    b.isVoicePlaying = isVoicePlaying;
    b.stopVoice = stopVoice;
    b.setVoiceGains = setVoiceGains;
}

void mix(int16_t* out, size_t frames) {
    State& s = state();
    // Zeroed on each call because mixVoice adds to what is there.
    s.accumulator.assign(frames * kChannels, 0);
    const int volume = masterVolume();
    for (Voice& v : s.voices) {
        if (!v.alive || !v.playing) continue;
        MixVoice mixed;
        // If the sample was destroyed, mixed keeps its null frames and mixVoice stops the voice.
        if (sampleAlive(v.sample)) {
            const Sample& sample = s.samples[size_t(v.sample)];
            mixed.frames = sample.data.data();
            mixed.frameCount = sample.data.size() / kChannels;
        }
        mixed.position = v.position;
        mixed.playing = true;
        mixed.looping = v.looping;
        mixed.gains = v.gains;
        mixVoice(mixed, s.accumulator.data(), frames, kChannels, volume);
        v.position = mixed.position;
        v.playing = mixed.playing;
    }
    // Runs even when no voice plays, so the gain keeps recovering through silence.
    s.limiter.process(s.accumulator.data(), out, frames, kChannels);
}

void reset() {
    State& s = state();
    s.open = false;
    s.samples.clear();
    s.voices.clear();
    s.limiter = Limiter(kRate);
}

}  // namespace platform::capture
