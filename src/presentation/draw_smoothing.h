// Where a predicting client draws its world while the world is corrected.
//
// A client's world is put back and stepped again when the host's frames
// differ from its guesses, and a soldier, a projectile or the view may stand
// a few pixels from where it was drawn a moment ago. The world keeps the
// corrected positions; the picture keeps an offset that starts at the old
// drawn position minus the new one and shrinks to nothing over kGlideMs of
// display time. A correction larger than kJumpPx is drawn at once, and so is
// a soldier's across a respawn and the view's when its soldier respawned.
//
// Soldiers are known by their match number. Projectiles have no name in the
// world: one is the same as another before the correction when both have the
// same owner, picture and cause and it is the nearest such one, and a gliding
// projectile is followed from frame to frame by where its flight takes it. A
// projectile found nowhere before the correction simply appears, one found
// nowhere after it is gone, and one whose flight turns (a bounce) loses what
// was left of its glide. Only a Game given to begin() is smoothed: any other
// draws where its world stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/game.h"

class Soldier;
struct Projectile;

struct DrawOffset {
    float x = 0, y = 0;
    bool none() const { return x == 0 && y == 0; }
};

class DrawSmoothing {
public:
    static constexpr uint32_t kGlideMs = 100;
    static constexpr float kJumpPx = 48;
    // How far a gliding projectile may stand from where its last seen flight
    // would have taken it and still be the one followed.
    static constexpr float kFollowPx = 12;

    // Smoothing for `game`'s world, from no offsets; end() stops it when it
    // is still for that Game.
    void begin(const Game& game);
    void end(const Game& game);

    // The display's clock, in milliseconds, set before each pass of drawing.
    void setDisplayTime(uint32_t ms) { now_ = ms; }
    uint32_t displayTime() const { return now_; }

    // Before the world is put back: where each soldier and projectile stands
    // and is drawn, and the view. A capture already waiting is kept (it is
    // what was last drawn).
    void capture(const Game& game);
    // A soldier as the world has it again at the captured world time (drawn
    // or not): its correction starts now. Once per soldier and capture.
    void correct(const Soldier& soldier);
    // The same for a projectile, matched to the nearest one captured.
    void correct(const Projectile& projectile);
    // The same for the view the world shows at the captured time.
    void correctView(const Game& game, const ViewRect& view);
    // After the world was stepped again: every soldier, projectile and the
    // view not corrected yet are, if the world stands at the captured time;
    // the capture is done.
    void finish(const Game& game);

    // Where the soldier is drawn, relative to its world position.
    DrawOffset offset(const Soldier& soldier) const;
    // Where the projectile is drawn, relative to its world position, as it
    // is drawn in a frame: a gliding one is followed to where it is now.
    DrawOffset follow(const Projectile& projectile);
    // The same without following it (what follow would give).
    DrawOffset offset(const Projectile& projectile) const;
    // Where the view is shown, relative to the world's.
    DrawOffset viewOffset(const Game& game) const;
    // `view` moved by the view's offset and kept inside the map; `view`
    // itself, exactly, while there is none.
    ViewRect glidedView(const Game& game, const ViewRect& view) const;
    // The soldiers with an offset that has not run out.
    size_t gliding() const;
    // The same for projectiles.
    size_t projectilesGliding() const;

private:
    struct Captured {
        float x, y;     // the world's position
        DrawOffset at;  // the offset it was drawn with
        uint32_t spawnTime;
    };
    struct Glide {
        DrawOffset start;
        uint32_t sinceMs;
    };
    // What tells projectiles apart: owner's number (0: none), picture, cause.
    struct ProjectileKey {
        int owner;
        const void* sprite;
        int32_t cause;
        bool operator==(const ProjectileKey& o) const {
            return owner == o.owner && sprite == o.sprite && cause == o.cause;
        }
        bool operator<(const ProjectileKey& o) const {
            if (owner != o.owner) return owner < o.owner;
            if (sprite != o.sprite) return std::less<const void*>{}(sprite, o.sprite);
            return cause < o.cause;
        }
    };
    // The part of `list` (sorted by key) with the key, as indices.
    template <class Item>
    static std::pair<size_t, size_t> withKey(const std::vector<Item>& list, size_t end,
                                             const ProjectileKey& key);
    struct CapturedProjectile {
        ProjectileKey key;
        float x, y;
        Glide glide;  // as it was drawn (start none: no glide)
        bool taken;
    };
    struct ProjectileGlide {
        ProjectileKey key;
        float x, y, vx, vy, gravity;  // as last seen
        uint32_t seenAt;              // world time it was seen
        Glide glide;
    };
    static ProjectileKey keyOf(const Projectile& p);
    DrawOffset offsetOf(int number) const;
    DrawOffset glideOffset(const Glide& glide) const;
    bool runOut(const Glide& glide) const { return now_ - glide.sinceMs >= kGlideMs; }
    // The glide the projectile is followed by, or -1.
    int glideOf(const Projectile& p) const;
    bool atCapture(const Game& game) const;
    void startGlide(const Glide& was, float dx, float dy, Glide& to, bool& glides) const;

    const Game* game_ = nullptr;
    uint32_t now_ = 0;
    bool pending_ = false;
    uint32_t capturedClock_ = 0;
    std::unordered_map<int, Captured> captured_;
    std::unordered_map<int, Glide> glides_;

    // Each list of projectiles is kept sorted by key (the corrected ones
    // once drawing is done), so that only those of one key are compared.
    std::vector<CapturedProjectile> capturedProjectiles_;
    // Projectiles corrected while the world was drawn at the captured time.
    struct Corrected {
        ProjectileKey key;
        float x, y;
        bool used;  // found again by finish()
    };
    std::vector<Corrected> correctedProjectiles_;
    bool projectilesCorrecting_ = false;
    std::vector<ProjectileGlide> projectileGlides_;
    std::vector<ProjectileGlide> newProjectileGlides_;

    ViewRect capturedView_;
    Glide capturedViewGlide_{};
    int capturedViewed_ = 0;  // the viewed soldier's number (0: none) and spawn
    uint32_t capturedViewedSpawn_ = 0;
    bool viewCorrected_ = false;
    Glide viewGlide_{};
};

// The program's one table, which the Game's drawing reads.
DrawSmoothing& drawSmoothing();
