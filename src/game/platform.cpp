// Platforms and the Game's geometric queries over them.
#include "game/platform.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/le_bytes.h"
#include "base/random.h"
#include "game/edit_history.h"
#include "game/editor_select.h"
#include "game/game.h"
#include "game/platform_index.h"
#include "gfx/canvas_draw.h"
#include "gfx/pixels.h"
#include "gfx/sprite.h"
#include "soldier/soldier.h"
#include "weapons/projectile.h"

namespace {

constexpr float kPlatformBounce = 0.75f;
constexpr float kPlatformFriction = 0.85f;
constexpr int32_t kRecordPenWidth = 1;

// The strict interior test every query shares, on a Platform or a shape of
// the index: x and y compared as floats.
template <typename Box>
bool strictlyInside(const Box& p, float x, float y) {
    return p.left < x && x < p.right && p.top < y && y < p.bottom;
}

}  // namespace

Platform::Platform(Game* game)
    : owner(game), bounce_(kPlatformBounce), friction_(kPlatformFriction) {}

Platform::~Platform() = default;

void Platform::setSize(int32_t w, int32_t h, int32_t penWidth) {
    if (owner) owner->platformsChanged();
    width = w;
    height = h;
    pen_ = penWidth;
    whitened_.clear();
}

void Platform::setPosition(float x, float y) {
    left = x;
    top = y;
    right = float(width) + x;
    bottom = float(height) + y;
}

// Only the part inside the area is drawn. The frame passes the view it will
// show (see Game::reachableView): whatever lies outside is drawn again before
// it is ever shown, so the screen is the same as after drawing all of it.
// A picture that does not lie wholly inside the canvas draws nothing, as every
// copy of the program does; nor does one of size 0, or one with no canvas
// (no display) to go to.
void Platform::draw() const {
    if (owner) draw(owner->usableView());
}

void Platform::draw(const ViewRect& v) const { drawInto(owner ? owner->canvas() : nullptr, v); }

void Platform::drawInto(Sprite* canvas, const ViewRect& v) const {
    if (!canvas || canvas->empty() || width <= 0 || height <= 0) return;
    const int64_t x = int64_t(left);
    const int64_t y = int64_t(top);
    if (x >= v.right || y >= v.bottom || x + width <= v.left || y + height <= v.top) return;
    if (x < 0 || y < 0 || x + width > canvas->width() || y + height > canvas->height()) return;
    // Inside the canvas, so every value below fits an int.
    Rect part;
    part.left = v.left > x ? int(v.left - x) : 0;
    part.top = v.top > y ? int(v.top - y) : 0;
    part.right = v.right < x + width ? int(v.right - x) : width;
    part.bottom = v.bottom < y + height ? int(v.bottom - y) : height;
    drawPicture(canvas, int(x), int(y), part);
}

namespace {

Rect overlap(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

}  // namespace

// The pixels the GDI rectangle gives (white, with `pen` black rows and
// columns along the outside; a pen below 1 draws one pixel wide), then the
// whitened border runs over them.
void Platform::drawPicture(Sprite* target, int x, int y, const Rect& part) const {
    if (!target || part.left >= part.right || part.top >= part.bottom) return;
    auto fill = [&](const Rect& r, ColourRef colour) {
        const Rect cut = overlap(r, part);
        if (cut.left < cut.right && cut.top < cut.bottom)
            target->fillWholly(Rect{x + cut.left, y + cut.top, x + cut.right, y + cut.bottom},
                               colour);
    };
    fill(part, kWhite);
    const int32_t pen = pen_ < 1 ? 1 : pen_;
    const Rect edges[4] = {
        {0, 0, width, pen},                // top rows
        {0, height - pen, width, height},  // bottom rows
        {0, 0, pen, height},               // left columns
        {width - pen, 0, width, height},   // right columns
    };
    for (const Rect& edge : edges) fill(edge, kBlack);
    for (const Rect& run : whitened_) fill(run, kWhite);
}

// Runs are whitened one border at a time, in order along it, so a run that
// meets the last one joins it.
void Platform::whiten(const Rect& run) {
    if (!whitened_.empty()) {
        Rect& last = whitened_.back();
        const bool row = run.bottom - run.top == 1 && last.top == run.top &&
                         last.bottom == run.bottom && last.right == run.left;
        const bool column = run.right - run.left == 1 && last.left == run.left &&
                            last.right == run.right && last.bottom == run.top;
        if (row) {
            last.right = run.right;
            return;
        }
        if (column) {
            last.bottom = run.bottom;
            return;
        }
    }
    whitened_.push_back(run);
}

void Platform::write(uint8_t out[24]) const {
    le::putI32(out + 0, width);
    le::putI32(out + 4, height);
    le::putF32(out + 8, left);
    le::putF32(out + 12, top);
    le::putF32(out + 16, right);
    le::putF32(out + 20, bottom);
}

void Platform::read(const uint8_t in[24]) {
    setSize(le::getI32(in + 0), le::getI32(in + 4), kRecordPenWidth);
    left = le::getF32(in + 8);
    top = le::getF32(in + 12);
    right = le::getF32(in + 16);
    bottom = le::getF32(in + 20);
}

int platformSideHit(const Platform& platform, float bl, float bt, float br, float bb, float px,
                    float py) {
    return boxSideHit(platform, MovingBox{bl, bt, br, bb, px, py});
}

int Platform::sideHitByProjectile(const Projectile& p) const {
    const float hw = float(p.halfWidth());
    const float hh = float(p.halfHeight());
    return platformSideHit(*this, p.x - hw, p.y - hh, p.x + hw, p.y + hh, p.x, p.y);
}

int Platform::sideHitBySoldier(const Soldier& s) const {
    return platformSideHit(*this, s.left(), s.top(), s.right(), s.bottom(), s.x, s.y);
}

namespace {

// The probe indices i of one border whose probe point is solid: the probe
// coordinate along the border, probe(i), never falls as i grows, so each
// shape's share is one run of indices, found by halving.
struct Run {
    int32_t first, last;
};

template <typename Probe>
int32_t firstIndexWhere(int32_t count, Probe probe, bool (*test)(int32_t, float, float), float a,
                        float b) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (test(probe(mid), a, b))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The runs of one border: probes probe(0 .. count - 1) along it, at the fixed
// coordinate `across` on the other axis. Solid means: inside the map and
// strictly inside a shape other than the one that is only `self`, exactly as
// Game::isSolidAt(…, self) walks it.
template <typename Probe>
void solidRuns(const Game& game, const Platform* self, bool horizontal, int32_t across,
               int32_t count, Probe probe, int32_t mapLimitAlong, int32_t mapLimitAcross,
               std::vector<Run>& runs) {
    runs.clear();
    if (count <= 0 || across < 0 || across > mapLimitAcross) return;
    const float fixed = float(across);
    const int32_t lowProbe = probe(0), highProbe = probe(count - 1);
    const float lo = float(lowProbe), hi = float(highProbe);
    auto visit = [&](const PlatformEntry& s) {
        const float aLow = horizontal ? s.left : s.top, aHigh = horizontal ? s.right : s.bottom;
        const float cLow = horizontal ? s.top : s.left, cHigh = horizontal ? s.bottom : s.right;
        if (!(cLow < fixed && fixed < cHigh) || s.isOnly(self)) return false;
        // Probes strictly inside (aLow, aHigh) and inside 0 .. the map's edge.
        const int32_t first = firstIndexWhere(
            count, probe, [](int32_t v, float low, float) { return v >= 0 && low < float(v); },
            aLow, 0);
        const int32_t end = firstIndexWhere(
            count, probe,
            [](int32_t v, float high, float limit) {
                return !(float(v) < high && float(v) <= limit);
            },
            aHigh, float(mapLimitAlong));
        if (first < end) runs.push_back(Run{first, end - 1});
        return false;
    };
    const PlatformIndex& index = game.platformIndex();
    if (horizontal)
        index.visitInterior(lo, fixed, hi, fixed, visit);
    else
        index.visitInterior(fixed, lo, fixed, hi, visit);
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.first < b.first; });
    size_t out = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (out > 0 && runs[i].first <= runs[out - 1].last + 1) {
            runs[out - 1].last = std::max(runs[out - 1].last, runs[i].last);
        } else {
            runs[out++] = runs[i];
        }
    }
    runs.resize(out);
}

}  // namespace

// The pixels are exactly those of a probe-by-probe walk of the four borders
// against Game::isSolidAt(…, this); the index gives the shapes near each
// border, and each shape whitens one run of it.
void Platform::eraseCoveredEdges() {
    if (!owner || !owner->canvas() || owner->canvas()->empty() || width <= 0 || height <= 0) return;
    owner->platformsChanged();
    if (owner->platformSearch == PlatformSearch::PlainWalk) {
        eraseCoveredEdgesByWalk();
        return;
    }
    auto probeX = [this](int32_t i) { return int32_t(left + float(i)); };
    auto probeY = [this](int32_t i) { return int32_t(top + float(i)); };
    const int32_t mapW = owner->mapWidth(), mapH = owner->mapHeight();
    std::vector<Run> runs;
    auto whitenRuns = [&](bool horizontal, int32_t at) {
        for (const Run& r : runs) {
            if (horizontal)
                whiten(Rect{r.first, at, r.last + 1, at + 1});
            else
                whiten(Rect{at, r.first, at + 1, r.last + 1});
        }
    };
    solidRuns(*owner, this, true, int32_t(bottom), width, probeX, mapW, mapH, runs);
    whitenRuns(true, height - 1);
    solidRuns(*owner, this, true, int32_t(top), width, probeX, mapW, mapH, runs);
    whitenRuns(true, 0);
    solidRuns(*owner, this, false, int32_t(right), height, probeY, mapH, mapW, runs);
    whitenRuns(false, width - 1);
    solidRuns(*owner, this, false, int32_t(left), height, probeY, mapH, mapW, runs);
    whitenRuns(false, 0);
}

// The definition itself: every border pixel whose probe point is solid.
void Platform::eraseCoveredEdgesByWalk() {
    if (!owner || !owner->canvas() || owner->canvas()->empty() || width <= 0 || height <= 0) return;
    owner->platformsChanged();
    auto probeX = [this](int32_t i) { return int32_t(left + float(i)); };
    auto probeY = [this](int32_t i) { return int32_t(top + float(i)); };
    auto solid = [this](int32_t x, int32_t y) { return owner->walkIsSolidAt(x, y, this); };
    for (int32_t i = 0; i < width; ++i)
        if (solid(probeX(i), int32_t(bottom))) whiten(Rect{i, height - 1, i + 1, height});
    for (int32_t i = 0; i < width; ++i)
        if (solid(probeX(i), int32_t(top))) whiten(Rect{i, 0, i + 1, 1});
    for (int32_t i = 0; i < height; ++i)
        if (solid(int32_t(right), probeY(i))) whiten(Rect{width - 1, i, width, i + 1});
    for (int32_t i = 0; i < height; ++i)
        if (solid(int32_t(left), probeY(i))) whiten(Rect{0, i, 1, i + 1});
}

// The comparisons are made in single precision exactly as written: a vertical
// segment gives an infinite slope (no hit on a vertical face, X = x1 on a
// horizontal one) and a zero-length segment an undefined one (no hit at all).
bool segmentHitsBox(float left, float top, float right, float bottom, float x1, float y1, float x2,
                    float y2, float* outX, float* outY) {
    if ((left > x1 && left > x2) || (right < x1 && right < x2) || (top > y1 && top > y2) ||
        (bottom < y1 && bottom < y2))
        return false;

    const float m = (y2 - y1) / (x2 - x1);
    auto report = [&](float X, float Y) {
        if (outX) *outX = X;
        if (outY) *outY = Y;
        return true;
    };

    float X, Y;
    if (x2 > x1) {
        X = left;
        if (left > x2) return false;
    } else {
        X = right;
        if (right < x2) return false;
    }
    Y = y1 + (X - x1) * m;
    if (top <= Y && Y <= bottom) return report(X, Y);

    if (y2 > y1) {
        Y = top;
        if (top > y2) return false;
    } else {
        Y = bottom;
        if (bottom < y2) return false;
    }
    X = x1 + (Y - y1) / m;
    if (left <= X && X <= right) return report(X, Y);
    return false;
}

bool Platform::intersectSegment(float x1, float y1, float x2, float y2, float* outX,
                                float* outY) const {
    return segmentHitsBox(left, top, right, bottom, x1, y1, x2, y2, outX, outY);
}

Platform* Game::addPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth) {
    Platform* p = new Platform(this);
    p->setSize(x2 - x1, y2 - y1, penWidth);
    p->setPosition(float(x1), float(y1));
    appendPlatform(p);
    return p;
}

PlatformSet::~PlatformSet() {
    for (Platform* p : list) delete p;
}

Platform* Platform::copy() const { return new Platform(*this); }

PlatformSet& Game::ownPlatforms() {
    if (platforms_.use_count() == 1) {
        // Held by the Game alone (it made it, see below): no copy sees the
        // change.
        return const_cast<PlatformSet&>(
            *platforms_);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    }
    auto own = std::make_shared<PlatformSet>();
    own->mapWidth = platforms_->mapWidth;
    own->mapHeight = platforms_->mapHeight;
    own->index.reset(own->mapWidth, own->mapHeight);
    std::unordered_map<const Platform*, Platform*> copies;
    copies.reserve(platforms_->list.size());
    for (const Platform* p : platforms_->list) {
        Platform* c = p->copy();
        own->list.push_back(c);
        own->index.add(c);
        copies.emplace(p, c);
    }
    // What the Game holds of its platforms names the copies from now on.
    const auto moved = [&](Platform*& p) {
        if (const auto it = copies.find(p); it != copies.end()) p = it->second;
    };
    for (Soldier& s : soldiers) moved(s.standingOn);
    for (Soldier& s : respawnQueue) moved(s.standingOn);
    if (edits) edits->platformsCopied(copies);
    if (selection) selection->forget();
    platformsChanged();
    platforms_ = own;
    return *own;
}

void Game::adoptPlatformSet(std::shared_ptr<const PlatformSet> set) {
    if (!set || set == platforms_) return;
    // The editor's steps and selection name platforms of the set given up.
    if (edits) edits->clear();
    if (selection) selection->forget();
    platformsChanged();
    platforms_ = std::move(set);
}

void Game::appendPlatform(Platform* platform) {
    PlatformSet& set = ownPlatforms();
    platformsChanged();
    set.list.push_back(platform);
    set.index.add(platform);
}

void Game::removePlatform(Platform* platform) {
    detachPlatform(platform);
    delete platform;
}

void Game::detachPlatform(Platform* platform) {
    PlatformSet& set = ownPlatforms();
    platformsChanged();
    set.index.remove(platform);
    set.list.remove(platform);
}

// The index keeps list order by the order of entry: a platform put back
// before others is entered again with all of them.
void Game::insertPlatform(Platform* platform, size_t index) {
    if (index >= platforms().size()) {
        appendPlatform(platform);
        return;
    }
    PlatformSet& set = ownPlatforms();
    set.list.insert(std::next(set.list.begin(), std::ptrdiff_t(index)), platform);
    rebuildPlatformIndex();
}

void Game::clearPlatforms() {
    platformsChanged();
    if (platforms_.use_count() > 1) {
        // The copies keep theirs; the Game starts a set of its own.
        auto empty = std::make_shared<PlatformSet>();
        empty->mapWidth = mapWidth_;
        empty->mapHeight = mapHeight_;
        empty->index.reset(mapWidth_, mapHeight_);
        if (edits) edits->clear();
        if (selection) selection->forget();
        platforms_ = empty;
        return;
    }
    PlatformSet& set = ownPlatforms();
    for (Platform* p : set.list) delete p;
    set.list.clear();
    set.mapWidth = mapWidth_;
    set.mapHeight = mapHeight_;
    set.index.reset(mapWidth_, mapHeight_);
}

// The index is laid over the map's size, so a new size lays it again.
void Game::rebuildPlatformIndex() {
    PlatformSet& set = ownPlatforms();
    platformsChanged();
    set.mapWidth = mapWidth_;
    set.mapHeight = mapHeight_;
    set.index.reset(mapWidth_, mapHeight_);
    for (Platform* p : set.list) set.index.add(p);
}

// The pictures of the platforms that may show in the area; the others would
// draw nothing (Platform::draw copies only what lies inside the area).
void Game::platformsThatMayShow(const ViewRect& area, std::vector<Platform*>& out) const {
    out.clear();
    platforms_->index.visitDrawn(area.left, area.top, area.right, area.bottom,
                                 [&](const PlatformEntry& s) {
                                     out.push_back(s.shape->members.back().platform);
                                     return false;
                                 });
    std::sort(out.begin(), out.end(),
              [](const Platform* a, const Platform* b) { return a->serial < b->serial; });
}

bool Game::walkIsSolidAt(int32_t x, int32_t y, const Platform* excluded) const {
    if (x < 0 || x > mapWidth_ || y < 0 || y > mapHeight_) return false;
    for (const Platform* p : platforms())
        if (p != excluded && strictlyInside(*p, float(x), float(y))) return true;
    return false;
}

Platform* Game::walkPlatformAt(int32_t x, int32_t y) const {
    for (Platform* p : platforms())
        if (strictlyInside(*p, float(x), float(y))) return p;
    return nullptr;
}

bool Game::walkIsPathClear(float x1, float y1, float x2, float y2) const {
    for (const Platform* p : platforms())
        if (p->intersectSegment(x1, y1, x2, y2)) return false;
    return true;
}

// A later hit replaces the best one only when strictly nearer to the start.
bool Game::walkCastSegment(float x1, float y1, float x2, float y2, float& outX, float& outY,
                           bool includeSoldiers) const {
    float bestX = x2, bestY = y2;
    auto consider = [&](float hx, float hy) {
        if (distance(x1, y1, bestX, bestY) > distance(x1, y1, hx, hy)) {
            bestX = hx;
            bestY = hy;
        }
    };
    float hx = 0, hy = 0;
    for (const Platform* p : platforms())
        if (p->intersectSegment(x1, y1, x2, y2, &hx, &hy)) consider(hx, hy);
    if (includeSoldiers)
        for (const Soldier& s : soldiers)
            if (s.segmentHit(x1, y1, x2, y2, hx, hy)) consider(hx, hy);
    outX = bestX;
    outY = bestY;
    return bestX != x2 || bestY != y2;
}

bool Game::isSolidAt(int32_t x, int32_t y, const Platform* excluded) const {
    if (platformSearch == PlatformSearch::PlainWalk) return walkIsSolidAt(x, y, excluded);
    if (x < 0 || x > mapWidth_ || y < 0 || y > mapHeight_) return false;
    const float fx = float(x), fy = float(y);
    bool solid = false;
    platforms_->index.visitAt(fx, fy, [&](const PlatformEntry& s) {
        if (!strictlyInside(s, fx, fy)) return false;
        solid = !s.isOnly(excluded);
        return solid;
    });
    return solid;
}

// The first in list order: of the shapes that hold the point, the one whose
// first platform comes first.
Platform* Game::platformAt(int32_t x, int32_t y) const {
    if (platformSearch == PlatformSearch::PlainWalk) return walkPlatformAt(x, y);
    const float fx = float(x), fy = float(y);
    const PlatformShape::Member* first = nullptr;
    platforms_->index.visitAt(fx, fy, [&](const PlatformEntry& s) {
        if (strictlyInside(s, fx, fy) && (!first || s.firstSerial < first->serial))
            first = &s.shape->members[0];
        return false;
    });
    return first ? first->platform : nullptr;
}

bool Game::isPathClear(float x1, float y1, float x2, float y2) const {
    if (platformSearch == PlatformSearch::PlainWalk) return walkIsPathClear(x1, y1, x2, y2);
    bool clear = true;
    platforms_->index.visitSegment(x1, y1, x2, y2, [&](const ShapeBox& s, const PlatformEntry&) {
        if (segmentHitsBox(s.left, s.top, s.right, s.bottom, x1, y1, x2, y2, nullptr, nullptr))
            clear = false;
        return !clear;
    });
    return clear;
}

// The walk keeps the first hit of the smallest distance from the start, and
// only one nearer than the end: of the shapes, the nearest hit, and on equal
// distances the shape whose first platform comes first. The soldiers come
// after every platform, as in the walk.
bool Game::castSegment(float x1, float y1, float x2, float y2, float& outX, float& outY,
                       bool includeSoldiers) const {
    if (platformSearch == PlatformSearch::PlainWalk)
        return walkCastSegment(x1, y1, x2, y2, outX, outY, includeSoldiers);
    float bestX = x2, bestY = y2;
    float bestDistance = distance(x1, y1, x2, y2);
    uint64_t bestSerial = 0;  // the end point wins every tie
    platforms_->index.visitSegment(x1, y1, x2, y2, [&](const ShapeBox& s, const PlatformEntry& e) {
        // The shapes about a projectile's step are the ones its contact walk
        // reads next: their entries are fetched while the cast goes on.
        __builtin_prefetch(&e);
        float hx = 0, hy = 0;
        if (!segmentHitsBox(s.left, s.top, s.right, s.bottom, x1, y1, x2, y2, &hx, &hy))
            return false;
        const float d = distance(x1, y1, hx, hy);
        if (!(d <= bestDistance)) return false;
        const uint64_t serial = e.firstSerial;
        if (d < bestDistance || serial < bestSerial) {
            bestDistance = d;
            bestSerial = serial;
            bestX = hx;
            bestY = hy;
        }
        return false;
    });
    if (includeSoldiers) {
        float hx = 0, hy = 0;
        for (const Soldier& s : soldiers) {
            if (s.segmentHit(x1, y1, x2, y2, hx, hy) &&
                distance(x1, y1, bestX, bestY) > distance(x1, y1, hx, hy)) {
                bestX = hx;
                bestY = hy;
            }
        }
    }
    outX = bestX;
    outY = bestY;
    return bestX != x2 || bestY != y2;
}
