// A heavy fight for the look benchmarks: 16 soldiers on the map and at least
// `count` projectiles in the air around the view, topped up before every
// pass from a fixed sequence (bullets, grenades, rockets, smoke, sparks and
// debris in the proportions of a crowded fight), so that every look and
// every run draws the same kinds in the same numbers. The crowd is kept
// full: while it is short a soldier joins every frame (the spawn interval
// waived), and every soldier's health is put back to a fresh one's, so the
// random shots never thin it; the scores are kept at nothing, so that no
// round ends.
#pragma once

#include <cstdint>

#include "app/globals.h"
#include "game/game.h"
#include "media/assets.h"
#include "soldier/soldier.h"
#include "weapons/impacts.h"
#include "weapons/weapon.h"

constexpr int kHeavySoldiers = 16;
constexpr size_t kHeavyProjectiles = 500;

inline void keepHeavyFight(Game& game, size_t count = kHeavyProjectiles) {
    static uint32_t seed = 2026;
    auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto unit = [&]() { return float(next() % 2001) / 1000.0f - 1.0f; };  // -1 to 1
    // The world's, and the console's that a live frame hands it.
    game.core.settings.values[kSettingMaxClients] = kHeavySoldiers;
    g_maxClients = kHeavySoldiers;
    if (game.soldiers.size() < size_t(kHeavySoldiers) && game.core.clock >= kSpawnIntervalMs)
        game.lastSpawnTime = game.core.clock - kSpawnIntervalMs;
    const int freshHealth = Soldier(nullptr).health;
    for (Soldier& s : game.soldiers) {
        s.health = freshHealth;
        s.frags = 0;
    }
    for (int team = 0; team < 3; ++team) game.teamScore(team) = 0;
    const ViewRect v = game.shownView();
    const Sprite* bullet = game.weapon(kAk47) ? game.weapon(kAk47)->projectileSprite : nullptr;
    const Sprite* grenade =
        game.weapon(kGrenadeLauncher) ? game.weapon(kGrenadeLauncher)->projectileSprite : nullptr;
    const Sprite* rocket =
        game.weapon(kFlakCannon) ? game.weapon(kFlakCannon)->projectileSprite : nullptr;
    while (game.projectiles.size() < count) {
        const float x = float(v.left + 400) + unit() * 380;
        const float y = float(v.top + 300) + unit() * 280;
        const uint32_t kind = next() % 20;
        if (kind < 8) {
            game.spawnProjectile(x, y, unit() * 1.1f, unit() * 1.1f, 0, 1500, bullet, true, 0,
                                 bulletRicochet, bulletHit, nullptr, 4, 4.0f, 0, 0, true);
        } else if (kind < 10) {
            game.spawnProjectile(x, y, unit() * 0.15f, -0.1f, 0.00015f, 1800, grenade, false, 0,
                                 nullptr, nullptr, grenadeExplosion);
        } else if (kind < 11) {
            game.spawnProjectile(x, y, unit() * 0.4f, unit() * 0.1f, 0, 500, rocket, false, 0,
                                 nullptr, nullptr, flakBurst);
        } else if (kind < 15) {
            game.spawnProjectile(x, y, unit() * 0.02f, unit() * 0.02f, 0, 900,
                                 assets::smoke[next() % 3]);
        } else if (kind < 18) {
            game.spawnProjectile(x, y, unit() * 0.3f, unit() * 0.3f, 0.0001f, 400, assets::spark);
        } else {
            game.spawnProjectile(x, y, unit() * 0.2f, unit() * 0.2f, 0.0003f, 1200,
                                 assets::smallFrag[next() % 3]);
        }
    }
}
