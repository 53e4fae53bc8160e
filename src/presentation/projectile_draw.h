// The projectiles' pictures on the map canvas, as the projectile pass draws
// them: each one still flying, in the look LOOK asks for. Both read the
// projectile and its Game and change nothing of them.
#pragma once

#include <cstddef>

class Game;
struct Projectile;

// The CLASSIC picture: the projectile's sprite and, with TRACERS, its trail
// of sparks.
void drawClassicProjectile(const Game& game, const Projectile& p);
// The projectile at `index` of the pass: the MODERN look tells those appended
// since its last drawn pass (the new ones) from the others.
void drawProjectile(const Game& game, const Projectile& p, size_t index);
// The end of the pass.
void projectilesDrawn(const Game& game);
