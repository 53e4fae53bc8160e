// Platforms: their pictures, the covered-edge erasing, and the geometric
// queries (point, segment, nearest hit, side tests).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "base/random.h"
#include "game/game.h"
#include "game/platform.h"
#include "gfx/sprite.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "weapons/projectile.h"

namespace {

// A Game with a display, so that platforms have pictures.
class Platforms : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        ASSERT_NE(theApp().display(), nullptr);
        game = std::make_unique<Game>(1, false, platform::clockMs());
        game->setMapSize(800, 600);
    }
    void TearDown() override {
        game.reset();
        freshProgram();
    }

    // Adds a platform the way the editor does: appended, then its covered
    // edges erased.
    Platform* add(int x1, int y1, int x2, int y2) {
        Platform* p = game->addPlatform(x1, y1, x2, y2, 1);
        p->eraseCoveredEdges();
        return p;
    }

    std::unique_ptr<Game> game;
};

bool isBlack(const Sprite* s, int x, int y) { return s->getPixel(x, y) == kBlack; }
bool isWhite(const Sprite* s, int x, int y) { return s->getPixel(x, y) == kWhite; }

// Every pixel of the picture: black where `black` says, white elsewhere.
template <typename Pred>
void expectPicture(const Platform* p, Pred black) {
    const std::unique_ptr<Sprite> picture = pictureOf(*p);
    const Sprite* s = picture.get();
    ASSERT_FALSE(s->empty());
    ASSERT_EQ(s->width(), p->width);
    ASSERT_EQ(s->height(), p->height);
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x)
            ASSERT_EQ(s->getPixel(x, y), black(x, y) ? kBlack : kWhite) << "at " << x << "," << y;
}

bool onBorder(const Platform* p, int x, int y) {
    return x == 0 || y == 0 || x == p->width - 1 || y == p->height - 1;
}

TEST_F(Platforms, NewPlatformIsAWhiteBoxWithABlackBorder) {
    Platform* p = add(10, 20, 40, 36);
    EXPECT_EQ(p->width, 30);
    EXPECT_EQ(p->height, 16);
    EXPECT_FLOAT_EQ(p->left, 10);
    EXPECT_FLOAT_EQ(p->top, 20);
    EXPECT_FLOAT_EQ(p->right, 40);
    EXPECT_FLOAT_EQ(p->bottom, 36);
    EXPECT_FLOAT_EQ(p->bounce(), 0.75f);
    EXPECT_FLOAT_EQ(p->friction(), 0.85f);
    expectPicture(p, [p](int x, int y) { return onBorder(p, x, y); });
}

TEST_F(Platforms, TouchingPlatformsKeepBothBorders) {
    Platform* a = add(0, 100, 100, 116);
    Platform* b = add(0, 116, 100, 132);    // b's top is a's bottom
    Platform* c = add(100, 100, 150, 116);  // c's left is a's right
    for (const Platform* p : {a, b, c})
        expectPicture(p, [p](int x, int y) { return onBorder(p, x, y); });
    EXPECT_FALSE(game->isSolidAt(50, 116, nullptr));
    EXPECT_FALSE(game->isSolidAt(100, 108, nullptr));
}

// B overlaps A's right end: B's left border inside A turns white except its
// corner, whose probe lies on A's top line; A's picture is left alone and its
// right border is covered on the canvas because B is drawn after it.
TEST_F(Platforms, OverlapWhitensOnlyTheCoveredBorderPixels) {
    Platform* a = add(0, 100, 100, 116);
    Platform* b = add(90, 100, 200, 116);
    expectPicture(a, [a](int x, int y) { return onBorder(a, x, y); });
    expectPicture(b, [b](int x, int y) { return onBorder(b, x, y) && !(x == 0 && y > 0); });

    for (Platform* p : game->platforms()) p->draw();
    Sprite* canvas = game->canvas();
    EXPECT_TRUE(isWhite(canvas, 99, 108)) << "A's right border lies under B";
    EXPECT_TRUE(isWhite(canvas, 90, 108)) << "B's left border inside A";
    EXPECT_TRUE(isBlack(canvas, 95, 100)) << "the shared top line";
    EXPECT_TRUE(isBlack(canvas, 0, 108));
    EXPECT_TRUE(isBlack(canvas, 199, 108));
}

// The erasing must give exactly the pixels of a walk of every border point
// against the plain walk of isSolidAt, whatever the layout: random overlaps,
// shared lines, and platforms that reach over the map's edges.
TEST_F(Platforms, ErasingMatchesAPointByPointWalk) {
    seedRandom(7);
    struct Expected {
        Platform* platform;
        std::vector<bool> black;  // row-major
    };
    std::vector<Expected> expected;
    for (int n = 0; n < 60; ++n) {
        const int x = gameRand() % 900 - 50, y = gameRand() % 700 - 50;
        const int w = 16 + gameRand() % 200, h = 16 + gameRand() % 80;
        Platform* p = game->addPlatform(x, y, x + w, y + h, 1);
        // A border pixel turns white when its probe point is solid in the
        // platforms present now.
        auto covered = [&](int px, int py) { return game->walkIsSolidAt(px, py, p); };
        Expected e{p, std::vector<bool>(size_t(w * h), false)};
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) e.black[size_t(j * w + i)] = onBorder(p, i, j);
        for (int i = 0; i < w; ++i) {
            if (covered(x + i, y + h)) e.black[size_t((h - 1) * w + i)] = false;
            if (covered(x + i, y)) e.black[size_t(i)] = false;
        }
        for (int j = 0; j < h; ++j) {
            if (covered(x + w, y + j)) e.black[size_t(j * w + w - 1)] = false;
            if (covered(x, y + j)) e.black[size_t(j * w)] = false;
        }
        p->eraseCoveredEdges();
        expected.push_back(std::move(e));
    }
    for (const Expected& e : expected) {
        const Platform* p = e.platform;
        expectPicture(p, [&](int x, int y) { return e.black[size_t(y * p->width + x)]; });
    }
}

TEST_F(Platforms, IsSolidAtIsStrictAndInsideTheMap) {
    add(100, 100, 200, 200);
    add(-10, -10, 810, 20);   // over the top edge and both sides
    add(-10, 590, 810, 610);  // over the bottom edge
    struct Case {
        int x, y;
        bool solid;
    } cases[] = {
        {100, 150, false}, {101, 150, true}, {199, 150, true}, {200, 150, false},
        {150, 100, false}, {150, 101, true}, {150, 199, true}, {150, 200, false},
        {-1, 5, false},    {5, -1, false},   {801, 5, false},  {5, 601, false},
        {0, 0, true},      {800, 0, true},   {800, 600, true}, {0, 600, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game->isSolidAt(c.x, c.y, nullptr), c.solid) << c.x << "," << c.y;
}

TEST_F(Platforms, IsSolidAtSkipsTheExcludedPlatform) {
    Platform* a = add(100, 100, 200, 200);
    EXPECT_FALSE(game->isSolidAt(150, 150, a));
    Platform* b = add(120, 120, 180, 180);
    EXPECT_TRUE(game->isSolidAt(150, 150, a));
    EXPECT_TRUE(game->isSolidAt(150, 150, b));
}

TEST_F(Platforms, PlatformAtFindsTheFirstWithoutAMapBoundsTest) {
    Platform* outside = add(-60, -60, -20, -20);
    Platform* first = add(100, 100, 200, 200);
    add(150, 150, 250, 250);
    EXPECT_EQ(game->platformAt(-40, -40), outside);
    EXPECT_FALSE(game->isSolidAt(-40, -40, nullptr));
    EXPECT_EQ(game->platformAt(175, 175), first);
    EXPECT_EQ(game->platformAt(100, 150), nullptr);
    EXPECT_EQ(game->platformAt(300, 300), nullptr);
}

struct SegmentCase {
    const char* name;
    float x1, y1, x2, y2;
    bool hit;
    float hx, hy;
};

// Platform (0, 0)-(100, 100).
const SegmentCase kSegmentCases[] = {
    {"entering the left face", -50, 50, 50, 50, true, 0, 50},
    {"entering the right face", 150, 25, 50, 25, true, 100, 25},
    {"down onto the top", 20, -40, 60, 40, true, 40, 0},
    {"vertical, moving down", 50, -10, 50, 110, true, 50, 0},
    {"vertical, moving up", 50, 110, 50, -10, true, 50, 100},
    {"vertical along the right face", 100, -10, 100, 110, true, 100, 0},
    {"zero length inside", 50, 50, 50, 50, false, 0, 0},
    {"zero length on the border", 0, 50, 0, 50, false, 0, 0},
    {"starting inside reports the face behind", 50, 50, 150, 50, true, 0, 50},
    {"both ends above", 10, -10, 20, -10, false, 0, 0},
    {"both ends left", -30, 10, -10, 90, false, 0, 0},
    {"passing the corner", 90, -30, 130, 10, false, 0, 0},
    {"ending short of the box", -50, 50, -1, 50, false, 0, 0},
    {"up, ending on the bottom face", 50, 110, 50, 100, true, 50, 100},
    {"right, ending on the left face", -50, 50, 0, 50, true, 0, 50},
    {"up through the top-left corner", -50, 50, 50, -50, true, 0, 0},
    {"leaving the top line upwards reports the face behind", 50, 0, 60, -10, true, 0, 50},
};

TEST_F(Platforms, IntersectSegmentCases) {
    Platform* p = add(0, 0, 100, 100);
    for (const SegmentCase& c : kSegmentCases) {
        float hx = -999, hy = -999;
        EXPECT_EQ(p->intersectSegment(c.x1, c.y1, c.x2, c.y2, &hx, &hy), c.hit) << c.name;
        if (c.hit) {
            EXPECT_FLOAT_EQ(hx, c.hx) << c.name;
            EXPECT_FLOAT_EQ(hy, c.hy) << c.name;
        } else {
            EXPECT_EQ(hx, -999) << c.name << ": no hit writes nothing";
        }
        EXPECT_EQ(p->intersectSegment(c.x1, c.y1, c.x2, c.y2), c.hit) << c.name;
        EXPECT_EQ(game->isPathClear(c.x1, c.y1, c.x2, c.y2), !c.hit) << c.name;
    }
}

TEST_F(Platforms, OneOutValueMayBeLeftOut) {
    Platform* p = add(0, 0, 100, 100);
    float hy = 0;
    EXPECT_TRUE(p->intersectSegment(-50, 50, 50, 50, nullptr, &hy));
    EXPECT_FLOAT_EQ(hy, 50);
}

// A step-1 rejection: a segment wholly above a platform whose top is 50.
TEST_F(Platforms, SegmentAboveAPlatformIsRejected) {
    Platform* p = add(0, 50, 100, 80);
    EXPECT_FALSE(p->intersectSegment(10, 10, 20, 10));
    EXPECT_TRUE(game->isPathClear(10, 10, 20, 10));
}

TEST_F(Platforms, CastSegmentKeepsTheNearestHit) {
    float x = 0, y = 0;
    EXPECT_FALSE(game->castSegment(0, 50, 100, 50, x, y, false));
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 50);

    add(50, 40, 60, 60);  // P, listed first
    add(30, 40, 40, 60);  // Q, nearer
    EXPECT_TRUE(game->castSegment(0, 50, 100, 50, x, y, false));
    EXPECT_FLOAT_EQ(x, 30);
    EXPECT_FLOAT_EQ(y, 50);

    // Backwards the order of nearness turns round.
    EXPECT_TRUE(game->castSegment(100, 50, 0, 50, x, y, false));
    EXPECT_FLOAT_EQ(x, 60);
}

TEST_F(Platforms, CastSegmentAsksSoldiersOnlyWhenTold) {
    game->soldiers.emplace_back(game.get());
    Soldier& s = game->soldiers.back();
    s.x = 50;
    s.y = 50;
    float x = 0, y = 0;
    EXPECT_FALSE(game->castSegment(0, 50, 100, 50, x, y, false));
    EXPECT_FLOAT_EQ(x, 100);
    float sx = 0, sy = 0;
    ASSERT_TRUE(s.segmentHit(0, 50, 100, 50, sx, sy));
    EXPECT_TRUE(game->castSegment(0, 50, 100, 50, x, y, true));
    EXPECT_FLOAT_EQ(x, sx);
    EXPECT_FLOAT_EQ(y, sy);
    // A platform in front of the soldier wins.
    add(20, 40, 30, 60);
    EXPECT_TRUE(game->castSegment(0, 50, 100, 50, x, y, true));
    EXPECT_FLOAT_EQ(x, 20);
}

struct SideCase {
    const char* name;
    float px, py;
    int side;
};

// Platform (100, 100)-(300, 120): long and thin, centre (200, 110). The box
// is the position +- 5 horizontally and +- 8 vertically.
const SideCase kSideCases[] = {
    {"centred exactly: fx = fy = 0", 200, 110, kSideLeft},
    {"above the middle", 200, 94, kSideTop},
    {"above, far from the centre on a long platform", 120, 100, kSideTop},
    {"below", 250, 126, kSideBottom},
    {"against the left face", 96, 110, kSideLeft},
    {"against the right face", 304, 111, kSideRight},
    {"equal shares go sideways", 250, 115, kSideRight},
    {"touching the left face only", 95, 110, kSideNone},
    {"touching the top only", 200, 92, kSideNone},
    {"touching the bottom only", 200, 128, kSideNone},
    {"touching the right face only", 305, 110, kSideNone},
    {"clear below", 200, 129, kSideNone},
};

TEST_F(Platforms, SideTestCases) {
    Platform* p = add(100, 100, 300, 120);
    for (const SideCase& c : kSideCases)
        EXPECT_EQ(platformSideHit(*p, c.px - 5, c.py - 8, c.px + 5, c.py + 8, c.px, c.py), c.side)
            << c.name;
}

TEST_F(Platforms, SoldierSideTestUsesItsBox) {
    Platform* p = add(100, 100, 300, 120);
    Soldier s(game.get());
    for (const SideCase& c : kSideCases) {
        s.x = c.px;
        s.y = c.py;
        EXPECT_EQ(p->sideHitBySoldier(s), c.side) << c.name;
    }
}

// A projectile's box is its position +- half its picture, halved by integer
// division: a 16 by 16 picture reaches 8 pixels to each side.
TEST_F(Platforms, ProjectileSideTestUsesHalfItsPicture) {
    Platform* p = add(100, 100, 300, 120);
    Sprite picture(theApp().display(), 16, 16);
    Projectile shot;
    shot.sprite = &picture;
    struct Case {
        float x, y;
        int side;
    } cases[] = {
        {92, 110, kSideNone}, {93, 110, kSideLeft}, {308, 110, kSideNone}, {307, 110, kSideRight},
        {200, 92, kSideNone}, {200, 93, kSideTop},  {200, 128, kSideNone}, {200, 127, kSideBottom},
    };
    for (const Case& c : cases) {
        shot.x = c.x;
        shot.y = c.y;
        EXPECT_EQ(p->sideHitByProjectile(shot), c.side) << c.x << "," << c.y;
    }
}

// Only the visible part is copied, and that part is the same as a whole copy;
// a picture reaching past the canvas draws nothing at all.
TEST_F(Platforms, DrawCopiesTheVisiblePartOfAPictureInsideTheCanvas) {
    game->setMapSize(2000, 1000);
    game->view = ViewRect{1000, 100, 1800, 700};
    add(900, 150, 1300, 400);
    add(1700, 600, 2010, 650);  // past the right edge of the map
    add(1700, 300, 1900, 340);  // across the view's right edge
    add(1100, 650, 1200, 750);  // across the view's bottom edge
    for (Platform* p : game->platforms()) p->draw();
    Sprite* canvas = game->canvas();
    EXPECT_TRUE(isBlack(canvas, 1799, 300)) << "the view's last column";
    EXPECT_TRUE(isWhite(canvas, 1799, 320));
    EXPECT_TRUE(isBlack(canvas, 1100, 699)) << "the view's last row";
    EXPECT_TRUE(isWhite(canvas, 1150, 699));
    EXPECT_TRUE(isBlack(canvas, 1000, 150));
    EXPECT_TRUE(isBlack(canvas, 1299, 200));
    EXPECT_TRUE(isBlack(canvas, 1100, 399));
    EXPECT_TRUE(isWhite(canvas, 1100, 200));
    EXPECT_TRUE(isWhite(canvas, 1300, 200));
    EXPECT_TRUE(isWhite(canvas, 1750, 600)) << "not wholly inside the canvas";
}

TEST(PlatformsWithoutDisplay, QueriesWorkAndNothingDraws) {
    freshProgram();
    Game game(1, false, platform::clockMs());
    game.setMapSize(800, 600);
    Platform* p = game.addPlatform(100, 100, 200, 200, 1);
    p->eraseCoveredEdges();
    p->draw();
    EXPECT_TRUE(game.canvas() == nullptr || game.canvas()->empty());
    EXPECT_TRUE(p->whitenedEdges().empty());
    EXPECT_TRUE(game.isSolidAt(150, 150, nullptr));
    EXPECT_FALSE(game.isPathClear(0, 150, 300, 150));
}

}  // namespace
