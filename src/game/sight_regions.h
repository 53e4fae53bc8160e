// Which soldiers can possibly see each other, for the bots' choice of a
// target: the map split into regions that no line of sight leaves.
//
// The map is laid out in square cells. A cell is solid when one platform
// holds it with a margin on every side; the regions are the 8-connected
// groups of the other cells. A segment from a point of one region to a point
// of another meets a solid cell: its first point there lies kSolidMargin
// inside a platform, and every point before it lies in cells of the first
// region. The segment test (segmentHitsBox) finds that platform in every case
// but one: a line that meets it within a rounding error of the corner it
// enters by (the corner between the two faces the test looks at). A corner
// held kCoverDepth inside another platform hands that line on to it; the
// other corners, the exposed ones, are the only openings. The line enters
// by such a corner before that first solid point, so within a rounding error
// of the first region's cells: each region keeps the exposed corners whose
// cell or a neighbouring one is its own. So isPathClear between points of
// two regions is false unless the segment passes within kPinholeReach of one
// of the first region's openings. (The two points must not lie in or near a
// platform: see kAnyRegion below.)
//
// A point outside the map, or in a cell that meets a platform's box grown by
// kNearMargin, has no region (kAnyRegion): it may see, and be seen from,
// anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

class Platform;

class SightRegions {
public:
    static constexpr int32_t kAnyRegion = -1;
    // A solid cell lies this far inside its platform on every side.
    static constexpr double kSolidMargin = 2;
    // A corner this deep inside another platform is covered.
    static constexpr double kCoverDepth = 1;
    // Points this near a platform's box have no region.
    static constexpr double kNearMargin = 1;
    // Far beyond the rounding of segmentHitsBox on maps of kMaxSide.
    static constexpr double kPinholeReach = 0.5;
    static constexpr int32_t kMaxSide = 1 << 20;
    // Above this many exposed corners near a region, testing a pair costs
    // less than looking for the openings.
    static constexpr size_t kMaxPinholeChecks = 16;

    struct Corner {
        float x, y;
    };

    // Lays the regions over a map of the given size with these platforms;
    // a map larger than kMaxSide on a side gets no regions at all. covered
    // says whether a corner of the platform lies deepInsideBox of another.
    void build(int32_t mapWidth, int32_t mapHeight, const std::list<Platform*>& platforms,
               const std::function<bool(float, float, const Platform*)>& covered);
    bool built() const { return built_; }
    // covered by the walk over every platform.
    static bool coveredByAnother(const std::list<Platform*>& platforms, float x, float y,
                                 const Platform* corner);
    // At least kCoverDepth inside the box on every side.
    static bool deepInsideBox(float left, float top, float right, float bottom, float x, float y);

    int32_t regionAt(float x, float y) const {
        if (!(x >= 0 && y >= 0 && x < float(width_) && y < float(height_))) return kAnyRegion;
        const size_t cx = size_t(double(x) / cellSize_), cy = size_t(double(y) / cellSize_);
        if (cx >= size_t(columns_) || cy >= size_t(rows_)) return kAnyRegion;
        return lookup_[cy * size_t(columns_) + cx];
    }
    // False when the segment between a point of region `from` and a point of
    // another region is sure to be blocked: it passes near none of the
    // openings of `from`, and `from` has few enough to look at.
    bool mayPassBetween(int32_t from, float x1, float y1, float x2, float y2) const;

    int32_t regionCount() const { return int32_t(openings_.size()); }
    const std::vector<Corner>& openingsOf(int32_t region) const {
        return openings_[size_t(region)];
    }
    int32_t cellSize() const { return int32_t(cellSize_); }

private:
    bool built_ = false;
    int32_t width_ = 0, height_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    double cellSize_ = 4;
    // Per cell: the region, or kAnyRegion for a solid or near cell.
    std::vector<int32_t> lookup_;
    // Per region: its exposed corners.
    std::vector<std::vector<Corner>> openings_;
};
