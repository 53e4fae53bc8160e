/*
 * Keeps what the look remembers between frames in one Stage: particles, soldier memories, the
 * eased camera and its shake. stageFor hands it out and starts it afresh when it no longer fits
 * the Game. Time comes from the game's clock, not a real one, so a playback looks the same.
 * easeCamera has to run before shakeFor has an effect or cameraView returns anything but its
 * fallback.
 */
#include "presentation/modern_effects.h"

#include <algorithm>
#include <cmath>

#include "gfx/sprite.h"
#include "presentation/look_paint.h"
#include "presentation/picture_options.h"

namespace look {
namespace {

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
// Soldier numbers beyond this get no memory (and so no hit flash).
constexpr int kMostRemembered = 4096;
// Smoke rises and spreads as it ages.
constexpr float kSmokeRise = -0.012f;
// Pixels of radius gained over a whole life.
constexpr int kSmokeGrowth = 6;

Stage g_stage;

// Strength left to a particle `age` ms into a `life` ms life, falling
// linearly from `start`.
int fading(uint32_t age, uint32_t life, int start) {
    // Also keeps a life of 0 from the division. A start of 150 at age 100 of 500 leaves 120.
    if (life == 0 || age >= life) return 0;
    return int(int64_t(start) * int64_t(life - age) / int64_t(life));
}

}  // namespace

void EffectPool::add(const Particle& p) {
    // A full pool gives up its oldest particle: the new one takes that slot, and moving first_ on
    // makes it the last in order.
    if (count_ == kMaxParticles) {
        ring_[first_] = p;
        first_ = (first_ + 1) % kMaxParticles;
        return;
    }
    ring_[(first_ + count_) % kMaxParticles] = p;
    ++count_;
}

// Closes the gaps of ended particles in place. kept never passes i, so no unread particle is
// overwritten and the order of age stays.
void EffectPool::step(uint32_t now, uint32_t ms) {
    size_t kept = 0;
    for (size_t i = 0; i < count_; ++i) {
        Particle p = ring_[(first_ + i) % kMaxParticles];
        if (now - p.born >= p.life) continue;
        p.x += p.vx * float(ms);
        p.y += p.vy * float(ms);
        if (p.kind == Effect::Smoke) p.vy += kSmokeRise * float(ms) / 100.0f;
        if (p.kind == Effect::Ember) p.vy += 0.0004f * float(ms);
        ring_[(first_ + kept) % kMaxParticles] = p;
        ++kept;
    }
    count_ = kept;
}

void EffectPool::draw(Sprite& canvas, const Rect& clip, uint32_t now) const {
    Painter paint(canvas, clip);
    if (!paint.ok()) return;
    for (size_t i = 0; i < count_; ++i) {
        const Particle& p = (*this)[i];
        const uint32_t age = now - p.born;
        const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
        switch (p.kind) {
            case Effect::Smoke: {
                // Size 3 at half its life gives radius 6; the lower bound of 1 avoids dividing by
                // zero.
                const int r = p.size + int(age) * kSmokeGrowth / std::max<int>(p.life, 1);
                paint.glow(x, y, r, p.colour, fading(age, p.life, 150), false);
                break;
            }
            case Effect::Flash:
                paint.glow(x, y, p.size, p.colour, fading(age, p.life, 256), true);
                paint.disc(x, y, std::max(1, p.size / 4), kWhite, fading(age, p.life, 256));
                break;
            case Effect::Light:
                // A wide, dim light and a bright core that goes out first.
                paint.glow(x, y, p.size, p.colour, fading(age, p.life, 140), true);
                // The doubled age puts the core out at half the life: after 210 ms for a light of
                // 420.
                paint.glow(x, y, p.size / 3, makeColour(255, 240, 200),
                           fading(age * 2, p.life, 220), true);
                break;
            case Effect::Ember:
                paint.blend(Rect{x, y, x + 2, y + 2}, p.colour, fading(age, p.life, 256));
                break;
        }
    }
}

// Grows the list on demand, which can move its elements, so a returned pointer should not be kept
// past the next call.
SoldierMemory* Stage::memoryOf(int number) {
    if (number < 0 || number >= kMostRemembered) return nullptr;
    if (soldiers.size() <= size_t(number)) soldiers.resize(size_t(number) + 1);
    return &soldiers[size_t(number)];
}

Stage& stageFor(const Game& game) {
    // The start clock catches a new Game at an old address, and a clock behind lastNow catches a
    // jump back in time.
    if (g_stage.game != &game || g_stage.startClock != game.startClock ||
        game.now() < g_stage.lastNow) {
        g_stage = Stage{};
        g_stage.game = &game;
        g_stage.startClock = game.startClock;
        // Makes the first step after a renewal cover 0 ms.
        g_stage.lastNow = game.now();
    }
    return g_stage;
}

void resetStage() { g_stage = Stage{}; }

ViewRect easeCamera(Stage& stage, const Game& game, const ViewRect& target) {
    const float tx = float(target.left), ty = float(target.top);
    const uint32_t ms = game.frameDelta();
    // A first view or a far jump of the target is a cut; gliding there would sweep across the map.
    if (!stage.cameraSet || std::fabs(tx - stage.cameraX) > kCameraCutDistance ||
        std::fabs(ty - stage.cameraY) > kCameraCutDistance) {
        stage.cameraX = tx;
        stage.cameraY = ty;
        stage.cameraSet = true;
    } else {
        // The share of the gap that remains. It halves every kCameraHalfLifeMs whatever the frame
        // rate: two frames of 10 ms leave as much as one of 20.
        const float keep = std::pow(0.5f, float(ms) / kCameraHalfLifeMs);
        stage.cameraX = tx + (stage.cameraX - tx) * keep;
        stage.cameraY = ty + (stage.cameraY - ty) * keep;
        // However fast the target moves, the camera trails it by no more than the slack.
        stage.cameraX = std::clamp(stage.cameraX, tx - kCameraSlackX, tx + kCameraSlackX);
        stage.cameraY = std::clamp(stage.cameraY, ty - kCameraSlackY, ty + kCameraSlackY);
    }
    // The shake goes onto copies, so it does not feed back into the easing.
    float x = stage.cameraX, y = stage.cameraY;
    if (g_shake != 0 && stage.shake > 0) {
        const uint32_t age = game.now() - stage.shakeAt;
        const float left = age >= kShakeMs ? 0 : stage.shake * float(kShakeMs - age) / kShakeMs;
        // A fixed wobble by the world's clock: the same in every playback.
        const uint32_t h = (game.now() / 16) * 2654435761u;
        // A byte less 128, over 128, lies between -1 and just under 1; x and y use different bytes
        // and change every 16 ms.
        x += left * (float(int(h >> 24) - 128) / 128.0f);
        y += left * (float(int((h >> 16) & 0xFF) - 128) / 128.0f);
        if (age >= kShakeMs) stage.shake = 0;
    }
    ViewRect v;
    v.left = int32_t(std::lround(x));
    v.top = int32_t(std::lround(y));
    v.right = v.left + kViewWidth;
    v.bottom = v.top + kViewHeight;
    // Stored as well as returned, so cameraView later gives this same view.
    stage.shown = game.usableView(v);
    return stage.shown;
}

ViewRect cameraView(const Stage& stage, const ViewRect& fallback) {
    return stage.cameraSet ? stage.shown : fallback;
}

void shakeFor(Stage& stage, float x, float y, uint32_t now) {
    // Without a camera there is no view centre to measure the distance from.
    if (g_shake == 0 || !stage.cameraSet) return;
    const float cx = stage.cameraX + float(kViewWidth) / 2;
    const float cy = stage.cameraY + float(kViewHeight) / 2;
    const float d = std::hypot(x - cx, y - cy);
    if (d >= kShakeReach) return;
    // Falls off evenly with distance, to half the most at half the reach; the maximum keeps a
    // weaker blast from lowering a stronger shake.
    stage.shake = std::max(stage.shake, kShakeMostPx * (1 - d / kShakeReach));
    stage.shakeAt = now;
}

}  // namespace look
