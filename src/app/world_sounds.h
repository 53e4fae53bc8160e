// The program's ear for the world: plays what a Game's frames want heard.
#pragma once

#include "platform/audio_mixer.h"

class Game;
struct ViewRect;

// Plays the effects the Game's last frame emitted, in order, and starts or
// stops the jetpack's loop as that frame left it; then forgets them. Called
// after each frame the program wants heard. Nothing when no frame ran since.
// In the MODERN look an effect with a place is heard from the presented
// view (see hearFrom), and so is the jetpacks' loop, from the firing one
// nearest the view's centre; otherwise, and in the CLASSIC look, every
// effect plays at unity on both sides.
void playWorldSounds(Game& game);
// A Game goes: what its last frame wanted heard, then silence for its loop.
void silenceWorld(Game& game);

// Where a sound is heard from a view: pan -1 (all left) to 1 (all right), by
// its horizontal offset from the view's centre, full at half a view's width
// (the view's edge) and beyond; gain 1 anywhere within the view, falling
// straight with the distance outside it to kSoundGainFloor at
// kSoundFalloffDistance pixels and staying there.
struct HeardPlace {
    float pan = 0;
    float gain = 1;
};
constexpr float kSoundGainFloor = 0.25f;
constexpr float kSoundFalloffDistance = 800.0f;
HeardPlace hearFrom(const ViewRect& view, float x, float y);

// Equal-power pan: left and right follow cos and sin of a quarter turn
// across the pan, scaled so that the centre at gain 1 is exactly unity on
// both sides (and so plays as a voice without gains does).
platform::VoiceGains stereoGains(const HeardPlace& place);
