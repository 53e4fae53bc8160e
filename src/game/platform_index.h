// A uniform grid over the map that tells which platforms lie near a point, a
// box or a segment, so that the Game's queries ask only those.
//
// Platforms with the same stored bounds and size are one shape: every query
// gives the same answer for all of them, so a stack of identical platforms
// costs what one costs. A shape keeps its platforms in list order (the order
// of their serials, which grow as platforms are appended).
//
// Each shape is entered in every cell its closed box touches; coordinates
// outside the map fall into the border cells, so a box or point off the map
// still meets every shape it could touch. The visits are supersets: the
// callers make the exact test.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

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
    int32_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;
    mutable uint32_t visitMark = 0;  // the query that saw it last
    mutable uint32_t idleMark = 0;   // see PlatformIndex::newToken

    // The first member after `serial` in list order, or none.
    const Member* firstAfter(uint64_t serial) const;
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
    // Side of a grid cell in map pixels.
    static constexpr int32_t kCellSize = 64;
    // The most different shapes one cell may hold: every query near that place
    // pays for each of them. A map that asks for more is refused.
    static constexpr size_t kMaxShapesPerCell = 64;

    PlatformIndex() = default;
    ~PlatformIndex();
    PlatformIndex(const PlatformIndex&) = delete;
    PlatformIndex& operator=(const PlatformIndex&) = delete;

    // Empties the index and lays a grid over a map of this size.
    void reset(int32_t mapWidth, int32_t mapHeight);
    // Enters the platform as the last in list order. The key is the
    // platform's bounds and size, which never change while it is entered.
    void add(Platform* platform);
    void remove(Platform* platform);
    // Whether adding a platform with these bounds and size would leave a cell
    // with more than kMaxShapesPerCell shapes.
    bool wouldCrowd(float left, float top, float right, float bottom, int32_t width,
                    int32_t height) const;
    // Enters a shape with no platform: for checking a map before it is built.
    void addBox(float left, float top, float right, float bottom, int32_t width, int32_t height);

    size_t platformCount() const { return platformCount_; }
    size_t shapeCount() const { return shapes_.size(); }

    // The visits call f(const PlatformShape&) once per shape; f returns true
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
    template <typename F>
    void visitSegment(float x1, float y1, float x2, float y2, F&& f) const;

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

    // Floor division, clamped: everything left of the map is in the first
    // column and everything right of it in the last. Monotone, so a box that
    // holds a point has a cell range that holds the point's cell.
    int32_t colOf(double x) const { return clampedCell(x, cols_); }
    int32_t rowOf(double y) const { return clampedCell(y, rows_); }
    // floor(v / kCellSize) clamped to 0..count-1, without a call to floor:
    // the scaling by a power of two is exact, below 1 the floor is at most 0,
    // from count-1 on it is at least count-1, and in between the value is
    // positive, so truncation is the floor. NaN falls into the first cell.
    static int32_t clampedCell(double v, int32_t count) {
        const double c = v * (1.0 / kCellSize);
        if (!(c >= 1)) return 0;
        return c >= double(count - 1) ? count - 1 : int32_t(c);
    }
    // A shape as a cell holds it: its box beside the pointer, so that the
    // visits pass over the shapes that cannot be near without reading them.
    struct Entry {
        float left, top, right, bottom;
        // The pixels a picture of the shape covers when drawn: from its
        // truncated left and top, its width and height (the stored right
        // and bottom need not agree).
        int32_t drawLeft, drawTop, drawRight, drawBottom;
        int32_t col0, row0;
        PlatformShape* shape;
        // Whether the closed box meets the closed query box (qL..qR, qT..qB).
        bool meets(float qL, float qT, float qR, float qB) const {
            return left <= qR && right >= qL && top <= qB && bottom >= qT;
        }
        bool meetsInside(float qL, float qT, float qR, float qB) const {
            return left < qR && right > qL && top < qB && bottom > qT;
        }
        // The same for the box between its edges, whichever way round they
        // are stored: a crossing is reported on an edge, so it lies in there.
        bool spansInto(double qL, double qT, double qR, double qB) const {
            return lesser(left, right) <= qR && greater(left, right) >= qL &&
                   lesser(top, bottom) <= qB && greater(top, bottom) >= qT;
        }
    };
    std::vector<Entry>& cell(int32_t col, int32_t row) {
        return cells_[size_t(row) * size_t(cols_) + size_t(col)];
    }
    const std::vector<Entry>& cell(int32_t col, int32_t row) const {
        return cells_[size_t(row) * size_t(cols_) + size_t(col)];
    }
    PlatformShape* enter(const Key& key, float left, float top, float right, float bottom,
                         int32_t width, int32_t height);
    uint32_t newVisit() const { return ++visit_; }
    template <typename F>
    void visitEverything(F& f) const;
    template <typename F>
    void visitCellsOfBox(float left, float top, float right, float bottom, F& f) const;

    // The first cell from column c on (up to last) in the row that holds a
    // shape, or last + 1: long segments cross mostly empty cells.
    int32_t nextOccupied(int32_t row, int32_t c, int32_t last) const {
        const uint64_t* bits = &occupied_[size_t(row) * wordsPerRow_];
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
    void setOccupied(int32_t col, int32_t row, bool on) {
        uint64_t& word = occupied_[size_t(row) * wordsPerRow_ + (size_t(col) >> 6)];
        const uint64_t bit = uint64_t(1) << (col & 63);
        word = on ? word | bit : word & ~bit;
    }

    int32_t cols_ = 1, rows_ = 1;
    std::vector<std::vector<Entry>> cells_ = std::vector<std::vector<Entry>>(1);
    size_t wordsPerRow_ = 1;
    std::vector<uint64_t> occupied_ =
        std::vector<uint64_t>(1);  // a bit per cell that holds a shape
    std::unordered_map<Key, PlatformShape*, KeyHash> shapes_;
    uint64_t nextSerial_ = 1;
    size_t platformCount_ = 0;
    mutable uint32_t visit_ = 0;
    mutable uint32_t token_ = 0;
};

template <typename F>
void PlatformIndex::visitEverything(F& f) const {
    for (const auto& entry : shapes_)
        if (f(static_cast<const PlatformShape&>(*entry.second))) return;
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
    const int32_t c0 = colOf(left), c1 = colOf(right), r0 = rowOf(top), r1 = rowOf(bottom);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            for (const Entry& e : cell(c, r)) {
                if (!e.meetsInside(left, top, right, bottom)) continue;
                if ((e.col0 > c0 ? e.col0 : c0) != c || (e.row0 > r0 ? e.row0 : r0) != r) continue;
                if (f(static_cast<const PlatformShape&>(*e.shape))) return;
            }
}

template <typename F>
void PlatformIndex::visitInterior(float left, float top, float right, float bottom, F&& f) const {
    visitCellsOfBox(left, top, right, bottom, f);
}

template <typename F>
void PlatformIndex::visitDrawn(int32_t left, int32_t top, int32_t right, int32_t bottom,
                               F&& f) const {
    const int32_t c0 = colOf(left), c1 = colOf(right), r0 = rowOf(top), r1 = rowOf(bottom);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            for (const Entry& e : cell(c, r)) {
                if (e.drawLeft >= right || e.drawTop >= bottom || e.drawRight <= left ||
                    e.drawBottom <= top)
                    continue;
                if ((e.col0 > c0 ? e.col0 : c0) != c || (e.row0 > r0 ? e.row0 : r0) != r) continue;
                if (f(static_cast<const PlatformShape&>(*e.shape))) return;
            }
}

// A test rejects every box that does not meet the segment's own bounding
// box, so only those are visited; the cells walked are those within a margin
// of the segment, and in each row of cells only the boxes that meet the part
// of that margin inside the row.
template <typename F>
void PlatformIndex::visitSegment(float x1, float y1, float x2, float y2, F&& f) const {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        visitEverything(f);
        return;
    }
    const float qL = lesser(x1, x2), qR = greater(x1, x2);
    const float qT = lesser(y1, y2), qB = greater(y1, y2);
    // A short segment (the most common: a projectile's step) whose bounding
    // box lies in one cell or in two or four neighbours: the shapes that meet
    // that box are all in those cells, so they are walked as visitCellsOfBox
    // walks a box, each shape in the first of its cells there, with no mark.
    // Every shape the test can take meets the box.
    {
        const int32_t c0 = colOf(qL), c1 = colOf(qR), r0 = rowOf(qT), r1 = rowOf(qB);
        if (c1 - c0 <= 1 && r1 - r0 <= 1) {
            for (int32_t r = r0; r <= r1; ++r)
                for (int32_t c = c0; c <= c1; ++c)
                    for (const Entry& e : cell(c, r)) {
                        if (!e.meets(qL, qT, qR, qB)) continue;
                        if ((e.col0 > c0 ? e.col0 : c0) != c || (e.row0 > r0 ? e.row0 : r0) != r)
                            continue;
                        if (f(static_cast<const PlatformShape&>(*e.shape))) return;
                    }
            return;
        }
    }
    // The tests compute their crossing in single precision; a few units in
    // the last place of the largest coordinate, and a pixel, cover it.
    const double biggest =
        greater(greater(std::fabs(x1), std::fabs(x2)), greater(std::fabs(y1), std::fabs(y2)));
    const double margin = 1.0 + biggest * 1e-5;
    const double ax = x1, ay = y1, dx = double(x2) - ax, dy = double(y2) - ay;
    const double minY = double(qT) - margin, maxY = double(qB) + margin;
    const uint32_t mark = newVisit();
    const double cs = kCellSize;
    const int32_t rowFirst = rowOf(minY), rowLast = rowOf(maxY);
    for (int32_t r = rowFirst; r <= rowLast; ++r) {
        // The rows at the edges reach out to infinity, as their cells do.
        const double ya = r == 0 ? -HUGE_VAL : r * cs,
                     yb = r == rows_ - 1 ? HUGE_VAL : (r + 1) * cs;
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
        const int32_t c0 = colOf(sL), c1 = colOf(sR);
        for (int32_t c = nextOccupied(r, c0, c1); c <= c1; c = nextOccupied(r, c + 1, c1))
            for (const Entry& e : cell(c, r)) {
                if (!e.meets(qL, qT, qR, qB) || !e.spansInto(sL, sT, sR, sB) ||
                    e.shape->visitMark == mark)
                    continue;
                e.shape->visitMark = mark;
                if (f(static_cast<const PlatformShape&>(*e.shape))) return;
            }
    }
}
