// Map files built in memory for the benchmarks: the hostile layouts a map
// maker can send (stacked platforms, thousands of small ones, the largest
// canvas, the most item spawners and spawn points) and random maps of a given
// platform count. Every case is the same bytes on every call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "base/random.h"
#include "game/game.h"

namespace bench_maps {

struct Box {
    int x1, y1, x2, y2;
};

struct MapLayout {
    int width = 800, height = 600;
    int maxClients = 8;
    std::vector<Box> platforms;
    std::vector<std::pair<float, float>> spawns;
    std::vector<std::pair<float, float>> items;
};

inline void putU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void putF32(std::vector<uint8_t>& b, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(b, bits);
}

inline std::vector<uint8_t> encode(const MapLayout& m) {
    std::vector<uint8_t> b;
    putU32(b, uint32_t(m.width));
    putU32(b, uint32_t(m.height));
    for (uint32_t v : {0u, 0u, 800u, 600u}) putU32(b, v);
    for (float v : {620.f, 350.f, 300.f, 400.f}) putF32(b, v);
    putU32(b, uint32_t(m.maxClients));
    putU32(b, uint32_t(m.spawns.size()));
    for (const auto& s : m.spawns) {
        putF32(b, s.first);
        putF32(b, s.second);
    }
    putU32(b, uint32_t(m.items.size()));
    for (size_t i = 0; i < m.items.size(); ++i) {
        putF32(b, m.items[i].first);
        putF32(b, m.items[i].second);
        putU32(b, uint32_t(i % 8));
        putU32(b, 12000);
        putU32(b, 0);
        putU32(b, 1);
    }
    putU32(b, uint32_t(m.platforms.size()));
    for (const Box& p : m.platforms) {
        putU32(b, uint32_t(p.x2 - p.x1));
        putU32(b, uint32_t(p.y2 - p.y1));
        putF32(b, float(p.x1));
        putF32(b, float(p.y1));
        putF32(b, float(p.x2));
        putF32(b, float(p.y2));
    }
    for (uint32_t v : {0u, 2u, 12u}) putU32(b, v);
    return b;
}

// The largest canvas the loader takes: 8192 wide, 40 million pixels.
constexpr int kHugeWidth = 8192;
constexpr int kHugeHeight = 4882;

// A floor along the bottom and spawn points above it, so that bots have
// somewhere to stand on any of the layouts below.
inline void addFloorAndSpawns(MapLayout& m, int spawnCount) {
    m.platforms.push_back({0, m.height - 40, m.width, m.height});
    for (int i = 0; i < spawnCount; ++i)
        m.spawns.push_back({float(40 + (i * 97) % (m.width - 80)), float(m.height - 200)});
}

// n platforms of w x h, all at the same place, low on the map: the bots run
// on the stack.
inline MapLayout stacked(int n, int w, int h, int mapWidth, int mapHeight) {
    MapLayout m;
    m.width = mapWidth;
    m.height = mapHeight;
    const int top = mapHeight - 100;
    for (int i = 0; i < n; ++i) m.platforms.push_back({0, top, w, top + h});
    for (int i = 0; i < 8; ++i)
        m.spawns.push_back({float(40 + i * (w - 80) / 8), float(top - 100)});
    return m;
}

// n platforms (the floor and n - 1 of random sizes, 16..400 by 16..48, at
// random over the map).
inline MapLayout scattered(int n, int mapWidth, int mapHeight, uint32_t seed) {
    MapLayout m;
    m.width = mapWidth;
    m.height = mapHeight;
    addFloorAndSpawns(m, 8);
    seedRandom(seed);
    for (int i = 1; i < n; ++i) {
        const int w = 16 + gameRand() % 385, h = 16 + gameRand() % 33;
        const int x = gameRand() * (mapWidth - w) / 32768;
        const int y = gameRand() * (mapHeight - h) / 32768;
        m.platforms.push_back({x, y, x + w, y + h});
    }
    return m;
}

// n platforms: the floor and n - 1 of 16x16 at random over the map.
inline MapLayout smallBlocks(int n, int mapWidth, int mapHeight, uint32_t seed) {
    MapLayout m;
    m.width = mapWidth;
    m.height = mapHeight;
    addFloorAndSpawns(m, 8);
    seedRandom(seed);
    for (int i = 1; i < n; ++i) {
        const int x = gameRand() * (mapWidth - 16) / 32768;
        const int y = gameRand() * (mapHeight - 56) / 32768;
        m.platforms.push_back({x, y, x + 16, y + 16});
    }
    return m;
}

// Item spawners and spawn points spread over the floor of a map.
inline void addItems(MapLayout& m, int count) {
    for (int i = 0; i < count; ++i)
        m.items.push_back(
            {float(20 + (i * 37) % (m.width - 40)), float(m.height - 60 - (i % 7) * 90)});
}
inline void addSpawns(MapLayout& m, int count) {
    for (int i = 0; i < count; ++i)
        m.spawns.push_back(
            {float(20 + (i * 53) % (m.width - 40)), float(m.height - 100 - (i % 5) * 60)});
}

// Soldiers shut in boxes, one box per spawn point, so that nobody kills
// anybody and the crowd grows to MAXCLIENTS; the bots look for each other
// every frame.
inline MapLayout sealedBoxes(int soldiers) {
    MapLayout m;
    m.width = kHugeWidth;
    m.height = kHugeHeight;
    m.maxClients = soldiers;
    for (int i = 0; i < 64; ++i) {
        const int x = 200 + (i % 8) * 1000, y = 300 + (i / 8) * 560;
        m.platforms.push_back({x, y, x + 240, y + 16});         // roof
        m.platforms.push_back({x, y + 184, x + 240, y + 200});  // floor
        m.platforms.push_back({x, y, x + 16, y + 200});         // left wall
        m.platforms.push_back({x + 224, y, x + 240, y + 200});  // right wall
        m.spawns.push_back({float(x + 120), float(y + 120)});
    }
    return m;
}

struct Case {
    std::string name;
    MapLayout layout;
};

// The hostile layouts, smallest first. (Before the platform index, the
// stacked ones took time growing with the square of their count: 20000 of
// 8000x1 would have loaded for hours.)
inline std::vector<Case> hostileCases() {
    std::vector<Case> cases;
    cases.push_back({"huge canvas, empty", [] {
                         MapLayout m;
                         m.width = kHugeWidth;
                         m.height = kHugeHeight;
                         addFloorAndSpawns(m, 8);
                         return m;
                     }()});
    cases.push_back({"1000 stacked 8000x1", stacked(1000, 8000, 1, kHugeWidth, kHugeHeight)});
    cases.push_back({"4000 stacked 800x1", stacked(4000, 800, 1, 800, 600)});
    cases.push_back({"20000 stacked 8000x1", stacked(20000, 8000, 1, kHugeWidth, kHugeHeight)});
    cases.push_back({"20000 random", scattered(20000, kHugeWidth, kHugeHeight, 14)});
    cases.push_back({"20000 of 16x16", smallBlocks(20000, kHugeWidth, kHugeHeight, 15)});
    // Nearly as crowded as the loader lets any place be, everywhere: in each
    // 64-pixel row of the map, long strips one pixel high at 60 heights.
    {
        MapLayout m;
        m.width = kHugeWidth;
        m.height = kHugeHeight;
        for (int row = 1; row * 64 + 64 < kHugeHeight - 100; ++row)
            for (int k = 0; k < 60; ++k)
                m.platforms.push_back({0, row * 64 + k, 8000, row * 64 + k + 1});
        addFloorAndSpawns(m, 8);
        if (m.platforms.size() <= size_t(kMaxPlatforms))
            cases.push_back({"strips, 60 in every 64 pixels", m});
    }
    // The most item spawners and spawn points a map may hold, on the dense
    // map, on the thin one and on a plain floor.
    {
        const int items = int(kMaxItemSpawners);
        MapLayout m = scattered(20000, kHugeWidth, kHugeHeight, 16);
        addItems(m, items);
        addSpawns(m, int(kMaxSpawnPoints) - 8);
        cases.push_back({"20000 random, " + std::to_string(items) + " items, " +
                             std::to_string(kMaxSpawnPoints) + " spawns",
                         m});
        MapLayout b = smallBlocks(20000, kHugeWidth, kHugeHeight, 17);
        addItems(b, items);
        cases.push_back({"20000 of 16x16, " + std::to_string(items) + " items", b});
        MapLayout l;
        l.width = 3200;
        l.height = 1200;
        addFloorAndSpawns(l, 8);
        addItems(l, items);
        cases.push_back({"3200x1200 floor, " + std::to_string(items) + " items", l});
    }
    return cases;
}

}  // namespace bench_maps
