/*
 * Lays a grid of square cells over a map and numbers the connected groups of cells that no single
 * platform swallows, so that a sight line can be judged by region instead of by platform. build()
 * does all the work: it marks solid and near cells, floods the rest into regions, then hands every
 * uncovered platform corner to the regions around it. mayPassBetween() reads those corner lists
 * afterwards and answers true whenever it cannot rule a passage out.
 */
#include "game/sight_regions.h"

#include <algorithm>
#include <cmath>

#include "game/platform.h"

namespace {

constexpr double kCellSize = 4;
// Larger maps get larger cells: fewer solid ones, never a wrong region.
constexpr size_t kMaxCells = size_t(4) << 20;
constexpr int kOpeningReachCells = 1;  // the 3x3 cells around a corner

struct Span {
    int32_t first, last;  // inclusive; empty when first > last
};

// The cells from `first` to `last`, cut to the `count` there are; empty for
// bounds that are not numbers.
Span cut(double first, double last, int32_t count) {
    // Written as a negation so that a NaN bound, for which every comparison is false, also ends up
    // empty.
    if (!(first <= last)) return Span{0, -1};
    // The uneven limits keep a range outside the grid empty: with 10 cells, 12 to 15 becomes 10 to
    // 9, and -5 to -3 becomes 0 to -1. Clamping before the cast also keeps huge values within
    // int32_t.
    return Span{int32_t(std::clamp(first, 0.0, double(count))),
                int32_t(std::clamp(last, -1.0, double(count - 1)))};
}

// The cells (of size `cell`, `count` of them) that meet [low, high].
Span meeting(double low, double high, double cell, int32_t count) {
    return cut(std::floor(low / cell), std::floor(high / cell), count);
}

// The cells that lie, grown by margin, inside [low, high].
Span inside(double low, double high, double margin, double cell, int32_t count) {
    // The floor gives a cell boundary, and the last whole cell ends there, hence the -1. With
    // cells of 4, a margin of 1 and the range 0 to 20, this gives cells 1 to 3, which cover 4 to
    // 16.
    return cut(std::ceil((low + margin) / cell), std::floor((high - margin) / cell) - 1, count);
}

// Squared, so that nothing here depends on a library's rounding.
double squaredDistanceToSegment(double px, double py, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double length2 = dx * dx + dy * dy;
    // A segment of zero length is treated as its first point, which avoids a division by zero.
    double t = length2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (x1 + t * dx), ey = py - (y1 + t * dy);
    return ex * ex + ey * ey;
}

// Marks each row's spans by differences, then sums them: cost by rows, not area.
class SpanMarks {
public:
    // Each row has one spare column, which takes the decrement of a span that ends in the last
    // cell.
    SpanMarks(int32_t columns, int32_t rows)
        : columns_(columns), marks_(size_t(columns + 1) * size_t(rows), 0) {}
    // A span over columns 2 to 4 adds 1 at column 2 and takes 1 away at column 5, so the running
    // sum is 1 in just those three. Spans must already be cut to the grid, as nothing is checked
    // here.
    void add(const Span& cols, const Span& rows) {
        if (cols.first > cols.last || rows.first > rows.last) return;
        for (int32_t r = rows.first; r <= rows.last; ++r) {
            int32_t* row = &marks_[size_t(r) * size_t(columns_ + 1)];
            ++row[cols.first];
            --row[cols.last + 1];
        }
    }
    // Per cell, whether any span holds it.
    std::vector<uint8_t> cells(int32_t rows) const {
        std::vector<uint8_t> out(size_t(columns_) * size_t(rows), 0);
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t* row = &marks_[size_t(r) * size_t(columns_ + 1)];
            int32_t sum = 0;
            for (int32_t c = 0; c < columns_; ++c) {
                sum += row[c];
                out[size_t(r) * size_t(columns_) + size_t(c)] = sum > 0;
            }
        }
        return out;
    }

private:
    int32_t columns_;
    std::vector<int32_t> marks_;
};

}  // namespace

void SightRegions::build(int32_t mapWidth, int32_t mapHeight, const std::list<Platform*>& platforms,
                         const std::function<bool(float, float, const Platform*)>& covered) {
    *this = SightRegions();
    // A refused size leaves the object freshly reset, with nothing kept from an earlier build.
    if (mapWidth <= 0 || mapHeight <= 0 || mapWidth > kMaxSide || mapHeight > kMaxSide) return;
    width_ = mapWidth;
    height_ = mapHeight;
    cellSize_ = kCellSize;
    // Rounds up, so the last cell may reach past the map's edge. Were both sides 10000, cells of 4
    // would give 2500 x 2500, over the limit, and one doubling brings that to 1250 x 1250.
    auto count = [&](double side) { return int32_t(std::ceil(side / cellSize_)); };
    while (size_t(count(width_)) * size_t(count(height_)) > kMaxCells) cellSize_ *= 2;
    columns_ = count(width_);
    rows_ = count(height_);

    SpanMarks solidMarks(columns_, rows_), nearMarks(columns_, rows_);
    for (const Platform* p : platforms) {
        const double l = p->left, t = p->top, r = p->right, b = p->bottom;
        // Skips boxes that are inverted or have a NaN edge.
        if (!(l <= r && t <= b)) continue;
        nearMarks.add(meeting(l - kNearMargin, r + kNearMargin, cellSize_, columns_),
                      meeting(t - kNearMargin, b + kNearMargin, cellSize_, rows_));
        // A cell is solid only if one platform holds it with its margin. One covered by two
        // platforms jointly stays open, which can join regions but not split them.
        solidMarks.add(inside(l, r, kSolidMargin, cellSize_, columns_),
                       inside(t, b, kSolidMargin, cellSize_, rows_));
    }
    const std::vector<uint8_t> solid = solidMarks.cells(rows_);
    const std::vector<uint8_t> near = nearMarks.cells(rows_);

    // The regions: 8-connected groups of the cells that are not solid.
    const size_t cells = size_t(columns_) * size_t(rows_);
    // kAnyRegion also means "not visited yet" during the flood, and solid cells keep it for good.
    std::vector<int32_t> label(cells, kAnyRegion);
    std::vector<size_t> queue;
    int32_t regions = 0;
    for (size_t start = 0; start < cells; ++start) {
        if (solid[start] || label[start] != kAnyRegion) continue;
        label[start] = regions;
        queue.assign(1, start);
        while (!queue.empty()) {
            const size_t at = queue.back();
            queue.pop_back();
            const int32_t cx = int32_t(at % size_t(columns_)), cy = int32_t(at / size_t(columns_));
            for (int32_t y = std::max(cy - 1, 0); y <= std::min(cy + 1, rows_ - 1); ++y) {
                for (int32_t x = std::max(cx - 1, 0); x <= std::min(cx + 1, columns_ - 1); ++x) {
                    const size_t next = size_t(y) * size_t(columns_) + size_t(x);
                    if (solid[next] || label[next] != kAnyRegion) continue;
                    // Labelled when pushed, not when popped, so that no cell enters the queue
                    // twice.
                    label[next] = regions;
                    queue.push_back(next);
                }
            }
        }
        ++regions;
    }
    lookup_.resize(cells);
    // Near cells give up their region in the lookup only; `label` keeps it, because the corners
    // below are matched through cells close to platforms.
    for (size_t i = 0; i < cells; ++i) lookup_[i] = near[i] ? kAnyRegion : label[i];

    // The exposed corners, each given to the regions of the cells around it.
    openings_.assign(size_t(regions), {});
    std::vector<int32_t> seen;
    for (const Platform* p : platforms) {
        const Corner corners[4] = {{p->left, p->top},
                                   {p->right, p->top},
                                   {p->left, p->bottom},
                                   {p->right, p->bottom}};
        for (const Corner& k : corners) {
            if (covered(k.x, k.y, p)) continue;
            // A corner off the map yields an empty span, yet the widening below still reaches the
            // border: 0 to -1 becomes -1 to 0, and column 0 passes the bounds check.
            const Span cols = meeting(k.x, k.x, cellSize_, columns_);
            const Span rows = meeting(k.y, k.y, cellSize_, rows_);
            seen.clear();
            for (int32_t y = rows.first - kOpeningReachCells; y <= rows.last + kOpeningReachCells;
                 ++y) {
                for (int32_t x = cols.first - kOpeningReachCells;
                     x <= cols.last + kOpeningReachCells; ++x) {
                    if (x < 0 || y < 0 || x >= columns_ || y >= rows_) continue;
                    const int32_t r = label[size_t(y) * size_t(columns_) + size_t(x)];
                    // Several of the cells around a corner often share a region, which must list
                    // that corner once.
                    if (r == kAnyRegion || std::find(seen.begin(), seen.end(), r) != seen.end())
                        continue;
                    seen.push_back(r);
                    openings_[size_t(r)].push_back(k);
                }
            }
        }
    }
    built_ = true;
}

bool SightRegions::coveredByAnother(const std::list<Platform*>& platforms, float x, float y,
                                    const Platform* corner) {
    for (const Platform* p : platforms)
        if (p != corner && deepInsideBox(p->left, p->top, p->right, p->bottom, x, y)) return true;
    return false;
}

// False is the firm answer: no opening of region `from` lies within kPinholeReach of the segment.
// An unknown region, or one with too many openings to check, gives true.
bool SightRegions::mayPassBetween(int32_t from, float x1, float y1, float x2, float y2) const {
    if (from < 0 || size_t(from) >= openings_.size()) return true;
    const std::vector<Corner>& openings = openings_[size_t(from)];
    if (openings.size() > kMaxPinholeChecks) return true;
    for (const Corner& k : openings)
        if (squaredDistanceToSegment(k.x, k.y, x1, y1, x2, y2) <= kPinholeReach * kPinholeReach)
            return true;
    return false;
}

// Widened to double before the depth is applied, so float rounding cannot shift the limits. A box
// thinner than twice kCoverDepth holds no point.
bool SightRegions::deepInsideBox(float left, float top, float right, float bottom, float x,
                                 float y) {
    return double(x) >= double(left) + kCoverDepth && double(x) <= double(right) - kCoverDepth &&
           double(y) >= double(top) + kCoverDepth && double(y) <= double(bottom) - kCoverDepth;
}
