// The capture device a video takes its sound from: samples converted to its
// rate and channels, voices mixed and advanced on request, as the SDL
// callback mixes them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio_mixer.h"
#include "platform/capture_audio.h"
#include "platform/platform.h"

namespace {

using platform::capture::kChannels;

// Checks the capture mixer through the Backend calls a game would use: a sample is made from PCM
// bytes, a voice from the sample, and the voice is played. Sound advances only when a test calls
// mix(), so each expected vector is exact. The capture state lives outside the fixture, hence a
// reset before and after each test.
class CaptureAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::capture::reset();
        platform::capture::installInto(audio);
        // The expected values are unscaled samples, so the master volume must be full.
        platform::setMasterVolume(platform::kFullVolume);
        ASSERT_TRUE(audio.openAudio());
    }
    void TearDown() override { platform::capture::reset(); }
    std::vector<int16_t> mix(size_t frames) {
        // The nonzero filler shows that mix() overwrites the whole buffer, silence included.
        std::vector<int16_t> out(frames * kChannels, 0x5555);
        platform::capture::mix(out.data(), frames);
        return out;
    }
    platform::Backend audio{};
};

TEST_F(CaptureAudioTest, EightBitMonoAtHalfTheRateBecomesStereoAtTheDevicesRate) {
    const uint8_t pcm[] = {128 + 10, 128 - 20};
    platform::SampleFormat format;
    format.channels = 1;
    format.bitsPerSample = 8;
    format.samplesPerSecond = platform::capture::kRate / 2;
    const platform::SampleId sample = audio.createSample(pcm, sizeof pcm, format);
    ASSERT_GE(sample, 0);
    const platform::VoiceId voice = audio.createVoice(sample);
    ASSERT_TRUE(audio.playVoice(voice, false));
    // Unsigned 8-bit is centred on 128 and scaled by 256: 138 gives 2560, 108 gives -5120. Half
    // the rate doubles each frame and mono fills both channels, so each byte yields four values;
    // the fifth frame is past the end.
    EXPECT_EQ(mix(5),
              (std::vector<int16_t>{2560, 2560, 2560, 2560, -5120, -5120, -5120, -5120, 0, 0}));
    EXPECT_FALSE(audio.isVoicePlaying(voice)) << "played once, it stops at its end";
}

TEST_F(CaptureAudioTest, SixteenBitStereoAtTheDevicesRatePlaysAsRecordedAndLoops) {
    const int16_t frames[] = {100, -100, 300, -300};
    platform::SampleFormat format;
    format.channels = 2;
    format.bitsPerSample = 16;
    format.samplesPerSecond = platform::capture::kRate;
    const platform::SampleId sample =
        audio.createSample(reinterpret_cast<const uint8_t*>(frames), sizeof frames, format);
    const platform::VoiceId voice = audio.createVoice(sample);
    ASSERT_TRUE(audio.playVoice(voice, true));
    // Two frames recorded, three asked for: the third wraps to the first.
    EXPECT_EQ(mix(3), (std::vector<int16_t>{100, -100, 300, -300, 100, -100}));
    EXPECT_TRUE(audio.isVoicePlaying(voice));
    audio.stopVoice(voice);
    EXPECT_EQ(mix(1), (std::vector<int16_t>{0, 0}));
    // Stopped means rewound: it plays from its start again.
    audio.playVoice(voice, false);
    // Without the rewind this would be 300, -300, the frame after the wrap.
    EXPECT_EQ(mix(1), (std::vector<int16_t>{100, -100}));
}

TEST_F(CaptureAudioTest, NothingIsMadeBeforeTheDeviceOpensOrFromABadFormat) {
    const uint8_t pcm[] = {1, 2, 3, 4};
    platform::SampleFormat format;
    format.bitsPerSample = 12;
    EXPECT_EQ(audio.createSample(pcm, sizeof pcm, format), -1);
    // The depth is valid again, leaving three channels as the reason for refusal.
    format.bitsPerSample = 16;
    format.channels = 3;
    EXPECT_EQ(audio.createSample(pcm, sizeof pcm, format), -1);
    audio.closeAudio();
    format.channels = 1;
    EXPECT_EQ(audio.createSample(pcm, sizeof pcm, format), -1);
    EXPECT_EQ(audio.createVoice(0), -1);
}

}  // namespace
