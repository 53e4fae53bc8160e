// The MODERN look's soldiers, effects and camera: the painter's mixing and
// dither, the poses and the run cycle, the effect pool's bounds, the eased
// and shaken camera, and in a running match the hit flash, muzzle flashes
// and the light of explosions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "game/game.h"
#include "gfx/sprite.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "presentation/look_paint.h"
#include "presentation/modern_actors.h"
#include "presentation/modern_effects.h"
#include "presentation/modern_text.h"
#include "presentation/view_hud.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "weapons/impacts.h"

namespace {

constexpr uint32_t kFrameMs = 16;

void passes(int n) {
    for (int i = 0; i < n; ++i) {
        headless::advanceClock(kFrameMs);
        runPass();
    }
}

uint8_t red(ColourRef c) { return uint8_t(c & 0xFF); }

// A program at the given depth with a Sprite to paint on, black.
class PainterTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(startHeadless(GetParam() == 32 ? 1 : 0, 1));
        canvas = std::make_unique<Sprite>(theApp().display(), 64, 64);
        ASSERT_FALSE(canvas->empty());
        canvas->fill(kBlack);
    }
    void TearDown() override {
        canvas.reset();
        shutdownProgram();
    }
    int countOf(const Rect& r, ColourRef c) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += canvas->getPixel(x, y) == c;
        return n;
    }
    std::unique_ptr<Sprite> canvas;
};

// At 32 bits half strength is half way; at 16 bits it is half of the
// pixels of every 4x4 block in the colour itself, the rest untouched.
TEST_P(PainterTest, HalfStrengthMixesOrDithersHalf) {
    {
        look::Painter paint(*canvas, Rect{0, 0, 64, 64});
        ASSERT_TRUE(paint.ok());
        EXPECT_EQ(paint.mixes(), GetParam() == 32);
        paint.blend(Rect{0, 0, 8, 8}, kWhite, 128);
    }
    if (GetParam() == 32) {
        EXPECT_EQ(countOf(Rect{0, 0, 8, 8}, makeColour(127, 127, 127)), 64);
    } else {
        for (int by = 0; by < 8; by += 4)
            for (int bx = 0; bx < 8; bx += 4)
                EXPECT_EQ(countOf(Rect{bx, by, bx + 4, by + 4}, kWhite), 8) << bx << "," << by;
        EXPECT_EQ(countOf(Rect{0, 0, 8, 8}, kBlack), 32);
    }
    EXPECT_EQ(countOf(Rect{8, 0, 64, 64}, kBlack), 56 * 64) << "outside the rectangle";
}

// Nothing is painted beyond the clip, however large the shape.
TEST_P(PainterTest, NothingBeyondTheClip) {
    {
        look::Painter paint(*canvas, Rect{10, 10, 20, 20});
        paint.fill(Rect{0, 0, 64, 64}, kWhite);
        paint.disc(15, 15, 40, kWhite, look::kOpaque);
        paint.glow(15, 15, 40, kWhite, look::kOpaque, true);
        paint.line(0, 0, 63, 63, 3, kWhite, look::kOpaque);
    }
    EXPECT_EQ(countOf(Rect{10, 10, 20, 20}, kWhite), 100);
    EXPECT_EQ(countOf(Rect{0, 0, 64, 64}, kWhite), 100);
}

// A glow is full at its centre, and nothing at its radius or beyond.
TEST_P(PainterTest, AGlowFadesToItsRim) {
    {
        look::Painter paint(*canvas, Rect{0, 0, 64, 64});
        paint.glow(32, 32, 10, kWhite, look::kOpaque, false);
    }
    EXPECT_EQ(canvas->getPixel(32, 32), kWhite);
    EXPECT_EQ(canvas->getPixel(42, 32), kBlack);
    EXPECT_EQ(canvas->getPixel(32, 22), kBlack);
    if (GetParam() == 32) {
        EXPECT_GT(red(canvas->getPixel(41, 32)), 0);
        EXPECT_LT(red(canvas->getPixel(38, 32)), red(canvas->getPixel(34, 32)));
    }
}

// A label is the glyphs in the team's label colour ringed by the outline,
// one pixel outside where the font would draw; a label partly off the
// canvas keeps the part that is on it, pixel for pixel, whichever edge.
TEST_P(PainterTest, ALabelIsRingedAndCutAtTheCanvasEdges) {
    const BitmapFont& font = theApp().lightFont();
    const std::string text = "CADET";
    const int w = int(text.size()) * font.advance() + 2, h = font.glyphHeight() + 2;
    look::drawLabel(*canvas, font, 1, text, 1, 1);
    Sprite probe(theApp().display(), 1, 1);
    probe.setPixel(0, 0, look::kLabelColour[1]);
    const ColourRef fill = probe.getPixel(0, 0);
    probe.setPixel(0, 0, look::kTextOutline);
    const ColourRef outline = probe.getPixel(0, 0);
    const int inked = countOf(Rect{0, 0, w, h}, fill);
    EXPECT_GT(inked, 40);
    EXPECT_GT(countOf(Rect{0, 0, w, h}, outline), inked) << "an outline all round";
    EXPECT_EQ(countOf(Rect{0, 0, w, 1}, fill), 0) << "the outline's row above the glyphs";
    EXPECT_EQ(countOf(Rect{0, 0, 64, 64}, kBlack),
              64 * 64 - countOf(Rect{0, 0, w, h}, fill) - countOf(Rect{0, 0, w, h}, outline))
        << "nothing beyond the label";
    // The same label moved past each edge by d pixels: what is left on the
    // canvas is the first one's pixels, moved.
    std::vector<ColourRef> whole;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) whole.push_back(canvas->getPixel(x, y));
    const int right = 64 - w + 1, bottom = 64 - h + 1;
    struct Shift {
        int dx, dy;
    };
    for (const Shift& d : {Shift{-1, 0}, Shift{0, -1}, Shift{-5, -3}, Shift{1, 0}, Shift{0, 1},
                           Shift{6, 4}, Shift{-w + 5, 0}}) {
        SCOPED_TRACE(std::to_string(d.dx) + "," + std::to_string(d.dy));
        const int x0 = (d.dx <= 0 ? 1 : right) + d.dx, y0 = (d.dy <= 0 ? 1 : bottom) + d.dy;
        canvas->fill(kBlack);
        look::drawLabel(*canvas, font, 1, text, x0, y0);
        int mismatched = 0, shown = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int lx = x - (x0 - 1), ly = y - (y0 - 1);
                const bool on = lx >= 0 && ly >= 0 && lx < w && ly < h;
                const ColourRef want = on ? whole[size_t(ly) * size_t(w) + size_t(lx)] : kBlack;
                mismatched += canvas->getPixel(x, y) != want;
                shown += on && want != kBlack;
            }
        EXPECT_EQ(mismatched, 0);
        EXPECT_GT(shown, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PainterTest, ::testing::Values(16, 32));

// Light adds and stops at full (32 bits: 16 bits do not mix).
TEST(PainterLight, LightAddsUpToFull) {
    ASSERT_TRUE(startHeadless(1, 1));
    {
        Sprite canvas(theApp().display(), 8, 8);
        ASSERT_FALSE(canvas.empty());
        canvas.fill(kBlack);
        {
            look::Painter paint(canvas, Rect{0, 0, 8, 8});
            ASSERT_TRUE(paint.mixes());
            paint.fill(Rect{0, 0, 4, 4}, makeColour(200, 100, 0));
            paint.add(Rect{0, 0, 4, 4}, makeColour(100, 100, 0), look::kOpaque);
            paint.add(Rect{0, 0, 2, 4}, makeColour(100, 100, 0), look::kOpaque);
        }
        EXPECT_EQ(canvas.getPixel(3, 0), makeColour(255, 200, 0));
        EXPECT_EQ(canvas.getPixel(0, 0), makeColour(255, 255, 0));
        EXPECT_EQ(canvas.getPixel(4, 0), kBlack);
    }
    shutdownProgram();
}

// alpha/16 of a 4x4 block is written, on each side of every step.
TEST(LookDither, WritesAlphaSixteenthsOfABlock) {
    for (int k = 0; k <= 16; ++k) {
        for (int alpha : {k * 16, k * 16 - 1, k * 16 + 1}) {
            if (alpha < 0) continue;
            int written = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) written += look::ditherWrites(x + 8, y + 4, alpha);
            const int expected = std::min(16, alpha >= 256 ? 16 : alpha * 16 / 256);
            EXPECT_EQ(written, expected) << alpha;
        }
    }
}

struct PoseCase {
    bool airborne;
    float vy;
    bool running, jetFiring;
    look::Pose pose;
};

TEST(LookSoldier, ThePoseFollowsTheSoldiersMotion) {
    for (const PoseCase& c : {PoseCase{false, 0, false, false, look::Pose::Stand},
                              PoseCase{false, 0, true, false, look::Pose::Run},
                              PoseCase{true, -0.2f, true, false, look::Pose::Jump},
                              PoseCase{true, -0.0001f, false, false, look::Pose::Jump},
                              PoseCase{true, 0, false, false, look::Pose::Fall},
                              PoseCase{true, 0.3f, true, false, look::Pose::Fall},
                              PoseCase{true, 0.3f, false, true, look::Pose::Fly},
                              PoseCase{false, 0, true, true, look::Pose::Fly}}) {
        Soldier s(nullptr);
        s.airborne = c.airborne;
        s.vy = c.vy;
        s.running = c.running;
        s.jetFiring = c.jetFiring;
        EXPECT_EQ(look::poseOf(s), c.pose)
            << c.airborne << " " << c.vy << " " << c.running << " " << c.jetFiring;
    }
}

// One step per kRunStepPx run, the cycle's length on, and the other way
// for a soldier facing left.
TEST(LookSoldier, TheRunCycleGoesByTheDistanceRun) {
    const float step = float(look::kRunStepPx);
    const float cycle = step * float(look::kRunSteps);
    struct Case {
        int facing;
        float x;
        int phase;
    } cases[] = {{1, 0, 0},
                 {1, step - 0.01f, 0},
                 {1, step, 1},
                 {1, cycle - 0.01f, look::kRunSteps - 1},
                 {1, cycle, 0},
                 {1, 1000 * cycle + step * 3, 3},
                 {0, 0, 0},
                 {0, -step, 1},
                 {0, -step + 0.01f, 0},
                 {0, step, look::kRunSteps - 1},
                 {0, 0.01f, look::kRunSteps - 1}};
    for (const Case& c : cases) {
        Soldier s(nullptr);
        s.facing = c.facing;
        s.x = c.x;
        EXPECT_EQ(look::runPhase(s), c.phase) << c.facing << " at " << c.x;
    }
}

TEST(LookSoldier, TeamColoursOnlyWithTeamColours) {
    freshProgram();
    Soldier s(nullptr);
    for (int team : {0, 1, 2}) {
        s.team = team;
        g_teamColours = 0;
        EXPECT_EQ(look::uniformOf(s), look::kKhaki) << team;
        g_teamColours = 1;
        const ColourRef expected = team == 1   ? look::kBlueUniform
                                   : team == 2 ? look::kRedUniform
                                               : look::kKhaki;
        EXPECT_EQ(look::uniformOf(s), expected) << team;
    }
    freshProgram();
}

TEST(LookEffects, ThePoolKeepsTheNewestUpToItsSize) {
    look::EffectPool pool;
    for (size_t i = 0; i < look::kMaxParticles + 5; ++i) {
        look::Particle p;
        p.x = float(i);
        p.life = 100;
        pool.add(p);
        ASSERT_EQ(pool.size(), std::min(i + 1, look::kMaxParticles));
    }
    EXPECT_EQ(pool[0].x, 5.0f) << "the oldest five replaced";
    EXPECT_EQ(pool[look::kMaxParticles - 1].x, float(look::kMaxParticles + 4));
}

// A particle lives `life` ms: still there one ms before, gone at it.
TEST(LookEffects, AParticleGoesAtTheEndOfItsLife) {
    look::EffectPool pool;
    look::Particle p;
    p.born = 1000;
    p.life = 100;
    p.vx = 0.5f;
    p.kind = look::Effect::Flash;
    pool.add(p);
    p.life = 50;
    pool.add(p);
    pool.step(1049, 49);
    ASSERT_EQ(pool.size(), 2u);
    EXPECT_FLOAT_EQ(pool[0].x, 24.5f);
    pool.step(1050, 1);
    ASSERT_EQ(pool.size(), 1u);
    pool.step(1099, 49);
    EXPECT_EQ(pool.size(), 1u);
    pool.step(1100, 1);
    EXPECT_EQ(pool.size(), 0u);
}

// A MODERN match on LONG HAUL (larger than the view), without bots.
class LookMatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startHeadless(1, 7));
        g_look = kLookModern;
        g_ai = 0;
        theApp().loadMap("Data\\Maps\\LONG HAUL.MAP", false);
        game = theApp().game();
        ASSERT_NE(game, nullptr);
        for (int i = 0; i < 300 && !game->player1; ++i) passes(1);
        ASSERT_NE(game->player1, nullptr) << "player 1 never spawned";
        passes(30);
    }
    void TearDown() override { shutdownProgram(); }
    ViewRect at(int left, int top) const { return ViewRect{left, top, left + 800, top + 600}; }
    Game* game = nullptr;
};

// The camera eases towards the view, never further behind than its slack,
// and cuts to a view beyond the cut distance.
TEST_F(LookMatch, TheCameraEasesWithinItsSlackAndCutsFarJumps) {
    look::Stage& stage = look::stageFor(*game);
    game->core.frameDelta = kFrameMs;
    const int x0 = 100, y0 = 50;
    stage.cameraSet = false;
    ViewRect v = look::easeCamera(stage, *game, at(x0, y0));
    EXPECT_EQ(v.left, x0) << "the first frame shows the view itself";
    // A small move: part of the way in one frame, all of it in time.
    v = look::easeCamera(stage, *game, at(x0 + 40, y0 + 20));
    EXPECT_GT(v.left, x0);
    EXPECT_LT(v.left, x0 + 40);
    EXPECT_GT(v.top, y0);
    EXPECT_LT(v.top, y0 + 20);
    for (int i = 0; i < 60; ++i) v = look::easeCamera(stage, *game, at(x0 + 40, y0 + 20));
    EXPECT_EQ(v.left, x0 + 40);
    EXPECT_EQ(v.top, y0 + 20);
    // Up to the cut distance the camera eases, held within its slack; one
    // pixel more and it cuts.
    struct Jump {
        int dx, dy;
        bool cut;
    };
    for (const Jump& j :
         {Jump{look::kCameraCutDistance, 0, false}, Jump{look::kCameraCutDistance + 1, 0, true},
          Jump{0, look::kCameraCutDistance, false}, Jump{0, look::kCameraCutDistance + 1, true},
          Jump{400, 0, false}}) {
        SCOPED_TRACE(std::to_string(j.dx) + "," + std::to_string(j.dy));
        stage.cameraSet = false;
        look::easeCamera(stage, *game, at(x0, y0));
        v = look::easeCamera(stage, *game, at(x0 + j.dx, y0 + j.dy));
        if (j.cut) {
            EXPECT_EQ(v.left, x0 + j.dx);
            EXPECT_EQ(v.top, y0 + j.dy);
        } else {
            EXPECT_EQ(v.left, j.dx == 0 ? x0 : x0 + j.dx - look::kCameraSlackX);
            EXPECT_EQ(v.top, j.dy == 0 ? y0 : y0 + j.dy - look::kCameraSlackY);
        }
    }
    // Always a whole view inside the map.
    stage.cameraSet = false;
    v = look::easeCamera(stage, *game, at(-50, -50));
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.top, 0);
    EXPECT_EQ(v.right - v.left, 800);
}

// In play the soldier stays on the screen the camera shows, and the
// picture shown is the camera's.
TEST_F(LookMatch, PlayerOneStaysOnTheScreenWhileTheCameraFollows) {
    headless::holdKey(platform::VK_RIGHT);
    int moved = 0;
    for (int i = 0; i < 120; ++i) {
        passes(1);
        const Soldier* s = game->player1;
        if (!s) continue;
        const ViewRect v = presentedView(*game);
        const ViewRect w = game->shownView();
        EXPECT_LE(std::abs(v.left - w.left), look::kCameraSlackX) << i;
        EXPECT_LE(std::abs(v.top - w.top), look::kCameraSlackY) << i;
        EXPECT_GE(s->left(), float(v.left)) << i;
        EXPECT_LE(s->right(), float(v.right)) << i;
        EXPECT_GE(s->top() - Soldier::kHeadBandHeight, float(v.top)) << i;
        EXPECT_LE(s->bottom(), float(v.bottom)) << i;
        moved += v.left != w.left;
    }
    headless::releaseAllKeys();
    EXPECT_GT(moved, 10) << "the camera eased behind the running soldier";
}

// A soldier that loses health shows white for the flash's time, then its
// colours again.
TEST_F(LookMatch, AHitFlashesTheSoldierWhite) {
    Soldier* s = game->player1;
    s->hasArmour = false;
    auto brightPixels = [&]() {
        const ViewRect v = presentedView(*game);
        const int cx = int(s->x) - v.left, top = int(s->top()) - v.top;
        int n = 0;
        for (int y = top - 9; y < top + 16; ++y)
            for (int x = cx - 6; x <= cx + 6; ++x) {
                const uint32_t p = headless::presentedPixel(x, y);
                n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 185;
            }
        return n;
    };
    passes(2);
    EXPECT_LT(brightPixels(), 8) << "before the hit";
    s->health -= 1;
    passes(1);
    EXPECT_GT(brightPixels(), 60) << "the frame of the hit";
    // Still white one frame short of the flash's time, not after it.
    const int frames = int(look::kHitFlashMs / kFrameMs);
    passes(frames - 1);
    EXPECT_GT(brightPixels(), 60) << "within the flash";
    passes(2);
    EXPECT_LT(brightPixels(), 8) << "after the flash";
}

int particlesOf(look::Effect kind) {
    const look::Stage& stage = look::stageFor(*theApp().game());
    int n = 0;
    for (size_t i = 0; i < stage.effects.size(); ++i) n += stage.effects[i].kind == kind;
    return n;
}

// A shot leaves a muzzle flash at the barrel, only in the frame it first
// shows.
TEST_F(LookMatch, AShotGivesOneMuzzleFlashAtTheBarrel) {
    EXPECT_EQ(particlesOf(look::Effect::Flash), 0);
    const size_t before = game->projectiles.size();
    game->player1->fire();
    ASSERT_EQ(game->projectiles.size(), before + 1);
    passes(1);
    ASSERT_EQ(particlesOf(look::Effect::Flash), 1);
    const look::Stage& stage = look::stageFor(*game);
    const look::Particle* flash = nullptr;
    for (size_t i = 0; i < stage.effects.size(); ++i)
        if (stage.effects[i].kind == look::Effect::Flash) flash = &stage.effects[i];
    ASSERT_NE(flash, nullptr);
    EXPECT_NEAR(flash->x, game->player1->x, 12);
    EXPECT_NEAR(flash->y, game->player1->y, 12);
    passes(1);
    EXPECT_LE(particlesOf(look::Effect::Flash), 1) << "no second flash of the same shot";
}

// An explosion lights the scene; with SHAKE on, one near the camera shakes
// it for a while, and with SHAKE off never.
TEST_F(LookMatch, AnExplosionGivesLightAndShakesOnlyWithShake) {
    for (int shake : {0, 1}) {
        SCOPED_TRACE(shake);
        g_shake = shake;
        passes(40);
        ASSERT_NE(game->player1, nullptr);
        game->player1->health = 1000;  // the blast must not end the match's view
        const int lights = particlesOf(look::Effect::Light);
        Projectile grenade;
        grenade.x = game->player1->x;
        grenade.y = game->player1->y - 40;
        grenade.game = game;
        grenadeExplosion(&grenade, game);
        int shaken = 0, most = 0;
        for (int i = 0; i < 30; ++i) {
            passes(1);
            if (i == 0) {
                EXPECT_EQ(particlesOf(look::Effect::Light), lights + 1);
            }
            // The camera as shown against where its ease alone put it.
            const ViewRect shown = presentedView(*game);
            const look::Stage& stage = look::stageFor(*game);
            const ViewRect eased = game->usableView(
                at(int(std::lround(stage.cameraX)), int(std::lround(stage.cameraY))));
            const int dx = std::abs(shown.left - eased.left);
            const int dy = std::abs(shown.top - eased.top);
            shaken += dx + dy > 0;
            most = std::max({most, dx, dy});
        }
        if (shake == 0) {
            EXPECT_EQ(shaken, 0);
        } else {
            EXPECT_GT(shaken, 3);
            EXPECT_LE(most, int(look::kShakeMostPx) + 1);
        }
    }
    g_shake = 0;
}

}  // namespace

namespace {

// Pixels of a presented rectangle that look like the colour (32 bits: exact).
int presentedCount(const Rect& r, ColourRef c) {
    const uint32_t rgb = (uint32_t(c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += headless::presentedPixel(x, y) == rgb;
    return n;
}

// A soldier's rank stands over it in the team's label colour, outlined, in
// the MODERN look; the classic team font's colour is not used.
TEST_F(LookMatch, RankLabelsAreOutlinedInTheTeamsLabelColour) {
    const Soldier& s = *game->player1;
    ASSERT_TRUE(s.team == 1 || s.team == 2);
    passes(1);
    const ViewRect v = presentedView(*game);
    const std::string rank = s.rankLabel();
    const int x = int(s.x - float(rank.size() * 4)) - v.left;
    const int y = int(s.top() - 22) - v.top;
    const Rect box{x - 1, y - 1, x + int(rank.size()) * 8 + 1, y + 10};
    const int fill = presentedCount(box, look::kLabelColour[s.team]);
    EXPECT_GT(fill, 20);
    EXPECT_GT(presentedCount(box, look::kTextOutline), fill);
    EXPECT_EQ(presentedCount(box, s.team == 1 ? 0xFF0000 : 0x0000FF), 0);
}

// A message stands in the middle in the outlined font at twice the
// glyphs' size: its fill and outline inside its width, none beyond.
TEST_F(LookMatch, MessagesStandOutlinedInTheMiddle) {
    const std::string text = "YOU GOT THE UZI";
    game->showMessage(text, 2000);
    passes(1);
    const int w = look::outlinedWidth(game->messageFont, text);
    const int h = look::outlinedHeight(game->messageFont);
    EXPECT_EQ(w, int(text.size()) * game->messageFont.advance() * 2 + 2 * look::kTextMargin);
    int top = -1;
    for (int y = 250; y < 350 && top < 0; ++y)
        if (presentedCount(Rect{400 - w / 2, y, 400 + w / 2, y + 1}, look::kTextOutline) > 0)
            top = y;
    ASSERT_GE(top, 0) << "no outline near the middle";
    const Rect box{400 - w / 2, top, 400 - w / 2 + w, top + h};
    const int fill = presentedCount(box, look::kTextFill) + presentedCount(box, look::kTextWarm);
    const int outline = presentedCount(box, look::kTextOutline);
    EXPECT_GT(fill, 300);
    EXPECT_GT(outline, fill / 2) << "an outline all round the glyphs";
    for (const Rect& beyond : {Rect{box.left - 12, box.top, box.left, box.bottom},
                               Rect{box.right, box.top, box.right + 12, box.bottom}})
        EXPECT_EQ(presentedCount(beyond, look::kTextFill), 0) << beyond.left;
    // Once the message's time is over, the text is gone.
    passes(2000 / int(kFrameMs) + 2);
    EXPECT_EQ(presentedCount(box, look::kTextFill), 0);
}

}  // namespace
