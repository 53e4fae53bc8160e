// WAVE parsing and SoundEffect voices on the headless audio device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/sound_effect.h"
#include "sound/wave.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds WAVE images byte by byte in memory, feeds them to parseWave, and plays them as
// SoundEffects on the headless audio device, whose clock the tests move by hand. The helpers stack
// up: numbers and tags make a chunk, chunks make a RIFF image, and simpleWave gives a playable
// one. A wrong size or length can be declared on purpose for the rejection cases. The effect
// fixture opens a new sound device per test and frees its effects before closing it.
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// Low half first, so 0x12345678 is stored as 78 56 34 12 on whatever machine the test runs.
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

// One chunk: identifier, size (the body's unless declared otherwise), body,
// and the pad byte after an odd body.
Bytes chunk(const char* id, const Bytes& body, int64_t declaredSize = -1) {
    Bytes b;
    putTag(b, id);
    // The 64-bit parameter lets -1 mean the real size, while a declared 0xFFFFFFFE still counts as
    // a size.
    put32(b, declaredSize < 0 ? uint32_t(body.size()) : uint32_t(declaredSize));
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte is not counted in the size field written above.
    if (body.size() % 2) b.push_back(0);
    return b;
}

// A "fmt " chunk cut to `size` bytes of the 16-byte PCM record (or padded
// with zeros past it).
Bytes fmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
    Bytes body;
    const uint16_t blockAlign = uint16_t(channels * bits / 8);
    put16(body, tag);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * blockAlign);
    put16(body, blockAlign);
    put16(body, bits);
    // Cutting at 14 removes the bits field, and 18 adds two zero bytes. The chunk header then
    // carries the new size, because chunk() measures the body after this.
    body.resize(size, 0);
    return chunk("fmt ", body);
}

Bytes pcmFmt() { return fmtChunk(1, 1, 22050, 16); }

// 16-bit mono silence lasting `ms` at 22050 samples per second.
Bytes silence16(int ms) { return Bytes(size_t(22050 * ms / 1000) * 2, 0); }

Bytes dataChunk(const Bytes& samples) { return chunk("data", samples); }

// "RIFF", the length of what follows (unless declared otherwise), "WAVE", chunks.
Bytes riff(const std::vector<Bytes>& chunks, int64_t declaredLength = -1) {
    Bytes body;
    putTag(body, "WAVE");
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    putTag(b, "RIFF");
    // The length counts the WAVE tag and the chunks, but not the 8 bytes of RIFF tag and length
    // before them.
    put32(b, declaredLength < 0 ? uint32_t(body.size()) : uint32_t(declaredLength));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A playable 16-bit mono recording of `ms` milliseconds.
Bytes simpleWave(int ms) { return riff({pcmFmt(), dataChunk(silence16(ms))}); }

// Offset of the first chunk with that identifier's body, for pointer checks.
size_t bodyOffset(const Bytes& image, const char* id) {
    // Starts after the 12-byte RIFF header and steps by single bytes, not chunk by chunk. A body
    // that happens to contain the identifier would match too, so test images must avoid that; 0
    // means not found.
    for (size_t at = 12; at + 8 <= image.size(); ++at)
        if (std::memcmp(&image[at], id, 4) == 0) return at + 8;
    return 0;
}

// ----------------------------------------------------------------------------
// parseWave

TEST(ParseWave, FmtFactDataAndTrailingListLoad) {
    const Bytes samples = {1, 2, 3, 4, 5, 6};
    const Bytes image = riff({fmtChunk(1, 1, 22050, 16, 18), chunk("fact", {3, 0, 0, 0}),
                              dataChunk(samples), chunk("LIST", {'I', 'N', 'F', 'O'})});
    WaveData wave;
    ASSERT_TRUE(parseWave(image.data(), image.size(), wave));
    // The results point into the image itself, with nothing copied, so the image has to outlive
    // wave.
    EXPECT_EQ(wave.format, image.data() + bodyOffset(image, "fmt "));
    EXPECT_EQ(wave.formatSize, 18u);
    EXPECT_EQ(wave.samples, image.data() + bodyOffset(image, "data"));
    EXPECT_EQ(wave.sampleBytes, 6u);
    EXPECT_EQ(wave.formatTag, 1);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.samplesPerSecond, 22050u);
    EXPECT_EQ(wave.bitsPerSample, 16);
}

TEST(ParseWave, OddChunkIsFollowedByOnePadByte) {
    // "junk" of 3 bytes plus its pad byte; then an odd "data" chunk that ends
    // the image with its pad byte missing is still whole.
    Bytes image = riff({chunk("junk", {'a', 'b', 'c'}), fmtChunk(1, 2, 11025, 8),
                        dataChunk({10, 20, 30, 40, 50})});
    // The RIFF length still counts the removed byte and is now 1 too long, which must not matter
    // either.
    image.pop_back();
    WaveData wave;
    ASSERT_TRUE(parseWave(image.data(), image.size(), wave));
    // "junk" takes 8 + 3 + 1 bytes; the format record follows the next header.
    EXPECT_EQ(wave.format, image.data() + 12 + 12 + 8);
    EXPECT_EQ(wave.channels, 2);
    EXPECT_EQ(wave.bitsPerSample, 8);
    EXPECT_EQ(wave.samplesPerSecond, 11025u);
    // Two 8-bit channels make 2-byte blocks, yet all 5 bytes are reported: the parser does not
    // round down to whole blocks.
    ASSERT_EQ(wave.sampleBytes, 5u);
    EXPECT_EQ(wave.samples[0], 10);
    EXPECT_EQ(wave.samples[4], 50);
}

TEST(ParseWave, ChunksInEitherOrderAndTheFirstOfEachWins) {
    // The data chunks come before the format, so the parser has to remember the first one, 2 bytes
    // long, and not let the 4-byte one replace it.
    const Bytes dataFirst =
        riff({dataChunk({1, 2}), dataChunk({9, 9, 9, 9}), fmtChunk(1, 1, 8000, 8)});
    WaveData wave;
    ASSERT_TRUE(parseWave(dataFirst.data(), dataFirst.size(), wave));
    EXPECT_EQ(wave.sampleBytes, 2u);
    EXPECT_EQ(wave.samples[0], 1);
    EXPECT_EQ(wave.samplesPerSecond, 8000u);

    // An empty "data" chunk before the format leaves room for the next one.
    const Bytes emptyFirst = riff({dataChunk({}), dataChunk({7, 7}), fmtChunk(1, 1, 8000, 8)});
    ASSERT_TRUE(parseWave(emptyFirst.data(), emptyFirst.size(), wave));
    EXPECT_EQ(wave.sampleBytes, 2u);
    // The samples start at offset 28: 12 bytes of RIFF header, 8 for the empty chunk's header and
    // 8 for the next header.
    EXPECT_EQ(wave.samples, emptyFirst.data() + 12 + 8 + 8);

    const Bytes fmtFirst =
        riff({fmtChunk(1, 1, 8000, 8), fmtChunk(1, 2, 44100, 16), dataChunk({1, 2})});
    ASSERT_TRUE(parseWave(fmtFirst.data(), fmtFirst.size(), wave));
    EXPECT_EQ(wave.samplesPerSecond, 8000u);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.bitsPerSample, 8);
}

TEST(ParseWave, FourteenByteFormatTakesItsSampleSizeFromTheBlockAlignment) {
    const Bytes image = riff({fmtChunk(1, 2, 22050, 16, 14), dataChunk({0, 0, 0, 0})});
    WaveData wave;
    ASSERT_TRUE(parseWave(image.data(), image.size(), wave));
    EXPECT_EQ(wave.formatSize, 14u);
    // The bits field is missing, so the value is worked out: 2 channels share a block of 4 bytes,
    // and 4 x 8 / 2 = 16.
    EXPECT_EQ(wave.bitsPerSample, 16);
}

TEST(ParseWave, MalformedOrUnplayableImagesAreRejected) {
    const Bytes good = simpleWave(10);
    auto withByte = [&](size_t at, uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    auto truncated = [&](size_t size) { return Bytes(good.begin(), good.begin() + long(size)); };
    // In this image the fmt body starts at 20 and the data body at 44, so the data size field is
    // at 40. Setting its highest byte to 0x7F, below, declares almost 2 GiB for 440 real bytes.
    const size_t dataSizeAt = bodyOffset(good, "data") - 4;
    Bytes dataPastEnd = good;
    dataPastEnd[dataSizeAt + 3] = 0x7F;

    struct Case {
        const char* what;
        Bytes image;
    };
    // An empty vector may give a null pointer with size 0. A chunk size of 0xFFFFFFFE would wrap
    // if added to an offset in 32 bits. With 4 + 24 the RIFF length covers the WAVE tag and the
    // fmt chunk, so the data behind it does not count although its bytes are there.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"shorter than the RIFF header", truncated(11)},
        {"bad RIFF tag", withByte(3, 'X')},
        {"bad WAVE tag", withByte(8, 'w')},
        {"no chunks", riff({})},
        {"fmt under 14 bytes", riff({fmtChunk(1, 1, 22050, 16, 13), dataChunk({0, 0})})},
        {"fmt under 14 bytes after data", riff({dataChunk({0, 0}), fmtChunk(1, 1, 22050, 16, 13)})},
        {"no fmt", riff({dataChunk({0, 0})})},
        {"no data", riff({pcmFmt(), chunk("LIST", {0, 0})})},
        {"chunk header cut short", truncated(bodyOffset(good, "data") - 2)},
        {"data body cut short", truncated(good.size() - 1)},
        {"fmt body cut short", truncated(30)},
        {"data size running past the end", dataPastEnd},
        {"data size near 4 GiB", riff({pcmFmt(), chunk("data", {0, 0}, 0xFFFFFFFE)})},
        {"RIFF length ends before data", riff({pcmFmt(), dataChunk({0, 0})}, 4 + 24)},
        {"RIFF length below the first chunk", riff({pcmFmt(), dataChunk({0, 0})}, 2)},
        {"not PCM", riff({fmtChunk(3, 1, 22050, 32), dataChunk({0, 0, 0, 0})})},
        {"24 bits", riff({fmtChunk(1, 1, 22050, 24), dataChunk({0, 0, 0})})},
        {"no channels", riff({fmtChunk(1, 0, 22050, 16), dataChunk({0, 0})})},
        {"three channels", riff({fmtChunk(1, 3, 22050, 16), dataChunk({0, 0, 0, 0, 0, 0})})},
        {"rate 0", riff({fmtChunk(1, 1, 0, 16), dataChunk({0, 0})})},
    };
    for (const Case& c : cases) {
        WaveData wave;
        EXPECT_FALSE(parseWave(c.image.data(), c.image.size(), wave)) << c.what;
        // A refused image must leave no sample pointer behind, even when the fault comes after the
        // data chunk, as with the short fmt that follows it.
        EXPECT_EQ(wave.samples, nullptr) << c.what;
    }
}

TEST(ParseWave, RiffLengthPastTheEndIsBoundByTheBytesThereAre) {
    // A RIFF length that is too large is tolerated, unlike a chunk size running past the end,
    // which is rejected above.
    const Bytes image = riff({pcmFmt(), dataChunk({1, 2, 3, 4})}, 0xFFFFFFFF);
    WaveData wave;
    ASSERT_TRUE(parseWave(image.data(), image.size(), wave));
    EXPECT_EQ(wave.sampleBytes, 4u);
}

TEST(FindWaveResource, UnknownNamesAreNotFound) {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    EXPECT_FALSE(findWaveResource("NO SUCH SOUND", bytes, size));
    EXPECT_FALSE(findWaveResource(nullptr, bytes, size));
    EXPECT_EQ(bytes, nullptr);
}

// ----------------------------------------------------------------------------
// SoundEffect

class SoundEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Closes a device left open by an earlier test before the headless state is reset, and the
        // backend is installed before the new device is created.
        closeSoundDevice();
        headless::reset();
        platform::setBackend(headless::backend());
        ASSERT_TRUE(createSoundDevice());
    }
    void TearDown() override {
        // Effects hold voices on the device, so they go first. made_ owns them: a test must not
        // destroy an effect that came from make().
        for (SoundEffect* e : made_) SoundEffect::destroy(e);
        closeSoundDevice();
    }
    // An effect over a recording of `ms` milliseconds.
    SoundEffect* make(int voices, int ms = 100) {
        // This image is gone when make returns, so the effect must not depend on it while playing.
        const Bytes image = simpleWave(ms);
        SoundEffect* e = SoundEffect::createFromWave(image.data(), image.size(), voices);
        if (e) made_.push_back(e);
        return e;
    }
    static int plays(const SoundEffect* e, int i) { return headless::voicePlays(e->voice(i)); }
    static bool playing(const SoundEffect* e, int i) {
        return headless::isVoicePlaying(e->voice(i));
    }

    std::vector<SoundEffect*> made_;
};

TEST_F(SoundEffectTest, VoiceCountBelowOneBecomesOne) {
    for (int asked : {0, -5, 1}) {
        SoundEffect* e = make(asked);
        ASSERT_NE(e, nullptr) << asked;
        EXPECT_EQ(e->voiceCount(), 1) << asked;
        EXPECT_EQ(e->currentVoice(), 0);
    }
    SoundEffect* eight = make(8);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->voiceCount(), 8);
}

TEST_F(SoundEffectTest, OneVoiceEffectPlayedTwiceSoundsOnce) {
    SoundEffect* e = make(1, 100);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(SoundEffect::play(e));
    headless::advanceClock(50);
    // A single voice that is still sounding is not restarted: the request at 50 is dropped, and
    // the first play runs on from 0 to 100, still heard at 99 and silent at 101.
    EXPECT_FALSE(SoundEffect::play(e));
    EXPECT_EQ(plays(e, 0), 1);
    EXPECT_TRUE(playing(e, 0));
    // The dropped request did not cut the first play short.
    headless::advanceClock(49);
    EXPECT_TRUE(playing(e, 0));
    headless::advanceClock(2);
    EXPECT_FALSE(playing(e, 0));
}

TEST_F(SoundEffectTest, ThirdOverlappingPlayOfTwoVoicesRestartsVoiceZero) {
    // play looks at the current voice first; if that is busy it moves to the next and starts it
    // even if it is sounding. At 130 voice 1 has ended, 20 + 100 = 120, while voice 0 runs from 40
    // to 140.
    SoundEffect* e = make(2, 100);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(SoundEffect::play(e));  // t = 0: voice 0
    EXPECT_EQ(e->currentVoice(), 0);
    headless::advanceClock(20);
    ASSERT_TRUE(SoundEffect::play(e));  // t = 20: voice 1
    EXPECT_EQ(e->currentVoice(), 1);
    EXPECT_EQ(plays(e, 1), 1);
    headless::advanceClock(20);
    ASSERT_TRUE(SoundEffect::play(e));  // t = 40: voice 0 taken over
    EXPECT_EQ(e->currentVoice(), 0);
    EXPECT_EQ(plays(e, 0), 2);
    EXPECT_EQ(plays(e, 1), 1);

    // Voice 0 started over from the beginning at t = 40: past its first end
    // (t = 100) it still plays, and it ends at t = 140.
    headless::setClock(130);
    EXPECT_TRUE(playing(e, 0));
    EXPECT_FALSE(playing(e, 1));
    headless::setClock(141);
    EXPECT_FALSE(playing(e, 0));
}

TEST_F(SoundEffectTest, FinishedVoiceIsReusedWithoutMovingTheIndex) {
    SoundEffect* e = make(3, 100);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(SoundEffect::play(e));
    headless::advanceClock(10);
    ASSERT_TRUE(SoundEffect::play(e));
    ASSERT_EQ(e->currentVoice(), 1);
    headless::advanceClock(200);  // both finished
    // The current voice 1 is free, so it is used again. Moving on would have picked voice 2, and
    // starting over voice 0.
    ASSERT_TRUE(SoundEffect::play(e));
    EXPECT_EQ(e->currentVoice(), 1);
    EXPECT_EQ(plays(e, 1), 2);
    EXPECT_EQ(plays(e, 0), 1);
    EXPECT_EQ(plays(e, 2), 0);
}

TEST_F(SoundEffectTest, IndexWrapsAroundAllVoices) {
    // At 1000 ms the four plays overlap, so they take voices 0, 1, 2 and then 0 again.
    SoundEffect* e = make(3, 1000);
    ASSERT_NE(e, nullptr);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(SoundEffect::play(e));
        headless::advanceClock(1);
    }
    EXPECT_EQ(e->currentVoice(), 0);
    EXPECT_EQ(plays(e, 0), 2);
    EXPECT_EQ(plays(e, 1), 1);
    EXPECT_EQ(plays(e, 2), 1);
}

TEST_F(SoundEffectTest, OnlyOneVoiceEffectsLoop) {
    SoundEffect* many = make(2);
    ASSERT_NE(many, nullptr);
    EXPECT_FALSE(SoundEffect::playLooping(many));
    EXPECT_EQ(plays(many, 0) + plays(many, 1), 0);

    SoundEffect* one = make(1, 100);
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(SoundEffect::playLooping(one));
    EXPECT_TRUE(headless::voiceLooping(one->voice(0)));
    // Ten times the length of the recording, so a voice still sounding proves the loop.
    headless::advanceClock(1000);
    EXPECT_TRUE(playing(one, 0));
    // While it loops, further requests are dropped.
    EXPECT_FALSE(SoundEffect::playLooping(one));
    EXPECT_FALSE(SoundEffect::play(one));
    EXPECT_TRUE(SoundEffect::stop(one));
    EXPECT_FALSE(playing(one, 0));
    EXPECT_TRUE(SoundEffect::playLooping(one));
}

TEST_F(SoundEffectTest, StopSilencesEveryVoiceAndKeepsTheIndex) {
    SoundEffect* e = make(3, 1000);
    ASSERT_NE(e, nullptr);
    // Both calls fall on the same clock time; the second finds voice 0 busy and moves to voice 1.
    SoundEffect::play(e);
    SoundEffect::play(e);
    ASSERT_EQ(e->currentVoice(), 1);
    EXPECT_TRUE(SoundEffect::stop(e));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(playing(e, i)) << i;
    EXPECT_EQ(e->currentVoice(), 1);
    // A stopped voice is free: the next play takes it and plays the whole sample.
    ASSERT_TRUE(SoundEffect::play(e));
    EXPECT_EQ(e->currentVoice(), 1);
    headless::advanceClock(999);
    EXPECT_TRUE(playing(e, 1));
}

TEST_F(SoundEffectTest, StopOnAnIdleEffectOnlyRewinds) {
    SoundEffect* e = make(2, 100);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(SoundEffect::stop(e));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(playing(e, i));
        EXPECT_EQ(plays(e, i), 0);
    }
    EXPECT_EQ(e->currentVoice(), 0);
    ASSERT_TRUE(SoundEffect::play(e));
    headless::advanceClock(99);
    EXPECT_TRUE(playing(e, 0));
}

TEST_F(SoundEffectTest, NoneDoesNothing) {
    EXPECT_FALSE(SoundEffect::play(nullptr));
    EXPECT_FALSE(SoundEffect::playLooping(nullptr));
    EXPECT_FALSE(SoundEffect::stop(nullptr));
    SoundEffect::destroy(nullptr);
    EXPECT_EQ(SoundEffect::create("NO SUCH SOUND", 2), nullptr);
}

TEST_F(SoundEffectTest, UnplayableRecordingsGiveNone) {
    const std::vector<Bytes> images = {
        riff({pcmFmt()}),                                            // no data
        riff({fmtChunk(3, 1, 22050, 32), dataChunk({0, 0, 0, 0})}),  // not PCM
        riff({pcmFmt(), dataChunk({})}),                             // no samples
        riff({pcmFmt(), dataChunk({7})}),                            // less than one 16-bit sample
    };
    for (size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(SoundEffect::createFromWave(images[i].data(), images[i].size(), 2), nullptr) << i;
    // Failed creations must not leave voices behind on the device.
    EXPECT_EQ(headless::voiceCount(), 0);
}

TEST_F(SoundEffectTest, DestroyReleasesEveryVoice) {
    const Bytes image = simpleWave(100);
    // Not created with make(), because TearDown would then destroy it a second time.
    SoundEffect* e = SoundEffect::createFromWave(image.data(), image.size(), 4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(headless::voiceCount(), 4);
    SoundEffect::destroy(e);
    EXPECT_EQ(headless::voiceCount(), 0);
}

TEST(SoundDevice, WithoutADeviceEveryEffectIsNone) {
    // Uses no fixture, since SetUp would open the device; the same reset is done here without
    // createSoundDevice.
    closeSoundDevice();
    headless::reset();
    platform::setBackend(headless::backend());
    const Bytes image = simpleWave(100);

    // Never opened.
    EXPECT_FALSE(soundDeviceReady());
    EXPECT_EQ(SoundEffect::createFromWave(image.data(), image.size(), 1), nullptr);

    // Opening fails.
    headless::setAudioAvailable(false);
    EXPECT_FALSE(createSoundDevice());
    EXPECT_FALSE(soundDeviceReady());
    EXPECT_EQ(SoundEffect::createFromWave(image.data(), image.size(), 1), nullptr);
    EXPECT_EQ(headless::voiceCount(), 0);

    // A failed opening is not final: once audio is available, the next attempt works.
    headless::setAudioAvailable(true);
    EXPECT_TRUE(createSoundDevice());
    SoundEffect* e = SoundEffect::createFromWave(image.data(), image.size(), 1);
    EXPECT_NE(e, nullptr);
    SoundEffect::destroy(e);
    closeSoundDevice();
    EXPECT_FALSE(soundDeviceReady());
}

}  // namespace
