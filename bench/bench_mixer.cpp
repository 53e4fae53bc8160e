// The audio callback's arithmetic: one device buffer of 512 stereo frames
// (23 ms at 22050 Hz) mixed from N playing voices and saturated, for N = 1,
// 8 and 48 (about every voice of the game's effects sounding at once). The
// callback must finish far inside those 23 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/audio_mixer.h"

namespace {

constexpr int kChannels = 2;
constexpr size_t kBufferFrames = 512;
constexpr size_t kSampleFrames = 22050;  // one second

void BM_MixBuffer(benchmark::State& state) {
    const int voiceCount = int(state.range(0));
    std::vector<int16_t> sample(kSampleFrames * kChannels);
    for (size_t i = 0; i < sample.size(); ++i) sample[i] = int16_t((i * 7919) % 20000 - 10000);
    std::vector<platform::MixVoice> voices(static_cast<size_t>(voiceCount));
    for (int i = 0; i < voiceCount; ++i) {
        voices[size_t(i)].frames = sample.data();
        voices[size_t(i)].frameCount = kSampleFrames;
        voices[size_t(i)].position = size_t(i) * 301 % kSampleFrames;
        voices[size_t(i)].playing = true;
        voices[size_t(i)].looping = true;
    }
    std::vector<int32_t> mix(kBufferFrames * kChannels);
    std::vector<int16_t> out(kBufferFrames * kChannels);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0);
        for (platform::MixVoice& v : voices)
            platform::mixVoice(v, mix.data(), kBufferFrames, kChannels);
        platform::saturate(mix.data(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBufferFrames) * voiceCount);
}

}  // namespace

BENCHMARK(BM_MixBuffer)->Arg(1)->Arg(8)->Arg(48);
