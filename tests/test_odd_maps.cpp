// Maps that are small, hold platforms of size 0, or crowd many different
// platforms into one place (a smooth ramp of thin steps, overlapping tiles,
// platforms larger than the map): each loads, plays 600 frames with bots
// through the whole program, and draws what it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/main_loop.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/platform_index.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "presentation/map_scene.h"
#include "test_support.h"

namespace {

struct Box {
    int32_t width, height;
    float left, top;
};

struct OddMap {
    const char* name;
    int32_t width, height;
    std::vector<Box> platforms;
    // A pixel of the canvas that the map's first platform draws black (its
    // top left corner), and one beyond every platform that stays white.
    int blackX, blackY, whiteX, whiteY;
};

void putU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void putF32(std::vector<uint8_t>& b, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(b, bits);
}

// Two spawn points near the top left, four soldiers, the platforms as given.
std::vector<uint8_t> encode(const OddMap& m) {
    std::vector<uint8_t> b;
    putU32(b, uint32_t(m.width));
    putU32(b, uint32_t(m.height));
    for (uint32_t v : {0u, 0u, 800u, 600u}) putU32(b, v);
    for (float v : {20.f, 5.f, 10.f, 5.f}) putF32(b, v);  // flag, capture point
    putU32(b, 4);
    putU32(b, 2);
    for (float v : {float(m.width) / 4, 1.f, float(m.width) * 3 / 4, 1.f}) putF32(b, v);
    putU32(b, 1);  // one item spawner
    putF32(b, float(m.width) / 2);
    putF32(b, 1);
    for (uint32_t v : {0u, 12000u, 0u, 1u}) putU32(b, v);
    putU32(b, uint32_t(m.platforms.size()));
    for (const Box& p : m.platforms) {
        putU32(b, uint32_t(p.width));
        putU32(b, uint32_t(p.height));
        putF32(b, p.left);
        putF32(b, p.top);
        putF32(b, p.left + float(p.width));
        putF32(b, p.top + float(p.height));
    }
    for (uint32_t v : {0u, 2u, 12u}) putU32(b, v);
    return b;
}

std::vector<OddMap> oddMaps() {
    std::vector<OddMap> maps;
    // The smallest map, and maps one pixel short of the view each way.
    maps.push_back({"1x1", 1, 1, {{1, 1, 0, 0}}, 0, 0, 700, 500});
    maps.push_back({"799x600", 799, 600, {{799, 40, 0, 560}}, 0, 560, 400, 300});
    maps.push_back({"800x599", 800, 599, {{800, 40, 0, 559}}, 0, 559, 400, 300});
    maps.push_back(
        {"400x300", 400, 300, {{400, 20, 0, 280}, {100, 30, 150, 200}}, 0, 280, 600, 450});
    // Platforms of width 0, height 0 and both: solid nowhere, drawn nowhere.
    maps.push_back({"sizes of 0",
                    800,
                    600,
                    {{800, 40, 0, 560}, {0, 100, 300, 400}, {100, 0, 500, 400}, {0, 0, 200, 200}},
                    0,
                    560,
                    300,
                    450});
    // A smooth ramp: 300 steps 40 wide and 2 high, each a pixel right and a
    // pixel higher than the last (thousands of different shapes per cell).
    {
        OddMap m{"ramp of thin steps", 1600, 1200, {{1600, 40, 0, 1160}}, 0, 1160, 1500, 200};
        for (int i = 0; i < 300; ++i)
            m.platforms.push_back({40, 2, float(200 + i), float(1158 - i)});
        maps.push_back(m);
    }
    // 16x16 tiles laid every 4 pixels each way: each overlaps 15 others.
    {
        OddMap m{"overlapping tiles", 1200, 900, {{1200, 40, 0, 860}}, 0, 860, 1100, 100};
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                m.platforms.push_back({16, 16, float(300 + 4 * x), float(500 + 4 * y)});
        maps.push_back(m);
    }
    // Platforms far larger than the map, each a little different.
    {
        OddMap m{"larger than the map", 1000, 800, {{1000, 40, 0, 760}}, 0, 760, 500, 400};
        for (int i = 0; i < 100; ++i)
            m.platforms.push_back({1 << 20, 1 << 20, float(-(1 << 19) - i), 900});
        maps.push_back(m);
    }
    return maps;
}

class OddMaps : public ::testing::Test {
protected:
    void SetUp() override { startHeadlessProgram(); }
    void TearDown() override { theApp().endGame(); }
};

TEST_F(OddMaps, LoadPlayAndDraw) {
    TempDir dir;
    for (const OddMap& m : oddMaps()) {
        SCOPED_TRACE(m.name);
        const std::string path = dir.write(std::string(m.name) + ".MAP", encode(m));
        theApp().loadMap(path, false);
        Game* game = theApp().game();
        ASSERT_NE(game, nullptr) << "refused";
        EXPECT_EQ(game->mapWidth(), m.width);
        EXPECT_EQ(game->mapHeight(), m.height);
        ASSERT_EQ(game->platforms().size(), m.platforms.size());
        // A few cells of the index per platform, however large or crowded.
        EXPECT_LE(game->platformIndex().entryCount(),
                  m.platforms.size() * size_t(PlatformIndex::kMaxCellsPerShape));
        for (int frame = 0; frame < 600; ++frame) {
            if (!theApp().game()) theApp().loadMap(path, false);
            game = theApp().game();
            ASSERT_NE(game, nullptr);
            handPlayersToBots(*game);
            headless::advanceClock(16);
            runPass();
        }
        game = theApp().game();
        ASSERT_NE(game, nullptr);
        // The view always lies inside the canvas, which holds at least the
        // view on a small map.
        const ViewRect v = game->usableView();
        const Sprite* canvas = game->canvas();
        ASSERT_NE(canvas, nullptr);
        EXPECT_GE(canvas->width(), std::max(m.width, 800));
        EXPECT_GE(canvas->height(), std::max(m.height, 600));
        EXPECT_TRUE(v.left >= 0 && v.top >= 0 && v.right <= canvas->width() &&
                    v.bottom <= canvas->height())
            << v.left << "," << v.top << " " << v.right << "," << v.bottom;
        // The platforms drawn where the first one's corner shows: black there,
        // and white where nothing is when the view holds that place too.
        game->centreView(m.blackX, m.blackY);
        const ViewRect shown = game->usableView();
        clearAndDrawPlatforms(*game, shown);
        auto inView = [&](int x, int y) {
            return x >= shown.left && x < shown.right && y >= shown.top && y < shown.bottom;
        };
        ASSERT_TRUE(inView(m.blackX, m.blackY));
        EXPECT_EQ(canvas->getPixel(m.blackX, m.blackY), kBlack);
        if (inView(m.whiteX, m.whiteY)) {
            EXPECT_EQ(canvas->getPixel(m.whiteX, m.whiteY), kWhite);
        }
        theApp().endGame();
    }
}

// A platform of size 0 holds no point and draws nothing; a soldier's or a
// projectile's box on it meets a side with no division by its size.
TEST_F(OddMaps, APlatformOfSizeZeroIsSolidNowhereAndDrawsNothing) {
    Game game(0, false, platform::clockMs());
    game.setMapSize(800, 600);
    Platform* line = game.addPlatform(300, 100, 300, 400, 1);  // width 0
    Platform* flat = game.addPlatform(100, 400, 500, 400, 1);  // height 0
    line->eraseCoveredEdges();
    flat->eraseCoveredEdges();
    EXPECT_FALSE(game.isSolidAt(300, 200, nullptr));
    EXPECT_FALSE(game.isSolidAt(200, 400, nullptr));
    EXPECT_EQ(game.platformAt(300, 200), nullptr);
    clearAndDrawPlatforms(game, game.usableView());
    EXPECT_EQ(game.canvas()->getPixel(300, 200), kWhite);
    EXPECT_EQ(game.canvas()->getPixel(200, 400), kWhite);
    // Across the line: centred on it the offset is none, off it infinite.
    EXPECT_EQ(platformSideHit(*line, 296, 196, 304, 204, 300, 200), kSideTop);
    EXPECT_EQ(platformSideHit(*line, 296, 196, 304, 204, 299, 250), kSideLeft);
    EXPECT_EQ(platformSideHit(*line, 296, 196, 304, 204, 301, 250), kSideRight);
    // On the flat one, the same across its height.
    EXPECT_EQ(platformSideHit(*flat, 296, 396, 304, 404, 300, 400), kSideLeft);
    EXPECT_EQ(platformSideHit(*flat, 296, 396, 304, 404, 300, 399), kSideTop);
    // Beside them, no contact.
    EXPECT_EQ(platformSideHit(*line, 301, 196, 304, 204, 302, 200), kSideNone);
}

}  // namespace
