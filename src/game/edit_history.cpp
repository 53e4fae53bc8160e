/*
 * Turns each edit of a map into changes that can be played forward or backward, and keeps them as
 * steps on an undo and a redo stack. Apart from addPlatform, an edit fills a Change with what both
 * directions need, has apply carry it out and passes it to record, which adds it to the open step;
 * the outermost commit moves that step to done_. undo and redo move a step between the stacks and
 * replay it through the same apply. Changes find their records by list index, so steps must be
 * replayed strictly in order, and edits to these lists made elsewhere would make the indices
 * wrong.
 */
#include "game/edit_history.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "game/platform.h"

namespace {

constexpr int32_t kEditorPenWidth = 1;

// An index past the end gives end(), so an insertion there appends: index 7 in a list of 3 becomes
// 3. Code that erases or dereferences the result must have checked the index first.
template <typename T>
typename std::list<T>::iterator at(std::list<T>& list, size_t index) {
    return std::next(list.begin(), std::ptrdiff_t(std::min(index, list.size())));
}

}  // namespace

Platform* EditHistory::addPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The Game puts the platform into its list here, so apply is not called: it would insert it a
    // second time. The index recorded below is the last place in the list.
    Platform* p = game_.addPlatform(x1, y1, x2, y2, kEditorPenWidth);
    p->eraseCoveredEdges();
    Change c;
    c.target = Target::Platform;
    c.insertion = true;
    c.index = game_.platforms().size() - 1;
    c.platform = p;
    record(c, "PLATFORM");
    return p;
}

void EditHistory::removePlatform(Platform* platform) {
    size_t index = 0;
    for (auto it = game_.platforms().begin(); it != game_.platforms().end(); ++it, ++index) {
        if (*it != platform) continue;
        // `insertion` stays false, which makes this a removal: apply forward takes the platform
        // out, backward puts it in. A platform that is not in the list records nothing.
        Change c;
        c.target = Target::Platform;
        c.index = index;
        c.platform = platform;
        apply(c, true);
        record(c, "DELETION");
        // The list has just changed under the iterator, so the loop must not go on.
        return;
    }
}

Platform* EditHistory::replacePlatform(Platform* old, float left, float top, int32_t width,
                                       int32_t height) {
    size_t index = 0;
    auto it = game_.platforms().begin();
    for (; it != game_.platforms().end() && *it != old; ++it) ++index;
    if (it == game_.platforms().end()) return nullptr;
    // Opened only once the old platform is found, so the early return leaves no step open. Both
    // records below join this step, and one undo swaps the platforms back.
    begin("PLATFORM");
    Change out;
    out.target = Target::Platform;
    out.index = index;
    out.platform = old;
    apply(out, true);
    record(out, nullptr);

    Platform* p = new Platform(&game_);
    p->setSize(width, height, kEditorPenWidth);
    p->setPosition(left, top);
    Change in;
    in.target = Target::Platform;
    in.insertion = true;
    // The old platform is already out, so its index is now the gap: replacing C in A B C D takes
    // out index 2 and inserts at 2.
    in.index = index;
    in.platform = p;
    apply(in, true);
    p->eraseCoveredEdges();
    record(in, nullptr);
    commit();
    return p;
}

// The open step is renamed too, as a copy may come between begin and commit. A platform that
// `copies` does not name keeps its pointer.
void EditHistory::platformsCopied(const std::unordered_map<const Platform*, Platform*>& copies) {
    const auto rename = [&](Step& step) {
        for (Change& c : step.changes)
            if (const auto it = copies.find(c.platform); it != copies.end())
                c.platform = it->second;
    };
    for (Step& s : done_) rename(s);
    for (Step& s : undone_) rename(s);
    rename(open_);
}

void EditHistory::moveSpawnPoint(size_t index, SpawnPoint to) {
    if (index >= game_.spawnPoints.size()) return;
    begin("SPAWN POINT");
    // Runs inside the open step, so its own "DELETION" label is dropped and undo reports "SPAWN
    // POINT".
    removeSpawnPoint(index);
    Change c;
    c.target = Target::SpawnPoint;
    c.insertion = true;
    c.index = index;
    c.spawnPoint = to;
    apply(c, true);
    record(c, nullptr);
    commit();
}

ItemSpawner* EditHistory::moveItemSpawner(ItemSpawner* spawner, float x, float y) {
    size_t index = 0;
    auto it = game_.itemSpawners.begin();
    for (; it != game_.itemSpawners.end() && &*it != spawner; ++it) ++index;
    if (it == game_.itemSpawners.end()) return nullptr;
    // Copied before the removal, which destroys the list node. The caller's old pointer is dead
    // afterwards and must be replaced by the one returned.
    ItemSpawner moved = *it;
    moved.x = x;
    moved.y = y;
    begin("ITEM SPAWNER");
    removeItemSpawner(it);
    Change c;
    c.target = Target::ItemSpawner;
    c.insertion = true;
    c.index = index;
    c.spawner = moved;
    apply(c, true);
    record(c, nullptr);
    commit();
    return &*at(game_.itemSpawners, index);
}

void EditHistory::addSpawnPoint(const SpawnPoint& point) {
    Change c;
    c.target = Target::SpawnPoint;
    c.insertion = true;
    c.index = game_.spawnPoints.size();
    c.spawnPoint = point;
    apply(c, true);
    record(c, "SPAWN POINT");
}

void EditHistory::removeSpawnPoint(size_t index) {
    if (index >= game_.spawnPoints.size()) return;
    Change c;
    c.target = Target::SpawnPoint;
    c.index = index;
    // The value is saved before apply erases it; undo has no other source for it.
    c.spawnPoint = game_.spawnPoints[index];
    apply(c, true);
    record(c, "DELETION");
}

void EditHistory::addItemSpawner(const ItemSpawner& spawner) {
    Change c;
    c.target = Target::ItemSpawner;
    c.insertion = true;
    c.index = game_.itemSpawners.size();
    c.spawner = spawner;
    apply(c, true);
    record(c, "ITEM SPAWNER");
}

// `spawner` must point at an element, not at end(), and is invalid afterwards. Iterators to other
// elements of the std::list stay good, so a caller looping over it takes the next one first.
void EditHistory::removeItemSpawner(std::list<ItemSpawner>::iterator spawner) {
    Change c;
    c.target = Target::ItemSpawner;
    c.index = size_t(std::distance(game_.itemSpawners.begin(), spawner));
    c.spawner = *spawner;
    apply(c, true);
    record(c, "DELETION");
}

void EditHistory::setMapSize(int32_t width, int32_t height) {
    Change c;
    c.target = Target::MapSize;
    // The size travels as floats, which hold whole numbers exactly up to 16777216; apply casts it
    // back.
    c.before[0] = FloatPoint{float(game_.mapWidth()), float(game_.mapHeight())};
    c.after[0] = FloatPoint{float(width), float(height)};
    apply(c, true);
    record(c, "MAP SIZE");
}

void EditHistory::placeFlag(FloatPoint point) {
    Change c;
    c.target = Target::Flag;
    // Position and home are saved apart, since the flag may lie away from its home; the edit sets
    // both to one point.
    c.before[0] = game_.flagPos;
    c.before[1] = game_.flagHome;
    c.after[0] = c.after[1] = point;
    apply(c, true);
    record(c, "FLAG");
}

void EditHistory::placeCapturePoint(FloatPoint point) {
    Change c;
    c.target = Target::CapturePoint;
    c.before[0] = game_.capturePoint;
    c.after[0] = point;
    apply(c, true);
    record(c, "CAPTURE POINT");
}

void EditHistory::setSetting(MatchSetting which, int32_t value) {
    const int32_t now = game_.matchSettings().values[which];
    // Without this, setting the same value again would make an empty-looking step, and commit
    // would throw away what could be redone.
    if (now == value) return;
    Change c;
    c.target = Target::Setting;
    c.index = size_t(which);
    c.valueBefore = now;
    c.valueAfter = value;
    apply(c, true);
    const char* label = which == kSettingMaxClients        ? "MAXCLIENTS"
                        : which == kSettingFragLimit       ? "FRAGLIMIT"
                        : which == kSettingFragsPerCapture ? "FPC"
                                                           : "CTF";
    record(c, label);
}

void EditHistory::begin(const char* label) {
    // Only the outermost begin starts a step and sets its label; a nested one just counts. A null
    // label becomes "", since a std::string cannot be made from a null pointer.
    if (openDepth_++ == 0) open_ = Step{label ? label : "", 0, {}};
}

// A step that changed nothing (a right click on empty ground) is no step.
void EditHistory::commit() {
    // A commit without a begin does nothing. With begin, record, commit the depth goes 1, 2, 1, 0,
    // and only the last closes the step.
    if (openDepth_ == 0 || --openDepth_ > 0) return;
    Step step = std::move(open_);
    open_ = Step{};
    if (step.changes.empty()) return;
    // A new step makes the undone ones unreachable. This comes after the test for an empty step,
    // so an edit that changed nothing keeps the redo stack.
    for (Step& s : undone_) release(s, false);
    undone_.clear();
    step.id = nextId_++;
    done_.push_back(std::move(step));
    if (done_.size() > kMaxSteps) {
        // Once the oldest step is gone, undoing all the others leads to the state just after it,
        // so its id becomes the base. Otherwise unsaved() would compare against a state that can
        // no longer be reached.
        baseState_ = done_.front().id;
        release(done_.front(), true);
        done_.pop_front();
    }
}

void EditHistory::record(Change change, const char* label) {
    begin(label);
    open_.changes.push_back(change);
    commit();
}

const char* EditHistory::undo() {
    if (done_.empty()) return nullptr;
    Step step = std::move(done_.back());
    done_.pop_back();
    // Last change first, because each index counts on the changes before it. Deleting index 1
    // twice from A B C takes B, then C; undo puts C at 1, then B at 1, giving A B C. The other way
    // round would give A C B.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) apply(*it, false);
    undone_.push_back(std::move(step));
    // Points into the step's own label, so it is good only until the history next changes.
    return undone_.back().label.c_str();
}

const char* EditHistory::redo() {
    if (undone_.empty()) return nullptr;
    Step step = std::move(undone_.back());
    undone_.pop_back();
    for (Change& c : step.changes) apply(c, true);
    done_.push_back(std::move(step));
    return done_.back().label.c_str();
}

void EditHistory::clear() {
    for (Step& s : done_) release(s, true);
    for (Step& s : undone_) release(s, false);
    done_.clear();
    undone_.clear();
    // Base and saved state share one fresh id: unsaved() turns false, and no id given out earlier
    // can match it.
    baseState_ = savedState_ = nextId_++;
}

// `applied` says whether the step's changes stand in the map. For a replacement that stands, the
// old platform is deleted and the new one is left to the map; for an undone one it is the reverse.
void EditHistory::release(Step& step, bool applied) {
    for (Change& c : step.changes) {
        // Out of the map: a removal that stands, or an insertion undone.
        if (c.target == Target::Platform && applied != c.insertion) delete c.platform;
        c.platform = nullptr;
    }
}

// Putting a record in or taking it out, at its index. What the world holds
// pointers to is let go first: soldiers standing on a platform, items lying
// on the map that would re-arm their spawner. A spawner put back whose item
// was lying out is armed again, as if the item had just been taken.
void EditHistory::apply(Change& c, bool forward) {
    // True for an insertion played forward or a removal played backward. Undoing a deletion
    // compares false with false and so puts the record in.
    const bool putIn = forward == c.insertion;
    switch (c.target) {
        case Target::Platform:
            if (putIn) {
                game_.insertPlatform(c.platform, c.index);
            } else {
                for (Soldier& s : game_.soldiers)
                    if (s.standingOn == c.platform) s.standingOn = nullptr;
                game_.detachPlatform(c.platform);
            }
            break;
        case Target::SpawnPoint:
            if (putIn) {
                game_.spawnPoints.insert(game_.spawnPoints.begin() +
                                             std::ptrdiff_t(
                                                 std::min(c.index, game_.spawnPoints.size())),
                                         c.spawnPoint);
            } else if (c.index < game_.spawnPoints.size()) {
                game_.spawnPoints.erase(game_.spawnPoints.begin() + std::ptrdiff_t(c.index));
            }
            break;
        case Target::ItemSpawner:
            if (putIn) {
                // A copy is armed, so the record in the step stays as it was taken. The item that
                // lay out lost its link to the spawner on removal and could not re-arm it.
                ItemSpawner s = c.spawner;
                if (!s.active) {
                    s.active = true;
                    s.lastTime = game_.now();
                }
                game_.itemSpawners.insert(at(game_.itemSpawners, c.index), s);
            } else if (c.index < game_.itemSpawners.size()) {
                auto it = at(game_.itemSpawners, c.index);
                // Must come before the erase, while the node's address still names this spawner.
                for (Projectile& p : game_.projectiles)
                    if (p.spawner == &*it) p.spawner = nullptr;
                game_.itemSpawners.erase(it);
            }
            break;
        case Target::Flag: {
            const FloatPoint* to = forward ? c.after : c.before;
            // Cleared in both directions; undoing a flag edit does not give the flag back to its
            // carrier.
            game_.flagCarrier = nullptr;
            game_.flagPos = to[0];
            game_.flagHome = to[1];
            break;
        }
        case Target::CapturePoint: game_.capturePoint = forward ? c.after[0] : c.before[0]; break;
        case Target::MapSize: {
            const FloatPoint size = forward ? c.after[0] : c.before[0];
            game_.setMapSize(int32_t(size.x), int32_t(size.y));
            game_.platformsChanged();
            break;
        }
        case Target::Setting:
            game_.setMapSetting(MatchSetting(c.index), forward ? c.valueAfter : c.valueBefore);
            break;
    }
}
