#include "presentation/draw_smoothing.h"

#include <iterator>

#include "game/game.h"
#include "soldier/soldier.h"

void DrawSmoothing::begin(const Game& game) {
    game_ = &game;
    pending_ = false;
    captured_.clear();
    glides_.clear();
}

void DrawSmoothing::end(const Game& game) {
    if (game_ != &game) return;
    game_ = nullptr;
    pending_ = false;
    captured_.clear();
    glides_.clear();
}

void DrawSmoothing::capture(const Game& game) {
    if (game_ != &game || pending_) return;
    pending_ = true;
    capturedClock_ = game.now();
    captured_.clear();
    for (const Soldier& s : game.soldiers)
        captured_[s.number] = Captured{s.x, s.y, offsetOf(s.number), s.spawnTime};
}

void DrawSmoothing::correct(const Soldier& soldier) {
    if (!pending_ || soldier.game != game_ || game_->now() != capturedClock_) return;
    const auto it = captured_.find(soldier.number);
    if (it == captured_.end()) return;
    const Captured was = it->second;
    captured_.erase(it);
    const float dx = was.x - soldier.x, dy = was.y - soldier.y;
    // The guess was right: a glide under way goes on as it was.
    if (dx == 0 && dy == 0) return;
    const DrawOffset total{was.at.x + dx, was.at.y + dy};
    if (was.spawnTime != soldier.spawnTime ||
        total.x * total.x + total.y * total.y > kJumpPx * kJumpPx) {
        glides_.erase(soldier.number);
        return;
    }
    glides_[soldier.number] = Glide{total, now_};
}

void DrawSmoothing::finish(const Game& game) {
    if (!pending_ || game_ != &game) return;
    if (game.now() == capturedClock_)
        for (const Soldier& s : game.soldiers) correct(s);
    pending_ = false;
    captured_.clear();
    for (auto it = glides_.begin(); it != glides_.end();)
        it = now_ - it->second.sinceMs >= kGlideMs ? glides_.erase(it) : std::next(it);
}

DrawOffset DrawSmoothing::offsetOf(int number) const {
    const auto it = glides_.find(number);
    if (it == glides_.end()) return {};
    const uint32_t elapsed = now_ - it->second.sinceMs;
    if (elapsed >= kGlideMs) return {};
    const float left = float(kGlideMs - elapsed) / float(kGlideMs);
    return {it->second.start.x * left, it->second.start.y * left};
}

DrawOffset DrawSmoothing::offset(const Soldier& soldier) const {
    if (soldier.game != game_ || !game_) return {};
    return offsetOf(soldier.number);
}

size_t DrawSmoothing::gliding() const {
    size_t n = 0;
    for (const auto& g : glides_) n += offsetOf(g.first).none() ? 0 : 1;
    return n;
}

DrawSmoothing& drawSmoothing() {
    static DrawSmoothing table;
    return table;
}
