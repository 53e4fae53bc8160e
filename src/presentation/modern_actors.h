// The MODERN look's soldiers and projectiles, drawn from the world as it
// stands (read only) onto the map canvas, and the effects they leave in the
// look's own pool (modern_effects.h).
#pragma once

#include "gfx/rect.h"

class Game;
class Soldier;
class Sprite;
struct Projectile;

namespace look {

// The pose a soldier is drawn in.
enum class Pose { Stand, Run, Jump, Fall, Fly };
Pose poseOf(const Soldier& s);
// The run cycle's phase, 0 to kRunSteps - 1: from the distance the soldier
// has run (its x, one step every kRunStepPx), never from a clock, so that
// the feet move with the ground and a demo looks the same each time.
constexpr int kRunSteps = 8;
constexpr int kRunStepPx = 3;
int runPhase(const Soldier& s);
// The same for a figure facing `facing` drawn at x.
int runPhase(int facing, float x);

// The uniform a soldier wears: its team's colour while TEAMCOLOURS is on,
// one khaki otherwise.
ColourRef uniformOf(const Soldier& s);
constexpr ColourRef kKhaki = makeColour(150, 140, 92);
constexpr ColourRef kBlueUniform = makeColour(64, 118, 236);
constexpr ColourRef kRedUniform = makeColour(222, 60, 48);
// What every colour of a soldier is mixed towards while its hit flash lasts.
constexpr ColourRef kHitFlash = makeColour(255, 250, 240);

// The soldier's figure (legs, body, head, helmet, armour, jetpack and its
// flame, the weapon along the aim), in place of the classic pictures.
// The soldier's figure with its position at (x, y): its own, or where a
// glide after a correction draws it.
void drawSoldier(const Soldier& s, float x, float y, Sprite& canvas);
// One projectile as the look shows it; `fresh`: it was not there at the last
// drawn frame (a shot just fired, an explosion just begun).
void drawProjectile(const Game& game, const Projectile& p, bool fresh);
// The pool's particles over everything of the map, after the frame's actors.
void drawEffects(const Game& game, const Rect& area);
// The look's effects over everything of the map (its smoke, flashes and
// light) in the presented view; nothing in the CLASSIC look.
void drawEffects(const Game& game);

}  // namespace look
