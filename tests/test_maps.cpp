// The maps that ship in Data/Maps/: each loads, and each is playable as a
// player would expect (spawn points and items over solid ground, a sensible
// soldier count, reachable flags), and the set covers what the start screen
// promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/bot_match.h"
#include "app/globals.h"
#include "app/map_files.h"
#include "game/game.h"
#include "game/platform.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

struct ShippedMap {
    std::string name;  // as the list shows it
    std::string path;
};

std::vector<ShippedMap> shippedMaps() {
    std::vector<ShippedMap> maps;
    for (const std::string& name : shippedMapNames())
        maps.push_back({name, "Data\\Maps\\" + name + ".MAP"});
    return maps;
}

// The first platform whose top lies below (x, y), or none.
const Platform* groundBelow(const Game& game, float x, float y) {
    const Platform* best = nullptr;
    for (const Platform* p : game.platforms()) {
        if (x >= p->left && x <= p->right && p->top >= y && (!best || p->top < best->top)) best = p;
    }
    return best;
}

// The height of free fall from (x, y) to the first platform top below it, or
// -1 when nothing is below.
float dropBelow(const Game& game, float x, float y) {
    const Platform* ground = groundBelow(game, x, y);
    return ground ? ground->top - y : -1;
}

// The platforms a soldier reaches from `start` by running and jumping, with
// the figures the maps are laid out by: a jump climbs up to 70 pixels across
// a gap of up to 50, and a soldier running off an edge steers up to 50 pixels
// sideways on the way down.
std::set<const Platform*> reachableOnFoot(const Game& game, const Platform* start) {
    constexpr float kClimb = 70, kGap = 50;
    auto reaches = [&](const Platform* from, const Platform* to) {
        if (to->top < from->top) {
            const float gap = std::max(to->left - from->right, from->left - to->right);
            return from->top - to->top <= kClimb && gap <= kGap;
        }
        const bool offLeft = to->left <= from->left && to->right >= from->left - kGap;
        const bool offRight = to->right >= from->right && to->left <= from->right + kGap;
        return offLeft || offRight;
    };
    std::set<const Platform*> seen{start};
    std::vector<const Platform*> todo{start};
    while (!todo.empty()) {
        const Platform* from = todo.back();
        todo.pop_back();
        for (const Platform* to : game.platforms())
            if (!seen.count(to) && reaches(from, to)) {
                seen.insert(to);
                todo.push_back(to);
            }
    }
    return seen;
}

class ShippedMaps : public ::testing::Test {
protected:
    void SetUp() override { freshProgram(); }
};

TEST_F(ShippedMaps, EveryMapLoadsAndIsPlayable) {
    const std::vector<ShippedMap> maps = shippedMaps();
    ASSERT_GE(maps.size(), 5u) << "the start screen should offer at least five maps";
    for (const ShippedMap& m : maps) {
        SCOPED_TRACE(m.name);
        EXPECT_LE(m.name.size(), 26u);
        Game game(0, false, platform::clockMs());
        ASSERT_EQ(loadMapFile(game, m.path), MapLoadResult::Loaded) << game.loadError;
        EXPECT_GE(game.mapWidth(), 800);
        EXPECT_GE(game.mapHeight(), 600);
        EXPECT_GE(game.maxClients(), 4);
        EXPECT_LE(game.maxClients(), 12);
        ASSERT_FALSE(game.spawnPoints.empty());
        for (const SpawnPoint& s : game.spawnPoints) {
            EXPECT_FALSE(game.isSolidAt(int(s.x), int(s.y), nullptr)) << s.x << "," << s.y;
            const float drop = dropBelow(game, s.x, s.y);
            EXPECT_GE(drop, 0) << "spawn point over a pit at " << s.x << "," << s.y;
            EXPECT_LT(drop, 90) << "spawn point high in the air at " << s.x << "," << s.y;
            EXPECT_GE(s.x, 10);
            EXPECT_LE(s.x, game.mapWidth() - 10);
        }
        for (const ItemSpawner& i : game.itemSpawners) {
            EXPECT_FALSE(game.isSolidAt(int(i.x), int(i.y), nullptr)) << i.x << "," << i.y;
            const float drop = dropBelow(game, i.x, i.y);
            EXPECT_GE(drop, 0) << "item over a pit at " << i.x << "," << i.y;
            EXPECT_LT(drop, 90) << "item high in the air at " << i.x << "," << i.y;
            EXPECT_GE(i.itemType, 0);
            EXPECT_LT(i.itemType, int(kItemTypeCount));
        }
        // A floor that spans the map: nobody walks off the bottom without cause.
        for (int x = 10; x <= game.mapWidth() - 10; x += 10)
            EXPECT_GE(dropBelow(game, float(x), 0), 0) << "no ground under x = " << x;
        if (game.setting(kSettingCtf) != 0) {
            // Standing on the ground under the flag takes it (within 12 pixels);
            // standing under the capture point scores (within 10).
            const float flagDrop = dropBelow(game, game.flagHome.x, game.flagHome.y);
            EXPECT_GE(flagDrop, 0);
            EXPECT_LT(flagDrop, 12 + 7);
            const float captureDrop = dropBelow(game, game.capturePoint.x, game.capturePoint.y);
            EXPECT_GE(captureDrop, 0);
            EXPECT_LT(captureDrop, 10 + 7);
        }
    }
}

// What lies out of a jump's reach needs the jetpack, so from every spawn
// point either every item or a jetpack can be reached on foot.
TEST_F(ShippedMaps, FromEverySpawnPointTheItemsCanBeReached) {
    for (const ShippedMap& m : shippedMaps()) {
        SCOPED_TRACE(m.name);
        Game game(0, false, platform::clockMs());
        ASSERT_EQ(loadMapFile(game, m.path), MapLoadResult::Loaded) << game.loadError;
        for (const SpawnPoint& s : game.spawnPoints) {
            const Platform* start = groundBelow(game, s.x, s.y);
            ASSERT_NE(start, nullptr);
            const std::set<const Platform*> reach = reachableOnFoot(game, start);
            auto onFoot = [&](const ItemSpawner& i) {
                return reach.count(groundBelow(game, i.x, i.y)) > 0;
            };
            bool jetpack = false;
            for (const ItemSpawner& i : game.itemSpawners)
                jetpack = jetpack || (i.itemType == kItemJetpack && onFoot(i));
            for (const ItemSpawner& i : game.itemSpawners)
                EXPECT_TRUE(jetpack || onFoot(i))
                    << "from the spawn point at " << s.x << "," << s.y << " neither the item "
                    << i.itemType << " at " << i.x << "," << i.y << " nor a jetpack is in reach";
        }
    }
}

TEST_F(ShippedMaps, TheSetCoversSizesItemsAndCaptureTheFlag) {
    bool small = false, large = false, tall = false;
    int ctfMaps = 0;
    std::set<int> itemTypes;
    for (const ShippedMap& m : shippedMaps()) {
        Game game(0, false, platform::clockMs());
        ASSERT_EQ(loadMapFile(game, m.path), MapLoadResult::Loaded) << m.name;
        small = small || (game.mapWidth() == 800 && game.mapHeight() == 600);
        large = large || (game.mapWidth() >= 3200 && game.mapHeight() >= 1200);
        tall = tall || game.mapHeight() > game.mapWidth();
        if (game.setting(kSettingCtf) != 0) ++ctfMaps;
        for (const ItemSpawner& i : game.itemSpawners) itemTypes.insert(i.itemType);
    }
    EXPECT_TRUE(small);
    EXPECT_TRUE(large);
    EXPECT_TRUE(tall);
    EXPECT_GE(ctfMaps, 2);
    EXPECT_EQ(itemTypes.size(), size_t(kItemTypeCount));
}

}  // namespace
