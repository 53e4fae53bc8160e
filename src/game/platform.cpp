// Platforms and the Game's geometric queries over them.
#include "game/platform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/application.h"
#include "app/random.h"
#include "game/canvas_draw.h"
#include "game/game.h"
#include "game/le_bytes.h"
#include "gfx/sprite.h"
#include "soldier/soldier.h"
#include "weapons/projectile.h"

namespace {

constexpr float kPlatformBounce = 0.75f;
constexpr float kPlatformFriction = 0.85f;
constexpr int32_t kRecordPenWidth = 1;

// The strict interior test every query shares: x and y compared as floats.
bool strictlyInside(const Platform& p, float x, float y) {
    return p.left < x && x < p.right && p.top < y && y < p.bottom;
}

}  // namespace

Platform::Platform(Game* game) : owner(game), bounce_(kPlatformBounce), friction_(kPlatformFriction) {}

Platform::~Platform() { delete picture_; }

void Platform::setSize(int32_t w, int32_t h, int32_t penWidth) {
    width = w;
    height = h;
    delete picture_;
    picture_ = new Sprite(theApp().display(), w, h);
    picture_->drawBorderedBox(penWidth);
}

void Platform::setPosition(float x, float y) {
    left = x;
    top = y;
    right = float(width) + x;
    bottom = float(height) + y;
}

// Only the part inside the area is copied. The frame passes the view it will
// show (see Game::reachableView): whatever lies outside is drawn again before
// it is ever shown, so the screen is the same as after a whole copy.
// A picture that does not lie wholly inside the canvas draws nothing, as every
// copy of the program does. The picture holds only black and white, never the
// key colour, so the copy skips the key test and the pixels are the same as
// with it.
void Platform::draw() {
    if (owner) draw(owner->view);
}

void Platform::draw(const ViewRect& v) {
    Sprite* canvas = owner ? owner->canvas() : nullptr;
    if (!canvas || !picture_ || picture_->empty()) return;
    const int x = int(left);
    const int y = int(top);
    if (x >= v.right || y >= v.bottom || x + width <= v.left || y + height <= v.top) return;
    if (x < 0 || y < 0 || x + width > canvas->width() || y + height > canvas->height()) return;
    Rect part;
    part.left = v.left > x ? v.left - x : 0;
    part.top = v.top > y ? v.top - y : 0;
    part.right = v.right < x + width ? v.right - x : width;
    part.bottom = v.bottom < y + height ? v.bottom - y : height;
    canvas->draw(picture_, x + part.left, y + part.top, false, &part);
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
    if (br <= platform.left || bl >= platform.right || bb <= platform.top || bt >= platform.bottom)
        return kSideNone;
    const float cx = platform.centreX();
    const float cy = platform.centreY();
    const double fx = std::fabs(double(px) - double(cx)) * 100.0 / double(platform.width);
    const double fy = std::fabs(double(py) - double(cy)) * 100.0 / double(platform.height);
    if (fy > fx) return cy >= py ? kSideTop : kSideBottom;
    return cx >= px ? kSideLeft : kSideRight;
}

int Platform::sideHitByProjectile(const Projectile& p) const {
    const float hw = float(p.halfWidth());
    const float hh = float(p.halfHeight());
    return platformSideHit(*this, p.x - hw, p.y - hh, p.x + hw, p.y + hh, p.x, p.y);
}

int Platform::sideHitBySoldier(const Soldier& s) const {
    return platformSideHit(*this, s.left(), s.top(), s.right(), s.bottom(), s.x, s.y);
}

// The probes are exactly those of a pixel-by-pixel walk of the four borders
// against every platform; only the platforms whose box can hold a probe point
// are asked, so big maps load quickly.
void Platform::eraseCoveredEdges() {
    if (!owner || !picture_ || picture_->empty() || width <= 0 || height <= 0) return;

    // The probe points of each border, coordinates truncated towards zero.
    auto probeX = [this](int32_t i) { return int32_t(left + float(i)); };
    auto probeY = [this](int32_t i) { return int32_t(top + float(i)); };
    const int32_t leftX = int32_t(left), rightX = int32_t(right);
    const int32_t topY = int32_t(top), bottomY = int32_t(bottom);
    const int32_t minX = std::min(leftX, rightX), maxX = std::max(probeX(width - 1), rightX);
    const int32_t minY = std::min(topY, bottomY), maxY = std::max(probeY(height - 1), bottomY);

    std::vector<const Platform*> near;
    for (const Platform* q : owner->platforms) {
        if (q == this) continue;
        if (q->left < float(maxX) && q->right > float(minX) && q->top < float(maxY) &&
            q->bottom > float(minY))
            near.push_back(q);
    }
    if (near.empty()) return;

    const int32_t mapW = owner->mapWidth(), mapH = owner->mapHeight();
    auto solid = [&](int32_t x, int32_t y) {
        if (x < 0 || x > mapW || y < 0 || y > mapH) return false;
        for (const Platform* q : near)
            if (strictlyInside(*q, float(x), float(y))) return true;
        return false;
    };

    for (int32_t i = 0; i < width; ++i)
        if (solid(probeX(i), bottomY)) picture_->setPixel(i, height - 1, kWhite);
    for (int32_t i = 0; i < width; ++i)
        if (solid(probeX(i), topY)) picture_->setPixel(i, 0, kWhite);
    for (int32_t i = 0; i < height; ++i)
        if (solid(rightX, probeY(i))) picture_->setPixel(width - 1, i, kWhite);
    for (int32_t i = 0; i < height; ++i)
        if (solid(leftX, probeY(i))) picture_->setPixel(0, i, kWhite);
}

// The comparisons are made in single precision exactly as written: a vertical
// segment gives an infinite slope (no hit on a vertical face, X = x1 on a
// horizontal one) and a zero-length segment an undefined one (no hit at all).
bool Platform::intersectSegment(float x1, float y1, float x2, float y2, float* outX,
                                float* outY) const {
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

Platform* Game::addPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth) {
    Platform* p = new Platform(this);
    p->setSize(x2 - x1, y2 - y1, penWidth);
    p->setPosition(float(x1), float(y1));
    platforms.push_back(p);
    return p;
}

bool Game::isSolidAt(int32_t x, int32_t y, const Platform* excluded) const {
    if (x < 0 || x > mapWidth_ || y < 0 || y > mapHeight_) return false;
    for (const Platform* p : platforms)
        if (p != excluded && strictlyInside(*p, float(x), float(y))) return true;
    return false;
}

Platform* Game::platformAt(int32_t x, int32_t y) const {
    for (Platform* p : platforms)
        if (strictlyInside(*p, float(x), float(y))) return p;
    return nullptr;
}

bool Game::isPathClear(float x1, float y1, float x2, float y2) const {
    for (const Platform* p : platforms)
        if (p->intersectSegment(x1, y1, x2, y2)) return false;
    return true;
}

// A later hit replaces the best one only when strictly nearer to the start.
bool Game::castSegment(float x1, float y1, float x2, float y2, float& outX, float& outY,
                       bool includeSoldiers) const {
    float bestX = x2, bestY = y2;
    auto consider = [&](float hx, float hy) {
        if (distance(x1, y1, bestX, bestY) > distance(x1, y1, hx, hy)) {
            bestX = hx;
            bestY = hy;
        }
    };
    float hx = 0, hy = 0;
    for (const Platform* p : platforms)
        if (p->intersectSegment(x1, y1, x2, y2, &hx, &hy)) consider(hx, hy);
    if (includeSoldiers)
        for (const Soldier& s : soldiers)
            if (s.segmentHit(x1, y1, x2, y2, hx, hy)) consider(hx, hy);
    outX = bestX;
    outY = bestY;
    return bestX != x2 || bestY != y2;
}
