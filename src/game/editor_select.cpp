/*
 * Keeps a selection of map records and turns pointer drags and keys into edits of them. press()
 * decides what kind of drag begins and release() carries it out; until then the map is unchanged
 * and outlines() draws the result from the same moveDelta() and resized() that release() uses.
 * Edits run between begin() and commit() of the edit history, so one action is one step. Platforms
 * and spawners are held by pointer and spawn points by index, so code that replaces a record must
 * also update the selection, and forget() must run when the map changes elsewhere.
 */
#include "game/editor_select.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/random.h"
#include "base/virtual_keys.h"
#include "game/edit_history.h"
#include "game/platform.h"

namespace {

constexpr int kSnap = 16;
constexpr int kMinPlatformSide = 16;
constexpr int kNudge = 1;
constexpr int kShiftNudge = 16;
// Ctrl+D puts the copy this far right of the selection's right edge.
constexpr float kDuplicateGap = 16;
constexpr int32_t kDeleteKey = 46;

// Rounds toward zero to a multiple of 16: 37 gives 32, and -5 gives 0.
int snap(int v) { return v - v % kSnap; }

template <typename T>
bool contains(const std::vector<T>& v, const T& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Erasing one match is enough, because the code that fills the selection lists adds no duplicates.
template <typename T>
void toggleIn(std::vector<T>& v, const T& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end())
        v.push_back(x);
    else
        v.erase(it);
}

}  // namespace

const char* platformRefusal(const Game& game) {
    if (game.platforms().size() >= size_t(kMaxPlatforms)) return "TOO MANY PLATFORMS";
    return nullptr;
}

void EditorSelect::toggle() {
    if (active_)
        leave();
    else
        active_ = true;
}

void EditorSelect::leave() {
    active_ = false;
    forget();
}

// The clipboard and the active flag stay: the clipboard holds copies, so it does not depend on
// records that may have gone.
void EditorSelect::forget() {
    platforms_.clear();
    spawnPoints_.clear();
    spawners_.clear();
    flag_ = capture_ = false;
    drag_ = Drag::None;
    resizing_ = nullptr;
}

// Marks lie over platforms, so they are found first; among the marks the
// order is that of the right-click deletion, then the flag and capture point.
EditorSelect::Hit EditorSelect::hitAt(int32_t mx, int32_t my) const {
    const float x = float(mx), y = float(my);
    // The first record in list order closer than the reach wins, even when a later one is nearer
    // to the pointer.
    auto near = [&](float px, float py) { return distance(x, y, px, py) < kMarkReach; };
    Hit hit;
    for (size_t i = 0; i < game_.spawnPoints.size(); ++i) {
        if (!near(game_.spawnPoints[i].x, game_.spawnPoints[i].y)) continue;
        hit.kind = Kind::SpawnPoint;
        hit.spawnPoint = i;
        return hit;
    }
    for (ItemSpawner& s : game_.itemSpawners) {
        if (!near(s.x, s.y)) continue;
        hit.kind = Kind::Spawner;
        hit.spawner = &s;
        return hit;
    }
    if (near(game_.flagHome.x, game_.flagHome.y)) {
        hit.kind = Kind::Flag;
        return hit;
    }
    if (near(game_.capturePoint.x, game_.capturePoint.y)) {
        hit.kind = Kind::CapturePoint;
        return hit;
    }
    if (Platform* p = game_.platformAt(mx, my)) {
        hit.kind = Kind::Platform;
        hit.platform = p;
    }
    return hit;
}

bool EditorSelect::selected(const Hit& hit) const {
    switch (hit.kind) {
        case Kind::Platform: return contains(platforms_, hit.platform);
        case Kind::SpawnPoint: return contains(spawnPoints_, hit.spawnPoint);
        case Kind::Spawner: return contains(spawners_, hit.spawner);
        case Kind::Flag: return flag_;
        case Kind::CapturePoint: return capture_;
        case Kind::None: break;
    }
    return false;
}

void EditorSelect::toggleHit(const Hit& hit) {
    switch (hit.kind) {
        case Kind::Platform: toggleIn(platforms_, hit.platform); break;
        case Kind::SpawnPoint: toggleIn(spawnPoints_, hit.spawnPoint); break;
        case Kind::Spawner: toggleIn(spawners_, hit.spawner); break;
        case Kind::Flag: flag_ = !flag_; break;
        case Kind::CapturePoint: capture_ = !capture_; break;
        case Kind::None: break;
    }
}

void EditorSelect::selectOnly(const Hit& hit) {
    forget();
    toggleHit(hit);
}

// The edges of the platform's border within reach of the point, or 0.
int EditorSelect::borderAt(const Platform& p, int32_t mx, int32_t my) const {
    const float x = float(mx), y = float(my), r = float(kBorderReach);
    // The right and bottom are exclusive, so the last pixel is one less. With left 100 and right
    // 200, x from 97 to 103 grabs the left edge and 196 to 202 the right.
    if (x < p.left - r || x > p.right - 1 + r || y < p.top - r || y > p.bottom - 1 + r) return 0;
    int edges = 0;
    // Near a corner one horizontal and one vertical edge are both set, and the resize then moves
    // the two together.
    if (std::fabs(x - p.left) <= r) edges |= kLeft;
    if (std::fabs(x - (p.right - 1)) <= r) edges |= kRight;
    if (std::fabs(y - p.top) <= r) edges |= kTop;
    if (std::fabs(y - (p.bottom - 1)) <= r) edges |= kBottom;
    // A platform too narrow to tell its two sides apart moves the nearer one.
    if ((edges & (kLeft | kRight)) == (kLeft | kRight))
        edges &= x - p.left <= p.right - 1 - x ? ~kRight : ~kLeft;
    // A tie keeps the top edge: with top 50 and bottom 55, y = 52 is 2 away from both, so kBottom
    // is cleared.
    if ((edges & (kTop | kBottom)) == (kTop | kBottom))
        edges &= y - p.top <= p.bottom - 1 - y ? ~kBottom : ~kTop;
    return edges;
}

void EditorSelect::press(int32_t mx, int32_t my, bool shift) {
    pressAt_ = IntPoint{mx, my};
    // Borders of selected platforms are tried before hitAt(), since the reach extends outside the
    // platform, where hitAt() could find nothing or another record. Shift skips this, so a shift
    // press on a border still adds or removes.
    if (!shift) {
        for (Platform* p : platforms_) {
            const int edges = borderAt(*p, mx, my);
            if (edges == 0) continue;
            drag_ = Drag::Resize;
            resizing_ = p;
            edges_ = edges;
            return;
        }
    }
    const Hit hit = hitAt(mx, my);
    // The old selection stays until the release, which knows from boxAdds_ whether to drop it.
    if (hit.kind == Kind::None) {
        drag_ = Drag::Box;
        boxAdds_ = shift;
        return;
    }
    // A shift press only changes the selection; no drag starts, so the release that follows does
    // nothing.
    if (shift) {
        toggleHit(hit);
        return;
    }
    // Pressing a record that is already selected keeps the others, so that the drag moves the
    // whole group. selectOnly() also resets the drag through forget(), so drag_ must be set after
    // it.
    if (!selected(hit)) selectOnly(hit);
    drag_ = Drag::Move;
    switch (hit.kind) {
        case Kind::Platform: anchor_ = FloatPoint{hit.platform->left, hit.platform->top}; break;
        case Kind::SpawnPoint: {
            const SpawnPoint& s = game_.spawnPoints[hit.spawnPoint];
            anchor_ = FloatPoint{s.x, s.y};
            break;
        }
        case Kind::Spawner: anchor_ = FloatPoint{hit.spawner->x, hit.spawner->y}; break;
        case Kind::Flag: anchor_ = game_.flagHome; break;
        case Kind::CapturePoint: anchor_ = game_.capturePoint; break;
        case Kind::None: break;
    }
}

void EditorSelect::release(int32_t mx, int32_t my, bool ctrl) {
    const Drag drag = drag_;
    drag_ = Drag::None;
    switch (drag) {
        case Drag::Move: {
            const IntPoint d = moveDelta(mx, my, ctrl);
            // A click without movement only selects; skipping the zero move keeps an empty step
            // out of the history.
            if (d.x != 0 || d.y != 0) moveSelection(float(d.x), float(d.y), "MOVE");
            break;
        }
        case Drag::Resize: resizePlatform(resized(mx, my, ctrl)); break;
        case Drag::Box:
            // A plain click on empty ground is a box of a single point, and so clears the
            // selection.
            if (!boxAdds_) forget();
            selectInside(std::min(pressAt_.x, mx), std::min(pressAt_.y, my),
                         std::max(pressAt_.x, mx), std::max(pressAt_.y, my));
            break;
        case Drag::None: break;
    }
    // Cleared last, because resized() and resizePlatform() above still read it.
    resizing_ = nullptr;
}

// Whole platforms and marks inside the box, its edges included.
void EditorSelect::selectInside(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    auto inside = [&](float x, float y) {
        return x >= float(x1) && x <= float(x2) && y >= float(y1) && y <= float(y2);
    };
    // A platform counts only when its first and last pixels are both inside: one from 100 to 200
    // needs a box that reaches 199. Records already selected are passed over, as a shift box adds
    // to the selection.
    for (Platform* p : game_.platforms())
        if (inside(p->left, p->top) && inside(p->right - 1, p->bottom - 1) &&
            !contains(platforms_, p))
            platforms_.push_back(p);
    for (size_t i = 0; i < game_.spawnPoints.size(); ++i)
        if (inside(game_.spawnPoints[i].x, game_.spawnPoints[i].y) && !contains(spawnPoints_, i))
            spawnPoints_.push_back(i);
    for (ItemSpawner& s : game_.itemSpawners)
        if (inside(s.x, s.y) && !contains(spawners_, &s)) spawners_.push_back(&s);
    if (inside(game_.flagHome.x, game_.flagHome.y)) flag_ = true;
    if (inside(game_.capturePoint.x, game_.capturePoint.y)) capture_ = true;
}

// With ctrl the grabbed record's top-left (or point) lands on the 16 grid.
IntPoint EditorSelect::moveDelta(int32_t mx, int32_t my, bool ctrl) const {
    IntPoint d{mx - pressAt_.x, my - pressAt_.y};
    if (ctrl) {
        const int ax = int(anchor_.x), ay = int(anchor_.y);
        // Snaps where the anchor would land and turns that back into a distance: anchor 37 dragged
        // by 20 reaches 57, snaps to 48, and gives 11. The whole selection moves by this one
        // distance, so its records keep their spacing.
        d = IntPoint{snap(ax + d.x) - ax, snap(ay + d.y) - ay};
    }
    return d;
}

// The grabbed edges follow the pointer; each side keeps at least the
// smallest platform the editor forms.
EditorSelect::Rectangle EditorSelect::resized(int32_t mx, int32_t my, bool ctrl) const {
    // Needs a resize in progress, as resizing_ is read without a check.
    const Platform& p = *resizing_;
    int left = int(p.left), top = int(p.top);
    int right = left + p.width, bottom = top + p.height;
    int dx = mx - pressAt_.x, dy = my - pressAt_.y;
    auto moved = [&](int edge, int delta) { return ctrl ? snap(edge + delta) : edge + delta; };
    // The limit is applied after snapping, so the minimum side wins over the grid: with right at
    // 200, left stops at 184. borderAt() never gives both edges of one axis, so the opposite edge
    // is a fixed reference here.
    if (edges_ & kLeft) left = std::min(moved(left, dx), right - kMinPlatformSide);
    if (edges_ & kRight) right = std::max(moved(right, dx), left + kMinPlatformSide);
    if (edges_ & kTop) top = std::min(moved(top, dy), bottom - kMinPlatformSide);
    if (edges_ & kBottom) bottom = std::max(moved(bottom, dy), top + kMinPlatformSide);
    Rectangle r;
    // An edge left alone keeps its place exactly, fraction and all.
    r.left = (edges_ & kLeft) ? float(left) : p.left;
    r.top = (edges_ & kTop) ? float(top) : p.top;
    // Both ends were built from the same truncated left, so their difference is a whole width even
    // when the platform's own left has a fraction.
    r.width = (edges_ & (kLeft | kRight)) ? right - left : p.width;
    r.height = (edges_ & (kTop | kBottom)) ? bottom - top : p.height;
    return r;
}

void EditorSelect::moveSelection(float dx, float dy, const char* label) {
    EditHistory& edits = *game_.edits;
    edits.begin(label);
    // The history may hand back a different platform for the moved one, so the selection takes the
    // returned pointer; on null it keeps the one it had.
    for (Platform*& p : platforms_)
        if (Platform* moved =
                edits.replacePlatform(p, p->left + dx, p->top + dy, p->width, p->height))
            p = moved;
    for (size_t i : spawnPoints_) {
        const SpawnPoint& s = game_.spawnPoints[i];
        edits.moveSpawnPoint(i, SpawnPoint{s.x + dx, s.y + dy});
    }
    for (ItemSpawner*& s : spawners_)
        if (ItemSpawner* moved = edits.moveItemSpawner(s, s->x + dx, s->y + dy)) s = moved;
    if (flag_) edits.placeFlag(FloatPoint{game_.flagHome.x + dx, game_.flagHome.y + dy});
    if (capture_)
        edits.placeCapturePoint(FloatPoint{game_.capturePoint.x + dx, game_.capturePoint.y + dy});
    edits.commit();
}

void EditorSelect::resizePlatform(const Rectangle& to) {
    Platform* p = resizing_;
    if (!p) return;
    // A border pressed and let go in place makes no history step.
    if (to.left == p->left && to.top == p->top && to.width == p->width && to.height == p->height)
        return;
    EditHistory& edits = *game_.edits;
    edits.begin("RESIZE");
    Platform* resized = edits.replacePlatform(p, to.left, to.top, to.width, to.height);
    edits.commit();
    // The old pointer is only compared here, not read, after the platform has been replaced.
    std::replace(platforms_.begin(), platforms_.end(), p, resized);
}

// Spawn points go from the last index down, so that the indices still to
// go keep their meaning.
void EditorSelect::deleteSelection() {
    EditHistory& edits = *game_.edits;
    edits.begin("DELETION");
    for (Platform* p : platforms_) edits.removePlatform(p);
    std::vector<size_t> points = spawnPoints_;
    // Sorting through reverse iterators gives descending order: 1, 4, 2 becomes 4, 2, 1. It is
    // done on a copy, so the selection itself is not reordered.
    std::sort(points.rbegin(), points.rend());
    for (size_t i : points) edits.removeSpawnPoint(i);
    for (ItemSpawner* s : spawners_) {
        // The removal takes an iterator while the selection holds a pointer, so the record is
        // found by its address. The loop ends right after the removal, since the iterator must not
        // be advanced once its record is gone.
        for (auto it = game_.itemSpawners.begin(); it != game_.itemSpawners.end(); ++it) {
            if (&*it != s) continue;
            edits.removeItemSpawner(it);
            break;
        }
    }
    edits.commit();
    // The flag and the capture point are part of every map: they stay.
    const bool flag = flag_, capture = capture_;
    // The remaining pointers and indices name deleted records, so they are dropped; forget()
    // clears the two flags as well, which is why they were saved first.
    forget();
    flag_ = flag;
    capture_ = capture;
}

EditorSelect::Clipboard EditorSelect::copySelection() const {
    Clipboard clip;
    for (const Platform* p : game_.platforms())  // in list order, as they draw
        if (contains(platforms_, const_cast<Platform*>(p)))
            clip.platforms.push_back(Rectangle{p->left, p->top, p->width, p->height});
    // Sorted so that the copies follow the map's order, not the order in which the points were
    // picked. The flag and capture point have no place in the clipboard and are not copied.
    std::vector<size_t> points = spawnPoints_;
    std::sort(points.begin(), points.end());
    for (size_t i : points) clip.spawnPoints.push_back(game_.spawnPoints[i]);
    for (const ItemSpawner& s : game_.itemSpawners)
        if (contains(spawners_, const_cast<ItemSpawner*>(&s))) clip.spawners.push_back(s);
    return clip;
}

// The clipboard's left, top and right; false when it is empty.
bool EditorSelect::bounds(const Clipboard& clip, float& left, float& top, float& right) const {
    bool any = false;
    // The first record sets the bounds outright, so the values passed in do not matter. A mark has
    // no width and counts with its x as both left and right.
    auto take = [&](float x1, float y1, float x2) {
        left = any ? std::min(left, x1) : x1;
        top = any ? std::min(top, y1) : y1;
        right = any ? std::max(right, x2) : x2;
        any = true;
    };
    for (const Rectangle& r : clip.platforms) take(r.left, r.top, r.left + float(r.width));
    for (const SpawnPoint& s : clip.spawnPoints) take(s.x, s.y, s.x);
    for (const ItemSpawner& s : clip.spawners) take(s.x, s.y, s.x);
    return any;
}

// What the map cannot take is left out and said; the rest is one step, and
// becomes the selection.
void EditorSelect::paste(const Clipboard& clip, float dx, float dy, const char* label) {
    EditHistory& edits = *game_.edits;
    std::vector<Platform*> added;
    std::vector<size_t> points;
    std::vector<ItemSpawner*> spawners;
    const char* refusal = nullptr;
    edits.begin(label);
    for (const Rectangle& r : clip.platforms) {
        const float left = r.left + dx, top = r.top + dy;
        const int32_t x1 = int32_t(left), y1 = int32_t(top);
        // Asked again for each platform, because those just added count toward the limit.
        if (const char* why = platformRefusal(game_)) {
            refusal = why;
            continue;
        }
        // The platform is added at whole coordinates; where the wanted place has a fraction, it is
        // then replaced at the exact one. For left 100.5 it is added at 100 and moved to 100.5
        // within the same step.
        Platform* p = edits.addPlatform(x1, y1, x1 + r.width, y1 + r.height);
        if (left != float(x1) || top != float(y1))
            p = edits.replacePlatform(p, left, top, r.width, r.height);
        added.push_back(p);
    }
    for (const SpawnPoint& s : clip.spawnPoints) {
        if (game_.spawnPoints.size() >= kMaxSpawnPoints) {
            refusal = "TOO MANY SPAWN POINTS";
            break;
        }
        // The size before the addition is the new point's index, which relies on addSpawnPoint()
        // appending at the end.
        points.push_back(game_.spawnPoints.size());
        edits.addSpawnPoint(SpawnPoint{s.x + dx, s.y + dy});
    }
    // Taken by value, so that the place and state can be changed without touching the clipboard.
    // The copy starts active with the present time instead of the state it was copied in.
    for (ItemSpawner s : clip.spawners) {
        if (game_.itemSpawners.size() >= kMaxItemSpawners) {
            refusal = "TOO MANY ITEM SPAWNERS";
            break;
        }
        s.x += dx;
        s.y += dy;
        s.lastTime = game_.now();
        s.active = true;
        edits.addItemSpawner(s);
        spawners.push_back(&game_.itemSpawners.back());
    }
    edits.commit();
    // One reason is reported; when several limits were hit, the last one found is named.
    if (refusal) game_.report("NOT ALL PASTED: %s", refusal);
    // The new selection replaces the old one only now, and forget() also ends a drag that was
    // under way when the paste came.
    forget();
    platforms_ = added;
    spawnPoints_ = points;
    spawners_ = spawners;
}

bool EditorSelect::key(int32_t vk, bool ctrl, bool shift, int32_t mx, int32_t my) {
    if (vk == 'V' && !ctrl) {
        toggle();
        return true;
    }
    // Handled before the check of active_, so a paste also works from another tool and switches
    // this one on. An empty clipboard takes the key but changes nothing.
    if (ctrl && vk == 'V') {
        float left = 0, top = 0, right = 0;
        if (!bounds(clipboard_, left, top, right)) return true;
        active_ = true;
        paste(clipboard_, float(mx) - left, float(my) - top, "PASTE");
        return true;
    }
    // During a drag the remaining keys are refused, so the selection cannot be deleted or moved
    // before the release uses it.
    if (!active_ || dragging()) return false;
    if (ctrl && vk == 'C') {
        if (!empty()) clipboard_ = copySelection();
        return true;
    }
    if (ctrl && vk == 'D') {
        // Uses a clip of its own, so Ctrl+D leaves what Ctrl+C kept. A selection from x 100 to 180
        // is shifted by 80 + 16 = 96, and the copy starts at 196.
        const Clipboard clip = copySelection();
        float left = 0, top = 0, right = 0;
        if (bounds(clip, left, top, right))
            paste(clip, right - left + kDuplicateGap, 0, "DUPLICATE");
        return true;
    }
    if (vk == kDeleteKey) {
        if (!empty()) deleteSelection();
        return true;
    }
    if (empty()) return false;
    const float step = float(shift ? kShiftNudge : kNudge);
    float dx = 0, dy = 0;
    switch (vk) {
        case platform::VK_LEFT: dx = -step; break;
        case platform::VK_RIGHT: dx = step; break;
        case platform::VK_UP: dy = -step; break;
        case platform::VK_DOWN: dy = step; break;
        default: return false;
    }
    moveSelection(dx, dy, "MOVE");
    return true;
}

void EditorSelect::outlines(int32_t mx, int32_t my, bool ctrl, const OutlineTarget& target) const {
    if (drag_ == Drag::Box) {
        // The box includes its far edges while frame() takes exclusive ones, hence the 1 added.
        // The smaller and larger coordinates are sorted out because the drag may go in any
        // direction.
        target.frame(std::min(pressAt_.x, mx), std::min(pressAt_.y, my),
                     std::max(pressAt_.x, mx) + 1, std::max(pressAt_.y, my) + 1);
    }
    // Zero unless a move is under way, so the same drawing code serves a resting selection.
    const IntPoint d = drag_ == Drag::Move ? moveDelta(mx, my, ctrl) : IntPoint{};
    for (const Platform* p : platforms_) {
        int left = int(p->left) + d.x, top = int(p->top) + d.y;
        int right = left + p->width, bottom = top + p->height;
        // Only the grabbed platform shows the new size; others in the selection keep their
        // outlines, as the release resizes just this one.
        if (drag_ == Drag::Resize && p == resizing_) {
            const Rectangle r = resized(mx, my, ctrl);
            left = int(r.left);
            top = int(r.top);
            right = left + r.width;
            bottom = top + r.height;
        }
        target.frame(left, top, right, bottom);
    }
    for (size_t i : spawnPoints_)
        target.mark(game_.spawnPoints[i].x + float(d.x), game_.spawnPoints[i].y + float(d.y));
    for (const ItemSpawner* s : spawners_) target.mark(s->x + float(d.x), s->y + float(d.y));
    if (flag_) target.mark(game_.flagHome.x + float(d.x), game_.flagHome.y + float(d.y));
    if (capture_) target.mark(game_.capturePoint.x + float(d.x), game_.capturePoint.y + float(d.y));
}
