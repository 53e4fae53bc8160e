// The pictures and sounds many parts of the game share, loaded once at start
// and released at shutdown. A slot that failed to load holds an empty Sprite
// (pictures) or none (sounds), which draws or plays nothing.
#pragma once

class Display;
class Sprite;
class SpriteStrip;
class SoundEffect;

enum SoundId {
    kSound9mm,
    kSoundManHit,
    kSoundRicochet,
    kSoundARifle,
    kSoundChink,
    kSoundDie,
    kSoundGrenade,
    kSoundExplode,
    kSoundSRifle,
    kSoundUzi,
    kSoundScore,
    kSoundSplat,
    kSoundPowerup,
    kSoundPop,
    kSoundWhoDaMan,
    kSoundLoser,
    kSoundRocket,
    kSoundFlak,
    kSoundJetpack,
    kSoundCount
};

namespace assets {

// Pictures, in loading order. Each is a Sprite (possibly empty) once
// loadPictures has run, nullptr before.
extern Sprite* spark;
extern Sprite* buttonOut;
extern Sprite* buttonIn;
extern Sprite* head;
extern Sprite* helmet;
extern Sprite* armour;
extern Sprite* aimer;
extern Sprite* laser;
extern Sprite* explosion[3];
extern Sprite* holder;
extern Sprite* spawn;
extern Sprite* smoke[3];
extern Sprite* torso;
extern SpriteStrip* torsoStrip[2];  // 0 LTorso (facing left), 1 RTorso
extern SpriteStrip* flagStrip[2];   // 0 RFlag, 1 LFlag
extern Sprite* drag[4];             // top-left, top-right, bottom-left, bottom-right
extern Sprite* frag;
extern Sprite* frag2B;
extern Sprite* jetpack;
extern Sprite* jetTorso[2];  // 0 JLTorso, 1 JRTorso
extern Sprite* bigFrag[3];
extern Sprite* smallFrag[3];
extern Sprite* item[8];  // by ItemType
extern Sprite* editBar;
extern Sprite* hBar;
extern Sprite* vBar;
extern Sprite* arrow;
// The soldier pictures in team colours, by team - 1 (blue, red) and facing;
// drawn instead of torso, torsoStrip and jetTorso while TEAMCOLOURS is on.
extern Sprite* teamTorso[2];
extern SpriteStrip* teamTorsoStrip[2][2];
extern Sprite* teamJetTorso[2][2];
extern Sprite* teamArmour[2];  // drawn instead of armour

// Sounds by SoundId; nullptr where none.
extern SoundEffect* sound[kSoundCount];
// The WAVE resource names, by SoundId.
extern const char* const kSoundNames[kSoundCount];

// Creates the sound device and the nineteen effects (start-up step 7).
void loadSounds();
// Loads every picture and strip in table order (start-up step 11).
void loadPictures(Display* display);
void releasePictures();
void releaseSounds();

}  // namespace assets
