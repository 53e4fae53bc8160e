// A client's world run ahead of the host's frames and put back when they
// come: whatever was guessed, the confirmed world is the one a straight run
// of the host's frames makes, and every frame is heard once.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/client_prediction.h"
#include "app/globals.h"
#include "game/game.h"
#include "game/game_drawing.h"
#include "game/world_state.h"
#include "gfx/sprite.h"
#include "presentation/draw_smoothing.h"
#include "presentation/map_scene.h"
#include "presentation/picture_options.h"
#include "presentation/view_hud.h"
#include "record/match_record.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "weapons/projectile.h"

namespace {

constexpr uint32_t kFrameMs = ClientPrediction::kGuessDeltaMs;
constexpr int kOwnSlot = 0;
constexpr int kOtherSlot = 1;
constexpr uint32_t kStartClock = 5000;

std::vector<uint8_t> mapBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The host's frame `i`: this peer runs to and fro and fires; the other human
// changes its keys every few frames (so that holding its last keys is a
// wrong guess) and picks a weapon now and then.
FrameRecord hostFrame(int i) {
    FrameRecord f;
    f.delta = kFrameMs;
    PlayerInput& own = f.input[kOwnSlot];
    own.buttons = uint8_t((i / 50) % 2 == 0 ? kButtonLeft : kButtonRight);
    if (i % 7 == 0) own.buttons |= kButtonFire;
    if (i % 80 < 5) own.buttons |= kButtonJump;
    PlayerInput& other = f.input[kOtherSlot];
    const int phase = (i / 9) % 5;
    other.buttons = uint8_t(phase == 0   ? kButtonLeft | kButtonFire
                            : phase == 1 ? kButtonRight
                            : phase == 2 ? kButtonJetpack | kButtonFire
                            : phase == 3 ? kButtonJump
                                         : 0);
    if (i % 120 == 5) other.addEvent(uint8_t(kEventWeapon1 + (i / 120) % 6));
    return f;
}

// The frame number a Game stands after, from its clock (every frame is 16 ms).
uint32_t framesOf(const Game& game) { return (game.now() - kStartClock) / kFrameMs; }

std::vector<uint32_t> g_heard;  // the frame numbers heard, in order
void noteHeard(Game& game) {
    g_heard.push_back(framesOf(game) - 1);
    game.sounds.effects.clear();
    game.sounds.fresh = false;
}

class Prediction : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        start.mapBytes = mapBytes("Data/Maps/TWIN TOWERS.MAP");
        ASSERT_FALSE(start.mapBytes.empty());
        start.settings = MatchSettings::defaults();
        start.settings.values[kSettingMaxClients] = 12;
        start.settings.values[kSettingFragLimit] = 999;
        start.settings.values[kSettingAi] = 1;
        start.randomState = 0x5eed;
        start.startClock = kStartClock;
        start.humanSlots = 1u << kOwnSlot | 1u << kOtherSlot;
        g_heard.clear();
    }
    void TearDown() override {
        straightGame.reset();
        game.reset();
        freshProgram();
    }
    std::unique_ptr<Game> newGame() {
        std::string why;
        std::unique_ptr<Game> g(newMatchFromStart(start, why));
        EXPECT_NE(g, nullptr) << why;
        return g;
    }
    // The host's world after each frame, stepped straight.
    void runStraight(int frames) {
        straightGame = newGame();
        for (int i = 0; i < frames; ++i) {
            straightGame->stepFrame(hostFrame(i), false);
            straight.push_back(straightGame->checksum());
        }
    }
    MatchStart start;
    std::unique_ptr<Game> straightGame;
    std::unique_ptr<Game> game;
    std::vector<uint32_t> straight;
};

// The host's frames come `batch` at a time while the peer guesses up to
// `ahead` frames past them: after each confirmed frame the world is the
// straight run's, though the guesses about the other player were wrong.
TEST_F(Prediction, GuessesPutBackLeaveTheHostsWorld) {
    constexpr int kFrames = 1800;
    runStraight(kFrames);
    struct Case {
        int batch, ahead;
    };
    for (const Case c : {Case{1, 1}, Case{3, 12}, Case{5, 32}, Case{40, 8}}) {
        game = newGame();
        ASSERT_NE(game, nullptr);
        ClientPrediction p(*game, kOwnSlot, 0, nullptr);
        int wrongGuesses = 0;
        int at = 0;
        while (at < kFrames) {
            for (int k = 0; k < c.batch && at < kFrames; ++k, ++at) {
                p.confirm(hostFrame(at), false);
                ASSERT_EQ(game->checksum(), straight[size_t(at)])
                    << "frame " << at << ", " << c.batch << " a time, " << c.ahead << " ahead";
            }
            p.settle(false);
            while (p.aheadFrames() < uint32_t(c.ahead) && p.canPredict()) {
                const uint32_t n = p.nextFrame();
                p.predict(hostFrame(int(n)).input[kOwnSlot], false);
                if (n < uint32_t(kFrames) && game->checksum() != straight[n]) ++wrongGuesses;
            }
        }
        EXPECT_GT(wrongGuesses, 0) << "the guesses were right: nothing was put back";
        EXPECT_GT(p.framesSteppedAgain(), 0u);
        EXPECT_EQ(p.confirmedFrames(), uint32_t(kFrames));
        p.dropGuesses();
        EXPECT_EQ(game->checksum(), straight.back());
        EXPECT_EQ(p.aheadFrames(), 0u);
    }
}

// Each frame number is heard once, in order, when it is first stepped:
// guessed frames when guessed, confirmed ones only if never guessed, and
// nothing stepped again.
TEST_F(Prediction, EveryFrameIsHeardOnceWhenFirstStepped) {
    game = newGame();
    ASSERT_NE(game, nullptr);
    ClientPrediction p(*game, kOwnSlot, 0, noteHeard);
    int at = 0;
    for (int round = 0; round < 60; ++round) {
        // Some rounds confirm more than was guessed, some less.
        const int batch = round % 3 == 0 ? 9 : 2;
        for (int k = 0; k < batch; ++k) p.confirm(hostFrame(at++), false);
        p.settle(false);
        for (int k = 0; k < 4; ++k) p.predict(hostFrame(int(p.nextFrame())).input[kOwnSlot], false);
    }
    ASSERT_FALSE(g_heard.empty());
    for (size_t i = 0; i < g_heard.size(); ++i) ASSERT_EQ(g_heard[i], uint32_t(i)) << i;
    EXPECT_EQ(g_heard.size(), size_t(p.nextFrame()));
    EXPECT_EQ(p.framesStepped(), g_heard.size() + p.framesSteppedAgain());
    EXPECT_GT(p.framesSteppedAgain(), 0u);
}

// The world runs at most kMaxAheadFrames past the confirmed one: the last
// guess that fits is stepped, the next is not.
TEST_F(Prediction, GuessesStopAtTheBound) {
    game = newGame();
    ASSERT_NE(game, nullptr);
    ClientPrediction p(*game, kOwnSlot, 0, nullptr);
    p.confirm(hostFrame(0), false);
    p.settle(false);
    for (uint32_t i = 1; i < ClientPrediction::kMaxAheadFrames; ++i)
        p.predict(hostFrame(int(i)).input[kOwnSlot], false);
    EXPECT_TRUE(p.canPredict());
    const uint32_t clockBefore = game->now();
    p.predict(PlayerInput{}, false);
    EXPECT_EQ(p.aheadFrames(), ClientPrediction::kMaxAheadFrames);
    EXPECT_FALSE(p.canPredict());
    EXPECT_EQ(game->now(), clockBefore + kFrameMs);
    p.predict(PlayerInput{}, false);
    EXPECT_EQ(p.aheadFrames(), ClientPrediction::kMaxAheadFrames);
    EXPECT_EQ(game->now(), clockBefore + kFrameMs) << "a guess past the bound was stepped";
}

// A Game stepped until its soldiers are in, for the table's own tests.
class Smoothing : public Prediction {
protected:
    void SetUp() override {
        Prediction::SetUp();
        game = newGame();
        ASSERT_NE(game, nullptr);
        for (int i = 0; i < 200 && game->soldiers.size() < 2; ++i)
            game->stepFrame(hostFrame(i), false);
        ASSERT_GE(game->soldiers.size(), 2u);
        table.begin(*game);
        table.setDisplayTime(kAt);
    }
    // The world puts the first soldier (dx, dy) from where it was drawn.
    Soldier& correctBy(float dx, float dy) {
        Soldier& s = game->soldiers.front();
        table.capture(*game);
        s.x -= dx;
        s.y -= dy;
        table.finish(*game);
        return s;
    }
    static constexpr uint32_t kAt = 100000;
    DrawSmoothing table;
};

// The offset is the whole correction when it is made and shrinks evenly to
// nothing at 100 ms; the other soldiers have none.
TEST_F(Smoothing, OffsetShrinksToNothingOverTheGlide) {
    constexpr uint32_t kGlide = 100;  // ms
    const Soldier& s = correctBy(10, -4);
    struct Case {
        uint32_t afterMs;
        float x, y;
    };
    for (const Case c : {Case{0, 10, -4}, Case{50, 5, -2}, Case{75, 2.5f, -1},
                         Case{kGlide - 1, 0.1f, -0.04f}, Case{kGlide, 0, 0}, Case{5000, 0, 0}}) {
        table.setDisplayTime(kAt + c.afterMs);
        const DrawOffset o = table.offset(s);
        EXPECT_NEAR(o.x, c.x, 1e-4) << c.afterMs << " ms";
        EXPECT_NEAR(o.y, c.y, 1e-4) << c.afterMs << " ms";
        EXPECT_EQ(o.none(), c.afterMs >= kGlide) << c.afterMs << " ms";
    }
    table.setDisplayTime(kAt);
    EXPECT_EQ(table.gliding(), 1u);
    EXPECT_TRUE(table.offset(*std::next(game->soldiers.begin())).none());
}

// Up to 48 px (by length, not per axis) the soldier glides; past it it
// jumps, and keeps no offset from before either.
TEST_F(Smoothing, ALargeCorrectionJumps) {
    struct Case {
        float dx, dy;
        bool glides;
    };
    const float bound = 48;  // px
    for (const Case c :
         {Case{bound, 0, true}, Case{0, -bound, true}, Case{3, 4, true}, Case{bound + 1, 0, false},
          Case{0, -(bound + 0.5f), false}, Case{40, 30, false}}) {
        table.begin(*game);
        // A jump also ends a glide under way.
        if (!c.glides) correctBy(2, 0);
        const Soldier& s = correctBy(c.dx, c.dy);
        const DrawOffset o = table.offset(s);
        if (c.glides) {
            EXPECT_FLOAT_EQ(o.x, c.dx) << c.dx << "," << c.dy;
            EXPECT_FLOAT_EQ(o.y, c.dy) << c.dx << "," << c.dy;
        } else {
            EXPECT_TRUE(o.none()) << c.dx << "," << c.dy;
        }
    }
}

// A respawned soldier jumps however near; a right guess leaves a glide as
// it was; a capture the world has stepped past corrects nothing; a Game the
// table was not begun for has no offsets.
TEST_F(Smoothing, WhatDoesNotGlide) {
    Soldier& s = game->soldiers.front();
    table.capture(*game);
    s.x -= 5;
    s.spawnTime += 1;
    table.finish(*game);
    EXPECT_TRUE(table.offset(s).none()) << "a respawn glided";

    correctBy(10, 0);
    table.setDisplayTime(kAt + 40);
    correctBy(0, 0);
    table.setDisplayTime(kAt + 50);
    EXPECT_FLOAT_EQ(table.offset(s).x, 5) << "a right guess started the glide again";

    table.begin(*game);
    table.capture(*game);
    s.x -= 5;
    game->stepFrame(hostFrame(300), false);
    table.finish(*game);
    EXPECT_TRUE(table.offset(s).none()) << "positions of different times were compared";

    table.begin(*game);
    correctBy(5, 0);
    table.end(*game);
    EXPECT_TRUE(table.offset(s).none());
}

// A Game with shots in flight and the view in the middle of the map, for
// the glides of projectiles and of the view.
class WorldSmoothing : public Smoothing {
protected:
    void SetUp() override {
        Smoothing::SetUp();
        for (int i = 0; i < 400 && game->projectiles.size() < 2; ++i)
            game->stepFrame(hostFrame(i), false);
        ASSERT_GE(game->projectiles.size(), 2u);
        game->view = game->viewCentredOn(game->mapWidth() / 2, game->mapHeight() / 2);
        ASSERT_EQ(game->viewSlot, 0);
        table.begin(*game);
    }
    // The world puts the first projectile (dx, dy) from where it was drawn.
    Projectile& correctShotBy(float dx, float dy) {
        Projectile& p = game->projectiles.front();
        table.capture(*game);
        p.x -= dx;
        p.y -= dy;
        table.finish(*game);
        return p;
    }
    // The world's view moves (dx, dy) from where it was shown.
    void correctViewBy(int dx, int dy) {
        table.capture(*game);
        game->view.left -= dx;
        game->view.right -= dx;
        game->view.top -= dy;
        game->view.bottom -= dy;
        table.finish(*game);
    }
};

// A projectile's offset and the view's are the whole correction when it is
// made and shrink evenly to nothing at 100 ms.
TEST_F(WorldSmoothing, ProjectileAndViewOffsetsShrinkToNothingOverTheGlide) {
    constexpr uint32_t kGlide = 100;  // ms
    const Projectile& p = correctShotBy(10, -4);
    correctViewBy(-20, 8);
    struct Case {
        uint32_t afterMs;
        float share;
    };
    for (const Case c : {Case{0, 1}, Case{50, 0.5f}, Case{75, 0.25f}, Case{kGlide - 1, 0.01f},
                         Case{kGlide, 0}, Case{5000, 0}}) {
        table.setDisplayTime(kAt + c.afterMs);
        const DrawOffset o = table.offset(p);
        EXPECT_NEAR(o.x, 10 * c.share, 1e-4) << c.afterMs << " ms";
        EXPECT_NEAR(o.y, -4 * c.share, 1e-4) << c.afterMs << " ms";
        EXPECT_EQ(o.none(), c.afterMs >= kGlide) << c.afterMs << " ms";
        const DrawOffset v = table.viewOffset(*game);
        EXPECT_NEAR(v.x, -20 * c.share, 1e-4) << c.afterMs << " ms";
        EXPECT_NEAR(v.y, 8 * c.share, 1e-4) << c.afterMs << " ms";
        EXPECT_EQ(table.projectilesGliding(), c.afterMs >= kGlide ? 0u : 1u);
    }
    table.setDisplayTime(kAt);
    EXPECT_TRUE(table.offset(game->projectiles[1]).none());
}

// Up to 48 px (by length) a projectile and the view glide; past it they
// jump, and keep no offset from before either.
TEST_F(WorldSmoothing, ALargeCorrectionOfAProjectileOrTheViewJumps) {
    struct Case {
        int dx, dy;
        bool glides;
    };
    const int bound = 48;  // px
    for (const Case c :
         {Case{bound, 0, true}, Case{0, -bound, true}, Case{28, 38, true},
          Case{bound + 1, 0, false}, Case{0, -(bound + 1), false}, Case{36, 33, false}}) {
        // The others of the first projectile's owner and kind are far away.
        while (game->projectiles.size() > 1) game->projectiles.pop_back();
        game->view = game->viewCentredOn(game->mapWidth() / 2, game->mapHeight() / 2);
        table.begin(*game);
        // A jump also ends a glide under way.
        if (!c.glides) {
            correctShotBy(2, 0);
            correctViewBy(2, 0);
        }
        const Projectile& p = correctShotBy(float(c.dx), float(c.dy));
        const DrawOffset o = table.offset(p);
        correctViewBy(c.dx, c.dy);
        const DrawOffset v = table.viewOffset(*game);
        if (c.glides) {
            EXPECT_FLOAT_EQ(o.x, float(c.dx)) << c.dx << "," << c.dy;
            EXPECT_FLOAT_EQ(o.y, float(c.dy)) << c.dx << "," << c.dy;
            EXPECT_FLOAT_EQ(v.x, float(c.dx)) << c.dx << "," << c.dy;
            EXPECT_FLOAT_EQ(v.y, float(c.dy)) << c.dx << "," << c.dy;
        } else {
            EXPECT_TRUE(o.none()) << c.dx << "," << c.dy;
            EXPECT_TRUE(v.none()) << c.dx << "," << c.dy;
        }
    }
}

// Projectiles are matched to the nearest of the same owner, picture and
// cause: two shots side by side keep their own corrections, one of another
// owner or cause is new and simply appears, one that is gone leaves nothing.
TEST_F(WorldSmoothing, ProjectilesAreMatchedByOwnerKindAndNearestPlace) {
    while (game->projectiles.size() > 1) game->projectiles.pop_back();
    Projectile second = game->projectiles.front();
    second.x += 30;
    game->projectiles.push_back(second);
    table.capture(*game);
    game->projectiles[0].x -= 4;
    game->projectiles[1].x += 4;
    table.finish(*game);
    EXPECT_FLOAT_EQ(table.offset(game->projectiles[0]).x, 4);
    EXPECT_FLOAT_EQ(table.offset(game->projectiles[1]).x, -4);

    table.begin(*game);
    table.capture(*game);
    Soldier* otherOwner = nullptr;
    for (Soldier& s : game->soldiers)
        if (&s != game->projectiles[0].owner) otherOwner = &s;
    ASSERT_NE(otherOwner, nullptr);
    game->projectiles[0].x -= 3;
    game->projectiles[0].owner = otherOwner;
    game->projectiles[1].x -= 3;
    game->projectiles[1].cause = kCauseJetpack;
    table.finish(*game);
    EXPECT_TRUE(table.offset(game->projectiles[0]).none()) << "another owner's shot glided";
    EXPECT_TRUE(table.offset(game->projectiles[1]).none()) << "another kind glided";

    table.begin(*game);
    correctShotBy(5, 0);
    table.capture(*game);
    game->projectiles.pop_front();
    table.finish(*game);
    EXPECT_EQ(table.projectilesGliding(), 0u) << "a projectile gone left a glide";
}

// A gliding projectile is followed as the world flies it on: a frame later
// it is drawn with what is left of its glide.
TEST_F(WorldSmoothing, AGlidingProjectileIsFollowedInFlight) {
    Projectile& p = correctShotBy(6, 0);
    ASSERT_FLOAT_EQ(table.follow(p).x, 6);
    const float wasX = p.x, wasY = p.y;
    FrameRecord still;
    still.delta = kFrameMs;
    game->stepFrame(still, false);
    table.setDisplayTime(kAt + 16);
    int followed = 0;
    for (const Projectile& q : game->projectiles) {
        const DrawOffset o = table.follow(q);
        if (o.none()) continue;
        ++followed;
        EXPECT_NEAR(o.x, 6 * 0.84f, 1e-4);
        EXPECT_TRUE(q.x != wasX || q.y != wasY) << "the projectile did not fly";
    }
    EXPECT_EQ(followed, 1);
}

// Without a glide the view is given back exactly, even one outside the map;
// with one it moves by the rounded offset and stays inside the map. A
// respawn of the soldier the view follows jumps, and the CLASSIC picture
// shows the glided view.
TEST_F(WorldSmoothing, TheViewGlidesInsideTheMapAndJumpsAcrossARespawn) {
    const ViewRect outside{-7, -3, 793, 597};
    EXPECT_EQ(table.glidedView(*game, outside).left, -7);
    EXPECT_EQ(table.glidedView(*game, outside).top, -3);

    correctViewBy(21, -9);
    table.setDisplayTime(kAt + 50);  // half: 10.5 and -4.5 round away from 0
    const ViewRect v = game->usableView();
    const ViewRect g = table.glidedView(*game, v);
    EXPECT_EQ(g.left, v.left + 11);
    EXPECT_EQ(g.top, v.top - 5);
    EXPECT_EQ(g.right - g.left, 800);
    game->view = game->viewCentredOn(0, game->mapHeight() / 2);
    EXPECT_EQ(table.glidedView(*game, game->usableView()).left, 11);
    game->view = game->viewCentredOn(game->mapWidth(), game->mapHeight() / 2);
    EXPECT_EQ(table.glidedView(*game, game->usableView()).right, game->mapWidth())
        << "the glide left the map";

    game->view = game->viewCentredOn(game->mapWidth() / 2, game->mapHeight() / 2);
    table.setDisplayTime(kAt);
    Soldier* viewed = game->humans[0].soldier;
    ASSERT_NE(viewed, nullptr);
    table.capture(*game);
    game->view.left -= 5;
    game->view.right -= 5;
    viewed->spawnTime += 1;
    table.finish(*game);
    EXPECT_TRUE(table.viewOffset(*game).none()) << "a respawn glided";

    DrawSmoothing& program = drawSmoothing();
    program.begin(*game);
    program.setDisplayTime(kAt);
    const ViewRect before = presentedView(*game);
    program.capture(*game);
    game->view.left -= 12;
    game->view.right -= 12;
    program.finish(*game);
    EXPECT_EQ(presentedView(*game).left, before.left) << "the picture jumped with the view";
    EXPECT_EQ(gameDrawing().pointedView(*game, game->view).left, before.left)
        << "the pointer aims off the picture";
    program.setDisplayTime(kAt + DrawSmoothing::kGlideMs);
    EXPECT_EQ(presentedView(*game).left, before.left - 12);
    program.end(*game);
}

// MODERN's camera follows the glided view: on its first frame it stands
// exactly there (it cuts to its target), not on the world's view.
TEST_F(WorldSmoothing, TheModernCameraFollowsTheGlidedView) {
    g_look = kLookModern;
    DrawSmoothing& program = drawSmoothing();
    program.begin(*game);
    program.setDisplayTime(kAt);
    program.capture(*game);
    game->view.left -= 20;
    game->view.right -= 20;
    program.finish(*game);
    FrameRecord still;
    still.delta = kFrameMs;
    game->stepFrame(still, true);
    const ViewRect world = game->usableView();
    const ViewRect glided = program.glidedView(*game, world);
    ASSERT_NE(glided.left, world.left) << "no glide to follow";
    EXPECT_EQ(presentedView(*game).left, glided.left);
    EXPECT_EQ(presentedView(*game).top, glided.top);
    program.end(*game);
    g_look = kLookClassic;
}

// CLASSIC shows the glided view as the world's own is shown: what an
// earlier frame left on the canvas beside the world's view, where the glided
// one reaches, is cleared like the rest of the view.
TEST_F(WorldSmoothing, ClassicClearsTheGlidedViewBeyondTheWorlds) {
    Sprite* canvas = game->canvas();
    ASSERT_NE(canvas, nullptr);
    DrawSmoothing& program = drawSmoothing();
    // With the platform layer's copy and without it.
    for (const int layer : {-1, 1}) {
        SCOPED_TRACE(layer);
        scenePictureOf(*game).layerUse = layer;
        // The view follows player 1, here in the middle of the map.
        ASSERT_NE(game->player1, nullptr);
        game->player1->x = float(game->mapWidth() / 2);
        game->view = game->reachableView();
        program.begin(*game);
        program.setDisplayTime(kAt);
        program.capture(*game);
        game->view.left -= 30;
        game->view.right -= 30;
        program.finish(*game);
        const ViewRect world = game->reachableView();
        // A place in the strip with no platform near it (a platform's
        // picture would cover it anyway).
        const int x = world.right + 20;
        ASSERT_LT(x, game->mapWidth());
        int y = world.top + 40;
        auto bare = [&](int py) {
            for (int dx = -8; dx <= 8; dx += 4)
                for (int dy = -8; dy <= 8; dy += 4)
                    if (game->walkPlatformAt(x + dx, py + dy)) return false;
            return true;
        };
        while (y < world.bottom - 40 && !bare(y)) y += 8;
        ASSERT_TRUE(bare(y));
        canvas->fillRect(x - 4, y - 4, 8, 8, kBlack);
        ASSERT_EQ(canvas->getPixel(x, y), kBlack);
        FrameRecord still;
        still.delta = kFrameMs;
        game->stepFrame(still, true);
        ASSERT_EQ(game->usableView().right, world.right) << "the world's view moved";
        EXPECT_EQ(presentedView(*game).right, world.right + 30);
        EXPECT_EQ(canvas->getPixel(x, y), kWhite) << "an old picture shows in the glided view";
        program.end(*game);
    }
}

// A client guesses the other human wrong: when the host's frames come the
// world is put back and stepped again, its soldier stands elsewhere in the
// world (the host's world, bit for bit) and is drawn where it was, gliding
// to the new place. Whether the last step again is drawn or not.
TEST_F(Prediction, ACorrectedSoldierGlidesWhereItIsDrawn) {
    constexpr int kFrames = 900;
    runStraight(kFrames);
    for (const bool draw : {false, true}) {
        game = newGame();
        ASSERT_NE(game, nullptr);
        ClientPrediction p(*game, kOwnSlot, 0, nullptr);
        DrawSmoothing& table = drawSmoothing();
        uint32_t display = 1000;
        int at = 0;
        int glided = 0;
        while (at < kFrames - 8) {
            // Every pass far apart on the display: no glide is left from the last.
            display += 1000;
            table.setDisplayTime(display);
            const Soldier* other = game->humans[kOtherSlot].soldier;
            const bool hadOther = other != nullptr && p.aheadFrames() > 3;
            const int number = hadOther ? other->number : 0;
            const float wasX = hadOther ? other->x : 0, wasY = hadOther ? other->y : 0;
            const uint32_t spawned = hadOther ? other->spawnTime : 0;
            for (int k = 0; k < 3; ++k) p.confirm(hostFrame(at++), false);
            ASSERT_EQ(game->checksum(), straight[size_t(at - 1)]);
            p.settle(draw);
            other = game->humans[kOtherSlot].soldier;
            if (hadOther && other && other->number == number && other->spawnTime == spawned) {
                const float dx = wasX - other->x, dy = wasY - other->y;
                const DrawOffset o = table.offset(*other);
                if (dx * dx + dy * dy <= DrawSmoothing::kJumpPx * DrawSmoothing::kJumpPx) {
                    EXPECT_FLOAT_EQ(o.x, dx) << "frame " << at;
                    EXPECT_FLOAT_EQ(o.y, dy) << "frame " << at;
                    if (!o.none()) {
                        ++glided;
                        table.setDisplayTime(display + DrawSmoothing::kGlideMs / 2);
                        EXPECT_FLOAT_EQ(table.offset(*other).x, dx / 2);
                        table.setDisplayTime(display + DrawSmoothing::kGlideMs);
                        EXPECT_TRUE(table.offset(*other).none());
                        table.setDisplayTime(display);
                    }
                } else {
                    EXPECT_TRUE(o.none()) << "frame " << at;
                }
            }
            while (p.aheadFrames() < 6)
                p.predict(hostFrame(int(p.nextFrame())).input[kOwnSlot], false);
        }
        EXPECT_GT(glided, 5) << "no wrong guess was corrected";
        p.dropGuesses();
        EXPECT_EQ(game->checksum(), straight[size_t(at - 1)]) << "the drawing moved the world";
    }
    EXPECT_EQ(drawSmoothing().gliding(), 0u) << "the table outlived its prediction";
}

// The same for what else a correction moves: the client follows the other
// human's soldier (so the view moves with every wrong guess), and each
// projectile drawn off its place is drawn exactly where one of the same
// owner, picture and cause was before; the view is shown where it was.
TEST_F(Prediction, CorrectedProjectilesAndViewGlideWhereTheyAreDrawn) {
    constexpr int kFrames = 900;
    runStraight(kFrames);
    struct Seen {
        int owner;
        const Sprite* sprite;
        int32_t cause;
        float x, y;
    };
    for (const bool draw : {false, true}) {
        game = newGame();
        ASSERT_NE(game, nullptr);
        game->viewSlot = kOtherSlot;
        ClientPrediction p(*game, kOwnSlot, 0, nullptr);
        DrawSmoothing& table = drawSmoothing();
        uint32_t display = 1000;
        int at = 0;
        int shotsGlided = 0, viewGlided = 0;
        while (at < kFrames - 8) {
            display += 1000;
            table.setDisplayTime(display);
            std::vector<Seen> seen;
            for (const Projectile& q : game->projectiles)
                seen.push_back(Seen{q.owner ? q.owner->number : 0, q.sprite, q.cause, q.x, q.y});
            const ViewRect wasView = game->usableView(game->shownView());
            const Soldier* viewed = game->viewedSoldier();
            const int viewedNumber = viewed ? viewed->number : 0;
            const uint32_t viewedSpawn = viewed ? viewed->spawnTime : 0;
            const bool guessed = p.aheadFrames() > 3;
            for (int k = 0; k < 3; ++k) p.confirm(hostFrame(at++), false);
            p.settle(draw);
            for (const Projectile& q : game->projectiles) {
                const DrawOffset o = table.offset(q);
                if (o.none()) continue;
                ++shotsGlided;
                EXPECT_LE(o.x * o.x + o.y * o.y, DrawSmoothing::kJumpPx * DrawSmoothing::kJumpPx);
                bool found = false;
                for (const Seen& w : seen)
                    found = found ||
                            (w.owner == (q.owner ? q.owner->number : 0) && w.sprite == q.sprite &&
                             w.cause == q.cause && w.x == q.x + o.x && w.y == q.y + o.y);
                EXPECT_TRUE(found) << "frame " << at << ": drawn where no such shot was";
            }
            viewed = game->viewedSoldier();
            const ViewRect nowView = game->usableView(game->shownView());
            const int dx = wasView.left - nowView.left, dy = wasView.top - nowView.top;
            const DrawOffset v = table.viewOffset(*game);
            if (guessed && viewed && viewed->number == viewedNumber &&
                viewed->spawnTime == viewedSpawn &&
                dx * dx + dy * dy <= int(DrawSmoothing::kJumpPx * DrawSmoothing::kJumpPx)) {
                EXPECT_FLOAT_EQ(v.x, float(dx)) << "frame " << at;
                EXPECT_FLOAT_EQ(v.y, float(dy)) << "frame " << at;
                if (!v.none()) {
                    ++viewGlided;
                    EXPECT_EQ(presentedView(*game).left, wasView.left) << "frame " << at;
                    EXPECT_EQ(presentedView(*game).top, wasView.top) << "frame " << at;
                }
            } else if (guessed) {
                EXPECT_TRUE(v.none()) << "frame " << at;
            }
            while (p.aheadFrames() < 6)
                p.predict(hostFrame(int(p.nextFrame())).input[kOwnSlot], false);
        }
        EXPECT_GT(shotsGlided, 5) << "no projectile was corrected";
        EXPECT_GT(viewGlided, 5) << "the view was never corrected";
        p.dropGuesses();
        EXPECT_EQ(game->checksum(), straight[size_t(at - 1)]) << "the drawing moved the world";
    }
    EXPECT_EQ(drawSmoothing().projectilesGliding(), 0u) << "the table outlived its prediction";
    EXPECT_EQ(drawSmoothing().viewOffset(*game).x, 0);
}

}  // namespace
