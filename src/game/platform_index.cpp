// The platform grid: shapes, their cells, and entering and leaving.
#include "game/platform_index.h"

#include <algorithm>

#include "game/platform.h"

// Groups platforms with equal stored bounds and size into one shape and enters that shape in the
// cells of a single grid level. Adding goes from key to shape to serial; removing follows the same
// key back, and the shape leaves the cells with its last platform. The shape map, the entry table,
// the cells' slots and each level's occupied bits, count and outer box describe the same shapes
// and must change together. A changed cell drops its level's packed copy, which is built again
// from the cells when a walk asks for it.
const PlatformShape::Member* PlatformShape::firstAfter(uint64_t serial) const {
    auto it = std::upper_bound(members.begin(), members.end(), serial,
                               [](uint64_t s, const Member& m) { return s < m.serial; });
    return it == members.end() ? nullptr : &*it;
}

// The index owns its shapes but not the platforms listed in them.
PlatformIndex::~PlatformIndex() {
    for (auto& entry : shapes_) delete entry.second;
}

// Hashes the same bit patterns that Key's equality compares, so equal keys hash alike. The order
// of the words matters: exchanging left and top normally gives another hash.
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

// Keeps the bits of the floats instead of their values. A NaN bound therefore equals itself and
// its shape can be found again for removal, while 0 and -0 make two separate shapes.
PlatformIndex::Key PlatformIndex::keyOf(float left, float top, float right, float bottom,
                                        int32_t width, int32_t height) {
    Key k;
    const float v[4] = {left, top, right, bottom};
    std::memcpy(k.bits, v, sizeof k.bits);
    k.width = width;
    k.height = height;
    return k;
}

PlatformIndex::Key PlatformIndex::keyOf(const Platform& p) {
    return keyOf(p.left, p.top, p.right, p.bottom, p.width, p.height);
}

// Serials are not restarted here, so they keep growing across maps. active_ points into levels_
// and has to be emptied along with it.
void PlatformIndex::reset(int32_t mapWidth, int32_t mapHeight) {
    for (auto& entry : shapes_) delete entry.second;
    shapes_.clear();
    levels_.clear();
    packed_ = false;
    active_.clear();
    entries_.clear();
    // The 64-bit sums keep the rounding up and the doubling from overflowing near the largest map
    // sizes. A 1000 by 600 map gets levels of 16x10, 8x5, 4x3, 2x2 and 1x1 cells; a negative size
    // counts as 0 and gets one cell.
    const int64_t width = std::max<int32_t>(mapWidth, 0), height = std::max<int32_t>(mapHeight, 0);
    // Levels up to the first of one cell, which takes any shape.
    for (int64_t size = kCellSize;; size *= 2) {
        Level level;
        level.cellSize = double(size);
        level.perCell = 1.0 / double(size);
        level.cols = int32_t(std::max<int64_t>(1, (width + size - 1) / size));
        level.rows = int32_t(std::max<int64_t>(1, (height + size - 1) / size));
        level.cells.assign(size_t(level.cols) * size_t(level.rows), {});
        level.wordsPerRow = (size_t(level.cols) + 63) / 64;
        level.occupied.assign(level.wordsPerRow * size_t(level.rows), 0);
        const bool last = level.cols == 1 && level.rows == 1;
        levels_.push_back(std::move(level));
        if (last) break;
    }
    platformCount_ = 0;
    entryCount_ = 0;
}

// Returns the shape already stored under the key, or builds one without members. The caller then
// appends the platform and calls renumber, since the new entry still has serials of 0 and no
// platform.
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
    const int32_t drawRight = drawLeft + width, drawBottom = drawTop + height;
    // Taking the minimum and maximum of both edges and the picture's edge keeps the cell range in
    // order even for an inverted box.
    const double lowX = std::min({double(left), double(right), double(drawLeft)});
    const double highX = std::max({double(left), double(right), double(drawRight)});
    const double lowY = std::min({double(top), double(bottom), double(drawTop)});
    const double highY = std::max({double(top), double(bottom), double(drawBottom)});
    size_t chosen = 0;
    for (;; ++chosen) {
        const Level& level = levels_[chosen];
        s->col0 = level.colOf(lowX);
        s->col1 = level.colOf(highX);
        s->row0 = level.rowOf(lowY);
        s->row1 = level.rowOf(highY);
        const int64_t cells = int64_t(s->col1 - s->col0 + 1) * (s->row1 - s->row0 + 1);
        // For the first shape this allows 16384 + 64 = 16448 places. A floor covering 101 cells of
        // the finest level stays there while places are spare; otherwise it moves to the next
        // level, where it covers about 51. The last level has one cell, so the search ends.
        const size_t allowed = kSparePlaces + size_t(kCellsPerShape) * (entries_.size() + 1);
        const bool spare = cells <= kMaxCellsPerShape && entryCount_ + size_t(cells) <= allowed;
        if (cells <= kCellsPerShape || spare || chosen + 1 == levels_.size()) break;
    }
    s->level = int32_t(chosen);
    // The id is the entry's place in the table, so it must be taken before the push and be set
    // before any slot is made.
    s->id = uint32_t(entries_.size());
    entries_.push_back(entryOf(*s));
    Level& level = levels_[chosen];
    for (int32_t r = s->row0; r <= s->row1; ++r)
        for (int32_t c = s->col0; c <= s->col1; ++c) {
            level.cell(c, r).push_back(slotOf(*s, s->id, c, r));
            level.unpack();
            level.setOccupied(c, r, true);
            ++entryCount_;
        }
    packed_ = false;
    // Only NaN differs from itself. No outer box can be trusted to hold such a shape, so the
    // level's box becomes infinite and passedBy stops rejecting queries until the level is
    // emptied.
    if (left != left || top != top || right != right || bottom != bottom) {
        level.lowX = level.lowY = -HUGE_VAL;
        level.highX = level.highY = HUGE_VAL;
    } else {
        level.lowX = std::min(level.lowX, lowX);
        level.lowY = std::min(level.lowY, lowY);
        level.highX = std::max(level.highX, highX);
        level.highY = std::max(level.highY, highY);
    }
    if (++level.shapes == 1) findActive();
    shapes_.emplace(key, s);
    return s;
}

PlatformIndex::Slot PlatformIndex::slotOf(const PlatformShape& s, uint32_t id, int32_t col,
                                          int32_t row) {
    Slot slot;
    // Id 5 in its first column but not its first row gives 5 * 4 + 1 = 21.
    slot.tag = id << Slot::kIdShift | (col == s.col0 ? Slot::kFirstColumn : 0) |
               (row == s.row0 ? Slot::kFirstRow : 0);
    return slot;
}

// Each cell starts on a new group, so five slots take two groups with three places of filling.
// Slots keep their order in the cell, which keeps the visiting order the same as over the lists.
void PlatformIndex::Level::pack(const std::vector<Entry>& entries) {
    if (packedFresh) return;
    packedStart.resize(cells.size() + 1);
    size_t groups = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        packedStart[i] = uint32_t(groups);
        groups += (cells[i].size() + 3) / 4;
    }
    // This extra end lets the last cell read its limit from the next element, as the others do.
    packedStart[cells.size()] = uint32_t(groups);
    // The filling meets nothing (NaN) and is the first of nothing.
    Group filler;
    for (size_t i = 0; i < 4; ++i) {
        filler.left[i] = filler.top[i] = filler.right[i] = filler.bottom[i] = NAN;
        filler.tag[i] = 0;
    }
    packed.assign(groups, filler);
    for (size_t i = 0; i < cells.size(); ++i) {
        size_t k = size_t(packedStart[i]) * 4;
        for (const Slot& slot : cells[i]) {
            const Entry& e = entries[slot.id()];
            Group& g = packed[k >> 2];
            const size_t at = k & 3;
            g.left[at] = e.left;
            g.top[at] = e.top;
            g.right[at] = e.right;
            g.bottom[at] = e.bottom;
            g.tag[at] = slot.tag;
            ++k;
        }
    }
    packedFresh = true;
}

void PlatformIndex::Level::unpack() {
    if (!packedFresh) return;
    packedFresh = false;
    // Swapping with an empty vector gives the memory back; clear would keep the capacity.
    std::vector<Group>().swap(packed);
    std::vector<uint32_t>().swap(packedStart);
}

// Follows the order of levels_, so the front is the finest level in use, which visitAround relies
// on.
void PlatformIndex::findActive() {
    active_.clear();
    for (const Level& level : levels_)
        if (level.shapes != 0) active_.push_back(&level);
}

PlatformIndex::Entry PlatformIndex::entryOf(const PlatformShape& s) {
    Entry e;
    e.left = s.left;
    e.top = s.top;
    e.right = s.right;
    e.bottom = s.bottom;
    e.width = s.width;
    e.height = s.height;
    e.firstSerial = s.members.empty() ? 0 : s.members[0].serial;
    e.firstPlatform = s.members.empty() ? nullptr : s.members[0].platform;
    e.lastSerial = s.members.empty() ? 0 : s.members.back().serial;
    e.shape = const_cast<PlatformShape*>(&s);
    return e;
}

// The entry repeats the first and last serial so that firstAfter can often answer without
// searching the members. Stale copies would make it skip or invent members, so this follows each
// change that leaves the shape with members.
void PlatformIndex::renumber(PlatformShape& s) {
    Entry& e = entries_[s.id];
    e.firstSerial = s.members.empty() ? 0 : s.members[0].serial;
    e.firstPlatform = s.members.empty() ? nullptr : s.members[0].platform;
    e.lastSerial = s.members.empty() ? 0 : s.members.back().serial;
}

void PlatformIndex::add(Platform* platform) {
    const Platform& p = *platform;
    PlatformShape* s = enter(keyOf(p), p.left, p.top, p.right, p.bottom, p.width, p.height);
    // Rising serials appended at the end keep the members sorted, as the binary searches require.
    platform->serial = nextSerial_++;
    s->members.push_back(PlatformShape::Member{platform->serial, platform});
    renumber(*s);
    ++platformCount_;
}

// Finds the shape by a key computed anew, so the platform's bounds and size must still be those it
// was added with. A platform that is not entered changes nothing.
void PlatformIndex::remove(Platform* platform) {
    auto found = shapes_.find(keyOf(*platform));
    if (found == shapes_.end()) return;
    PlatformShape* s = found->second;
    auto& m = s->members;
    auto it =
        std::lower_bound(m.begin(), m.end(), platform->serial,
                         [](const PlatformShape::Member& a, uint64_t v) { return a.serial < v; });
    // The pointer is compared as well, because a copied platform can carry the same serial as the
    // one entered.
    if (it == m.end() || it->platform != platform) return;
    m.erase(it);
    --platformCount_;
    if (!m.empty()) {
        renumber(*s);
        return;
    }
    packed_ = false;
    Level& level = levels_[size_t(s->level)];
    for (int32_t r = s->row0; r <= s->row1; ++r)
        for (int32_t c = s->col0; c <= s->col1; ++c) {
            auto& list = level.cell(c, r);
            level.unpack();
            list.erase(std::find_if(list.begin(), list.end(),
                                    [s](const Slot& slot) { return slot.id() == s->id; }));
            if (list.empty()) level.setOccupied(c, r, false);
            --entryCount_;
        }
    // The outer box is not shrunk while shapes remain. Being too large costs some visits but
    // misses no shape.
    if (--level.shapes == 0) {
        level.lowX = level.lowY = HUGE_VAL;
        level.highX = level.highY = -HUGE_VAL;
        findActive();
    }
    // The last entry of the table takes the place of the removed one.
    const uint32_t last = uint32_t(entries_.size() - 1);
    // Keeps the table dense. With ids 0 to 4, removing 1 copies entry 4 to place 1 and rewrites
    // its slots in place, leaving the cells' order alone. The moved shape's level is unpacked too,
    // since packed tags carry the old id.
    if (s->id != last) {
        PlatformShape* moved = entries_[last].shape;
        entries_[s->id] = entries_[last];
        Level& movedLevel = levels_[size_t(moved->level)];
        for (int32_t r = moved->row0; r <= moved->row1; ++r)
            for (int32_t c = moved->col0; c <= moved->col1; ++c) {
                auto& list = movedLevel.cell(c, r);
                movedLevel.unpack();
                *std::find_if(list.begin(), list.end(), [last](const Slot& slot) {
                    return slot.id() == last;
                }) = slotOf(*moved, s->id, c, r);
            }
        moved->id = s->id;
    }
    entries_.pop_back();
    shapes_.erase(found);
    delete s;
}
