// Small worlds for the weapon, projectile, impact, match-rule and bot tests:
// a Game without the program around it (or inside a headless program when a
// test needs sprites, sounds and pixels) and soldiers placed by hand. The
// frame's projectile pass is the Game's own (Game::projectilePass).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

#include "game/game.h"
#include "game/platform.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "sound/sound_effect.h"

namespace combat_test {

inline std::unique_ptr<Game> makeGame(int width = 800, int height = 600) {
    auto game = std::make_unique<Game>(0, false, platform::clockMs());
    game->setMapSize(width, height);
    return game;
}

// A soldier standing in the world at (x, y); the reference stays valid while
// it is in the list.
inline Soldier& addSoldier(Game& game, float x, float y, int team = 1) {
    game.soldiers.emplace_back(&game);
    Soldier& s = game.soldiers.back();
    s.x = x;
    s.y = y;
    s.team = team;
    return s;
}

// How many times the effect has started playing, over all its voices.
inline int timesPlayed(SoundId id) {
    const SoundEffect* effect = assets::sound[id];
    if (effect == nullptr) return 0;
    int plays = 0;
    for (int i = 0; i < effect->voiceCount(); ++i) plays += headless::voicePlays(effect->voice(i));
    return plays;
}

// How many times the world has asked for the effect since its last frame
// began (the program plays them after the frame).
inline int timesHeard(const Game& game, SoundId id) {
    return int(std::count_if(game.sounds.effects.begin(), game.sounds.effects.end(),
                             [id](const SoundEvent& e) { return e.sound == uint8_t(id); }));
}

inline size_t countWithSprite(const Game& game, const Sprite* sprite) {
    return size_t(std::count_if(game.projectiles.begin(), game.projectiles.end(),
                                [&](const Projectile& p) { return p.sprite == sprite; }));
}

}  // namespace combat_test
