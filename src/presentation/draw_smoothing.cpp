/*
 * Measures how far things jumped when the world was stepped again and fades that jump out of the
 * picture. capture() records the drawn state and raises pending_; correct() and correctView() turn
 * differences into glides while the world's clock equals the captured one; finish() handles what
 * they did not reach and lowers pending_. Glides fade by the display clock now_, while projectiles
 * are followed by the world's clock. begin() has to come first, because capture() ignores a Game
 * other than game_.
 */
#include "presentation/draw_smoothing.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "soldier/soldier.h"
#include "weapons/projectile.h"

namespace {

float lengthSquared(float x, float y) { return x * x + y * y; }

}  // namespace

void DrawSmoothing::begin(const Game& game) {
    // The display clock outlives the reset, since glides are timed against it and the assignment
    // below would set it to 0.
    const uint32_t now = now_;
    *this = DrawSmoothing{};
    game_ = &game;
    now_ = now;
}

void DrawSmoothing::end(const Game& game) {
    if (game_ != &game) return;
    const uint32_t now = now_;
    *this = DrawSmoothing{};
    now_ = now;
}

bool DrawSmoothing::atCapture(const Game& game) const {
    return pending_ && &game == game_ && game.now() == capturedClock_;
}

void DrawSmoothing::capture(const Game& game) {
    if (game_ != &game || pending_) return;
    pending_ = true;
    capturedClock_ = game.now();
    captured_.clear();
    for (const Soldier& s : game.soldiers)
        captured_[s.number] = Captured{s.x, s.y, offsetOf(s.number), s.spawnTime};

    capturedProjectiles_.clear();
    correctedProjectiles_.clear();
    for (const Projectile& p : game.projectiles) {
        // The drawn offset is looked up now, while the projectile still stands where its glide can
        // be matched; correct() later clears the glide list.
        const int glide = glideOf(p);
        Glide was{};
        if (glide >= 0 && !runOut(projectileGlides_[size_t(glide)].glide))
            was = projectileGlides_[size_t(glide)].glide;
        capturedProjectiles_.push_back(CapturedProjectile{keyOf(p), p.x, p.y, was, false});
    }
    // withKey searches by halves and needs this order.
    std::stable_sort(capturedProjectiles_.begin(), capturedProjectiles_.end(),
                     [](const CapturedProjectile& a, const CapturedProjectile& b) {
                         return a.key < b.key;
                     });
    // False means projectileGlides_ still holds the glides from before this capture.
    projectilesCorrecting_ = false;

    // finish() passes its view through the same usableView, so limiting the view does not count as
    // a correction.
    capturedView_ = game.usableView(game.shownView());
    capturedViewGlide_ = runOut(viewGlide_) ? Glide{} : viewGlide_;
    const Soldier* viewed = game.viewedSoldier();
    capturedViewed_ = viewed ? viewed->number : 0;
    capturedViewedSpawn_ = viewed ? viewed->spawnTime : 0;
    viewCorrected_ = false;
}

// A correction by (dx, dy) of what was drawn with the glide `was`: none
// leaves the glide as it was; otherwise the whole of what is now off glides,
// unless it is more than the jump.
void DrawSmoothing::startGlide(const Glide& was, float dx, float dy, Glide& to,
                               bool& glides) const {
    // Copying keeps sinceMs: a glide 60 ms old has 40 ms left instead of starting over.
    if (dx == 0 && dy == 0) {
        to = was;
        glides = true;
        return;
    }
    const DrawOffset at = glideOffset(was);
    const DrawOffset total{at.x + dx, at.y + dy};
    // The limit applies to the whole offset, and exactly kJumpPx still glides. An offset of (30,
    // 40) is 50 px long, 2500 against 2304 squared, so it is dropped.
    glides = lengthSquared(total.x, total.y) <= kJumpPx * kJumpPx;
    to = glides ? Glide{total, now_} : Glide{};
}

void DrawSmoothing::correct(const Soldier& soldier) {
    // pending_ is raised only for a non-null game_, so the clock can be read here.
    if (!pending_ || soldier.game != game_ || game_->now() != capturedClock_) return;
    const auto it = captured_.find(soldier.number);
    if (it == captured_.end()) return;
    const Captured was = it->second;
    // Erasing the entry is what limits a soldier to one correction per capture; finish() can then
    // call this for all soldiers. The entry was copied first because erasing ends the iterator.
    captured_.erase(it);
    const float dx = was.x - soldier.x, dy = was.y - soldier.y;
    // The guess was right: a glide under way goes on as it was.
    if (dx == 0 && dy == 0) return;
    // The new offset keeps the drawn place still. A soldier at x 100 with offset 10 was drawn at
    // 110; put back to 104, it gets 10 + (100 - 104) = 6 and is again drawn at 110.
    const DrawOffset total{was.at.x + dx, was.at.y + dy};
    if (was.spawnTime != soldier.spawnTime ||
        total.x * total.x + total.y * total.y > kJumpPx * kJumpPx) {
        glides_.erase(soldier.number);
        return;
    }
    glides_[soldier.number] = Glide{total, now_};
}

template <class Item>
std::pair<size_t, size_t> DrawSmoothing::withKey(const std::vector<Item>& list, size_t end,
                                                 const ProjectileKey& key) {
    // Only the first `end` items are searched, so a caller may append unsorted ones behind them.
    const auto first = list.begin(), last = list.begin() + std::ptrdiff_t(end);
    const auto from = std::lower_bound(first, last, key, [](const Item& i, const ProjectileKey& k) {
        return i.key < k;
    });
    const auto to = std::upper_bound(from, last, key, [](const ProjectileKey& k, const Item& i) {
        return k < i.key;
    });
    // Without a match both indices are the place where the key would be inserted.
    return {size_t(from - first), size_t(to - first)};
}

DrawSmoothing::ProjectileKey DrawSmoothing::keyOf(const Projectile& p) {
    return ProjectileKey{p.owner ? p.owner->number : 0, p.sprite, p.cause};
}

void DrawSmoothing::correct(const Projectile& projectile) {
    if (!pending_ || projectile.game != game_ || game_->now() != capturedClock_) return;
    // Every glide before the correction is in the capture, and goes on only
    // through a projectile matched to it.
    if (!projectilesCorrecting_) {
        projectileGlides_.clear();
        projectilesCorrecting_ = true;
    }
    const ProjectileKey key = keyOf(projectile);
    // Recorded before the matching, so that finish() also recognises a projectile that found no
    // partner and does not correct it again.
    correctedProjectiles_.push_back(Corrected{key, projectile.x, projectile.y, false});
    CapturedProjectile* nearest = nullptr;
    float best = kJumpPx * kJumpPx;
    const auto range = withKey(capturedProjectiles_, capturedProjectiles_.size(), key);
    for (size_t i = range.first; i < range.second; ++i) {
        CapturedProjectile& c = capturedProjectiles_[i];
        // A captured projectile serves one match only; otherwise two shots with the same key could
        // both glide from the same place.
        if (c.taken) continue;
        const float d = lengthSquared(c.x - projectile.x, c.y - projectile.y);
        if (d <= best) {
            best = d;
            nearest = &c;
        }
    }
    // None near enough: a new projectile, or one moved too far to glide.
    if (!nearest) return;
    nearest->taken = true;
    Glide glide;
    bool glides = false;
    startGlide(nearest->glide, nearest->x - projectile.x, nearest->y - projectile.y, glide, glides);
    // A near match can still fail: moved 40 px with 20 px of old offset in the same direction
    // makes 60, over the jump. No glide is stored then, nor for an offset of nothing.
    if (!glides || glide.start.none()) return;
    const ProjectileGlide made{key,           projectile.x,       projectile.y, projectile.vx,
                               projectile.vy, projectile.gravity, game_->now(), glide};
    // Inserting after the last equal key keeps the list sorted for withKey.
    projectileGlides_.insert(
        projectileGlides_.begin() +
            std::ptrdiff_t(withKey(projectileGlides_, projectileGlides_.size(), key).second),
        made);
}

void DrawSmoothing::correctView(const Game& game, const ViewRect& view) {
    if (!atCapture(game) || viewCorrected_) return;
    viewCorrected_ = true;
    const Soldier* viewed = game.viewedSoldier();
    const bool respawned = (viewed ? viewed->number : 0) != capturedViewed_ ||
                           (viewed && viewed->spawnTime != capturedViewedSpawn_);
    const float dx = float(capturedView_.left - view.left);
    const float dy = float(capturedView_.top - view.top);
    // A respawn that leaves the view's corner in place falls through, and startGlide keeps the
    // glide under way.
    if (respawned && (dx != 0 || dy != 0)) {
        viewGlide_ = Glide{};
        return;
    }
    bool glides = false;
    startGlide(capturedViewGlide_, dx, dy, viewGlide_, glides);
}

void DrawSmoothing::finish(const Game& game) {
    if (!pending_ || game_ != &game) return;
    // At another world time the differences would include ordinary movement, so nothing is
    // corrected and only the clean-up below runs.
    if (game.now() == capturedClock_) {
        for (const Soldier& s : game.soldiers) correct(s);
        // No projectile was corrected during drawing, perhaps because none is left, so the old
        // glides must be cleared here.
        if (!projectilesCorrecting_) {
            projectileGlides_.clear();
            projectilesCorrecting_ = true;
        }
        // The count is fixed before the loop: correct(p) appends to the same list, and those
        // entries are neither sorted nor to be searched.
        const size_t drawn = correctedProjectiles_.size();
        std::stable_sort(correctedProjectiles_.begin(), correctedProjectiles_.end(),
                         [](const Corrected& a, const Corrected& b) { return a.key < b.key; });
        for (const Projectile& p : game.projectiles) {
            bool done = false;
            const auto range = withKey(correctedProjectiles_, drawn, keyOf(p));
            for (size_t i = range.first; i < range.second && !done; ++i) {
                Corrected& c = correctedProjectiles_[i];
                // Exact equality fits, as the position was copied from the projectile at this same
                // world time. `used` lets two projectiles on one spot claim one entry each.
                if (c.used || c.x != p.x || c.y != p.y) continue;
                c.used = true;
                done = true;
            }
            if (!done) correct(p);
        }
        correctView(game, game.usableView(game.shownView()));
    }
    pending_ = false;
    captured_.clear();
    capturedProjectiles_.clear();
    correctedProjectiles_.clear();
    for (auto it = glides_.begin(); it != glides_.end();)
        it = runOut(it->second) ? glides_.erase(it) : std::next(it);
    // remove_if keeps the order of what stays, so the list remains sorted by key.
    projectileGlides_.erase(std::remove_if(projectileGlides_.begin(), projectileGlides_.end(),
                                           [this](const ProjectileGlide& g) {
                                               return runOut(g.glide);
                                           }),
                            projectileGlides_.end());
    if (runOut(viewGlide_)) viewGlide_ = Glide{};
}

DrawOffset DrawSmoothing::glideOffset(const Glide& glide) const {
    if (glide.start.none()) return {};
    // Unsigned subtraction gives the right age even when the millisecond clock wraps past zero.
    const uint32_t elapsed = now_ - glide.sinceMs;
    if (elapsed >= kGlideMs) return {};
    // The fade is linear: a start of 20 px is 15 px after 25 ms. The check above keeps the
    // unsigned difference from wrapping.
    const float left = float(kGlideMs - elapsed) / float(kGlideMs);
    return {glide.start.x * left, glide.start.y * left};
}

DrawOffset DrawSmoothing::offsetOf(int number) const {
    const auto it = glides_.find(number);
    if (it == glides_.end()) return {};
    return glideOffset(it->second);
}

DrawOffset DrawSmoothing::offset(const Soldier& soldier) const {
    // A soldier without a game would equal a null game_, hence the second test.
    if (soldier.game != game_ || !game_) return {};
    return offsetOf(soldier.number);
}

// The glide whose projectile, flown on from where it was last seen to the
// world's time, stands nearest this one, within kFollowPx. A glide seen at
// this time already is only the one of the projectile standing where it was.
int DrawSmoothing::glideOf(const Projectile& p) const {
    if (projectileGlides_.empty() || p.game != game_ || !game_) return -1;
    const ProjectileKey key = keyOf(p);
    const uint32_t now = game_->now();
    const float step = float(game_->frameDelta());
    int found = -1;
    float best = kFollowPx * kFollowPx;
    const auto range = withKey(projectileGlides_, projectileGlides_.size(), key);
    for (size_t i = range.first; i < range.second; ++i) {
        const ProjectileGlide& g = projectileGlides_[i];
        if (runOut(g.glide)) continue;
        // The signed cast makes the time negative when the world was put back before seenAt, and
        // the flight is then traced backwards.
        const float dt = float(int32_t(now - g.seenAt));
        if (dt == 0 && (g.x != p.x || g.y != p.y)) continue;
        const float x = g.x + g.vx * dt;
        // This sums whole steps in which gravity is added to the speed before the move. From vy 0
        // with gravity 0.01, two steps of 10 move 1 and 2, and 0.01 * 20 * 30 / 2 is also 3.
        const float y = g.y + g.vy * dt + g.gravity * dt * (dt + step) / 2;
        const float d = lengthSquared(x - p.x, y - p.y);
        if (d <= best) {
            best = d;
            found = int(i);
        }
    }
    return found;
}

DrawOffset DrawSmoothing::follow(const Projectile& projectile) {
    const int i = glideOf(projectile);
    if (i < 0) return {};
    ProjectileGlide& g = projectileGlides_[size_t(i)];
    // Refreshing the flight keeps the next prediction short and takes in changes of speed. The
    // glide itself is untouched, so its fade goes on, and so is the key, so the list stays sorted.
    g.x = projectile.x;
    g.y = projectile.y;
    g.vx = projectile.vx;
    g.vy = projectile.vy;
    g.gravity = projectile.gravity;
    g.seenAt = game_->now();
    return glideOffset(g.glide);
}

DrawOffset DrawSmoothing::offset(const Projectile& projectile) const {
    const int i = glideOf(projectile);
    return i < 0 ? DrawOffset{} : glideOffset(projectileGlides_[size_t(i)].glide);
}

DrawOffset DrawSmoothing::viewOffset(const Game& game) const {
    if (game_ != &game) return {};
    return glideOffset(viewGlide_);
}

ViewRect DrawSmoothing::glidedView(const Game& game, const ViewRect& view) const {
    const DrawOffset off = viewOffset(game);
    if (off.none()) return view;
    // Both edges move by the same whole number of pixels, so the size is kept going into
    // usableView. An offset of 0.4 rounds to 0 and returns the view as it was.
    const int32_t dx = int32_t(std::lround(off.x)), dy = int32_t(std::lround(off.y));
    if (dx == 0 && dy == 0) return view;
    return game.usableView(
        ViewRect{view.left + dx, view.top + dy, view.right + dx, view.bottom + dy});
}

size_t DrawSmoothing::gliding() const {
    size_t n = 0;
    // Glides that ran out stay in the map until a finish() removes them, so its size would count
    // too many.
    for (const auto& g : glides_) n += offsetOf(g.first).none() ? 0 : 1;
    return n;
}

size_t DrawSmoothing::projectilesGliding() const {
    size_t n = 0;
    for (const ProjectileGlide& g : projectileGlides_) n += glideOffset(g.glide).none() ? 0 : 1;
    return n;
}

DrawSmoothing& drawSmoothing() {
    static DrawSmoothing table;
    return table;
}
