// Where the MODERN look hears the world's sounds from: pan and distance from
// the presented view, the left and right gains they give, the mixer playing
// a voice at them, and the CLASSIC look's sound left exactly as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/application.h"
#include "app/main_loop.h"
#include "app/world_sounds.h"
#include "console/console.h"
#include "game/game.h"
#include "media/assets.h"
#include "platform/audio_mixer.h"
#include "platform/capture_audio.h"
#include "platform/headless/headless.h"
#include "presentation/picture_options.h"
#include "presentation/view_hud.h"
#include "sound/sound_effect.h"
#include "test_support.h"

namespace {

using platform::kUnityGain;
using platform::VoiceGains;

// Its corner is away from the origin, so code that forgot to subtract the view's left or top would
// give wrong results.
const ViewRect kView{1000, 400, 1800, 1000};  // 800 x 600, centre (1400, 700)

// Pan is the offset from the centre over half the width: x 1200 gives (1200 - 1400) / 400 = -0.5,
// and 1001 gives -399 / 400 = -0.9975. At x 200 the quotient is -3, which is held at -1.
TEST(HearFrom, PanRunsFromLeftEdgeToRightEdgeAndStopsThere) {
    struct Case {
        float x;
        float pan;
    } const cases[] = {
        {1000, -1.0f},    {1200, -0.5f},   {1400, 0.0f}, {1600, 0.5f}, {1800, 1.0f},
        {1001, -0.9975f}, {1799, 0.9975f}, {200, -1.0f}, {2600, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(hearFrom(kView, c.x, 700).pan, c.pan, 1e-4f) << "x " << c.x;
    EXPECT_FLOAT_EQ(hearFrom(kView, 1400, -5000).pan, 0.0f) << "height does not pan";
}

// The gain loses 0.75 over a distance of 800, the view's width, counted from the nearest point of
// the view. 400 below gives 1 - 0.375 = 0.625, so the width also sets the fall vertically. The
// diagonal case is sqrt(480² + 640²) = 800 out and reaches the floor; taking only the larger
// offset, 640, would give 0.4.
TEST(HearFrom, GainIsFullWithinTheViewAndFallsToTheFloorBeyondIt) {
    struct Case {
        float x, y;
        float gain;
    } const cases[] = {
        {1000, 400, 1.0f},                                 // a corner of the view
        {1800, 1000, 1.0f},                                // the other corner
        {999, 700, 1.0f - 0.75f / 800},                    // one pixel out
        {1400, 1000 + 400, 1.0f - 0.75f / 2},              // half the fall below
        {1800 + 800, 700, kSoundGainFloor},                // the fall's end
        {1800 + 799, 700, kSoundGainFloor + 0.75f / 800},  // just before it
        {1000 - 5000, 700, kSoundGainFloor},               // far beyond
        {1800 + 480, 1000 + 640, kSoundGainFloor},         // 800 out, diagonally
    };
    for (const Case& c : cases)
        EXPECT_NEAR(hearFrom(kView, c.x, c.y).gain, c.gain, 1e-5f) << c.x << "," << c.y;
}

TEST(StereoGains, CentreIsUnityAndTheEndsPutItAllOnOneSide) {
    const VoiceGains centre = stereoGains(HeardPlace{0, 1});
    EXPECT_TRUE(centre.unity()) << centre.left << " " << centre.right;
    // With equal power, one side alone must carry the squares of both: 2 × unity², whose root is
    // unity times the square root of 2. A fully panned voice is thus above unity on its side.
    const int full = int(std::lround(kUnityGain * std::sqrt(2.0)));
    const VoiceGains left = stereoGains(HeardPlace{-1, 1});
    EXPECT_EQ(left.left, full);
    EXPECT_EQ(left.right, 0);
    const VoiceGains right = stereoGains(HeardPlace{1, 1});
    EXPECT_EQ(right.left, 0);
    EXPECT_EQ(right.right, full);
    // Equal power: the sum of the squares stays that of the centre.
    const VoiceGains between = stereoGains(HeardPlace{-0.5f, 1});
    EXPECT_GT(between.left, between.right);
    // Gains are whole numbers, and rounding one by a half moves its square by about the gain
    // itself. The tolerance of four times unity leaves room for that on both sides.
    EXPECT_NEAR(double(between.left) * between.left + double(between.right) * between.right,
                2.0 * kUnityGain * kUnityGain, 2.0 * kUnityGain * 2);
    const VoiceGains far = stereoGains(HeardPlace{0, kSoundGainFloor});
    // The floor is a quarter, applied to both sides alike when the pan is 0.
    EXPECT_EQ(far.left, kUnityGain / 4);
    EXPECT_EQ(far.right, kUnityGain / 4);
}

// The capture device mixes with the SDL callback's arithmetic.
class StereoMix : public ::testing::Test {
protected:
    // Also called directly by a test that needs a new device in mid-test, so it has to clear what
    // an earlier call left. It sets the master volume back to full, and a caller wanting another
    // volume must set it afterwards.
    void SetUp() override {
        platform::capture::reset();
        platform::capture::installInto(audio);
        platform::setMasterVolume(platform::kFullVolume);
        ASSERT_TRUE(audio.openAudio());
        platform::SampleFormat format;
        format.channels = 1;
        format.bitsPerSample = 16;
        format.samplesPerSecond = platform::capture::kRate;
        // Loud enough that two voices together go past full scale.
        std::vector<int16_t> pcm;
        // The values run from -21003 to 21003 in a cycle of seven frames, each within the range of
        // int16_t. The sample is mono, so any difference between left and right comes from the
        // gains.
        for (int i = 0; i < 64; ++i) pcm.push_back(int16_t((i % 7 - 3) * 7001));
        sample = audio.createSample(reinterpret_cast<const uint8_t*>(pcm.data()),
                                    uint32_t(pcm.size() * 2), format);
        ASSERT_GE(sample, 0);
    }
    // The master volume is set through a free function and not through the fixture's backend, so
    // it is put back for the tests that follow.
    void TearDown() override {
        platform::setMasterVolume(platform::kFullVolume);
        platform::capture::reset();
    }
    // Returns interleaved samples, so the result holds frames × channels values, with left at even
    // places and right at odd ones in stereo.
    std::vector<int16_t> mix(size_t frames) {
        std::vector<int16_t> out(frames * platform::capture::kChannels, 0);
        platform::capture::mix(out.data(), frames);
        return out;
    }
    platform::Backend audio{};
    platform::SampleId sample = -1;
};

// The same voices mixed as before stereo existed (no gains ever set) and
// through the stereo path at the centre, full and reduced master volume.
TEST_F(StereoMix, TheCentreAtUnityMixesExactlyAsAVoiceWithoutGains) {
    for (const int volume : {platform::kFullVolume, 37}) {
        platform::setMasterVolume(volume);
        std::vector<std::vector<int16_t>> outputs;
        for (const bool stereo : {false, true}) {
            // Both runs must begin from the same state, or leftovers of the first would show up as
            // a difference. SetUp restores full volume, hence the second setMasterVolume below.
            SetUp();  // a fresh device each time
            platform::setMasterVolume(volume);
            const platform::VoiceId a = audio.createVoice(sample);
            const platform::VoiceId b = audio.createVoice(sample);
            if (stereo) {
                const VoiceGains g = stereoGains(HeardPlace{0, 1});
                audio.setVoiceGains(a, g.left, g.right);
                audio.setVoiceGains(b, g.left, g.right);
            }
            // The second voice joins ten frames later, so the comparison covers one voice alone,
            // two voices out of step, and the stretch after the 64-frame sample has run once.
            audio.playVoice(a, false);
            std::vector<int16_t> out = mix(10);
            audio.playVoice(b, true);
            const std::vector<int16_t> rest = mix(200);
            out.insert(out.end(), rest.begin(), rest.end());
            outputs.push_back(out);
        }
        EXPECT_EQ(outputs[0], outputs[1]) << "volume " << volume;
    }
}

TEST_F(StereoMix, APannedVoiceIsLouderOnItsSideAndSilentOnTheOtherAtTheEnd) {
    const platform::VoiceId v = audio.createVoice(sample);
    struct Case {
        float pan;
        int louder;  // -1 left, 0 equal, 1 right
        bool silentOther;
    } const cases[] = {
        {-1, -1, true}, {-0.4f, -1, false}, {0, 0, false}, {0.4f, 1, false}, {1, 1, true}};
    // The gain of 0.5 is applied together with the pan, so the sides are compared for a voice that
    // is also quieter by distance.
    for (const Case& c : cases) {
        const VoiceGains g = stereoGains(HeardPlace{c.pan, 0.5f});
        audio.setVoiceGains(v, g.left, g.right);
        audio.stopVoice(v);
        audio.playVoice(v, false);
        // 64 frames are the whole length of the sample.
        const std::vector<int16_t> out = mix(64);
        double left = 0, right = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            // Magnitudes are added because the signed values of a seven-frame cycle sum to zero.
            left += std::abs(out[i]);
            right += std::abs(out[i + 1]);
        }
        // Without this a voice that did not sound at all would pass the checks for equality and
        // for a silent side.
        ASSERT_GT(left + right, 0) << "pan " << c.pan;
        if (c.louder < 0) {
            EXPECT_GT(left, right) << "pan " << c.pan;
        }
        if (c.louder > 0) {
            EXPECT_GT(right, left) << "pan " << c.pan;
        }
        if (c.louder == 0) {
            EXPECT_EQ(left, right) << "pan " << c.pan;
        }
        // Must be exactly 0, not merely quiet. The comparison above has already shown which side
        // is the louder, so the minimum is the other one.
        if (c.silentOther) {
            EXPECT_EQ(std::min(left, right), 0) << "pan " << c.pan;
        }
    }
}

// At volume 50 the left side gets 1/2 × 1/2 and the right 3/4 × 1/2 of each frame: 30001 gives
// 7500.25, cut to 7500, and -30001 gives -11250.375, cut to -11250. Rounding down would give
// -11251, so the negative values tell the two apart.
TEST(MixVoiceGains, EachChannelTakesItsOwnGainTruncatedTowardZero) {
    const int16_t frames[] = {1000, -1000, 30001, -30001};
    platform::MixVoice v;
    v.frames = frames;
    v.frameCount = 2;
    v.playing = true;
    v.gains = VoiceGains{kUnityGain / 2, kUnityGain * 3 / 4};
    std::vector<int32_t> acc(4, 0);
    platform::mixVoice(v, acc.data(), 2, 2, 50);
    EXPECT_EQ(acc, (std::vector<int32_t>{250, -375, 7500, -11250}));
    // A mono device hears the mean of the two sides.
    const int16_t mono[] = {1001};
    platform::MixVoice m;
    m.frames = mono;
    m.frameCount = 1;
    m.playing = true;
    // The mean of gains 0 and 1 is a half: 1001 becomes 500.5, cut to 500.
    m.gains = VoiceGains{0, kUnityGain};
    int32_t one = 0;
    platform::mixVoice(m, &one, 1, 1);
    EXPECT_EQ(one, 500);
}

// The program's ear: where each played voice's gains come from.
class WorldEar : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        theApp().console()->execute("EDIT 1600 1200");
        // Both pointers are borrowed from the running program, so they are good only until
        // freshProgram in TearDown.
        game = theApp().game();
        ASSERT_NE(game, nullptr);
        pop = assets::sound[kSoundPop];
        ASSERT_NE(pop, nullptr);
    }
    void TearDown() override {
        g_look = kLookClassic;
        freshProgram();
    }
    // The gains of the voice the next world Pop plays on.
    VoiceGains heard(bool placed, float x, float y) {
        if (placed)
            game->emitSoundAt(kSoundPop, x, y);
        else
            game->emitSound(kSoundPop);
        // Set by hand, since the sound is emitted and played here without running a pass of the
        // main loop.
        game->sounds.fresh = true;
        const int before = plays();
        playWorldSounds(*game);
        // Exactly one new play shows that the sound started, and started once, so currentVoice
        // below names the voice whose gains are wanted.
        EXPECT_EQ(plays(), before + 1);
        const VoiceGains g = headless::voiceGains(pop->voice(pop->currentVoice()));
        SoundEffect::stop(pop);
        return g;
    }
    int plays() const {
        // Summed over all the voices, because the effect itself picks which one plays.
        int n = 0;
        for (int i = 0; i < pop->voiceCount(); ++i) n += headless::voicePlays(pop->voice(i));
        return n;
    }
    Game* game = nullptr;
    SoundEffect* pop = nullptr;
};

TEST_F(WorldEar, ModernPansByThePresentedViewAndClassicStaysAtUnity) {
    const ViewRect view = presentedView(*game);
    // Half-way up is inside the view, where distance takes nothing off, so the gains at the edges
    // show the pan alone.
    const float midY = float(view.top + view.bottom) / 2;
    g_look = kLookModern;
    const VoiceGains left = heard(true, float(view.left), midY);
    EXPECT_GT(left.left, kUnityGain);
    EXPECT_EQ(left.right, 0);
    const VoiceGains right = heard(true, float(view.right), midY);
    EXPECT_EQ(right.left, 0);
    EXPECT_GT(right.right, kUnityGain);
    EXPECT_TRUE(heard(true, float(view.left + view.right) / 2, midY).unity());
    // Centred but far below, so only distance acts: no pan, and the gain is down at its floor.
    const VoiceGains far =
        heard(true, float(view.left + view.right) / 2, float(view.bottom) + 5000);
    EXPECT_EQ(far.left, kUnityGain / 4) << "far below: the floor";
    EXPECT_TRUE(heard(false, 0, 0).unity()) << "a sound of no place";
    // A voice taken over after a panned sound forgets its gains.
    heard(true, float(view.left), midY);
    // The look changes right after a sound panned hard left, so CLASSIC has to bring a used voice
    // back to unity and not merely leave gains unset.
    g_look = kLookClassic;
    EXPECT_TRUE(heard(true, float(view.left), midY).unity());
    EXPECT_TRUE(heard(true, float(view.right) + 3000, midY).unity());
}

// The jetpacks' loop in MODERN is heard from the firing jetpack nearest the
// view's centre, moving with it while it plays on; CLASSIC keeps it centred.
TEST_F(WorldEar, TheJetpackLoopPansByTheFlyingSoldier) {
    SoundEffect* jet = assets::sound[kSoundJetpack];
    ASSERT_NE(jet, nullptr);
    // With a single voice, its id stays the right one to ask for the whole test.
    ASSERT_EQ(jet->voiceCount(), 1);
    const platform::VoiceId voice = jet->voice(0);
    const ViewRect view = presentedView(*game);
    const float midY = float(view.top + view.bottom) / 2;
    // Stands in for one frame: the places of the firing jetpacks go in, the gains of the loop's
    // voice come out. An empty list means that none fires. The voice is not stopped between calls,
    // so each call can move a loop that is already playing.
    auto loop = [&](std::vector<WorldSounds::Place> places) {
        game->sounds.jetpack = !places.empty();
        game->sounds.jetpacks = places;
        game->sounds.fresh = true;
        playWorldSounds(*game);
        return headless::voiceGains(voice);
    };
    g_look = kLookModern;
    const VoiceGains left = loop({{float(view.left), midY}});
    EXPECT_GT(left.left, kUnityGain);
    EXPECT_EQ(left.right, 0);
    const VoiceGains right = loop({{float(view.right), midY}});
    EXPECT_EQ(right.left, 0);
    EXPECT_GT(right.right, kUnityGain);
    // Two calls, one start: the second only changed the gains of the playing voice.
    EXPECT_EQ(headless::voicePlays(voice), 1) << "the loop started again";
    // The first jetpack is 2000 beyond the left edge, the second 100 inside the right edge and so
    // nearer the centre. The far one is listed first, so simply taking the first entry would fail.
    const VoiceGains nearer =
        loop({{float(view.left) - 2000, midY}, {float(view.right) - 100, midY}});
    EXPECT_GT(nearer.right, nearer.left) << "heard from the far jetpack";
    EXPECT_TRUE(loop({{float(view.left + view.right) / 2, midY}}).unity());
    loop({});
    EXPECT_FALSE(platform::backend().isVoicePlaying(voice));

    // The loop was stopped just above, so this also checks that CLASSIC starts it.
    g_look = kLookClassic;
    EXPECT_TRUE(loop({{float(view.left), midY}}).unity());
    EXPECT_TRUE(platform::backend().isVoicePlaying(voice));
    loop({});
}

// A soldier flying in a match is where the frame says its jetpack fires,
// and MODERN pans the loop by it.
TEST(JetpackSound, TheFrameNotesTheFlyingSoldiersPlace) {
    // There is no fixture here, so the look, the held key and the program are put back at the end
    // of the test itself.
    startHeadlessProgram();
    g_look = kLookModern;
    theApp().loadMap("Data\\Maps\\TWIN TOWERS.MAP", false);
    // Waits at most 200 passes of 16 ms, 3200 ms of game time, for the player to enter. The Game
    // is asked for anew each time and may still be null.
    for (int i = 0; i < 200 && !(theApp().game() && theApp().game()->player1); ++i) {
        headless::advanceClock(16);
        runPass();
    }
    Game* game = theApp().game();
    ASSERT_TRUE(game && game->player1);
    game->player1->hasJetpack = true;
    headless::holdKey(platform::VK_CONTROL);
    for (int i = 0; i < 60 && !game->sounds.jetpack; ++i) {
        headless::advanceClock(16);
        runPass();
    }
    ASSERT_TRUE(game->sounds.jetpack) << "the jetpack never fired";
    // Carried aside, the soldier is off the eased camera's centre for a while.
    Soldier* p1 = game->player1;
    // Moves towards the farther side of the map, so the 120 pixels do not carry the soldier out
    // over the near edge.
    const bool toTheRight = p1->x < float(game->mapWidth() / 2);
    p1->x += toTheRight ? 120.0f : -120.0f;
    // Read before the pass and compared after it, so the frame must note the place that the
    // soldier had before its movement in that pass.
    const float x = p1->x, y = p1->y;
    headless::advanceClock(16);
    runPass();
    ASSERT_TRUE(game->sounds.jetpack);
    ASSERT_EQ(game->sounds.jetpacks.size(), 1u);
    EXPECT_EQ(game->sounds.jetpacks[0].x, x);
    EXPECT_EQ(game->sounds.jetpacks[0].y, y);
    // Worked out from the view as it stands after the pass, so the loop must have been panned by
    // that same view, not by the one from the frame before.
    const VoiceGains expected = stereoGains(hearFrom(presentedView(*game), x, y));
    const VoiceGains heard = headless::voiceGains(assets::sound[kSoundJetpack]->voice(0));
    EXPECT_EQ(heard.left, expected.left);
    EXPECT_EQ(heard.right, expected.right);
    // Compares two truths, so a soldier moved left must be heard louder on the left as well.
    EXPECT_EQ(heard.right > heard.left, toTheRight) << heard.left << " " << heard.right;
    headless::releaseAllKeys();
    g_look = kLookClassic;
    freshProgram();
}

}  // namespace
