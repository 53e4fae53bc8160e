// The platform index against the plain walk: every query, the contact walks
// of projectiles and soldiers, and the covered-edge erasing must give exactly
// what the walk over the whole list gives, over thousands of random maps
// (stacks of identical platforms, platforms off the map, fractional and
// upside-down stored bounds, editor deletions), and the index must follow
// the list through adds and deletions.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "base/le_bytes.h"
#include "base/random.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/platform_index.h"
#include "gfx/sprite.h"
#include "platform/platform.h"
#include "presentation/map_scene.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "weapons/projectile.h"

namespace {

float frand(float lo, float hi) { return lo + (hi - lo) * float(gameRand()) / 32767.0f; }
int irand(int lo, int hi) { return lo + gameRand() % (hi - lo + 1); }

// A coordinate of the kinds maps and motions produce: whole pixels, halves,
// arbitrary fractions, now and then far off the map.
float coordinate(float extent) {
    switch (gameRand() % 8) {
        case 0: return float(irand(-60, int(extent) + 60));
        case 1: return float(irand(0, int(extent)));
        case 2: return float(irand(0, int(extent) * 2)) / 2;
        case 3: return frand(-1e4f, 1e4f);
        case 4: return frand(-1e7f, 1e7f);
        default: return frand(-40, extent + 40);
    }
}

// A platform record as a map file may hold it: the stored bounds need not
// agree with the size, and may even be upside down. It is read, its covered
// edges erased and appended, as the loader does.
void addRecord(Game& game, int32_t w, int32_t h, float l, float t, float r, float b) {
    uint8_t record[24];
    le::putI32(record + 0, w);
    le::putI32(record + 4, h);
    le::putF32(record + 8, l);
    le::putF32(record + 12, t);
    le::putF32(record + 16, r);
    le::putF32(record + 20, b);
    Platform* p = new Platform(&game);
    p->read(record);
    p->eraseCoveredEdges();
    game.appendPlatform(p);
}

void addRandomPlatform(Game& game) {
    const float mw = float(game.mapWidth()), mh = float(game.mapHeight());
    const int kind = gameRand() % 10;
    if (kind == 0 && !game.platforms().empty()) {
        // Another platform exactly where an earlier one is.
        auto it = game.platforms().begin();
        std::advance(it, gameRand() % int(game.platforms().size()));
        const Platform* q = *it;
        addRecord(game, q->width, q->height, q->left, q->top, q->right, q->bottom);
        return;
    }
    if (kind == 4 && !game.platforms().empty()) {
        // The same bounds with another size: the same hits, a different shape.
        const Platform* q = game.platforms().back();
        addRecord(game, q->width + irand(1, 9), q->height, q->left, q->top, q->right, q->bottom);
        return;
    }
    if (kind == 5) {
        // On a coarse lattice, so that faces are shared and hits tie.
        const int32_t w = 16 * irand(1, 6), h = 16 * irand(1, 4);
        const float l = float(16 * irand(0, 12)), t = float(16 * irand(0, 12));
        addRecord(game, w, h, l, t, l + float(w), t + float(h));
        return;
    }
    const int32_t w = irand(1, 400), h = irand(1, 120);
    float l = coordinate(mw), t = coordinate(mh);
    float r = l + float(w), b = t + float(h);
    if (kind == 1) std::swap(l, r);          // stored upside down
    if (kind == 2) r = l + frand(-50, 500);  // bounds that disagree with the size
    if (kind == 3) {                         // a thin one, or a whole-map one
        if (gameRand() % 2)
            b = t + frand(0, 1.5f);
        else {
            l = -frand(0, 100);
            r = mw + frand(0, 100);
        }
    }
    addRecord(game, w, h, l, t, r, b);
}

struct Segment {
    float x1, y1, x2, y2;
};

Segment randomSegment(const Game& game) {
    const float mw = float(game.mapWidth()), mh = float(game.mapHeight());
    Segment s{coordinate(mw), coordinate(mh), 0, 0};
    switch (gameRand() % 8) {
        case 7:  // over the lattice, along its lines or across them
            s.x1 = float(8 * irand(-2, 30));
            s.y1 = float(8 * irand(-2, 30));
            s.x2 = gameRand() % 3 ? float(8 * irand(-2, 30)) : s.x1;
            s.y2 = gameRand() % 3 ? float(8 * irand(-2, 30)) : s.y1;
            break;
        case 0:  // a motion of one frame
            s.x2 = s.x1 + frand(-40, 40);
            s.y2 = s.y1 + frand(-40, 40);
            break;
        case 1:  // vertical
            s.x2 = s.x1;
            s.y2 = coordinate(mh);
            break;
        case 2:  // horizontal
            s.x2 = coordinate(mw);
            s.y2 = s.y1;
            break;
        case 3:  // no length
            s.x2 = s.x1;
            s.y2 = s.y1;
            break;
        case 4:  // from a corner or edge of a platform
            if (!game.platforms().empty()) {
                const Platform* p = game.platforms().front();
                s.x1 = gameRand() % 2 ? p->left : p->right;
                s.y1 = gameRand() % 2 ? p->top : p->centreY();
            }
            s.x2 = coordinate(mw);
            s.y2 = coordinate(mh);
            break;
        default:  // across the map
            s.x2 = coordinate(mw);
            s.y2 = coordinate(mh);
            break;
    }
    return s;
}

// A Game without a display: the queries read only the stored bounds.
class PlatformIndexTest : public ::testing::Test {
protected:
    void SetUp() override { freshProgram(); }
    void TearDown() override { freshProgram(); }
};

// Runs f once by the index and once by the walk and hands both results over.
template <typename F>
auto bothWays(Game& game, F f) {
    game.platformSearch = PlatformSearch::Index;
    auto indexed = f();
    game.platformSearch = PlatformSearch::PlainWalk;
    auto walked = f();
    game.platformSearch = PlatformSearch::Index;
    return std::make_pair(indexed, walked);
}

void compareQueries(Game& game, int queries, const std::string& where) {
    const float mw = float(game.mapWidth()), mh = float(game.mapHeight());
    std::vector<const Platform*> list(game.platforms().begin(), game.platforms().end());
    for (int q = 0; q < queries; ++q) {
        const int x = int(coordinate(mw)), y = int(coordinate(mh));
        const Platform* excluded =
            list.empty() || gameRand() % 3 == 0 ? nullptr : list[size_t(gameRand()) % list.size()];
        auto solid = bothWays(game, [&] { return game.isSolidAt(x, y, excluded); });
        ASSERT_EQ(solid.first, solid.second) << where << " isSolidAt " << x << "," << y;
        auto at = bothWays(game, [&] { return game.platformAt(x, y); });
        ASSERT_EQ(at.first, at.second) << where << " platformAt " << x << "," << y;

        const Segment s = randomSegment(game);
        auto clear = bothWays(game, [&] { return game.isPathClear(s.x1, s.y1, s.x2, s.y2); });
        ASSERT_EQ(clear.first, clear.second)
            << where << " isPathClear " << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
        const bool soldiers = gameRand() % 2 == 0;
        auto cast = bothWays(game, [&] {
            float ox = -1, oy = -1;
            const bool hit = game.castSegment(s.x1, s.y1, s.x2, s.y2, ox, oy, soldiers);
            return std::vector<float>{hit ? 1.f : 0.f, ox, oy};
        });
        ASSERT_EQ(cast.first, cast.second)
            << where << " castSegment " << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
    }
}

// A map of random platforms, with some of them deleted the way the editor
// deletes (from anywhere in the list) and more appended after.
std::unique_ptr<Game> randomMap(int platforms) {
    auto game = std::make_unique<Game>(0, false, platform::clockMs());
    game->setMapSize(irand(800, 2400), irand(600, 1800));
    for (int i = 0; i < platforms; ++i) addRandomPlatform(*game);
    const int deletions = gameRand() % 4 == 0 ? irand(1, platforms / 4 + 1) : 0;
    for (int i = 0; i < deletions && !game->platforms().empty(); ++i) {
        auto it = game->platforms().begin();
        std::advance(it, gameRand() % int(game->platforms().size()));
        game->removePlatform(*it);
        if (gameRand() % 2) addRandomPlatform(*game);
    }
    for (int i = 0, n = irand(0, 3); i < n; ++i) {
        game->soldiers.emplace_back(game.get());
        Soldier& s = game->soldiers.back();
        s.x = coordinate(float(game->mapWidth()));
        s.y = coordinate(float(game->mapHeight()));
    }
    return game;
}

TEST_F(PlatformIndexTest, EveryQueryGivesWhatThePlainWalkGives) {
    seedRandom(1401);
    for (int map = 0; map < 3000; ++map) {
        const int count = map % 10 == 0 ? irand(100, 400) : irand(0, 40);
        auto game = randomMap(count);
        compareQueries(*game, 40, "map " + std::to_string(map));
        if (HasFatalFailure()) return;
    }
}

// The index follows the list: after each add and delete, it holds exactly
// the platforms of the list, and a query finds a platform only while it is
// there.
TEST_F(PlatformIndexTest, AddsAndDeletionsKeepTheIndexWithTheList) {
    Game game(1, false, platform::clockMs());
    game.setMapSize(1600, 1200);
    Platform* a = game.addPlatform(100, 100, 300, 200, 1);
    Platform* b = game.addPlatform(100, 100, 300, 200, 1);  // the same shape
    Platform* c = game.addPlatform(250, 150, 500, 260, 1);
    EXPECT_EQ(game.platformIndex().platformCount(), 3u);
    EXPECT_EQ(game.platformIndex().shapeCount(), 2u);
    EXPECT_EQ(game.platformAt(200, 150), a);
    EXPECT_EQ(game.platformAt(280, 180), a);
    game.removePlatform(a);
    EXPECT_EQ(game.platformAt(200, 150), b);
    EXPECT_EQ(game.platformAt(280, 180), b);
    game.removePlatform(b);
    EXPECT_EQ(game.platformIndex().shapeCount(), 1u);
    EXPECT_EQ(game.platformAt(200, 150), nullptr);
    EXPECT_EQ(game.platformAt(280, 180), c);
    EXPECT_FALSE(game.isSolidAt(200, 150, nullptr));
    EXPECT_TRUE(game.isPathClear(150, 0, 150, 1000));
    Platform* d = game.addPlatform(100, 100, 300, 200, 1);
    EXPECT_EQ(game.platformAt(280, 180), c) << "c comes first in the list now";
    EXPECT_EQ(game.platformAt(200, 150), d);
    // A new map size lays the grid again over the same platforms.
    game.setMapSize(3200, 2400);
    EXPECT_EQ(game.platformIndex().platformCount(), 2u);
    EXPECT_EQ(game.platformAt(280, 180), c);
    game.clearPlatforms();
    EXPECT_EQ(game.platformIndex().platformCount(), 0u);
    EXPECT_EQ(game.platformAt(280, 180), nullptr);
}

// A shape is entered in at most kMaxCellsPerShape cells of the finest level
// it fits, and in more than kCellsPerShape only while the places of all
// shapes stay within kCellsPerShape per shape and kSparePlaces: the long
// floor of a real map keeps the finest cells, a flood of big shapes cannot
// make the index large.
TEST_F(PlatformIndexTest, BigShapesTakeManyCellsOnlyWhileThePlacesAreFew) {
    constexpr int32_t kCell = PlatformIndex::kCellSize;
    const size_t perShape = size_t(PlatformIndex::kCellsPerShape);
    const size_t most = size_t(PlatformIndex::kMaxCellsPerShape);
    Game game(1, false, platform::clockMs());
    game.setMapSize(8192, 4800);
    // 16 x 16 cells: the most a shape takes; 17 x 16 goes a level up, where
    // it covers 9 x 8 cells of twice the side.
    Platform* square = game.addPlatform(0, 0, 16 * kCell - 1, 16 * kCell - 1, 1);
    EXPECT_EQ(game.platformIndex().entryCount(), most);
    game.removePlatform(square);
    game.addPlatform(0, 0, 17 * kCell - 1, 16 * kCell - 1, 1);
    EXPECT_EQ(game.platformIndex().entryCount(), size_t(9 * 8));
    game.clearPlatforms();
    // Distinct shapes of 16 x 16 cells each, until the spare places are
    // gone: from then on each takes the coarser level's 8 x 8.
    size_t full = 0;
    for (int i = 0; i < 400; ++i) {
        const int32_t x = i % 64, y = i / 64;
        const size_t before = game.platformIndex().entryCount();
        game.addPlatform(x, y, x + 15 * kCell, y + 15 * kCell, 1);
        const size_t taken = game.platformIndex().entryCount() - before;
        ASSERT_TRUE(taken == most || taken == perShape) << i << ": " << taken;
        if (taken == most) {
            EXPECT_EQ(full, size_t(i)) << "only the first ones take the finest cells";
            ++full;
        }
        ASSERT_LE(game.platformIndex().entryCount(),
                  PlatformIndex::kSparePlaces + perShape * size_t(i + 1));
    }
    // The spare places went to the first shapes, and no more of them than
    // there were.
    EXPECT_EQ(full, PlatformIndex::kSparePlaces / (most - perShape));
    EXPECT_EQ(game.platformIndex().entryCount(), full * most + (400 - full) * perShape);
    // Queries meet the shapes of both levels.
    EXPECT_EQ(game.platformAt(500, 500), game.platforms().front());
    EXPECT_FALSE(game.isPathClear(500, -10, 500, 2000));
}

// What a platform-hit callback saw, in order.
std::vector<std::pair<const Platform*, int>> g_hits;
void recordHit(Projectile* p, Platform* platform, int side, Game*) {
    g_hits.emplace_back(platform, side);
    // Now and then the callback changes the motion, as the ricochet ends it.
    if (g_hits.size() % 3 == 0) p->vx *= -0.5f;
}

struct ProjectileOutcome {
    bool removed;
    float x, y, vx, vy;
    std::vector<std::pair<const Platform*, int>> hits;
    bool operator==(const ProjectileOutcome& o) const {
        return removed == o.removed && x == o.x && y == o.y && vx == o.vx && vy == o.vy &&
               hits == o.hits;
    }
};

struct SoldierOutcome {
    float x, y, vy;
    bool blocked, airborne;
    const Platform* standingOn;
    bool operator==(const SoldierOutcome& o) const {
        return x == o.x && y == o.y && vy == o.vy && blocked == o.blocked &&
               airborne == o.airborne && standingOn == o.standingOn;
    }
};

// Projectiles and soldiers moved one frame over random maps, by the index and
// by the walk: positions, speeds, the platforms they landed on and every
// callback, in order, must be the same.
TEST_F(PlatformIndexTest, ProjectilesAndSoldiersMoveAsWithThePlainWalk) {
    seedRandom(1402);
    Sprite small(nullptr, 5, 5), item(nullptr, 16, 16), big(nullptr, 41, 23);
    const Sprite* sprites[] = {&small, &item, &big};
    for (int map = 0; map < 1500; ++map) {
        auto game = randomMap(map % 10 == 0 ? irand(100, 300) : irand(1, 40));
        game->soldiers.clear();
        std::vector<const Platform*> list(game->platforms().begin(), game->platforms().end());
        for (int k = 0; k < 20; ++k) {
            // Near a platform most of the time, so that there is contact.
            float x = coordinate(float(game->mapWidth())), y = coordinate(float(game->mapHeight()));
            if (!list.empty() && gameRand() % 4 != 0) {
                const Platform* p = list[size_t(gameRand()) % list.size()];
                x = p->left + frand(-20, float(p->width) + 20);
                y = p->top + frand(-20, float(p->height) + 20);
            }
            game->core.frameDelta = uint32_t(irand(0, 40));
            Projectile start;
            start.game = game.get();
            start.x = x;
            start.y = y;
            start.vx = frand(-1, 1);
            start.vy = frand(-1, 1);
            start.gravity = gameRand() % 2 ? 0.0002f : 0;
            start.sprite = sprites[gameRand() % 3];
            start.onPlatformHit = gameRand() % 2 ? recordHit : nullptr;
            start.expiryTime = 0xFFFFFFFFu;
            auto moved = bothWays(*game, [&] {
                Projectile p = start;
                g_hits.clear();
                const bool removed = p.update();
                return ProjectileOutcome{removed, p.x, p.y, p.vx, p.vy, g_hits};
            });
            ASSERT_TRUE(moved.first == moved.second) << "map " << map << " projectile " << k;

            game->soldiers.clear();
            game->soldiers.emplace_back(game.get());
            Soldier& s = game->soldiers.back();
            s.x = x;
            s.y = y;
            s.vy = frand(-0.5f, 0.5f);
            s.airborne = gameRand() % 2 == 0;
            s.facing = gameRand() % 2;
            const Soldier soldierStart = s;
            auto stepped = bothWays(*game, [&] {
                Soldier& t = game->soldiers.back();
                t = soldierStart;
                t.update();
                return SoldierOutcome{t.x, t.y, t.vy, t.blocked, t.airborne, t.standingOn};
            });
            ASSERT_TRUE(stepped.first == stepped.second) << "map " << map << " soldier " << k;
        }
    }
}

// Crowds where a moving box meets platform after platform: many contacts in
// one step, a box that leaves the cells it started in on the way, more
// platforms near it than a walk gathers at once, and shapes of several
// platforms each. Every step must be the walk's.
TEST_F(PlatformIndexTest, CrowdedStepsMoveAsWithThePlainWalk) {
    struct Crowd {
        const char* name;
        int platforms;
        int width, height;  // the area they lie in
        int minW, maxW, minH, maxH;
        int copyEvery;  // every n-th is a copy of an earlier one (0: none)
    };
    const Crowd crowds[] = {
        {"scattered three deep", 330, 1024, 640, 16, 400, 16, 48, 0},
        {"scattered many deep", 1500, 1024, 640, 16, 400, 16, 48, 0},
        {"small blocks packed in two cells", 300, 128, 64, 2, 12, 2, 12, 0},
        {"copies among them", 400, 512, 320, 16, 200, 16, 48, 3},
    };
    seedRandom(1403);
    Sprite small(nullptr, 5, 5), item(nullptr, 16, 16), big(nullptr, 41, 23);
    const Sprite* sprites[] = {&small, &item, &big};
    for (const Crowd& c : crowds) {
        Game game(0, false, platform::clockMs());
        game.setMapSize(1024, 640);
        for (int i = 0; i < c.platforms; ++i) {
            if (c.copyEvery != 0 && i % c.copyEvery == c.copyEvery - 1) {
                auto it = game.platforms().begin();
                std::advance(it, gameRand() % int(game.platforms().size()));
                const Platform* q = *it;
                addRecord(game, q->width, q->height, q->left, q->top, q->right, q->bottom);
                continue;
            }
            const int w = irand(c.minW, c.maxW), h = irand(c.minH, c.maxH);
            const float l = float(irand(0, c.width - w)), t = float(irand(0, c.height - h));
            addRecord(game, w, h, l, t, l + float(w), t + float(h));
        }
        int contacts = 0;
        for (int k = 0; k < 3000; ++k) {
            Projectile start;
            start.game = &game;
            start.x = frand(0, float(c.width));
            start.y = frand(0, float(c.height));
            start.vx = frand(-1, 1);
            start.vy = frand(-1, 1);
            start.gravity = gameRand() % 2 ? 0.0002f : 0;
            start.sprite = sprites[gameRand() % 3];
            start.onPlatformHit = gameRand() % 2 ? recordHit : nullptr;
            start.expiryTime = 0xFFFFFFFFu;
            game.core.frameDelta = uint32_t(irand(0, 40));
            auto moved = bothWays(game, [&] {
                Projectile p = start;
                g_hits.clear();
                const bool removed = p.update();
                return ProjectileOutcome{removed, p.x, p.y, p.vx, p.vy, g_hits};
            });
            ASSERT_TRUE(moved.first == moved.second) << c.name << " projectile " << k;
            contacts += int(moved.first.hits.size());

            game.soldiers.clear();
            game.soldiers.emplace_back(&game);
            Soldier& s = game.soldiers.back();
            s.x = start.x;
            s.y = start.y;
            s.vy = frand(-0.5f, 0.5f);
            s.airborne = gameRand() % 2 == 0;
            const Soldier soldierStart = s;
            auto stepped = bothWays(game, [&] {
                Soldier& t = game.soldiers.back();
                t = soldierStart;
                t.update();
                return SoldierOutcome{t.x, t.y, t.vy, t.blocked, t.airborne, t.standingOn};
            });
            ASSERT_TRUE(stepped.first == stepped.second) << c.name << " soldier " << k;
        }
        // The crowd is what it claims: steps through several platforms.
        EXPECT_GT(contacts, 3000) << c.name;
    }
}

// Segments of every kind over a dense map (platforms of 16..400 by 16..48
// covering each point about three times over, as the densest maps do) and
// over a sparse one, cast by the index and by the walk over every platform.
// The hits must agree to the bit, and so must the answer whether the path
// is clear. The segments start anywhere, on the faces and corners of
// platforms and on cell borders, and run for one frame's motion, further,
// across the map, straight along an axis or not at all.
TEST_F(PlatformIndexTest, SegmentsOverDenseAndSparseMapsGiveWhatTheWalkGives) {
    struct Layout {
        const char* name;
        int platforms;
        int casts;
        double minHitShare;  // of the casts: the map is as dense as it claims
    };
    const Layout layouts[] = {
        {"dense", 1300, 40000, 0.5},
        {"sparse", 40, 20000, 0.0},
    };
    seedRandom(1404);
    for (const Layout& layout : layouts) {
        Game game(0, false, platform::clockMs());
        game.setMapSize(2048, 1220);
        std::vector<const Platform*> list;
        for (int i = 0; i < layout.platforms; ++i) {
            const int w = irand(16, 400), h = irand(16, 48);
            const float l = float(irand(0, 2048 - w)), t = float(irand(0, 1220 - h));
            addRecord(game, w, h, l, t, l + float(w), t + float(h));
        }
        list.assign(game.platforms().begin(), game.platforms().end());
        int hits = 0;
        for (int k = 0; k < layout.casts; ++k) {
            Segment s{frand(-20, 2068), frand(-20, 1240), 0, 0};
            const Platform* p = list[size_t(gameRand()) % list.size()];
            switch (gameRand() % 6) {
                case 0:  // from a face or corner of a platform
                    s.x1 = gameRand() % 3 == 0 ? p->centreX() : gameRand() % 2 ? p->left : p->right;
                    s.y1 = gameRand() % 2 ? p->top : p->bottom;
                    break;
                case 1:  // from a cell border
                    s.x1 = float(PlatformIndex::kCellSize * irand(0, 32));
                    s.y1 = float(PlatformIndex::kCellSize * irand(0, 19));
                    break;
                default: break;
            }
            const float reach = gameRand() % 3 == 0 ? 2000.f : gameRand() % 2 ? 150.f : 8.f;
            s.x2 = s.x1 + frand(-reach, reach);
            s.y2 = s.y1 + frand(-reach, reach);
            switch (gameRand() % 6) {
                case 0: s.x2 = s.x1; break;
                case 1: s.y2 = s.y1; break;
                case 2:
                    if (gameRand() % 4 == 0) {
                        s.x2 = s.x1;
                        s.y2 = s.y1;
                    }
                    break;
                default: break;
            }
            auto cast = bothWays(game, [&] {
                float ox = -1, oy = -1;
                const bool hit = game.castSegment(s.x1, s.y1, s.x2, s.y2, ox, oy, false);
                return std::vector<float>{hit ? 1.f : 0.f, ox, oy};
            });
            ASSERT_EQ(cast.first, cast.second) << layout.name << " castSegment " << s.x1 << ","
                                               << s.y1 << " " << s.x2 << "," << s.y2;
            hits += cast.first[0] != 0 ? 1 : 0;
            auto clear = bothWays(game, [&] { return game.isPathClear(s.x1, s.y1, s.x2, s.y2); });
            ASSERT_EQ(clear.first, clear.second) << layout.name << " isPathClear " << s.x1 << ","
                                                 << s.y1 << " " << s.x2 << "," << s.y2;
        }
        EXPECT_GE(double(hits), layout.minHitShare * layout.casts) << layout.name;
    }
}

// The world's steps read the cells as they were packed at the first step
// after a change: a platform added or removed after a step must be met, or
// no longer met, by the next one.
TEST_F(PlatformIndexTest, StepsAfterAnEditSeeTheEdit) {
    Game game(1, false, platform::clockMs());
    game.setMapSize(1600, 1200);
    game.addPlatform(0, 1000, 1600, 1040, 1);
    Sprite item(nullptr, 16, 16);
    game.core.frameDelta = 16;
    auto fall = [&] {
        Projectile p;
        p.game = &game;
        p.x = 300;
        p.y = 500;
        p.vy = 0.3f;
        p.sprite = &item;
        p.onPlatformHit = recordHit;
        p.expiryTime = 0xFFFFFFFFu;
        g_hits.clear();
        p.update();
        return g_hits;
    };
    auto castDown = [&] {
        float x = 0, y = 0;
        game.castSegment(300, 0, 300, 1100, x, y, false);
        return y;
    };
    EXPECT_EQ(castDown(), 1000.f);
    EXPECT_TRUE(fall().empty());
    Platform* ledge = game.addPlatform(290, 500, 310, 510, 1);
    EXPECT_EQ(castDown(), 500.f);
    const auto hits = fall();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].first, ledge);
    EXPECT_FALSE(game.isPathClear(300, 0, 300, 600));
    game.removePlatform(ledge);
    EXPECT_EQ(castDown(), 1000.f);
    EXPECT_TRUE(fall().empty());
    EXPECT_TRUE(game.isPathClear(300, 0, 300, 600));
}

// A stack of identical platforms behaves as the walk over all of them: one
// landing, one callback per platform the walk would call it for.
TEST_F(PlatformIndexTest, StackedPlatformsAreMetInListOrder) {
    Game game(0, false, platform::clockMs());
    game.setMapSize(1600, 1200);
    for (int i = 0; i < 500; ++i) game.addPlatform(0, 800, 1600, 801, 1);
    game.addPlatform(100, 790, 200, 820, 1);
    Sprite item(nullptr, 16, 16);
    game.core.frameDelta = 16;
    for (float vy : {0.3f, 0.0f, -0.2f}) {
        Projectile start;
        start.game = &game;
        start.x = 150;
        start.y = 795;
        start.vy = vy;
        start.sprite = &item;
        start.onPlatformHit = recordHit;
        start.expiryTime = 0xFFFFFFFFu;
        auto moved = bothWays(game, [&] {
            Projectile p = start;
            g_hits.clear();
            const bool removed = p.update();
            return ProjectileOutcome{removed, p.x, p.y, p.vx, p.vy, g_hits};
        });
        EXPECT_TRUE(moved.first == moved.second) << vy;
        EXPECT_FALSE(moved.first.hits.empty());
    }
    game.soldiers.emplace_back(&game);
    Soldier& s = game.soldiers.back();
    s.x = 700;
    s.y = 790;
    s.vy = 0.2f;
    const Soldier start = s;
    auto stepped = bothWays(game, [&] {
        Soldier& t = game.soldiers.back();
        t = start;
        t.update();
        return SoldierOutcome{t.x, t.y, t.vy, t.blocked, t.airborne, t.standingOn};
    });
    EXPECT_TRUE(stepped.first == stepped.second);
    EXPECT_EQ(stepped.first.standingOn, game.platforms().front());
}

// With a display, so that platforms have pictures.
class PlatformPictureTest : public ::testing::Test {
protected:
    void SetUp() override { startHeadlessProgram(); }
    void TearDown() override { freshProgram(); }
};

// Whether two pictures hold the same pixels, row by row.
bool samePixels(const Sprite* a, const Sprite* b, const Rect& r) {
    SDL_Surface* sa = a->surface();
    SDL_Surface* sb = b->surface();
    if (!sa || !sb || sa->w != sb->w || sa->h != sb->h) return false;
    const int bpp = sa->format->BytesPerPixel;
    SDL_LockSurface(sa);
    SDL_LockSurface(sb);
    bool same = true;
    for (int y = r.top; y < r.bottom && same; ++y) {
        const auto* ra = static_cast<const uint8_t*>(sa->pixels) + y * sa->pitch + r.left * bpp;
        const auto* rb = static_cast<const uint8_t*>(sb->pixels) + y * sb->pitch + r.left * bpp;
        same = std::memcmp(ra, rb, size_t((r.right - r.left) * bpp)) == 0;
    }
    SDL_UnlockSurface(sb);
    SDL_UnlockSurface(sa);
    return same;
}

// Each platform erased by runs over the index and its twin erased by asking
// the plain walk for every border pixel: the same pictures, for random maps
// and for stacks (identical platforms, platforms one pixel apart, thin ones
// inside a big one, fractional positions, edges over the map's border).
TEST_F(PlatformPictureTest, ErasingByRunsGivesThePixelsOfThePointByPointWalk) {
    seedRandom(1403);
    for (int map = 0; map < 120; ++map) {
        Game indexed(0, false, platform::clockMs()), walked(0, false, platform::clockMs());
        const int mw = irand(800, 1400), mh = irand(600, 1000);
        indexed.setMapSize(mw, mh);
        walked.setMapSize(mw, mh);
        walked.platformSearch = PlatformSearch::PlainWalk;
        const int layout = map % 4;
        const int count = irand(1, 60);
        for (int i = 0; i < count; ++i) {
            int32_t w = irand(1, 300), h = irand(1, 60);
            float l = coordinate(float(mw)), t = coordinate(float(mh));
            if (std::fabs(l) > 4000 || std::fabs(t) > 4000) l = t = 10;
            switch (layout) {
                case 0:  // one stack, identical
                    w = 200;
                    h = 1 + map % 3;
                    l = 100;
                    t = 300;
                    break;
                case 1:  // a stack stepping by one pixel, inside a big platform
                    if (i == 0) {
                        w = mw - 100;
                        h = 400;
                        l = 50;
                        t = 100;
                    } else {
                        w = 300;
                        h = 2;
                        l = float(60 + i);
                        t = float(200 + i);
                    }
                    break;
                case 2:  // fractional positions around one place
                    l = 300 + frand(-30, 30);
                    t = 300 + frand(-30, 30);
                    break;
                default:  // anywhere, over the edges too
                    break;
            }
            addRecord(indexed, w, h, l, t, l + float(w), t + float(h));
            uint8_t record[24];
            indexed.platforms().back()->write(record);
            Platform* twin = new Platform(&walked);
            twin->read(record);
            twin->eraseCoveredEdgesByWalk();
            walked.appendPlatform(twin);
        }
        auto a = indexed.platforms().begin();
        for (const Platform* b : walked.platforms()) {
            const Platform* p = *a++;
            ASSERT_TRUE(samePixels(pictureOf(*p).get(), pictureOf(*b).get(),
                                   Rect{0, 0, p->width, p->height}))
                << "map " << map << " platform at " << p->left << "," << p->top << " " << p->width
                << "x" << p->height;
        }
    }
}

// The platforms drawn through the index (only those that may show, only the
// last of identical ones) give the canvas that drawing every one gives.
TEST_F(PlatformPictureTest, DrawingThroughTheIndexGivesTheSameCanvas) {
    seedRandom(1404);
    for (int map = 0; map < 60; ++map) {
        auto game = std::make_unique<Game>(0, false, platform::clockMs());
        game->setMapSize(irand(800, 2000), irand(600, 1400));
        for (int i = 0, n = irand(1, 80); i < n; ++i) addRandomPlatform(*game);
        Sprite other(theApp().display(), game->mapWidth(), game->mapHeight());
        for (int v = 0; v < 4; ++v) {
            game->centreView(irand(0, game->mapWidth()), irand(0, game->mapHeight()));
            const Rect shown{game->view.left, game->view.top, game->view.right, game->view.bottom};
            game->canvas()->fill(kWhite);
            game->platformSearch = PlatformSearch::PlainWalk;
            drawPlatforms(*game, game->view);
            other.draw(game->canvas(), 0, 0, false);
            game->canvas()->fill(kWhite);
            game->platformSearch = PlatformSearch::Index;
            drawPlatforms(*game, game->view);
            ASSERT_TRUE(samePixels(game->canvas(), &other, shown))
                << "map " << map << " view " << v;
        }
    }
}

// A frame's clear and platform copies, whichever way the frame takes (every
// picture copied, or the view from the platform layer), leave the canvas
// that a whole fill of the view and the plain walk's copies leave. Each way
// plays the same steps in a Game of its own beside the reference, so that the
// canvas's change tracking and the layer carry over from step to step: the
// canvas scribbled on anywhere, views that jump or creep, drawn areas that
// reach past the cleared view or miss it, and edits the layer must see.
TEST_F(PlatformPictureTest, EveryWayOfTheFrameGivesTheCanvasOfFillAndCopies) {
    seedRandom(2612);
    for (int map = 0; map < 16; ++map) {
        const int width = irand(800, 2400), height = irand(600, 1600), platforms = irand(1, 150);
        const uint64_t seed = randomState();
        // Game 0 is the reference; 1, 2 and 3 take the ways -1, 1 and 0.
        std::unique_ptr<Game> games[4];
        for (auto& g : games) {
            setRandomState(seed);
            g = std::make_unique<Game>(0, false, platform::clockMs());
            g->setMapSize(width, height);
            for (int i = 0; i < platforms; ++i) addRandomPlatform(*g);
        }
        games[0]->platformSearch = PlatformSearch::PlainWalk;
        for (int i = 1; i < 4; ++i)
            scenePictureOf(*games[i]).layerUse = i == 1 ? -1 : i == 2 ? 1 : 0;
        const Rect whole{0, 0, width, height};
        int x = irand(0, width), y = irand(0, height);
        for (int step = 0; step < 40; ++step) {
            // The step, drawn once for every Game.
            const bool edit = step % 10 == 9, add = gameRand() % 2 == 0;
            struct Scribble {
                int x, y, w, h;
                ColourRef colour;
            };
            std::vector<Scribble> scribbles(size_t(irand(0, 6)));
            for (Scribble& c : scribbles)
                c = {irand(-20, width), irand(-20, height), irand(1, 200), irand(1, 120),
                     makeColour(uint8_t(gameRand()), uint8_t(gameRand()), 7)};
            if (step % 8 == 0) {
                x = irand(0, width);
                y = irand(0, height);
            } else {
                x += irand(-9, 9);
                y += irand(-9, 9);
            }
            const int dx = irand(-60, 60), dy = irand(-60, 60);
            const uint64_t editSeed = randomState();
            for (int i = 0; i < 4; ++i) {
                Game& g = *games[i];
                Sprite* canvas = g.canvas();
                if (edit) {
                    // A platform more, or one fewer.
                    setRandomState(editSeed);
                    if (add || g.platforms().empty())
                        addRandomPlatform(g);
                    else
                        g.removePlatform(g.platforms().back());
                }
                // Scribbles anywhere, through the canvas's own drawing.
                for (const Scribble& c : scribbles) canvas->fillRect(c.x, c.y, c.w, c.h, c.colour);
                g.centreView(x, y);
                ViewRect area = g.usableView();
                if (step % 3 == 1)
                    area = ViewRect{area.left - 1, area.top - 1, area.right + 1, area.bottom + 1};
                if (step % 3 == 2)
                    area =
                        ViewRect{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
                if (i == 0) {
                    canvas->fillWholly(clearedRect(g), kWhite);
                    drawPlatforms(g, area);
                } else {
                    clearAndDrawPlatforms(g, area);
                }
            }
            for (int i = 1; i < 4; ++i)
                ASSERT_TRUE(samePixels(games[i]->canvas(), games[0]->canvas(), whole))
                    << "map " << map << " step " << step << " way "
                    << scenePictureOf(*games[i]).layerUse;
        }
    }
}

}  // namespace
