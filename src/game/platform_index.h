// Grids over the map that tell which platforms lie near a point, a box or a
// segment, so that the Game's queries ask only those.
//
// The grids are levels of doubling cell size. A shape lives in the finest
// level where it covers at most kCellsPerShape cells (or kMaxCellsPerShape
// while the index holds few places), so the index holds
// a few entries per shape however large the shapes are: its memory grows
// with the count of platforms, not with their area.
//
// Platforms with the same stored bounds and size are one shape: every query
// gives the same answer for all of them, so a stack of identical platforms
// costs what one costs. A shape keeps its platforms in list order (the order
// of their serials, which grow as platforms are appended).
//
// Each shape is entered in every cell of its level that its closed box
// touches; coordinates
// outside the map fall into the border cells, so a box or point off the map
// still meets every shape it could touch. The visits are supersets: the
// callers make the exact test.
//
// The cells are lists of places, which entering and leaving change. The
// walks of the world's steps (a projectile's cast and contacts, a soldier's)
// read a packed copy instead, laid out at the first of them after a change:
// each cell one run of the shapes' bounds in groups of four, so that a step
// reads a cell from neighbouring memory and tests four shapes at once.
// Which shapes a visit hands over, and in which order, is the same either
// way.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Platform;

struct PlatformShape {
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t width = 0, height = 0;
    // In list order. The platform is none while a map is only being checked.
    struct Member {
        uint64_t serial;
        Platform* platform;
    };
    std::vector<Member> members;
    int32_t level = 0;
    uint32_t id = 0;  // its place in the index's table of entries
    int32_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;
    mutable uint32_t visitMark = 0;  // the query that saw it last
    mutable uint32_t idleMark = 0;   // see PlatformIndex::newToken

    // The first member after `serial` in list order, or none.
    const Member* firstAfter(uint64_t serial) const;
};

// The stored bounds of a shape.
struct ShapeBox {
    float left, top, right, bottom;
};

// A shape as the visits hand it over: what the tests read of it, kept in one
// compact table beside the shapes themselves (the cells hold only places in
// it and the bounds), so that a visit reads the shape only for one that the
// test takes.
struct PlatformEntry : ShapeBox {
    int32_t width, height;
    // The serial of the shape's first platform in list order, and that one;
    // the serial of its last.
    uint64_t firstSerial;
    Platform* firstPlatform;
    uint64_t lastSerial;
    PlatformShape* shape;

    // The pixels a picture of the shape covers when drawn: from its truncated
    // left and top, its width and height (the stored right and bottom need
    // not agree).
    int32_t drawLeft() const { return int32_t(left); }
    int32_t drawTop() const { return int32_t(top); }
    int32_t drawRight() const { return int32_t(left) + width; }
    int32_t drawBottom() const { return int32_t(top) + height; }
    // The first member after `serial` in list order, or none.
    const PlatformShape::Member* firstAfter(uint64_t serial) const {
        if (serial < firstSerial) return &shape->members[0];
        return serial < lastSerial ? shape->firstAfter(serial) : nullptr;
    }
    // The member of this serial, which the shape holds.
    Platform* platformOf(uint64_t serial) const {
        return serial == firstSerial ? firstPlatform : shape->firstAfter(serial - 1)->platform;
    }
    // Whether the shape is one platform and that one is `p`.
    bool isOnly(const Platform* p) const {
        return firstPlatform == p && shape->members.size() == 1;
    }

    // Whether the closed box meets the closed query box (qL..qR, qT..qB).
    bool meets(float qL, float qT, float qR, float qB) const {
        return left <= qR && right >= qL && top <= qB && bottom >= qT;
    }
    bool meetsInside(float qL, float qT, float qR, float qB) const {
        return left < qR && right > qL && top < qB && bottom > qT;
    }
};

// std::fmin and std::fmax without the library call: the same value, a NaN
// giving way to the other argument, except that of a zero and a negative
// zero either may come out (every use here only compares the result).
template <typename T>
inline T lesser(T a, T b) {
    return (a < b || b != b) ? a : b;
}
template <typename T>
inline T greater(T a, T b) {
    return (a > b || b != b) ? a : b;
}

class PlatformIndex {
public:
    // Side of a cell of the finest level, in map pixels; each level above
    // doubles it.
    static constexpr int32_t kCellSize = 64;
    // The most cells of its level one shape is entered in.
    static constexpr int32_t kMaxCellsPerShape = 256;
    // A cell holds a 4-byte place per shape, and its packed copy 20 bytes
    // (bounds and place). A shape takes more than kCellsPerShape cells only
    // while all the places stay within kCellsPerShape per shape and
    // kSparePlaces, so that the long floors of real maps keep the finest
    // level and the index of any map costs about 1.5 KB per shape at most.
    static constexpr int32_t kCellsPerShape = 64;
    static constexpr size_t kSparePlaces = 16384;

    PlatformIndex() { reset(0, 0); }
    ~PlatformIndex();
    PlatformIndex(const PlatformIndex&) = delete;
    PlatformIndex& operator=(const PlatformIndex&) = delete;

    // Empties the index and lays the grids over a map of this size.
    void reset(int32_t mapWidth, int32_t mapHeight);
    // Enters the platform as the last in list order. The key is the
    // platform's bounds and size, which never change while it is entered.
    void add(Platform* platform);
    void remove(Platform* platform);

    size_t platformCount() const { return platformCount_; }
    size_t shapeCount() const { return shapes_.size(); }
    // The places held by all cells together: a few per shape.
    size_t entryCount() const { return entryCount_; }
    size_t levelCount() const { return levels_.size(); }

    // The visits call f(const PlatformEntry&) once per shape; f returns true
    // to stop. Nothing may be added or removed during a visit.
    // visitAt: the shapes whose open box may hold the point.
    template <typename F>
    void visitAt(float x, float y, F&& f) const;
    // The shapes whose open box meets the closed query box: the ones a strict
    // test (a point strictly inside, a box overlapping by more than an edge)
    // can take.
    template <typename F>
    void visitInterior(float left, float top, float right, float bottom, F&& f) const;
    // Every shape whose picture, drawn, may cover a pixel of the rectangle
    // (right and bottom exclusive).
    template <typename F>
    void visitDrawn(int32_t left, int32_t top, int32_t right, int32_t bottom, F&& f) const;
    // Every shape whose box may hold a point of the segment, with room for the
    // rounding of the segment tests (a hit is reported only on a face that
    // lies within a hair of the segment, or in a box that holds its start).
    // f(const ShapeBox&, const PlatformEntry&): the bounds come from the
    // cell, so that the entry is read only for the shapes the test takes.
    template <typename F>
    void visitSegment(float x1, float y1, float x2, float y2, F&& f) const;

    // Whether a shape's open box may meet the open box (l, t, r, b): false
    // only when none does.
    bool mayTouch(float l, float t, float r, float b) const {
        if (!(l <= r) || !(t <= b)) return !entries_.empty();
        packCells();
        auto any = [](const Level&, size_t) { return true; };
        return walkPacked<true>(l, t, r, b, l, t, r, b, any);
    }

    // A fresh value for PlatformShape::idleMark: a shape marked with the
    // current token is known to do nothing more until the state it was
    // tested against changes, when the caller takes a new token.
    uint32_t newToken() const { return ++token_; }

private:
    struct Key {
        uint32_t bits[4];
        int32_t width, height;
        bool operator==(const Key& o) const {
            return std::memcmp(bits, o.bits, sizeof bits) == 0 && width == o.width &&
                   height == o.height;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    static Key keyOf(float left, float top, float right, float bottom, int32_t width,
                     int32_t height);
    static Key keyOf(const Platform& p);

    // floor(v / cellSize) clamped to 0..count-1, without a call to floor:
    // the scaling by a power of two is exact, below 1 the floor is at most 0,
    // from count-1 on it is at least count-1, and in between the value is
    // positive, so truncation is the floor. NaN falls into the first cell.
    // Monotone, so a box that holds a point has a cell range that holds the
    // point's cell; everything left of the map is in the first column and
    // everything right of it in the last.
    static int32_t clampedCell(double v, double perCell, int32_t count) {
        const double c = v * perCell;
        if (!(c >= 1)) return 0;
        return c >= double(count - 1) ? count - 1 : int32_t(c);
    }
    // A shape as the table holds it.
    struct Entry : PlatformEntry {
        // The same for the box between its edges, whichever way round they
        // are stored: a crossing is reported on an edge, so it lies in there.
        bool spansInto(double qL, double qT, double qR, double qB) const {
            return lesser(left, right) <= qR && greater(left, right) >= qL &&
                   lesser(top, bottom) <= qB && greater(top, bottom) >= qT;
        }
    };
    static Entry entryOf(const PlatformShape& s);
    // A shape's place in a cell: its place in the table, and whether this
    // cell is in the first column and in the first row of the shape's cells.
    struct Slot {
        uint32_t tag;

        static constexpr uint32_t kFirstColumn = 1, kFirstRow = 2, kIdShift = 2;
        uint32_t id() const { return tag >> kIdShift; }
        // A shape that spans several cells of a walked range (first column
        // c0, first row r0) is taken in the first of them there only: the
        // cell (c, r) is that one when each of its coordinates is the
        // range's first or the shape's first.
        bool firstIn(int32_t c, int32_t c0, int32_t r, int32_t r0) const {
            return (c == c0 || (tag & kFirstColumn) != 0) && (r == r0 || (tag & kFirstRow) != 0);
        }
    };
    const Entry& entryOf(const Slot& slot) const { return entries_[slot.id()]; }
    // The slots of one cell, side by side.
    struct SlotRun {
        const Slot* first;
        const Slot* last;
        const Slot* begin() const { return first; }
        const Slot* end() const { return last; }
    };
    static Slot slotOf(const PlatformShape& s, uint32_t id, int32_t col, int32_t row);
    // After the shape's first member changed: every entry of it told.
    void renumber(PlatformShape& s);
    // One grid: cells of kCellSize << its number, a bit per cell that holds a
    // shape, and the count of shapes it holds (a level without any costs a
    // query nothing).
    struct Level {
        double perCell = 1.0 / kCellSize;  // 1 / the side of a cell, exact
        double cellSize = kCellSize;
        int32_t cols = 1, rows = 1;
        std::vector<std::vector<Slot>> cells;
        // The same slots packed cell after cell in groups of four, field by
        // field within a group, while nothing has changed since they were
        // packed: the walks of the world's steps read a cell from one run of
        // memory and test four slots at once. A cell's last group is filled
        // up with slots that meet nothing (NaN bounds).
        struct Group {
            alignas(16) float left[4];
            float top[4], right[4], bottom[4];
            uint32_t tag[4];
        };
        bool packedFresh = false;
        std::vector<uint32_t> packedStart;  // per cell its first group, then the end
        std::vector<Group> packed;
        // Slot k of the packed run: group k / 4, place k % 4.
        ShapeBox packedBox(size_t k) const {
            const Group& g = packed[k >> 2];
            const size_t i = k & 3;
            return ShapeBox{g.left[i], g.top[i], g.right[i], g.bottom[i]};
        }
        uint32_t packedId(size_t k) const { return packed[k >> 2].tag[k & 3] >> Slot::kIdShift; }
        size_t wordsPerRow = 1;
        std::vector<uint64_t> occupied;
        size_t shapes = 0;
        // A box that holds every shape of the level, bounds and pictures
        // (everything while one has a NaN bound): a query that does not meet
        // it passes the level by without a cell.
        double lowX = HUGE_VAL, lowY = HUGE_VAL, highX = -HUGE_VAL, highY = -HUGE_VAL;
        bool passedBy(double qL, double qT, double qR, double qB) const {
            return qR < lowX || qL > highX || qB < lowY || qT > highY;
        }

        int32_t colOf(double x) const { return clampedCell(x, perCell, cols); }
        int32_t rowOf(double y) const { return clampedCell(y, perCell, rows); }
        std::vector<Slot>& cell(int32_t col, int32_t row) {
            return cells[size_t(row) * size_t(cols) + size_t(col)];
        }
        SlotRun slotsAt(int32_t col, int32_t row) const {
            const std::vector<Slot>& list = cells[size_t(row) * size_t(cols) + size_t(col)];
            return SlotRun{list.data(), list.data() + list.size()};
        }
        void pack(const std::vector<Entry>& entries);
        void unpack();
        // The first cell from column c on (up to last) in the row that holds
        // a shape, or last + 1: long segments cross mostly empty cells.
        int32_t nextOccupied(int32_t row, int32_t c, int32_t last) const {
            const uint64_t* bits = &occupied[size_t(row) * wordsPerRow];
            while (c <= last) {
                const uint64_t word = bits[size_t(c) >> 6] >> (c & 63);
                if (word != 0) {
                    c += __builtin_ctzll(word);
                    return c <= last ? c : last + 1;
                }
                c = (c | 63) + 1;
            }
            return last + 1;
        }
        // The bits are few and stay in cache, where the cells' lists would
        // not: an empty cell is passed over without reading its list.
        bool occupiedAt(int32_t col, int32_t row) const {
            return (occupied[size_t(row) * wordsPerRow + (size_t(col) >> 6)] >> (col & 63)) & 1;
        }
        void setOccupied(int32_t col, int32_t row, bool on) {
            uint64_t& word = occupied[size_t(row) * wordsPerRow + (size_t(col) >> 6)];
            const uint64_t bit = uint64_t(1) << (col & 63);
            word = on ? word | bit : word & ~bit;
        }
    };
    PlatformShape* enter(const Key& key, float left, float top, float right, float bottom,
                         int32_t width, int32_t height);
    uint32_t newVisit() const { return ++visit_; }
    template <typename F>
    void visitEverything(F& f) const;
    template <typename F>
    void visitCellsOfBox(float left, float top, float right, float bottom, F& f) const;
    // The slots of the cells that hold the box l..b (a valid one) whose shapes
    // meet the box qL..qB, each shape once, f(const Slot&); true when `f`
    // stopped the walk.
    template <typename F>
    bool walkCells(float l, float t, float r, float b, float qL, float qT, float qR, float qB,
                   F& f) const;
    friend class ShapesNear;
    // The region of the cells that hold the closed box (l, t, r, b) in every
    // level, and a visit of the packed slots of the shapes whose open box
    // meets that region, f(level, k): whatever box lies in the region, the shapes
    // whose open box meets it are among them. False, with nothing visited,
    // for a box with a NaN or an inverted edge.
    template <typename F>
    bool visitAround(float l, float t, float r, float b, float region[4], F&& f) const;
    template <typename F>
    bool visitSegmentIn(const Level& level, float x1, float y1, float x2, float y2, F& f,
                        uint32_t& mark) const;

    static constexpr SlotRun kNoSlots{nullptr, nullptr};
    // The packed slots of cell (c, r) whose box meets the query box, closed
    // or (kOpen) open, and whose tag holds the bits `need` (see
    // Slot::firstIn), in the order of the cell: f(level, k) for each, k its
    // place in the packed fields; true when f stopped. The level is packed.
    template <bool kOpen, typename F>
    static bool scanPacked(const Level& level, int32_t c, int32_t r, uint32_t need, float qL,
                           float qT, float qR, float qB, F& f);
    // walkCells over the packed slots: f(level, k) once per shape.
    template <bool kOpen, typename F>
    bool walkPacked(float l, float t, float r, float b, float qL, float qT, float qR, float qB,
                    F& f) const;
    // Packs the cells of every level that changed since it was last packed.
    // Only the walks of the world's steps ask for it: the loader's queries
    // come between its adds, and would pack again after each.
    void packCells() const {
        if (!packed_) {
            for (Level& level : levels_) level.pack(entries_);
            packed_ = true;
        }
    }
    mutable bool packed_ = false;
    mutable std::vector<Level> levels_;  // mutable: packCells
    std::vector<const Level*> active_;   // the levels that hold shapes, finest first
    void findActive();
    std::vector<Entry> entries_;  // one per shape, at the shape's id
    std::unordered_map<Key, PlatformShape*, KeyHash> shapes_;
    uint64_t nextSerial_ = 1;
    size_t platformCount_ = 0;
    size_t entryCount_ = 0;
    mutable uint32_t visit_ = 0;
    mutable uint32_t token_ = 0;
};

// The shapes near a box that moves in small steps (the contact walk of a
// projectile or a soldier), gathered by one visit of a region around it and
// kept side by side, so that the walk tests them without reading the index
// again while the box stays in the region. Valid while nothing is added to
// or removed from the index.
class ShapesNear {
public:
    static constexpr int kCapacity = 64;

    explicit ShapesNear(const PlatformIndex& index) : index_(index) {}

    // Makes the gathered shapes a superset of those whose open box meets the
    // closed box (l, t, r, b), whichever way round its edges are, gathering
    // anew when the box leaves the region. False when they cannot be: the
    // box has a NaN edge or the region holds more than kCapacity shapes; the
    // caller then asks the index.
    bool cover(float l, float t, float r, float b) {
        if (!holds(l, t, r, b)) {
            gather(l, t, r, b);
            if (!holds(l, t, r, b)) overflowed_ = true;
        }
        return !overflowed_;
    }
    int count() const { return count_; }
    // A bit per gathered shape whose open box meets the open box (l, t, r, b).
    // The places from count() up to the next multiple of four hold NaN,
    // which meets nothing.
    uint64_t touching(float l, float t, float r, float b) const {
        uint64_t bits = 0;
#if defined(__SSE2__)
        const __m128 vl = _mm_set1_ps(l), vt = _mm_set1_ps(t), vr = _mm_set1_ps(r),
                     vb = _mm_set1_ps(b);
        for (int i = 0; i < count_; i += 4) {
            const __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(vr, _mm_load_ps(left + i)),
                                                    _mm_cmplt_ps(vl, _mm_load_ps(right + i))),
                                         _mm_and_ps(_mm_cmpgt_ps(vb, _mm_load_ps(top + i)),
                                                    _mm_cmplt_ps(vt, _mm_load_ps(bottom + i))));
            bits |= uint64_t(_mm_movemask_ps(in)) << i;
        }
#else
        for (int i = 0; i < count_; ++i)
            bits |= uint64_t((r > left[i]) & (l < right[i]) & (b > top[i]) & (t < bottom[i])) << i;
#endif
        return bits;
    }
    // Grows with every gathering: the places of the shapes change then.
    uint32_t gatherings() const { return gatherings_; }

    // The gathered shapes: their bounds, read from the cells, and their
    // entries, which the gathering does not read (most are never touched).
    alignas(16) float left[kCapacity];
    alignas(16) float top[kCapacity];
    alignas(16) float right[kCapacity];
    alignas(16) float bottom[kCapacity];
    const PlatformEntry* entry[kCapacity];

private:
    bool holds(float l, float t, float r, float b) const {
        return l >= regionLeft_ && r <= regionRight_ && t >= regionTop_ && b <= regionBottom_ &&
               r >= regionLeft_ && l <= regionRight_ && b >= regionTop_ && t <= regionBottom_;
    }
    void gather(float l, float t, float r, float b);

    const PlatformIndex& index_;
    // Nothing lies in the region before the first gathering (NaN).
    float regionLeft_ = NAN, regionTop_ = NAN, regionRight_ = NAN, regionBottom_ = NAN;
    bool overflowed_ = false;
    int count_ = 0;
    uint32_t gatherings_ = 0;
};

[[gnu::always_inline]] inline void ShapesNear::gather(float l, float t, float r, float b) {
    count_ = 0;
    overflowed_ = false;
    ++gatherings_;
    float region[4];
    const bool laid =
        index_.visitAround(l, t, r, b, region, [this](const PlatformIndex::Level& level, size_t k) {
            if (count_ == kCapacity) {
                overflowed_ = true;
                return true;
            }
            const int i = count_++;
            const ShapeBox box = level.packedBox(k);
            left[i] = box.left;
            top[i] = box.top;
            right[i] = box.right;
            bottom[i] = box.bottom;
            entry[i] = &index_.entries_[level.packedId(k)];
            // The walk reads the entries of the shapes it touches, soon.
            __builtin_prefetch(entry[i]);
            return false;
        });
    if (!laid) {
        regionLeft_ = regionTop_ = regionRight_ = regionBottom_ = NAN;
        return;
    }
    for (int i = count_; (i & 3) != 0; ++i) left[i] = top[i] = right[i] = bottom[i] = NAN;
    regionLeft_ = region[0];
    regionTop_ = region[1];
    regionRight_ = region[2];
    regionBottom_ = region[3];
}

template <typename F>
void PlatformIndex::visitEverything(F& f) const {
    for (const Entry& e : entries_)
        if (f(static_cast<const PlatformEntry&>(e))) return;
}

template <typename F>
void PlatformIndex::visitAt(float x, float y, F&& f) const {
    visitCellsOfBox(x, y, x, y, f);
}

// A shape that spans several cells of the range is visited in the first of
// them only, so no mark is needed.
template <typename F>
void PlatformIndex::visitCellsOfBox(float left, float top, float right, float bottom, F& f) const {
    if (!(left <= right) || !(top <= bottom)) {
        // An inverted or undefined box: no cell range can stand for it.
        visitEverything(f);
        return;
    }
    auto take = [this, &f](const Slot& slot) { return f(entryOf(slot)); };
    walkCells(left, top, right, bottom, left, top, right, bottom, take);
}

template <typename F>
[[gnu::always_inline]] inline bool PlatformIndex::walkCells(float l, float t, float r, float b,
                                                            float qL, float qT, float qR, float qB,
                                                            F& f) const {
    for (const Level* each : active_) {
        const Level& level = *each;
        if (level.passedBy(qL, qT, qR, qB)) continue;
        const int32_t c0 = level.colOf(l), c1 = level.colOf(r);
        const int32_t r0 = level.rowOf(t), r1 = level.rowOf(b);
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t c = c0; c <= c1; ++c)
                for (const Slot& slot :
                     (level.occupiedAt(c, row) ? level.slotsAt(c, row) : kNoSlots)) {
                    if (!slot.firstIn(c, c0, row, r0) || !entryOf(slot).meetsInside(qL, qT, qR, qB))
                        continue;
                    if (f(slot)) return true;
                }
    }
    return false;
}

template <bool kOpen, typename F>
[[gnu::always_inline]] inline bool PlatformIndex::scanPacked(const Level& level, int32_t c,
                                                             int32_t r, uint32_t need, float qL,
                                                             float qT, float qR, float qB, F& f) {
    const size_t cell = size_t(r) * size_t(level.cols) + size_t(c);
    const size_t last = level.packedStart[cell + 1];
#if defined(__SSE2__)
    const __m128 vl = _mm_set1_ps(qL), vt = _mm_set1_ps(qT), vr = _mm_set1_ps(qR),
                 vb = _mm_set1_ps(qB);
    const __m128i vneed = _mm_set1_epi32(int32_t(need));
    for (size_t g = level.packedStart[cell]; g < last; ++g) {
        const Level::Group& group = level.packed[g];
        const __m128 sl = _mm_load_ps(group.left), st = _mm_load_ps(group.top),
                     sr = _mm_load_ps(group.right), sb = _mm_load_ps(group.bottom);
        const __m128 in = kOpen
                              ? _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(sl, vr), _mm_cmpgt_ps(sr, vl)),
                                           _mm_and_ps(_mm_cmplt_ps(st, vb), _mm_cmpgt_ps(sb, vt)))
                              : _mm_and_ps(_mm_and_ps(_mm_cmple_ps(sl, vr), _mm_cmpge_ps(sr, vl)),
                                           _mm_and_ps(_mm_cmple_ps(st, vb), _mm_cmpge_ps(sb, vt)));
        const __m128i tag = _mm_load_si128(reinterpret_cast<const __m128i*>(group.tag));
        const __m128i first = _mm_cmpeq_epi32(_mm_and_si128(tag, vneed), vneed);
        for (uint32_t bits = uint32_t(_mm_movemask_ps(_mm_and_ps(in, _mm_castsi128_ps(first))));
             bits != 0; bits &= bits - 1)
            if (f(level, g * 4 + size_t(__builtin_ctz(bits)))) return true;
    }
#else
    for (size_t g = level.packedStart[cell]; g < last; ++g) {
        const Level::Group& group = level.packed[g];
        for (size_t i = 0; i < 4; ++i) {
            const float sl = group.left[i], st = group.top[i], sr = group.right[i],
                        sb = group.bottom[i];
            const bool in = kOpen ? (sl < qR && sr > qL && st < qB && sb > qT)
                                  : (sl <= qR && sr >= qL && st <= qB && sb >= qT);
            if (in && (group.tag[i] & need) == need && f(level, g * 4 + i)) return true;
        }
    }
#endif
    return false;
}

template <bool kOpen, typename F>
[[gnu::always_inline]] inline bool PlatformIndex::walkPacked(float l, float t, float r, float b,
                                                             float qL, float qT, float qR, float qB,
                                                             F& f) const {
    for (const Level* each : active_) {
        const Level& level = *each;
        if (level.passedBy(qL, qT, qR, qB)) continue;
        const int32_t c0 = level.colOf(l), c1 = level.colOf(r);
        const int32_t r0 = level.rowOf(t), r1 = level.rowOf(b);
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t c = c0; c <= c1; ++c) {
                if (!level.occupiedAt(c, row)) continue;
                const uint32_t need =
                    (c != c0 ? Slot::kFirstColumn : 0u) | (row != r0 ? Slot::kFirstRow : 0u);
                if (scanPacked<kOpen>(level, c, row, need, qL, qT, qR, qB, f)) return true;
            }
    }
    return false;
}

// The cells of a coarser level are unions of the cells of a finer one, the
// border cells reaching out to infinity in every level: the region is that
// of the finest level that holds shapes, and the cells of the others that
// hold the box cover it.
template <typename F>
[[gnu::always_inline]] inline bool PlatformIndex::visitAround(float l, float t, float r, float b,
                                                              float region[4], F&& f) const {
    if (!(l <= r) || !(t <= b)) return false;
    packCells();
    if (active_.empty()) {
        region[0] = region[1] = -HUGE_VALF;
        region[2] = region[3] = HUGE_VALF;
        return true;
    }
    {
        const Level& finest = *active_.front();
        const int32_t c0 = finest.colOf(l), c1 = finest.colOf(r);
        const int32_t r0 = finest.rowOf(t), r1 = finest.rowOf(b);
        const float cs = float(finest.cellSize);
        region[0] = c0 == 0 ? -HUGE_VALF : float(c0) * cs;
        region[1] = r0 == 0 ? -HUGE_VALF : float(r0) * cs;
        region[2] = c1 == finest.cols - 1 ? HUGE_VALF : float(c1 + 1) * cs;
        region[3] = r1 == finest.rows - 1 ? HUGE_VALF : float(r1 + 1) * cs;
    }
    walkPacked<true>(l, t, r, b, region[0], region[1], region[2], region[3], f);
    return true;
}

template <typename F>
void PlatformIndex::visitInterior(float left, float top, float right, float bottom, F&& f) const {
    visitCellsOfBox(left, top, right, bottom, f);
}

template <typename F>
void PlatformIndex::visitDrawn(int32_t left, int32_t top, int32_t right, int32_t bottom,
                               F&& f) const {
    for (const Level* each : active_) {
        const Level& level = *each;
        if (level.passedBy(left, top, right, bottom)) continue;
        const int32_t c0 = level.colOf(left), c1 = level.colOf(right);
        const int32_t r0 = level.rowOf(top), r1 = level.rowOf(bottom);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c)
                for (const Slot& slot : (level.occupiedAt(c, r) ? level.slotsAt(c, r) : kNoSlots)) {
                    if (!slot.firstIn(c, c0, r, r0)) continue;
                    const PlatformEntry& e = entryOf(slot);
                    if (e.drawLeft() >= right || e.drawTop() >= bottom || e.drawRight() <= left ||
                        e.drawBottom() <= top)
                        continue;
                    if (f(e)) return;
                }
    }
}

template <typename F>
void PlatformIndex::visitSegment(float x1, float y1, float x2, float y2, F&& f) const {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        auto take = [&f](const PlatformEntry& e) { return f(e, e); };
        visitEverything(take);
        return;
    }
    packCells();
    uint32_t mark = 0;  // taken when a level needs one
    for (const Level* level : active_)
        if (visitSegmentIn(*level, x1, y1, x2, y2, f, mark)) return;
}

// One level of visitSegment; true when f asked to stop. A test rejects every
// box that does not meet the segment's own bounding box, so only those are
// visited; the cells walked are those within a margin of the segment, and in
// each row of cells only the boxes that meet the part of that margin inside
// the row.
template <typename F>
bool PlatformIndex::visitSegmentIn(const Level& level, float x1, float y1, float x2, float y2, F& f,
                                   uint32_t& mark) const {
    const float qL = lesser(x1, x2), qR = greater(x1, x2);
    const float qT = lesser(y1, y2), qB = greater(y1, y2);
    if (level.passedBy(qL, qT, qR, qB)) return false;
    // A short segment (the most common: a projectile's step) whose bounding
    // box lies in one cell or in two or four neighbours: the shapes that meet
    // that box are all in those cells, so they are walked as visitCellsOfBox
    // walks a box, each shape in the first of its cells there, with no mark.
    // Every shape the test can take meets the box.
    {
        const int32_t c0 = level.colOf(qL), c1 = level.colOf(qR);
        const int32_t r0 = level.rowOf(qT), r1 = level.rowOf(qB);
        if (c1 - c0 <= 1 && r1 - r0 <= 1) {
            auto take = [this, &f](const Level& at, size_t k) {
                return f(at.packedBox(k), entries_[at.packedId(k)]);
            };
            for (int32_t r = r0; r <= r1; ++r)
                for (int32_t c = c0; c <= c1; ++c) {
                    if (!level.occupiedAt(c, r)) continue;
                    const uint32_t need =
                        (c != c0 ? Slot::kFirstColumn : 0u) | (r != r0 ? Slot::kFirstRow : 0u);
                    if (scanPacked<false>(level, c, r, need, qL, qT, qR, qB, take)) return true;
                }
            return false;
        }
    }
    // The tests compute their crossing in single precision; a few units in
    // the last place of the largest coordinate, and a pixel, cover it.
    const double biggest =
        greater(greater(std::fabs(x1), std::fabs(x2)), greater(std::fabs(y1), std::fabs(y2)));
    const double margin = 1.0 + biggest * 1e-5;
    const double ax = x1, ay = y1, dx = double(x2) - ax, dy = double(y2) - ay;
    const double minY = double(qT) - margin, maxY = double(qB) + margin;
    if (mark == 0) mark = newVisit();
    const double cs = level.cellSize;
    const int32_t rowFirst = level.rowOf(minY), rowLast = level.rowOf(maxY);
    for (int32_t r = rowFirst; r <= rowLast; ++r) {
        // The rows at the edges reach out to infinity, as their cells do.
        const double ya = r == 0 ? -HUGE_VAL : r * cs,
                     yb = r == level.rows - 1 ? HUGE_VAL : (r + 1) * cs;
        double t0 = 0, t1 = 1;
        if (dy != 0) {
            // The points of the segment within a margin of this row.
            const double ta = (ya - margin - ay) / dy, tb = (yb + margin - ay) / dy;
            t0 = greater(0.0, lesser(ta, tb));
            t1 = lesser(1.0, greater(ta, tb));
            if (t0 > t1) continue;
        }
        const double xa = ax + t0 * dx, xb = ax + t1 * dx;
        const double sL = lesser(xa, xb) - margin, sR = greater(xa, xb) + margin;
        const double sT = greater(ya, minY), sB = lesser(yb, maxY);
        const int32_t c0 = level.colOf(sL), c1 = level.colOf(sR);
        for (int32_t c = level.nextOccupied(r, c0, c1); c <= c1;
             c = level.nextOccupied(r, c + 1, c1))
            for (const Slot& slot : level.slotsAt(c, r)) {
                const Entry& e = entryOf(slot);
                if (!e.meets(qL, qT, qR, qB) || !e.spansInto(sL, sT, sR, sB) ||
                    e.shape->visitMark == mark)
                    continue;
                e.shape->visitMark = mark;
                if (f(e, e)) return true;
            }
    }
    return false;
}
