/*
 * Turns the sound wishes a Game's frame left behind into calls on SoundEffect. In the modern look
 * a place in the world becomes a pan and a gain through hearFrom, then a pair of channel gains
 * through stereoGains; otherwise sounds play without gains. playWorldSounds uses up the frame's
 * wishes, so it has to run once per frame to be heard.
 */
#include "app/world_sounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/game.h"
#include "media/assets.h"
#include "presentation/picture_options.h"
#include "presentation/view_hud.h"
#include "sound/sound_effect.h"

namespace {

// How far (x, y) lies outside the rectangle; 0 on it or inside.
float distanceOutside(const ViewRect& view, float x, float y) {
    const float dx = std::max({float(view.left) - x, 0.0f, x - float(view.right)});
    const float dy = std::max({float(view.top) - y, 0.0f, y - float(view.bottom)});
    // A point off a corner is measured diagonally: 30 across and 40 down give 50.
    return std::sqrt(dx * dx + dy * dy);
}

// The jetpacks' one loop is heard from the firing jetpack nearest the
// view's centre (the loudest; the first of equals).
platform::VoiceGains jetpackGains(const ViewRect& view,
                                  const std::vector<WorldSounds::Place>& jetpacks) {
    const float cx = float(view.left + view.right) / 2, cy = float(view.top + view.bottom) / 2;
    // The list must not be empty; playWorldSounds checks that before calling.
    const WorldSounds::Place* nearest = &jetpacks.front();
    float best = -1;
    for (const WorldSounds::Place& p : jetpacks) {
        // Squared distances are enough for comparing.
        const float d = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
        if (best < 0 || d < best) {
            best = d;
            nearest = &p;
        }
    }
    return stereoGains(hearFrom(view, nearest->x, nearest->y));
}

}  // namespace

HeardPlace hearFrom(const ViewRect& view, float x, float y) {
    HeardPlace heard;
    const float halfWidth = float(view.right - view.left) / 2;
    // A view without width keeps the pan at 0 instead of dividing by zero.
    if (halfWidth > 0) {
        const float centre = float(view.left) + halfWidth;
        heard.pan = std::clamp((x - centre) / halfWidth, -1.0f, 1.0f);
    }
    const float beyond = distanceOutside(view, x, y);
    // 400 pixels outside is half the falloff: 0.75 * 0.5 is lost, leaving a gain of 0.625.
    const float fall = (1 - kSoundGainFloor) * std::min(beyond / kSoundFalloffDistance, 1.0f);
    heard.gain = 1 - fall;
    return heard;
}

platform::VoiceGains stereoGains(const HeardPlace& place) {
    const float pan = std::clamp(place.pan, -1.0f, 1.0f);
    const float gain = std::max(place.gain, 0.0f);
    constexpr double kEighthTurn = 0.78539816339744831;
    // Pan -1 gives angle 0, so the right side is silent and the left gets about 1.41 times unity.
    const double angle = (double(pan) + 1) * kEighthTurn;
    const double scale = double(platform::kUnityGain) * std::sqrt(2.0) * double(gain);
    return platform::VoiceGains{int(std::lround(scale * std::cos(angle))),
                                int(std::lround(scale * std::sin(angle)))};
}

void playWorldSounds(Game& game) {
    WorldSounds& s = game.sounds;
    // Cleared below, so a second call for the same frame plays nothing twice.
    if (!s.fresh) return;
    const bool stereo = modernLook();
    const ViewRect view = stereo ? presentedView(game) : ViewRect{};
    for (const SoundEvent& effect : s.effects) {
        if (effect.sound >= kSoundCount) continue;
        SoundEffect* sound = assets::sound[effect.sound];
        if (stereo && effect.placed)
            SoundEffect::play(sound, stereoGains(hearFrom(view, effect.x, effect.y)));
        else
            SoundEffect::play(sound);
    }
    // A jetpack firing without a listed place still loops, at plain gains.
    if (s.jetpack && stereo && !s.jetpacks.empty())
        SoundEffect::playLooping(assets::sound[kSoundJetpack], jetpackGains(view, s.jetpacks));
    else if (s.jetpack)
        SoundEffect::playLooping(assets::sound[kSoundJetpack]);
    else
        SoundEffect::stop(assets::sound[kSoundJetpack]);
    s.effects.clear();
    s.fresh = false;
}

void silenceWorld(Game& game) {
    playWorldSounds(game);
    // Needed after the call above, which may have just started the loop, or left it running when
    // no frame was fresh.
    SoundEffect::stop(assets::sound[kSoundJetpack]);
}
