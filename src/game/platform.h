// Platforms: the map's solid rectangles. A platform's picture (a white box
// with a black border, whitened where the border lies inside platforms that
// came before it) is drawn from its size, its pen and the list of whitened
// border runs: nothing of its area is stored.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "gfx/rect.h"

class Game;
struct ViewRect;
class Sprite;
struct Projectile;
class Soldier;

// Side codes of the box tests.
enum PlatformSide : int {
    kSideNone = 0,
    kSideLeft = 1,
    kSideRight = 2,
    kSideTop = 3,
    kSideBottom = 4
};

class Platform {
public:
    explicit Platform(Game* owner);
    ~Platform();
    Platform& operator=(const Platform&) = delete;
    // A new platform like this one (its owner, place, picture and serial),
    // for a set of platforms made from another (see PlatformSet).
    Platform* copy() const;

    void setSize(int32_t width, int32_t height, int32_t penWidth);
    void setPosition(float x, float y);
    // Draws the part of the picture inside the area (the owner's view when
    // none is given) into the owner's canvas.
    void draw() const;
    void draw(const ViewRect& area) const;
    // The same drawing into another picture of the canvas's size.
    void drawInto(Sprite* target, const ViewRect& area) const;
    // The picture's pixels inside `part` (picture coordinates, wholly inside
    // the picture), written into the target with the picture's corner at
    // (x, y). Pixels of the target outside it are not touched.
    void drawPicture(Sprite* target, int x, int y, const Rect& part) const;

    // The 24-byte record of the map file, little-endian.
    void write(uint8_t out[24]) const;
    // Takes the record as stored (right and bottom are not recomputed) and
    // rebuilds the picture with pen width 1.
    void read(const uint8_t in[24]);

    float centreX() const { return left + (right - left) / 2; }
    float centreY() const { return top + (bottom - top) / 2; }
    float bounce() const { return bounce_; }
    float friction() const { return friction_; }

    int sideHitByProjectile(const Projectile& p) const;
    int sideHitBySoldier(const Soldier& s) const;
    // Whitens the border pixels that lie strictly inside platforms already
    // present, so that overlapping platforms look like one shape.
    void eraseCoveredEdges();
    // The same pixels by asking Game::walkIsSolidAt for every border pixel.
    void eraseCoveredEdgesByWalk();
    bool intersectSegment(float x1, float y1, float x2, float y2, float* outX = nullptr,
                          float* outY = nullptr) const;

    // The border runs (picture coordinates, one pixel thick) that
    // eraseCoveredEdges whitened, merged where they meet.
    const std::vector<Rect>& whitenedEdges() const { return whitened_; }

    Game* owner;
    // Grows with the order in which platforms join the list: list order is
    // serial order. Set by the Game's platform index.
    uint64_t serial = 0;
    int32_t width = 0;
    int32_t height = 0;
    float left = 0, top = 0, right = 0, bottom = 0;

private:
    Platform(const Platform&) = default;
    void whiten(const Rect& run);

    int32_t pen_ = 1;
    std::vector<Rect> whitened_;
    float bounce_ = 0.75f;
    float friction_ = 0.85f;
};

// A moving box (bl, bt, br, bb) at its position (px, py).
struct MovingBox {
    float bl, bt, br, bb, px, py;
};

// The side test both box tests share, on the bounds and size of a platform
// (a Platform, or a shape of the platform index).
template <typename Box>
int boxSideHit(const Box& platform, const MovingBox& m);

// The side test of the moving box against the platform.
int platformSideHit(const Platform& platform, float bl, float bt, float br, float bb, float px,
                    float py);

// Platform::intersectSegment on any bounds.
bool segmentHitsBox(float left, float top, float right, float bottom, float x1, float y1, float x2,
                    float y2, float* outX, float* outY);

// An offset from a platform's centre against its size, in hundredths. A
// platform of size 0 has no inside along that axis: any offset is infinitely
// far, and none is none.
inline double relativeOffset(double offset, int32_t size) {
    if (size != 0) return offset * 100.0 / double(size);
    return offset == 0 ? 0.0 : HUGE_VAL;
}

// Whether the side test finds any side: it does for every overlap.
template <typename Box>
bool boxTouches(const Box& p, const MovingBox& m) {
    return !(m.br <= p.left || m.bl >= p.right || m.bb <= p.top || m.bt >= p.bottom);
}

template <typename Box>
int boxSideHit(const Box& p, const MovingBox& m) {
    if (!boxTouches(p, m)) return kSideNone;
    const float cx = p.left + (p.right - p.left) / 2;
    const float cy = p.top + (p.bottom - p.top) / 2;
    const double fx = relativeOffset(std::fabs(double(m.px) - double(cx)), p.width);
    const double fy = relativeOffset(std::fabs(double(m.py) - double(cy)), p.height);
    if (fy > fx) return cy >= m.py ? kSideTop : kSideBottom;
    return cx >= m.px ? kSideLeft : kSideRight;
}
