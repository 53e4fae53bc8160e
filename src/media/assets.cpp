/*
 * Owns the game's shared pictures, frame strips and sound effects through global pointers, and
 * fills and frees them. Tables pair the address of each plain picture's pointer with a file and a
 * rectangle or frame size, so loading and releasing walk the same rows; the team-coloured copies
 * are made by separate code after the tables. Loading pictures or sounds first releases what the
 * slots hold, so a load can be repeated, but pointers copied out of the slots before it then
 * dangle. Sound effects need the sound device, which is opened before they are created and closed
 * after they are destroyed.
 */
#include "media/assets.h"

#include <cstring>

#include "gfx/sprite.h"
#include "gfx/team_colours.h"
#include "sound/sound_effect.h"

namespace assets {

Sprite* spark = nullptr;
Sprite* buttonOut = nullptr;
Sprite* buttonIn = nullptr;
Sprite* head = nullptr;
Sprite* helmet = nullptr;
Sprite* armour = nullptr;
Sprite* aimer = nullptr;
Sprite* laser = nullptr;
Sprite* explosion[3] = {};
Sprite* holder = nullptr;
Sprite* spawn = nullptr;
Sprite* smoke[3] = {};
Sprite* torso = nullptr;
SpriteStrip* torsoStrip[2] = {};
SpriteStrip* flagStrip[2] = {};
Sprite* drag[4] = {};
Sprite* frag = nullptr;
Sprite* frag2B = nullptr;
Sprite* jetpack = nullptr;
Sprite* jetTorso[2] = {};
Sprite* bigFrag[3] = {};
Sprite* smallFrag[3] = {};
Sprite* item[8] = {};
Sprite* editBar = nullptr;
Sprite* hBar = nullptr;
Sprite* vBar = nullptr;
Sprite* arrow = nullptr;
// In the team arrays the first index is the team number less one, so team 2 is at index 1. A
// second index picks the L or R file, as in torsoStrip.
Sprite* teamTorso[2] = {};
SpriteStrip* teamTorsoStrip[2][2] = {};
Sprite* teamJetTorso[2][2] = {};
Sprite* teamArmour[2] = {};

// The slots are nullptr before loadSounds and after releaseSounds, and they stay so when the sound
// device cannot be created.
SoundEffect* sound[kSoundCount] = {};

// The position here is the sound's id, and loadSounds pairs it with the same position in
// kSoundVoices: ARIFLE is entry 3 and gets 8 voices. Insert or move entries in both tables
// together. With too few entries the code would still compile, leaving null names or zero voices
// at the end.
const char* const kSoundNames[kSoundCount] = {
    "9MM",      "MANHIT", "RICOCHET", "ARIFLE", "CHINK",   "DIE",     "GRENADE",
    "EXPLODE",  "SRIFLE", "UZI",      "SCORE",  "SPLAT",   "POWERUP", "POP",
    "WHODAMAN", "LOSER",  "ROCKET",   "FLAK",   "JETPACK",
};

namespace {

// Voices per effect, by SoundId: the weapons that fire fast get the most.
constexpr int kSoundVoices[kSoundCount] = {
    4, 4, 4, 8, 3, 3, 2, 2, 3, 8, 1, 2, 2, 2, 1, 1, 8, 4, 1,
};

// One picture: a rectangle (right, bottom exclusive) of a BMP file.
struct PictureRow {
    // The address of the global pointer, not its value, so the constant table can stand before
    // anything is loaded and releasing can null the global through it.
    Sprite** slot;
    const char* path;
    int left, top, right, bottom;
};

// One strip: frames from the top-left corner of its file.
struct StripRow {
    SpriteStrip** slot;
    const char* path;
    int frameWidth, frameHeight;
    uint32_t frameCount, frameDuration;
};

// The pictures loaded before the strips, in loading order.
const PictureRow kPicturesBeforeStrips[] = {
    {&spark, "Data\\Game\\Spark.bmp", 0, 0, 3, 3},
    {&buttonOut, "Data\\Base\\ButtonOut.bmp", 0, 0, 16, 16},
    {&buttonIn, "Data\\Base\\ButtonIn.bmp", 0, 0, 16, 16},
    {&head, "Data\\Game\\Head.bmp", 0, 0, 8, 8},
    {&helmet, "Data\\Game\\Helmet.bmp", 0, 0, 10, 10},
    {&armour, "Data\\Game\\Armour.bmp", 0, 0, 6, 12},
    {&aimer, "Data\\Game\\Aimer.bmp", 0, 0, 7, 7},
    {&laser, "Data\\Game\\Laser.bmp", 0, 0, 3, 3},
    {&explosion[0], "Data\\Game\\Explosion1.bmp", 0, 0, 32, 32},
    {&explosion[1], "Data\\Game\\Explosion2.bmp", 0, 0, 32, 32},
    {&explosion[2], "Data\\Game\\Explosion3.bmp", 0, 0, 32, 32},
    {&holder, "Data\\Game\\Holder.bmp", 0, 0, 8, 10},
    {&spawn, "Data\\Game\\Spawn.bmp", 0, 0, 16, 16},
    {&smoke[0], "Data\\Game\\Smoke1.bmp", 0, 0, 16, 16},
    {&smoke[1], "Data\\Game\\Smoke2.bmp", 0, 0, 16, 16},
    {&smoke[2], "Data\\Game\\Smoke3.bmp", 0, 0, 16, 16},
    {&torso, "Data\\Game\\Torso.bmp", 0, 0, 10, 16},
};

constexpr uint32_t kTorsoFrames = 3;
constexpr uint32_t kTorsoFrameMs = 200;
constexpr uint32_t kFlagFrames = 4;
constexpr uint32_t kFlagFrameMs = 250;

// Strip slots are indexed by facing (0 left, 1 right). A carrier facing
// right trails the flag to its left, hence LFlag at index 1; a flag nobody
// carries uses index 0.
const StripRow kStrips[] = {
    {&torsoStrip[0], "Data\\Game\\LTorso.bmp", 10, 16, kTorsoFrames, kTorsoFrameMs},
    {&torsoStrip[1], "Data\\Game\\RTorso.bmp", 10, 16, kTorsoFrames, kTorsoFrameMs},
    {&flagStrip[1], "Data\\Game\\LFlag.bmp", 10, 14, kFlagFrames, kFlagFrameMs},
    {&flagStrip[0], "Data\\Game\\RFlag.bmp", 10, 14, kFlagFrames, kFlagFrameMs},
};

// The pictures loaded after the strips, in loading order.
const PictureRow kPicturesAfterStrips[] = {
    {&drag[0], "Data\\Game\\Drag.bmp", 0, 0, 16, 16},
    {&drag[1], "Data\\Game\\Drag.bmp", 16, 0, 32, 16},
    {&drag[2], "Data\\Game\\Drag.bmp", 0, 16, 16, 32},
    {&drag[3], "Data\\Game\\Drag.bmp", 16, 16, 32, 32},
    {&frag, "Data\\Game\\Frag.bmp", 0, 0, 16, 16},
    {&frag2B, "Data\\Game\\Frag2B.bmp", 0, 0, 16, 16},
    {&jetpack, "Data\\Game\\Jetpack.bmp", 0, 0, 5, 8},
    {&jetTorso[0], "Data\\Game\\JLTorso.bmp", 0, 0, 10, 16},
    {&jetTorso[1], "Data\\Game\\JRTorso.bmp", 0, 0, 10, 16},
    {&bigFrag[0], "Data\\Game\\BigFrag1.bmp", 0, 0, 6, 6},
    {&bigFrag[1], "Data\\Game\\BigFrag2.bmp", 0, 0, 6, 6},
    {&bigFrag[2], "Data\\Game\\BigFrag3.bmp", 0, 0, 6, 6},
    {&smallFrag[0], "Data\\Game\\SmallFrag1.bmp", 0, 0, 4, 4},
    {&smallFrag[1], "Data\\Game\\SmallFrag2.bmp", 0, 0, 4, 4},
    {&smallFrag[2], "Data\\Game\\SmallFrag3.bmp", 0, 0, 4, 4},
    {&item[0], "Data\\Game\\Pwr_Helmet.bmp", 0, 0, 16, 16},
    {&item[1], "Data\\Game\\Pwr_Armour.bmp", 0, 0, 16, 16},
    {&item[2], "Data\\Game\\Pwr_ARifle.bmp", 0, 0, 16, 16},
    {&item[3], "Data\\Game\\Pwr_Rifle.bmp", 0, 0, 16, 16},
    {&item[4], "Data\\Game\\Pwr_GLaunch.bmp", 0, 0, 16, 16},
    {&item[5], "Data\\Game\\Pwr_Uzi.bmp", 0, 0, 16, 16},
    {&item[6], "Data\\Game\\Pwr_Barrage.bmp", 0, 0, 16, 16},
    {&item[7], "Data\\Game\\Pwr_Jetpack.bmp", 0, 0, 16, 16},
    {&editBar, "Data\\Game\\EditBar.bmp", 0, 0, 500, 20},
    {&hBar, "Data\\Base\\HBar.bmp", 0, 0, 800, 1},
    {&vBar, "Data\\Base\\VBar.bmp", 0, 0, 1, 600},
    {&arrow, "Data\\Game\\Arrow.bmp", 0, 0, 16, 16},
};

// A missing file gives an empty Sprite; loading goes on regardless. Rows in
// a run of one file (the drag handles) are cut from one reading of it.
template <size_t N>
void loadRows(Display* display, const PictureRow (&rows)[N]) {
    // Each turn handles one run of rows with the same path. The inner loop starts by comparing row
    // i with itself, so j moves on by at least one and the outer loop ends. The four Drag.bmp rows
    // are 0 to 3 of their table: j stops at 4, where the next turn starts. Only neighbouring rows
    // share a reading; the same path further down would be read again.
    for (size_t i = 0; i < N;) {
        const BmpFile file(rows[i].path);
        size_t j = i;
        for (; j < N && std::strcmp(rows[j].path, rows[i].path) == 0; ++j)
            *rows[j].slot = new Sprite(display, file, rows[j].left, rows[j].top, rows[j].right,
                                       rows[j].bottom, kColourKey);
        i = j;
    }
}

// Nulling each slot after the delete makes a repeated call do nothing, since deleting nullptr has
// no effect. The first loadPictures relies on this, as it releases slots that were never filled.
template <size_t N>
void releaseRows(const PictureRow (&rows)[N]) {
    for (const PictureRow& row : rows) {
        delete *row.slot;
        *row.slot = nullptr;
    }
}

// Must agree with the first dimension of the team arrays, which is written there as 2, and with
// the team numbers that teamShade knows.
constexpr int kTeams = 2;
// These paths and sizes repeat rows of the tables above, because the team copies are cut from the
// same files. When a torso or armour picture changes its file or size there, change it here too.
constexpr const char* kTorsoPath = "Data\\Game\\Torso.bmp";
constexpr const char* kTorsoStripPaths[2] = {"Data\\Game\\LTorso.bmp", "Data\\Game\\RTorso.bmp"};
constexpr const char* kJetTorsoPaths[2] = {"Data\\Game\\JLTorso.bmp", "Data\\Game\\JRTorso.bmp"};
constexpr int kTorsoWidth = 10;
constexpr int kTorsoHeight = 16;
constexpr const char* kArmourPath = "Data\\Game\\Armour.bmp";
constexpr int kArmourWidth = 6;
constexpr int kArmourHeight = 12;

// Builds a separate Sprite for each team instead of recolouring the shared one, since recolouring
// overwrites the pixels and the plain picture is still needed. A missing file gives an empty
// Sprite, which recolourUniform leaves alone, so the result is not nullptr. The caller owns it.
Sprite* loadTeamSprite(Display* display, const char* path, int team) {
    Sprite* sprite = new Sprite(display, path, 0, 0, kTorsoWidth, kTorsoHeight, kColourKey);
    recolourUniform(*sprite, team);
    return sprite;
}

void loadTeamPictures(Display* display) {
    for (int t = 0; t < kTeams; ++t) {
        teamTorso[t] = loadTeamSprite(display, kTorsoPath, t + 1);
        teamArmour[t] =
            new Sprite(display, kArmourPath, 0, 0, kArmourWidth, kArmourHeight, kColourKey);
        // Tinted once, on a new copy. A second pass would brighten it again: by armourColour's
        // arithmetic, brightness 100 gives a lead channel of 135, and that in turn gives 182.
        recolourArmour(*teamArmour[t], t + 1);
        for (int f = 0; f < 2; ++f) {
            teamJetTorso[t][f] = loadTeamSprite(display, kJetTorsoPaths[f], t + 1);
            SpriteStrip* strip = new SpriteStrip;
            strip->load(display, kTorsoStripPaths[f], 0, 0, kTorsoWidth, kTorsoHeight, kTorsoFrames,
                        kTorsoFrameMs);
            // Asks the strip for its count instead of assuming kTorsoFrames, so a strip without
            // frames gets no turns.
            for (uint32_t i = 0; i < strip->frameCount(); ++i)
                if (Sprite* frame = strip->frame(i)) recolourUniform(*frame, t + 1);
            teamTorsoStrip[t][f] = strip;
        }
    }
}

// Frees what loadTeamPictures made, which the tables do not list. A new team array has to be added
// to both functions, or each reload leaks its pictures.
void releaseTeamPictures() {
    for (int t = 0; t < kTeams; ++t) {
        delete teamTorso[t];
        teamTorso[t] = nullptr;
        delete teamArmour[t];
        teamArmour[t] = nullptr;
        for (int f = 0; f < 2; ++f) {
            delete teamJetTorso[t][f];
            teamJetTorso[t][f] = nullptr;
            delete teamTorsoStrip[t][f];
            teamTorsoStrip[t][f] = nullptr;
        }
    }
}

void destroySounds() {
    // The loop variable is a reference to the pointer, so the null lands in the array itself. On
    // the first load destroy is called with nullptr for each slot.
    for (SoundEffect*& effect : sound) {
        SoundEffect::destroy(effect);
        effect = nullptr;
    }
}

}  // namespace

void loadSounds() {
    destroySounds();
    // The old effects are already gone here, so a failure leaves the game with no effects instead
    // of the earlier ones.
    if (!createSoundDevice()) return;
    for (int id = 0; id < kSoundCount; ++id)
        sound[id] = SoundEffect::create(kSoundNames[id], kSoundVoices[id]);
}

// Reports no failure to the caller: a missing picture shows up only as an empty Sprite in its
// slot. Releasing first keeps a second call from leaking the earlier set.
void loadPictures(Display* display) {
    releasePictures();
    loadRows(display, kPicturesBeforeStrips);
    // The result of load is not looked at. The slot holds a strip object either way, so a non-null
    // slot does not prove that its frames were loaded.
    for (const StripRow& row : kStrips) {
        *row.slot = new SpriteStrip;
        (*row.slot)->load(display, row.path, 0, 0, row.frameWidth, row.frameHeight, row.frameCount,
                          row.frameDuration);
    }
    loadRows(display, kPicturesAfterStrips);
    loadTeamPictures(display);
}

// Leaves every picture slot nullptr, so it can be called before any load or twice in a row.
void releasePictures() {
    releaseRows(kPicturesBeforeStrips);
    for (const StripRow& row : kStrips) {
        delete *row.slot;
        *row.slot = nullptr;
    }
    releaseRows(kPicturesAfterStrips);
    releaseTeamPictures();
}

// Destroys the effects in creation order, then closes the device so that a
// later loadSounds starts from a fresh one.
void releaseSounds() {
    destroySounds();
    closeSoundDevice();
}

}  // namespace assets
