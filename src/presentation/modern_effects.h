// What the MODERN look remembers between frames, apart from the world: its
// own small pool of effect particles (smoke, muzzle flashes, the light of
// explosions), each soldier's last health for the hit flash, how many
// projectiles the last drawn pass left (the ones beyond are new), and the
// camera's eased position and shake. Nothing here is read by the world, so
// a match plays the same in either look; the memory is forgotten whenever
// another Game is drawn or the world's clock goes back (a demo's seek).
//
// Everything moves with the world's clock, never the wall clock, so that a
// demo looks the same each time it is played.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/game.h"
#include "gfx/rect.h"

class Sprite;
class Soldier;

namespace look {

enum class Effect : uint8_t { Smoke, Flash, Light, Ember };

struct Particle {
    float x = 0, y = 0, vx = 0, vy = 0;  // pixels, pixels per ms
    uint32_t born = 0;                   // world time
    uint16_t life = 0;                   // ms
    uint8_t size = 0;                    // radius at birth
    Effect kind = Effect::Smoke;
    ColourRef colour = 0;
};

// At most this many particles live at once; a new one beyond replaces the
// oldest.
constexpr size_t kMaxParticles = 1024;

class EffectPool {
public:
    void add(const Particle& p);
    // Moves the particles by `ms` and lets those past their life go.
    void step(uint32_t now, uint32_t ms);
    void draw(Sprite& canvas, const Rect& clip, uint32_t now) const;
    size_t size() const { return count_; }
    const Particle& operator[](size_t i) const { return ring_[(first_ + i) % kMaxParticles]; }
    void clear() { first_ = count_ = 0; }

private:
    std::array<Particle, kMaxParticles> ring_{};
    size_t first_ = 0, count_ = 0;
};

// A soldier's last state as drawn, by its number.
struct SoldierMemory {
    bool known = false;
    uint32_t spawnTime = 0;
    int health = 0, armour = 0, helmet = 0;
    uint32_t flashUntil = 0;  // world time; the hit flash lasts until then
    uint32_t nextSmoke = 0;   // world time of the jetpack's next puff
};

// How long a soldier shows white after losing health, armour or helmet.
constexpr uint32_t kHitFlashMs = 110;
// The camera: how far behind the soldier it may stay at most (so the
// soldier never leaves the screen), the time in which it closes half the
// gap, and a jump beyond which it does not ease but cuts.
constexpr int kCameraSlackX = 180, kCameraSlackY = 130;
constexpr float kCameraHalfLifeMs = 45;
constexpr int kCameraCutDistance = 500;
// SHAKE: an explosion this near the camera's centre shakes it, at most
// kShakeMostPx, fading over kShakeMs.
constexpr int kShakeReach = 450;
constexpr float kShakeMostPx = 6;
constexpr uint32_t kShakeMs = 320;

struct Stage {
    // The Game drawn (a new one may take an old one's address, never also
    // its start clock) and the world time of the last drawn frame.
    const Game* game = nullptr;
    uint32_t startClock = 0;
    uint32_t lastNow = 0;
    EffectPool effects;
    std::vector<SoldierMemory> soldiers;  // by soldier number
    size_t knownProjectiles = 0;
    bool cameraSet = false;
    float cameraX = 0, cameraY = 0;  // the eased view's top left
    ViewRect shown;                  // what easeCamera gave last
    float shake = 0;                 // pixels, fading
    uint32_t shakeAt = 0;            // world time it was set
    uint32_t nextTrailPuff = 0;

    SoldierMemory* memoryOf(int number);
};

// The stage of the Game being drawn, forgotten first when that is another
// Game than last time or its clock went back.
Stage& stageFor(const Game& game);
// Forgets everything (a new program, a new map).
void resetStage();

// The view the MODERN look shows this frame: `target` (the view the world
// would show) eased from where the camera was, never further than the
// slack from it, plus the shake when SHAKE is on; always inside the map.
ViewRect easeCamera(Stage& stage, const Game& game, const ViewRect& target);
// The camera as last eased, or `fallback` before the first frame.
ViewRect cameraView(const Stage& stage, const ViewRect& fallback);
// An explosion at (x, y): shakes the camera when SHAKE is on and it is near.
void shakeFor(Stage& stage, float x, float y, uint32_t now);

}  // namespace look
