#include "app/world_sounds.h"

#include "game/game.h"
#include "media/assets.h"
#include "sound/sound_effect.h"

void playWorldSounds(Game& game) {
    WorldSounds& s = game.sounds;
    if (!s.fresh) return;
    for (uint8_t effect : s.effects)
        if (effect < kSoundCount) SoundEffect::play(assets::sound[effect]);
    if (s.jetpack)
        SoundEffect::playLooping(assets::sound[kSoundJetpack]);
    else
        SoundEffect::stop(assets::sound[kSoundJetpack]);
    s.effects.clear();
    s.fresh = false;
}

void silenceWorld(Game& game) {
    playWorldSounds(game);
    SoundEffect::stop(assets::sound[kSoundJetpack]);
}
