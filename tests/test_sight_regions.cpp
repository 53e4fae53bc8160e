// The regions of sight: walls thick enough seal a room, a gap or a thinner
// wall does not; soldiers near platforms have no region; a pair the regions
// rule out is never in sight by Game::isPathClear, even along a line through
// a corner; and a bots' match plays the same with the regions as with every
// pair tested.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../bench/map_cases.h"
#include "app/application.h"
#include "app/bot_match.h"
#include "app/main_loop.h"
#include "base/random.h"
#include "combat_support.h"
#include "console/console.h"
#include "game/game.h"
#include "game/sight_regions.h"
#include "platform/headless/headless.h"
#include "test_support.h"

using combat_test::makeGame;

namespace {

// A room over (100, 100) to (300, 200) of four walls `thickness` thick.
void addRoom(Game& game, int thickness, int x = 100, int y = 100) {
    game.addPlatform(x, y, x + 200, y + thickness, 1);              // roof
    game.addPlatform(x, y + 100 - thickness, x + 200, y + 100, 1);  // floor
    game.addPlatform(x, y, x + thickness, y + 100, 1);              // left
    game.addPlatform(x + 200 - thickness, y, x + 200, y + 100, 1);  // right
}

// A cell of 4 pixels is solid 2 pixels inside its wall: a wall at 100 must
// reach 110 to hold one.
TEST(SightRegions, AWallSealsARoomFromTenPixelsThick) {
    for (int thickness : {9, 10}) {
        SCOPED_TRACE(thickness);
        freshProgram();
        auto game = makeGame(400, 300);
        addRoom(*game, thickness);
        const SightRegions* sight = game->sightRegions();
        ASSERT_NE(sight, nullptr);
        const int32_t inside = sight->regionAt(200, 150), outside = sight->regionAt(50, 50);
        ASSERT_NE(inside, SightRegions::kAnyRegion);
        ASSERT_NE(outside, SightRegions::kAnyRegion);
        EXPECT_EQ(inside != outside, thickness == 10);
        if (thickness == 10) {
            // Every corner of the room is outside or covered by another wall.
            EXPECT_TRUE(sight->openingsOf(inside).empty());
            EXPECT_FALSE(sight->openingsOf(outside).empty());
        }
    }
}

TEST(SightRegions, ADoorJoinsTheRoomToTheOutside) {
    freshProgram();
    auto game = makeGame(400, 300);
    game->addPlatform(100, 100, 300, 116, 1);
    game->addPlatform(100, 184, 300, 200, 1);
    game->addPlatform(100, 100, 116, 200, 1);
    game->addPlatform(284, 100, 300, 150, 1);  // the right wall stops above a door
    game->addPlatform(284, 170, 300, 200, 1);
    const SightRegions* sight = game->sightRegions();
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(sight->regionAt(200, 150), sight->regionAt(50, 50));
    // The walls changed: the regions are laid again.
    game->addPlatform(284, 140, 300, 180, 1);
    sight = game->sightRegions();
    EXPECT_NE(sight->regionAt(200, 150), sight->regionAt(50, 50));
}

// Points within a pixel of a box, and off the map, belong to no region.
TEST(SightRegions, PointsNearAPlatformOrOffTheMapHaveNoRegion) {
    freshProgram();
    auto game = makeGame(400, 300);
    game->addPlatform(100, 100, 200, 120, 1);
    const SightRegions* sight = game->sightRegions();
    ASSERT_NE(sight, nullptr);
    const struct {
        float x, y;
        bool placed;
    } cases[] = {
        {150, 99.5f, false},   // half a pixel above the top face
        {150, 110, false},     // inside
        {200.9f, 110, false},  // within a pixel of the right face
        {150, 90, true},       // ten pixels above
        {210, 110, true},      // ten pixels to the right
        {-0.5f, 50, false},    // off the map
        {399.5f, 50, true},    // the last column
        {400, 50, false},      // past it
        {50, 299.5f, true},   {50, 300, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sight->regionAt(c.x, c.y) != SightRegions::kAnyRegion, c.placed)
            << c.x << "," << c.y;
}

// An exposed corner is an opening for a segment that passes within half a
// pixel of it, and only then.
TEST(SightRegions, AnOpeningIsASegmentThroughAnExposedCorner) {
    freshProgram();
    auto game = makeGame(400, 300);
    // A lone post: its four corners are exposed.
    game->addPlatform(60, 40, 110, 104, 1);
    const SightRegions* sight = game->sightRegions();
    ASSERT_NE(sight, nullptr);
    const int32_t outside = sight->regionAt(20, 20);
    ASSERT_NE(outside, SightRegions::kAnyRegion);
    bool holdsCorner = false;
    for (const SightRegions::Corner& k : sight->openingsOf(outside))
        holdsCorner = holdsCorner || (k.x == 60 && k.y == 40);
    EXPECT_TRUE(holdsCorner);
    // From (20, 0) through (60, 40) and on; then the same a pixel lower.
    EXPECT_TRUE(sight->mayPassBetween(outside, 20, 0, 200, 180));
    EXPECT_TRUE(sight->mayPassBetween(outside, 20, 0.7f, 200, 180.7f));  // 0.49 px away
    EXPECT_FALSE(sight->mayPassBetween(outside, 20, 1, 200, 181));       // 0.71 px away
}

// A world of rooms (sealed, open, with doors), lone platforms and walls whose
// corners stick out.
void addRandomWorld(Game& game, std::mt19937& rng) {
    std::uniform_int_distribution<int> x(0, 1800), y(0, 1300), t(8, 24), size(60, 300);
    for (int i = 0; i < 12; ++i) {
        const int rx = x(rng), ry = y(rng), w = size(rng) + 40, h = size(rng) + 40, th = t(rng);
        game.addPlatform(rx, ry, rx + w, ry + th, 1);
        game.addPlatform(rx, ry + h - th, rx + w, ry + h, 1);
        game.addPlatform(rx, ry, rx + th, ry + h, 1);
        if (rng() % 3 != 0) game.addPlatform(rx + w - th, ry, rx + w, ry + h, 1);
        if (rng() % 2 == 0) game.addPlatform(rx - 20, ry - 30, rx + th, ry + th, 1);  // a post
    }
    for (int i = 0; i < 20; ++i) {
        const int px = x(rng), py = y(rng);
        game.addPlatform(px, py, px + size(rng), py + t(rng), 1);
    }
}

// The rule the bots rely on: a pair the regions rule out is blocked. Points
// at random, and points on the lines through every exposed corner.
TEST(SightRegions, APairTheRegionsRuleOutIsNeverInSight) {
    int ruledOut = 0, throughCorners = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        freshProgram();
        auto game = makeGame(2200, 1700);
        std::mt19937 rng(seed);
        addRandomWorld(*game, rng);
        const SightRegions* sight = game->sightRegions();
        ASSERT_NE(sight, nullptr);
        std::uniform_real_distribution<float> px(0, 2200), py(0, 1700), along(1.05f, 4.0f);
        auto check = [&](float x1, float y1, float x2, float y2) {
            const int32_t a = sight->regionAt(x1, y1), b = sight->regionAt(x2, y2);
            if (a == SightRegions::kAnyRegion || b == SightRegions::kAnyRegion || a == b) return;
            if (sight->mayPassBetween(a, x1, y1, x2, y2)) return;
            ++ruledOut;
            ASSERT_FALSE(game->isPathClear(x1, y1, x2, y2))
                << "(" << x1 << "," << y1 << ") to (" << x2 << "," << y2 << "), seed " << seed;
            ASSERT_FALSE(game->walkIsPathClear(x1, y1, x2, y2));
        };
        for (int i = 0; i < 20000; ++i) check(px(rng), py(rng), px(rng), py(rng));
        for (int32_t r = 0; r < sight->regionCount(); ++r) {
            for (const SightRegions::Corner& k : sight->openingsOf(r)) {
                for (int i = 0; i < 20; ++i) {
                    const float x1 = px(rng), y1 = py(rng), s = along(rng);
                    const float x2 = x1 + (k.x - x1) * s, y2 = y1 + (k.y - y1) * s;
                    check(x1, y1, x2, y2);
                    ++throughCorners;
                }
            }
        }
    }
    EXPECT_GT(ruledOut, 10000) << "the regions ruled out too little to show anything";
    EXPECT_GT(throughCorners, 1000);
}

// In the soldier pass, a bot in a sealed room is given the soldiers of its
// room and those without a region, in list order, and a soldier that moves
// into the room by its own update is given from then on.
TEST(SightRegions, TheSoldierPassGivesABotItsRoomAndTheRegionless) {
    freshProgram();
    auto game = makeGame(800, 600);
    addRoom(*game, 12);            // 100..300 x 100..200
    addRoom(*game, 12, 400, 100);  // 400..600 x 100..200
    Soldier& bot = combat_test::addSoldier(*game, 150, 150);
    Soldier& outside = combat_test::addSoldier(*game, 50, 400);
    Soldier& mate = combat_test::addSoldier(*game, 250, 150);
    Soldier& byAWall = combat_test::addSoldier(*game, 250, 99.5f);  // on the roof
    Soldier& elsewhere = combat_test::addSoldier(*game, 500, 150);
    std::vector<Soldier*> seen;
    EXPECT_FALSE(game->soldiersInSightOf(bot, seen)) << "outside the pass";

    game->beginSightPass();
    ASSERT_TRUE(game->soldiersInSightOf(bot, seen));
    EXPECT_EQ(seen, (std::vector<Soldier*>{&bot, &mate, &byAWall}));
    EXPECT_FALSE(game->soldiersInSightOf(byAWall, seen)) << "a regionless bot looks at all";
    EXPECT_TRUE(seen.empty());
    // Outside, the region has openings (the rooms' outer corners).
    EXPECT_FALSE(game->soldiersInSightOf(outside, seen));

    // The second soldier of the pass walks into the room.
    outside.x = 200;
    outside.y = 120;
    game->noteSoldierUpdated(1);
    ASSERT_TRUE(game->soldiersInSightOf(bot, seen));
    EXPECT_EQ(seen, (std::vector<Soldier*>{&bot, &outside, &mate, &byAWall}));
    ASSERT_TRUE(game->soldiersInSightOf(elsewhere, seen));
    EXPECT_EQ(seen, (std::vector<Soldier*>{&byAWall, &elsewhere}));
    game->endSightPass();
    EXPECT_FALSE(game->soldiersInSightOf(bot, seen));
}

// The map of the bots' benchmark, with doors cut into some of the rooms.
std::string roomsMap(const TempDir& dir) {
    bench_maps::MapLayout m = bench_maps::sealedBoxes(24);
    for (size_t room = 0; room < 64; room += 5) m.platforms[room * 4 + 3].y1 += 120;
    const std::vector<uint8_t> bytes = bench_maps::encode(m);
    return dir.write("ROOMS.MAP", std::string(bytes.begin(), bytes.end()));
}

uint32_t playRooms(const std::string& map, SightSearch search) {
    startHeadlessProgram();
    seedRandom(99);
    theApp().loadMap(map, false);
    Game* game = theApp().game();
    if (!game) return 0;
    game->sightSearch = search;
    theApp().console()->execute("SET FRAGLIMIT 999");
    for (int i = 0; i < 4000 && theApp().game() == game; ++i) {
        handPlayersToBots(*game);
        headless::advanceClock(16);
        runPass();
    }
    const uint32_t sum = theApp().game() == game ? game->checksum() : 0;
    shutdownProgram();
    return sum;
}

TEST(SightRegions, BotsChooseAsTheyDoWithEveryPairTested) {
    TempDir dir;
    const std::string map = roomsMap(dir);
    const uint32_t regions = playRooms(map, SightSearch::Regions);
    const uint32_t allPairs = playRooms(map, SightSearch::AllPairs);
    ASSERT_NE(regions, 0u) << "the match ended early";
    EXPECT_EQ(regions, allPairs);
}

}  // namespace
