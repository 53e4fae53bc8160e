// The shared pictures and sounds: which file and rectangle fills which slot,
// what a missing file leaves, and the nineteen effects with their voices.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/sound_effect.h"
#include "sound/wave.h"
#include "test_support.h"

namespace {

// ----------------------------------------------------------------------------
// Pictures

struct PictureCase {
    // Label printed when a check on this row fails, so that one loop can serve the whole table.
    const char* what;
    // A function rather than a stored Sprite pointer, because the slots change whenever pictures
    // are loaded or released; each call reads the slot as it is at that moment.
    Sprite* (*slot)();
    const char* file;  // below Data/
    // right and bottom are exclusive: 16, 16, 32, 32 is a 16 by 16 picture whose last pixel is at
    // 31, 31 of the file.
    int left, top, right, bottom;
};

// The lambda captures nothing, so it converts to the plain function pointer in the tables. The
// expression runs on every call, not when the table is built, which lets one table check slots
// both after loading and after releasing.
#define SLOT(expr) [] { return (expr); }

// Built on the first call and shared by the tests after that. Several rows may name the same file,
// as the four drag corners do; load() below allows for this when it sizes the files.
const std::vector<PictureCase>& pictureCases() {
    static const std::vector<PictureCase> cases = {
        {"spark", SLOT(assets::spark), "Game/Spark.bmp", 0, 0, 3, 3},
        {"buttonOut", SLOT(assets::buttonOut), "Base/ButtonOut.bmp", 0, 0, 16, 16},
        {"buttonIn", SLOT(assets::buttonIn), "Base/ButtonIn.bmp", 0, 0, 16, 16},
        {"head", SLOT(assets::head), "Game/Head.bmp", 0, 0, 8, 8},
        {"helmet", SLOT(assets::helmet), "Game/Helmet.bmp", 0, 0, 10, 10},
        {"armour", SLOT(assets::armour), "Game/Armour.bmp", 0, 0, 6, 12},
        {"aimer", SLOT(assets::aimer), "Game/Aimer.bmp", 0, 0, 7, 7},
        {"laser", SLOT(assets::laser), "Game/Laser.bmp", 0, 0, 3, 3},
        {"explosion 0", SLOT(assets::explosion[0]), "Game/Explosion1.bmp", 0, 0, 32, 32},
        {"explosion 1", SLOT(assets::explosion[1]), "Game/Explosion2.bmp", 0, 0, 32, 32},
        {"explosion 2", SLOT(assets::explosion[2]), "Game/Explosion3.bmp", 0, 0, 32, 32},
        {"holder", SLOT(assets::holder), "Game/Holder.bmp", 0, 0, 8, 10},
        {"spawn", SLOT(assets::spawn), "Game/Spawn.bmp", 0, 0, 16, 16},
        {"smoke 0", SLOT(assets::smoke[0]), "Game/Smoke1.bmp", 0, 0, 16, 16},
        {"smoke 1", SLOT(assets::smoke[1]), "Game/Smoke2.bmp", 0, 0, 16, 16},
        {"smoke 2", SLOT(assets::smoke[2]), "Game/Smoke3.bmp", 0, 0, 16, 16},
        {"torso", SLOT(assets::torso), "Game/Torso.bmp", 0, 0, 10, 16},
        {"drag top-left", SLOT(assets::drag[0]), "Game/Drag.bmp", 0, 0, 16, 16},
        {"drag top-right", SLOT(assets::drag[1]), "Game/Drag.bmp", 16, 0, 32, 16},
        {"drag bottom-left", SLOT(assets::drag[2]), "Game/Drag.bmp", 0, 16, 16, 32},
        {"drag bottom-right", SLOT(assets::drag[3]), "Game/Drag.bmp", 16, 16, 32, 32},
        {"frag", SLOT(assets::frag), "Game/Frag.bmp", 0, 0, 16, 16},
        {"frag2B", SLOT(assets::frag2B), "Game/Frag2B.bmp", 0, 0, 16, 16},
        {"jetpack", SLOT(assets::jetpack), "Game/Jetpack.bmp", 0, 0, 5, 8},
        {"jet torso 0", SLOT(assets::jetTorso[0]), "Game/JLTorso.bmp", 0, 0, 10, 16},
        {"jet torso 1", SLOT(assets::jetTorso[1]), "Game/JRTorso.bmp", 0, 0, 10, 16},
        {"big frag 0", SLOT(assets::bigFrag[0]), "Game/BigFrag1.bmp", 0, 0, 6, 6},
        {"big frag 1", SLOT(assets::bigFrag[1]), "Game/BigFrag2.bmp", 0, 0, 6, 6},
        {"big frag 2", SLOT(assets::bigFrag[2]), "Game/BigFrag3.bmp", 0, 0, 6, 6},
        {"small frag 0", SLOT(assets::smallFrag[0]), "Game/SmallFrag1.bmp", 0, 0, 4, 4},
        {"small frag 1", SLOT(assets::smallFrag[1]), "Game/SmallFrag2.bmp", 0, 0, 4, 4},
        {"small frag 2", SLOT(assets::smallFrag[2]), "Game/SmallFrag3.bmp", 0, 0, 4, 4},
        {"item helmet", SLOT(assets::item[kItemHelmet]), "Game/Pwr_Helmet.bmp", 0, 0, 16, 16},
        {"item armour", SLOT(assets::item[kItemArmour]), "Game/Pwr_Armour.bmp", 0, 0, 16, 16},
        {"item AK-47", SLOT(assets::item[kItemARifle]), "Game/Pwr_ARifle.bmp", 0, 0, 16, 16},
        {"item sniper rifle", SLOT(assets::item[kItemRifle]), "Game/Pwr_Rifle.bmp", 0, 0, 16, 16},
        {"item grenade launcher", SLOT(assets::item[kItemGLaunch]), "Game/Pwr_GLaunch.bmp", 0, 0,
         16, 16},
        {"item uzi", SLOT(assets::item[kItemUzi]), "Game/Pwr_Uzi.bmp", 0, 0, 16, 16},
        {"item flak cannon", SLOT(assets::item[kItemBarrage]), "Game/Pwr_Barrage.bmp", 0, 0, 16,
         16},
        {"item jetpack", SLOT(assets::item[kItemJetpack]), "Game/Pwr_Jetpack.bmp", 0, 0, 16, 16},
        {"editBar", SLOT(assets::editBar), "Game/EditBar.bmp", 0, 0, 500, 20},
        {"hBar", SLOT(assets::hBar), "Base/HBar.bmp", 0, 0, 800, 1},
        {"vBar", SLOT(assets::vBar), "Base/VBar.bmp", 0, 0, 1, 600},
        {"arrow", SLOT(assets::arrow), "Game/Arrow.bmp", 0, 0, 16, 16},
    };
    return cases;
}

struct StripCase {
    const char* what;
    // Read through a function for the same reason as in PictureCase: the strip pointer is replaced
    // by loading and releasing.
    SpriteStrip* (*slot)();
    const char* file;
    int frameWidth, frameHeight;
    // The frames lie side by side from the left edge of the file, and frameMs is how long one of
    // them shows. With 3 frames of 200 ms the strip starts over at 600 ms.
    uint32_t frames, frameMs;
};

// Each strip has a file of its own here, and load() relies on that: it sets the size of a strip's
// file from a single row instead of taking the largest.
const std::vector<StripCase>& stripCases() {
    static const std::vector<StripCase> cases = {
        {"torso strip 0 (facing left)", SLOT(assets::torsoStrip[0]), "Game/LTorso.bmp", 10, 16, 3,
         200},
        {"torso strip 1 (facing right)", SLOT(assets::torsoStrip[1]), "Game/RTorso.bmp", 10, 16, 3,
         200},
        {"flag strip 0 (lying, or carrier facing left)", SLOT(assets::flagStrip[0]),
         "Game/RFlag.bmp", 10, 14, 4, 250},
        {"flag strip 1 (carrier facing right)", SLOT(assets::flagStrip[1]), "Game/LFlag.bmp", 10,
         14, 4, 250},
    };
    return cases;
}

#undef SLOT

// Every file of the synthetic Data/ folder paints each pixel with a colour
// that names the file (red) and the position (green x, blue y), so a slot
// that took the wrong file or the wrong rectangle shows it pixel by pixel.
int g_paintedFile = 0;
// makeBmp calls this with a position only, so the file number has to come through g_paintedFile,
// set before the call. Red is the number times 4 plus 1: file 2 gives 9. File 63 gives 253, the
// last that fits in eight bits. Green and blue start again every 256 pixels, so column 256 looks
// like column 0.
uint32_t paintedRgb(int x, int y) {
    return uint32_t(g_paintedFile * 4 + 1) << 16 | uint32_t(x & 0xFF) << 8 | uint32_t(y & 0xFF);
}
// The same formula as paintedRgb, as the ColourRef that getPixel is compared with. The two must
// change together, or every painted comparison fails.
ColourRef paintedColour(int file, int x, int y) {
    return makeColour(uint8_t(file * 4 + 1), uint8_t(x & 0xFF), uint8_t(y & 0xFF));
}

// Differences between a picture and the rectangle of a painted file, as a
// message; empty when they match.
std::string compareWithPainted(const Sprite* sprite, int file, int left, int top, int width,
                               int height) {
    // A null slot and an empty Sprite give the same message, so tests that must tell them apart
    // check the pointer themselves.
    if (!sprite || sprite->empty()) return "empty";
    // The size is checked before any pixel, which keeps the loops below inside the picture and
    // shows a wrong rectangle as a size.
    if (sprite->width() != width || sprite->height() != height)
        return "size " + std::to_string(sprite->width()) + "x" + std::to_string(sprite->height());
    // Stops at the first difference, row by row. The position in the message is the picture's own;
    // the file's pixel is found by adding left and top.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (sprite->getPixel(x, y) != paintedColour(file, left + x, top + y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// Runs loadPictures with a temporary folder as the game's folder, holding
// a painted BMP for every file of the table (less the files a test leaves
// out), each a few pixels larger than the rectangles cut from it.
class SyntheticPictures : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        // Remembered before the assertion below can fail, since TearDown runs even then and goes
        // back to this folder.
        previousFolder_ = std::filesystem::current_path();
        // A 32-bit mode has room for eight full bits per channel, which the painted colours need:
        // neighbouring pixels differ by a single step of green or blue.
        ASSERT_TRUE(display_.setMode(800, 600, 32, kFullscreenExclusive));
    }
    // The members outlive TearDown, so the pictures go while display_ still exists, and the
    // process has left the temporary folder before folder_ is destroyed. Later tests read Data/
    // relative to the current folder and depend on the way back.
    void TearDown() override {
        assets::releasePictures();
        std::filesystem::current_path(previousFolder_);
    }

    // Writes every file but the ones listed, then loads the pictures there.
    void load(const std::vector<std::string>& leftOut = {}) {
        // Names are compared exactly as the tables spell them, such as "Game/Spark.bmp"; any other
        // spelling leaves nothing out.
        auto wanted = [&](const std::string& file) {
            for (const std::string& out : leftOut)
                if (out == file) return false;
            return true;
        };
        // A new map entry starts at 0 by 0 and grows to the largest rectangle cut from its file,
        // plus 3. Drag.bmp has corners reaching 32, so it becomes 35 by 35. The margin makes a
        // slot that took the whole file show up by its size.
        for (const PictureCase& c : pictureCases()) {
            int& w = extent_[c.file].first;
            int& h = extent_[c.file].second;
            w = std::max(w, c.right + 3);
            h = std::max(h, c.bottom + 3);
        }
        // All frames in one row plus the margin: LTorso.bmp with 3 frames of 10 by 16 becomes 33
        // by 19.
        for (const StripCase& c : stripCases())
            extent_[c.file] = {c.frameWidth * int(c.frames) + 3, c.frameHeight + 3};
        // Painting waits until extent_ is complete, because a file's number is its place in the
        // map and a later insertion could shift it.
        for (const auto& [file, size] : extent_) {
            // Has to be set before makeBmp, which reads it through paintedRgb for each pixel.
            // Files left out keep their number too, so the others are painted the same either way.
            g_paintedFile = fileNumber(file);
            if (wanted(file))
                folder_.write(std::string("Data/") + file,
                              makeBmp(size.first, size.second, paintedRgb));
        }
        // The pictures are looked up relative to the current folder, so the change must come
        // before loadPictures; otherwise the repository's own Data/ would be read.
        std::filesystem::current_path(folder_.path());
        assets::loadPictures(&display_);
    }

    // The file's position in the map's sorted order, or -1 for a name not in it. It is only
    // meaningful once load() has filled extent_; tests then use it to work out the colours they
    // expect.
    int fileNumber(const std::string& file) const {
        int n = 0;
        for (const auto& entry : extent_) {
            if (entry.first == file) return n;
            ++n;
        }
        return -1;
    }

    Display display_{true};
    TempDir folder_;
    std::filesystem::path previousFolder_;
    // Width and height to paint for each file. The sorted keys also give the file numbers, so the
    // container's order matters.
    std::map<std::string, std::pair<int, int>> extent_;
};

TEST_F(SyntheticPictures, EverySlotHoldsTheRectangleOfItsFile) {
    load();
    for (const PictureCase& c : pictureCases()) {
        // An empty string means a match, so a failure prints what differed next to the name of the
        // slot.
        EXPECT_EQ(compareWithPainted(c.slot(), fileNumber(c.file), c.left, c.top, c.right - c.left,
                                     c.bottom - c.top),
                  "")
            << c.what;
    }
}

TEST_F(SyntheticPictures, StripsHaveTheirFramesAndTimes) {
    load();
    for (const StripCase& c : stripCases()) {
        SpriteStrip* strip = c.slot();
        // Asserted, not expected: the lines below go through the pointer.
        ASSERT_NE(strip, nullptr) << c.what;
        EXPECT_EQ(strip->frameCount(), c.frames) << c.what;
        for (uint32_t k = 0; k < c.frames; ++k) {
            // Frame k shows from k * duration until just before (k + 1) * duration.
            for (uint32_t t : {k * c.frameMs, (k + 1) * c.frameMs - 1}) {
                // Both ends of the frame's time are tried: for frame 1 of a 200 ms strip these are
                // 200 and 399. Frame k must be the rectangle starting k frame widths from the
                // left, so frame 1 of a torso starts at column 10.
                EXPECT_EQ(compareWithPainted(strip->frameAt(t), fileNumber(c.file),
                                             int(k) * c.frameWidth, 0, c.frameWidth, c.frameHeight),
                          "")
                    << c.what << " at " << t;
            }
        }
        // After a full round, 600 ms for a torso strip, the very same Sprite comes back; the
        // pointers are compared, not the pixels.
        EXPECT_EQ(strip->frameAt(c.frames * c.frameMs), strip->frameAt(0)) << c.what;
    }
}

TEST_F(SyntheticPictures, MissingFilesGiveEmptyPicturesAndLoadingGoesOn) {
    // The choice covers a plain picture, a strip, a file shared by four slots and the last row of
    // the picture table.
    load({"Game/Spark.bmp", "Game/LTorso.bmp", "Game/Drag.bmp", "Game/Arrow.bmp"});
    // A missing file leaves an empty Sprite, not a null slot, so the pointer is checked before
    // empty() is called on it.
    ASSERT_NE(assets::spark, nullptr);
    EXPECT_TRUE(assets::spark->empty());
    EXPECT_TRUE(assets::arrow->empty());
    for (Sprite* corner : assets::drag) {
        ASSERT_NE(corner, nullptr);
        EXPECT_TRUE(corner->empty());
    }
    // The strip itself exists as well and still hands out a frame; only that frame is empty.
    ASSERT_NE(assets::torsoStrip[0], nullptr);
    ASSERT_NE(assets::torsoStrip[0]->frameAt(0), nullptr);
    EXPECT_TRUE(assets::torsoStrip[0]->frameAt(0)->empty());
    // The rows after each missing file still load.
    EXPECT_FALSE(assets::buttonOut->empty());
    EXPECT_FALSE(assets::torsoStrip[1]->frameAt(0)->empty());
    EXPECT_FALSE(assets::frag->empty());
    EXPECT_FALSE(assets::vBar->empty());
}

TEST(Pictures, ReleaseEmptiesEverySlotAndIsSafeToRepeat) {
    freshProgram();
    assets::releasePictures();  // before anything was loaded
    Display display(true);
    ASSERT_TRUE(display.setMode(800, 600, 16, kFullscreenExclusive));
    assets::loadPictures(&display);
    // Done without a release in between, to show that filled slots may be loaded over.
    assets::loadPictures(&display);  // loading again replaces the pictures
    // Only the pointers are checked. Since a missing file still gives a Sprite, this test does not
    // depend on which files are found.
    for (const PictureCase& c : pictureCases()) EXPECT_NE(c.slot(), nullptr) << c.what;
    for (const StripCase& c : stripCases()) EXPECT_NE(c.slot(), nullptr) << c.what;
    assets::releasePictures();
    for (const PictureCase& c : pictureCases()) EXPECT_EQ(c.slot(), nullptr) << c.what;
    for (const StripCase& c : stripCases()) EXPECT_EQ(c.slot(), nullptr) << c.what;
    // The slots are null by now, so this is a release with nothing left to free.
    assets::releasePictures();
}

TEST(Pictures, WithoutADisplayEveryPictureIsEmpty) {
    freshProgram();
    // With no display the slots are still filled, with empty Sprites, so code holding a slot need
    // not expect null here.
    assets::loadPictures(nullptr);
    for (const PictureCase& c : pictureCases()) {
        ASSERT_NE(c.slot(), nullptr) << c.what;
        EXPECT_TRUE(c.slot()->empty()) << c.what;
    }
    // Empty Sprites occupy the slots too and have to be released like loaded ones.
    assets::releasePictures();
}

// The repository's own Data/ folder (the tests run from the repository root).
class RepositoryPictures : public ::testing::Test {
protected:
    void SetUp() override {
        freshProgram();
        // 16 bits are enough here, unlike for the painted files: the comparisons below are between
        // two Sprites made for the same display, so any loss of colour is the same in both.
        ASSERT_TRUE(display_.setMode(800, 600, 16, kFullscreenExclusive));
        assets::loadPictures(&display_);
    }
    void TearDown() override { assets::releasePictures(); }

    // Pixels of a slot against a Sprite cut directly from the file.
    std::string compareWithFile(const Sprite* slot, const char* path, int left, int top, int right,
                                int bottom) {
        // Cut by the Sprite constructor itself, independently of loadPictures, with the rectangle
        // the test expects.
        Sprite direct(&display_, path, left, top, right, bottom);
        // Reported on its own, so that a file that cannot be read does not pass as a match with an
        // equally empty slot.
        if (direct.empty()) return std::string(path) + " did not load";
        if (!slot || slot->width() != direct.width() || slot->height() != direct.height())
            return "size";
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x)
                if (slot->getPixel(x, y) != direct.getPixel(x, y))
                    return "pixel " + std::to_string(x) + "," + std::to_string(y);
        return "";
    }

    Display display_{true};
};

TEST_F(RepositoryPictures, EveryPictureFileIsPresent) {
    for (const PictureCase& c : pictureCases()) {
        ASSERT_NE(c.slot(), nullptr) << c.what;
        EXPECT_FALSE(c.slot()->empty()) << c.what << ": Data/" << c.file;
    }
    for (const StripCase& c : stripCases()) {
        ASSERT_NE(c.slot(), nullptr) << c.what;
        // k * frameMs is the first moment of frame k, so each frame is looked at once: 0, 250, 500
        // and 750 for a flag.
        for (uint32_t k = 0; k < c.frames; ++k)
            EXPECT_FALSE(c.slot()->frameAt(k * c.frameMs)->empty()) << c.what << " frame " << k;
    }
}

TEST_F(RepositoryPictures, ItemPicturesAndDragCornersComeFromTheirFiles) {
    EXPECT_EQ(compareWithFile(assets::item[kItemGLaunch], "Data\\Game\\Pwr_GLaunch.bmp", 0, 0, 16,
                              16),
              "");
    EXPECT_EQ(compareWithFile(assets::item[kItemBarrage], "Data\\Game\\Pwr_Barrage.bmp", 0, 0, 16,
                              16),
              "");
    const char* drag = "Data\\Game\\Drag.bmp";
    // The corners run left to right, then top to bottom: index 1 is the top right and index 2 the
    // bottom left.
    EXPECT_EQ(compareWithFile(assets::drag[0], drag, 0, 0, 16, 16), "");
    EXPECT_EQ(compareWithFile(assets::drag[1], drag, 16, 0, 32, 16), "");
    EXPECT_EQ(compareWithFile(assets::drag[2], drag, 0, 16, 16, 32), "");
    EXPECT_EQ(compareWithFile(assets::drag[3], drag, 16, 16, 32, 32), "");
    // A carrier facing right shows LFlag; a flag on the ground RFlag.
    EXPECT_EQ(compareWithFile(assets::flagStrip[1]->frameAt(0), "Data\\Game\\LFlag.bmp", 0, 0, 10,
                              14),
              "");
    EXPECT_EQ(compareWithFile(assets::flagStrip[0]->frameAt(0), "Data\\Game\\RFlag.bmp", 0, 0, 10,
                              14),
              "");
}

// ----------------------------------------------------------------------------
// Sounds

struct SoundCase {
    SoundId id;
    const char* name;
    // The number of voices the loaded effect must report through voiceCount(); the other fields
    // below describe the embedded wave data.
    int voices;
    int channels;
    int bits;
};

// Rows are matched by their id, not by their place. The array has kSoundCount elements, so a new
// id needs a row here: a missing one would be zero-filled, with a null name.
const SoundCase kSoundTable[kSoundCount] = {
    {kSound9mm, "9MM", 4, 1, 16},           {kSoundManHit, "MANHIT", 4, 1, 8},
    {kSoundRicochet, "RICOCHET", 4, 1, 16}, {kSoundARifle, "ARIFLE", 8, 1, 16},
    {kSoundChink, "CHINK", 3, 1, 16},       {kSoundDie, "DIE", 3, 1, 8},
    {kSoundGrenade, "GRENADE", 2, 1, 16},   {kSoundExplode, "EXPLODE", 2, 1, 16},
    {kSoundSRifle, "SRIFLE", 3, 2, 16},     {kSoundUzi, "UZI", 8, 1, 8},
    {kSoundScore, "SCORE", 1, 1, 8},        {kSoundSplat, "SPLAT", 2, 1, 8},
    {kSoundPowerup, "POWERUP", 2, 1, 8},    {kSoundPop, "POP", 2, 1, 8},
    {kSoundWhoDaMan, "WHODAMAN", 1, 1, 8},  {kSoundLoser, "LOSER", 1, 1, 8},
    {kSoundRocket, "ROCKET", 8, 1, 16},     {kSoundFlak, "FLAK", 4, 1, 16},
    {kSoundJetpack, "JETPACK", 1, 1, 8},
};

TEST(Sounds, EveryResourceIsEmbeddedInItsFormat) {
    for (const SoundCase& c : kSoundTable) {
        // The name list is indexed by id, so this catches a name standing in the wrong place.
        EXPECT_STREQ(assets::kSoundNames[c.id], c.name);
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        // A failure ends the test here, because parseWave needs the bytes and size this call fills
        // in.
        ASSERT_TRUE(findWaveResource(c.name, bytes, size)) << c.name;
        WaveData wave;
        ASSERT_TRUE(parseWave(bytes, size, wave)) << c.name;
        // One sample rate holds for the whole table; the number of channels and the sample width
        // differ from row to row.
        EXPECT_EQ(wave.samplesPerSecond, 22050u) << c.name;
        EXPECT_EQ(wave.channels, c.channels) << c.name;
        EXPECT_EQ(wave.bitsPerSample, c.bits) << c.name;
        EXPECT_GT(wave.sampleBytes, 0u) << c.name;
    }
}

TEST(Sounds, LoadCreatesEveryEffectWithItsVoices) {
    freshProgram();
    assets::loadSounds();
    EXPECT_TRUE(soundDeviceReady());
    for (const SoundCase& c : kSoundTable) {
        ASSERT_NE(assets::sound[c.id], nullptr) << c.name;
        EXPECT_EQ(assets::sound[c.id]->voiceCount(), c.voices) << c.name;
    }
    // A looping and a one-shot effect are started so that the release below happens with voices in
    // use; the voice count must still come down to 0.
    EXPECT_TRUE(SoundEffect::playLooping(assets::sound[kSoundJetpack]));
    EXPECT_TRUE(SoundEffect::play(assets::sound[kSoundUzi]));

    assets::releaseSounds();
    for (SoundEffect* effect : assets::sound) EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(headless::voiceCount(), 0);
    // Releasing the sounds gives up the device as well, not just the effects.
    EXPECT_FALSE(soundDeviceReady());
    // Repeated on purpose, with the slots already null and the device gone.
    assets::releaseSounds();
}

TEST(Sounds, WithoutADeviceEverySlotIsNone) {
    freshProgram();
    // Must come before loadSounds, which is where the missing device is noticed.
    headless::setAudioAvailable(false);
    assets::loadSounds();
    EXPECT_FALSE(soundDeviceReady());
    for (SoundEffect* effect : assets::sound) EXPECT_EQ(effect, nullptr);
    // The slot is null at this point: play answers false for it, so a caller needs no check of its
    // own when there is no sound.
    EXPECT_FALSE(SoundEffect::play(assets::sound[kSoundExplode]));
    assets::releaseSounds();
}

}  // namespace
