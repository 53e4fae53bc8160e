// The platform grid: shapes, their cells, and entering and leaving.
#include "game/platform_index.h"

#include <algorithm>

#include "game/platform.h"

// Binary search over the serials, which rise along the list because new members are only appended.
// With serials 3, 7 and 9, asking after 7 gives the member with 9, and asking after 9 gives null.
const PlatformShape::Member* PlatformShape::firstAfter(uint64_t serial) const {
    auto it = std::upper_bound(members.begin(), members.end(), serial,
                               [](uint64_t s, const Member& m) { return s < m.serial; });
    return it == members.end() ? nullptr : &*it;
}

// The index owns its shapes but not the platforms their members point to.
PlatformIndex::~PlatformIndex() {
    for (auto& entry : shapes_) delete entry.second;
}

size_t PlatformIndex::KeyHash::operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (uint32_t b : k.bits) mix(b);
    mix(uint32_t(k.width));
    mix(uint32_t(k.height));
    return size_t(h);
}

PlatformIndex::Key PlatformIndex::keyOf(float left, float top, float right, float bottom,
                                        int32_t width, int32_t height) {
    Key k;
    const float v[4] = {left, top, right, bottom};
    // Keys hold the bit patterns of the edges, so boxes share a shape only when their floats match
    // bit for bit; 0.0 and -0.0 make different keys.
    std::memcpy(k.bits, v, sizeof k.bits);
    k.width = width;
    k.height = height;
    return k;
}

PlatformIndex::Key PlatformIndex::keyOf(const Platform& p) {
    return keyOf(p.left, p.top, p.right, p.bottom, p.width, p.height);
}

// Empties the index and lays a new grid. The platforms themselves stay alive and must be added
// again, as Game::rebuildPlatformIndex does. nextSerial_ is not set back, so serials given
// afterwards are still larger than all earlier ones.
void PlatformIndex::reset(int32_t mapWidth, int32_t mapHeight) {
    for (auto& entry : shapes_) delete entry.second;
    shapes_.clear();
    // Rounds up so that a partly filled last column still counts; an empty or negative map size
    // gives one cell.
    cols_ = std::max<int32_t>(1, (std::max<int32_t>(mapWidth, 0) + kCellSize - 1) / kCellSize);
    rows_ = std::max<int32_t>(1, (std::max<int32_t>(mapHeight, 0) + kCellSize - 1) / kCellSize);
    cells_.assign(size_t(cols_) * size_t(rows_), {});
    // One bit per column, rounded up to whole words: 64 columns take one word, 65 take two.
    wordsPerRow_ = (size_t(cols_) + 63) / 64;
    occupied_.assign(wordsPerRow_ * size_t(rows_), 0);
    platformCount_ = 0;
}

// Finds the shape of this exact box or makes it and lists it in its cells. A new shape has no
// members yet, so the caller must append one.
PlatformShape* PlatformIndex::enter(const Key& key, float left, float top, float right,
                                    float bottom, int32_t width, int32_t height) {
    auto found = shapes_.find(key);
    if (found != shapes_.end()) return found->second;
    PlatformShape* s = new PlatformShape;
    s->left = left;
    s->top = top;
    s->right = right;
    s->bottom = bottom;
    s->width = width;
    s->height = height;
    // A box stored upside down holds no point; it still gets the cells
    // between its edges, so that the side tests (which compare only) meet it.
    // The cells also cover the drawn picture.
    const int32_t drawLeft = int32_t(left), drawTop = int32_t(top);
    // The cast drops the fraction, as in Platform::drawInto: left 10.7 with width 20 draws from 10
    // to 30, while the solid edge may be at 30.7. The cell range therefore takes in both.
    const int32_t drawRight = drawLeft + width, drawBottom = drawTop + height;
    s->col0 = colOf(std::min({double(left), double(right), double(drawLeft)}));
    s->col1 = colOf(std::max({double(left), double(right), double(drawRight)}));
    s->row0 = rowOf(std::min({double(top), double(bottom), double(drawTop)}));
    s->row1 = rowOf(std::max({double(top), double(bottom), double(drawBottom)}));
    const Entry entry{left,      top,        right,   bottom,  drawLeft, drawTop,
                      drawRight, drawBottom, s->col0, s->row0, s};
    for (int32_t r = s->row0; r <= s->row1; ++r)
        for (int32_t c = s->col0; c <= s->col1; ++c) {
            cell(c, r).push_back(entry);
            setOccupied(c, r, true);
        }
    shapes_.emplace(key, s);
    return s;
}

// The platform's bounds and size must stay as they are until it is removed, since remove() finds
// the shape by them.
void PlatformIndex::add(Platform* platform) {
    const Platform& p = *platform;
    PlatformShape* s = enter(keyOf(p), p.left, p.top, p.right, p.bottom, p.width, p.height);
    platform->serial = nextSerial_++;
    s->members.push_back(PlatformShape::Member{platform->serial, platform});
    ++platformCount_;
}

// Enters a box with no platform behind it: its member takes a serial but holds null.
void PlatformIndex::addBox(float left, float top, float right, float bottom, int32_t width,
                           int32_t height) {
    PlatformShape* s = enter(keyOf(left, top, right, bottom, width, height), left, top, right,
                             bottom, width, height);
    s->members.push_back(PlatformShape::Member{nextSerial_++, nullptr});
    ++platformCount_;
}

bool PlatformIndex::wouldCrowd(float left, float top, float right, float bottom, int32_t width,
                               int32_t height) const {
    // A box equal to a present shape would join it and add no cell entry, so it cannot crowd
    // anything.
    if (shapes_.count(keyOf(left, top, right, bottom, width, height))) return false;
    const int32_t drawLeft = int32_t(left), drawTop = int32_t(top);
    const int32_t c0 = colOf(std::min({double(left), double(right), double(drawLeft)}));
    const int32_t c1 = colOf(std::max({double(left), double(right), double(drawLeft + width)}));
    const int32_t r0 = rowOf(std::min({double(top), double(bottom), double(drawTop)}));
    const int32_t r1 = rowOf(std::max({double(top), double(bottom), double(drawTop + height)}));
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            if (cell(c, r).size() >= kMaxShapesPerCell) return true;
    return false;
}

// Must run while the platform still exists, because its bounds and serial are read here. A
// platform that is not found changes nothing, and the platform itself is not deleted.
void PlatformIndex::remove(Platform* platform) {
    auto found = shapes_.find(keyOf(*platform));
    if (found == shapes_.end()) return;
    PlatformShape* s = found->second;
    auto& m = s->members;
    auto it =
        std::lower_bound(m.begin(), m.end(), platform->serial,
                         [](const PlatformShape::Member& a, uint64_t v) { return a.serial < v; });
    if (it == m.end() || it->platform != platform) return;
    m.erase(it);
    --platformCount_;
    // Other platforms with the same box still need the shape and its cell entries.
    if (!m.empty()) return;
    for (int32_t r = s->row0; r <= s->row1; ++r)
        for (int32_t c = s->col0; c <= s->col1; ++c) {
            auto& list = cell(c, r);
            list.erase(std::find_if(list.begin(), list.end(),
                                    [s](const Entry& e) { return e.shape == s; }));
            // Other shapes may share the cell, so its bit is cleared only with the last entry.
            if (list.empty()) setOccupied(c, r, false);
        }
    shapes_.erase(found);
    delete s;
}
