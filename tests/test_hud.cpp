// The view placement, the HUD and the message, read from presented frames;
// and what a soldier draws above itself, read from the map canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "console/console.h"
#include "game/game.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "presentation/picture_options.h"
#include "presentation/soldier_draw.h"
#include "presentation/view_hud.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "weapons/weapon.h"

namespace {

// The view is 800 by 600. Half of that is taken off the given point, and the result is then pushed
// back inside the map. For 100,900 on the 1600x1200 map, left comes to -300 and becomes 0, while
// top comes to 600 and may stay, as bottom 1200 just fits.
TEST(CentreView, ClampsToTheMap) {
    freshProgram();
    struct Case {
        int32_t mapW, mapH, x, y;
        ViewRect view;
    } cases[] = {
        {1600, 1200, 100, 900, {0, 600, 800, 1200}},
        {1600, 1200, 1500, 50, {800, 0, 1600, 600}},
        {1600, 1200, 800, 600, {400, 300, 1200, 900}},
        {1600, 1200, -50, 5000, {0, 600, 800, 1200}},
        {800, 600, 0, 0, {0, 0, 800, 600}},
        {800, 600, 400, 300, {0, 0, 800, 600}},
        {800, 600, 790, 590, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapW << "x" << c.mapH << " at " << c.x << "," << c.y);
        Game game(0, false, platform::clockMs());
        game.setMapSize(c.mapW, c.mapH);
        game.centreView(c.x, c.y);
        EXPECT_EQ(game.view.left, c.view.left);
        EXPECT_EQ(game.view.top, c.view.top);
        EXPECT_EQ(game.view.right, c.view.right);
        EXPECT_EQ(game.view.bottom, c.view.bottom);
    }
}

// 900.9 and 700.7 are cut to 900 and 700 before 400 and 300 come off. Rounding would give 501 and
// 401, so both fractions lie above one half.
TEST(CentreView, SoldierCentresOnItsTruncatedPosition) {
    freshProgram();
    Game game(0, false, platform::clockMs());
    game.setMapSize(1600, 1200);
    Soldier s(&game);
    s.x = 900.9f;
    s.y = 700.7f;
    s.centreView();
    EXPECT_EQ(game.view.left, 500);
    EXPECT_EQ(game.view.top, 400);
}

// A started program with a Game of its own; frames are compared with the
// same texts and pictures drawn where they belong.
class HudTest : public ::testing::Test {
protected:
    // makeGame comes last because the game is built from platform::clockMs(), after the clock has
    // been set. A failed ASSERT here makes gtest skip the test body, so tests may use display
    // without checking it.
    void SetUp() override {
        startHeadlessProgram();
        setWorldClock(game.get(), 50000);
        display = theApp().display();
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(display->isReady());
        makeGame(false);
    }

    void makeGame(bool twoPlayer) {
        // The old game goes first, so that the two do not overlap. Soldier references taken from
        // it die with it, which is why a two-player test calls makeGame(true) before addPlayer.
        game.reset();
        game = std::make_unique<Game>(0, twoPlayer, platform::clockMs());
        game->setMapSize(800, 600);
    }

    Soldier& addPlayer(int which) {
        game->soldiers.emplace_front(game.get());
        Soldier& s = game->soldiers.front();
        s.team = which;
        (which == 1 ? game->player1 : game->player2) = &s;
        return s;
    }

    const BitmapFont& consoleFont() { return theApp().console()->font(); }

    // The pixels of a rectangle of the frame that `draw` makes on a white screen.
    std::vector<uint32_t> frame(const std::function<void()>& draw, int x, int y, int w, int h) {
        display->draw(game->blankView, 0, 0, false);
        draw();
        display->present();
        std::vector<uint32_t> pixels;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) pixels.push_back(headless::presentedPixel(i, j));
        return pixels;
    }

    // Every pixel is the blank screen's white (as the pixel format keeps it).
    bool blank(const std::vector<uint32_t>& pixels) {
        // White is read back through a frame of its own. That presents a new picture, but the
        // argument is already a copy and does not change.
        const uint32_t white = frame([] {}, 0, 0, 1, 1)[0];
        for (uint32_t p : pixels)
            if (p != white) return false;
        return true;
    }

    // The HUD's pixels around a text line equal the text drawn there alone.
    void expectText(const BitmapFont& font, const char* text, int x, int y) {
        SCOPED_TRACE(text);
        const int w = int(std::strlen(text)) * 8 + 8, h = 13;
        const auto expected =
            frame([&] { font.drawTextOnDisplay(text, display, x, y); }, x - 4, y - 2, w, h);
        // Without this a font that draws nothing would match a HUD that draws nothing. As an
        // ASSERT it leaves this helper, not the calling test.
        ASSERT_FALSE(blank(expected)) << "the font drew nothing";
        EXPECT_EQ(frame([&] { drawHud(*game); }, x - 4, y - 2, w, h), expected);
    }

    void expectNothingAt(int x, int y, int w) {
        EXPECT_TRUE(blank(frame([&] { drawHud(*game); }, x, y, w, 9)));
    }

    Display* display = nullptr;
    std::unique_ptr<Game> game;
};

TEST_F(HudTest, OnePlayerReadouts) {
    Soldier& s = addPlayer(1);
    // Health is shown as a share of 20: 7 points are 35%.
    s.health = 7;
    expectText(consoleFont(), "HEALTH: 35%", 20, 585);
    expectNothingAt(20, 570, 120);  // no armour
    expectNothingAt(20, 555, 120);  // no jetpack

    s.hasArmour = true;
    // Armour is a share of 40: 13 points are 32.5%, and the half is cut off.
    s.armourPoints = 13;
    s.hasJetpack = true;
    // Fuel is cut to a whole number, so 12.9 reads 12 and not 13.
    s.jetFuel = 12.9f;
    expectText(consoleFont(), "ARMOUR: 32%", 20, 570);
    expectText(consoleFont(), "JET FUEL: 12", 20, 555);
    expectNothingAt(5, 23, 220);  // no frag row with one player
}

TEST_F(HudTest, ScoresInTheTeamFonts) {
    // teamScores is indexed by team number. The limit behind the slash comes from the settings,
    // and neither line needs a soldier in the game.
    game->teamScores[1] = 3;
    game->teamScores[2] = 11;
    game->core.settings.values[kSettingFragLimit] = 20;
    expectText(game->teamFont(1), "SCORE: 3/20", 5, 5);
    expectText(game->teamFont(2), "SCORE: 11/20", 5, 16);
}

TEST_F(HudTest, OnePlayerAmmunitionPictures) {
    Soldier& s = addPlayer(1);
    s.giveWeapon(kSniperRifle);
    s.selectWeapon(kSniperRifle);
    // This must be the number given to drawAmmo below, as the HUD draws the pictures for the
    // rounds in this slot.
    s.slots[kSniperRifle].ammo = 12;
    Weapon* rifle = game->weapon(kSniperRifle);
    const auto expected = frame([&] { drawAmmo(*rifle, 12); }, 600, 560, 200, 40);
    ASSERT_FALSE(blank(expected));
    EXPECT_EQ(frame([&] { drawHud(*game); }, 600, 560, 200, 40), expected);
}

TEST_F(HudTest, NoPlayerReadoutsWithoutASoldierOrWhileEditing) {
    // player1 is still null here, so drawHud has to cope without a soldier. The second check adds
    // one, which leaves editMode as the reason for the empty line.
    expectNothingAt(20, 585, 120);
    addPlayer(1);
    game->editMode = 1;
    expectNothingAt(20, 585, 120);
}

TEST_F(HudTest, TwoPlayerReadouts) {
    makeGame(true);
    Soldier& p1 = addPlayer(1);
    Soldier& p2 = addPlayer(2);
    p1.health = 7;
    p2.health = 20;
    p2.hasArmour = true;  // two players show no armour
    p2.hasJetpack = true;
    p2.jetFuel = 500.5f;
    p2.giveWeapon(kUzi);
    p2.selectWeapon(kUzi);
    p2.slots[kUzi].ammo = 42;
    expectText(consoleFont(), "HEALTH: 35%", 20, 585);
    expectText(consoleFont(), "AMMO: 0", 20, 555);
    expectText(consoleFont(), "HEALTH: 100%", 650, 585);
    expectText(consoleFont(), "JET FUEL: 500", 650, 570);
    expectText(consoleFont(), "AMMO: 42", 650, 555);
    // Without a jetpack the fuel row stays empty, and AMMO keeps its place at 555 instead of
    // moving down into the gap.
    expectNothingAt(20, 570, 120);

    // Player 2's corner holds its three lines and nothing else: no armour, no
    // ammunition pictures.
    const auto corner = [&](const std::function<void()>& draw) {
        return frame(draw, 600, 540, 200, 60);
    };
    EXPECT_EQ(corner([&] { drawHud(*game); }), corner([&] {
                  consoleFont().drawTextOnDisplay("HEALTH: 100%", display, 650, 585);
                  consoleFont().drawTextOnDisplay("JET FUEL: 500", display, 650, 570);
                  consoleFont().drawTextOnDisplay("AMMO: 42", display, 650, 555);
              }));
}

TEST_F(HudTest, FragRowsShowTheFragsOutOfTheLimit) {
    makeGame(true);
    Soldier& p1 = addPlayer(1);
    Soldier& p2 = addPlayer(2);
    // Three frags give player 1 the frag picture for icons 0 to 2 and frag2B for 3 to 11; twelve
    // give player 2 a full row. The test does not set the limit and relies on 12 being in force.
    p1.frags = 3;
    p2.frags = 12;
    const int w = assets::frag->width(), h = assets::frag->height();
    // With a zero width the compared frames would be empty lists, and the checks below would pass
    // without looking at a pixel.
    ASSERT_GT(w, 0);
    for (Soldier* s : {&p1, &p2}) {
        const int rowY = s == &p1 ? 5 : 23;
        SCOPED_TRACE(rowY);
        for (int i = 0; i <= 12; ++i) {
            const int x = 5 + 17 * i;
            const auto drawn = frame([&] { drawFragIcons(*s); }, x, rowY, w, h);
            if (i == 12) {
                EXPECT_TRUE(blank(drawn)) << "icon beyond the limit";
                continue;
            }
            const Sprite* icon = i < s->frags ? assets::frag : assets::frag2B;
            EXPECT_EQ(drawn, frame([&] { display->draw(icon, x, rowY, true); }, x, rowY, w, h))
                << "icon " << i;
        }
    }
}

TEST_F(HudTest, MessageIsCentredAndEndsOnTime) {
    // The two spaces bring the text to 10 characters, 80 px wide, so centred on 800 px it starts
    // at 360.
    game->showMessage("TEN  CHARS", 2000);
    const uint32_t end = game->now() + 2000;
    EXPECT_EQ(game->messageEndTime, end);
    auto region = [&](const std::function<void()>& draw) { return frame(draw, 340, 290, 120, 20); };
    const auto expected =
        region([&] { game->messageFont.drawTextOnDisplay("TEN  CHARS", display, 360, 296); });
    ASSERT_FALSE(blank(expected));
    EXPECT_EQ(region([&] { drawMessage(*game); }), expected);

    // The end is exclusive: the message is still there one millisecond before it and gone at the
    // time itself.
    setWorldClock(game.get(), end - 1);
    EXPECT_EQ(region([&] { drawMessage(*game); }), expected);
    setWorldClock(game.get(), end);
    EXPECT_TRUE(blank(region([&] { drawMessage(*game); })));

    // A new message replaces the old one at once; odd lengths truncate the half.
    game->showMessage("ODD", 100);
    // Three characters are 24 px wide and half of that is 12, so the text starts at 388.
    EXPECT_EQ(region([&] { drawMessage(*game); }),
              region([&] { game->messageFont.drawTextOnDisplay("ODD", display, 388, 296); }));
}

// What a soldier draws above and around itself, on the map canvas.
class SoldierDrawTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        game->core.frameDelta = 10;
        game->core.settings.values[kSettingShowRank] = 0;
    }

    // Whether anything but white lies in the rectangle of the canvas after a draw.
    bool drawsIn(Soldier& s, int x, int y, int w, int h) {
        Sprite* canvas = game->canvas();
        canvas->fill(kWhite);
        // White is read back from the canvas before the soldier is drawn, since the stored colour
        // may differ from kWhite.
        const ColourRef white = canvas->getPixel(0, 0);
        drawSoldier(s);
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (canvas->getPixel(i, j) != white) return true;
        return false;
    }

    Soldier& soldierAt(float x, float y) {
        game->soldiers.emplace_front(game.get());
        Soldier& s = game->soldiers.front();
        s.x = x;
        s.y = y;
        s.team = 1;
        s.spawnTime = game->now();
        return s;
    }
};

TEST_F(SoldierDrawTest, RankLabelSitsCentredAboveTheHead) {
    Soldier& s = soldierAt(400, 300);  // top 292: the label's row is 270..278
    s.frags = 12;
    game->core.settings.values[kSettingShowRank] = 1;
    Sprite* canvas = game->canvas();
    canvas->fill(kWhite);
    drawSoldier(s);
    Sprite expected(display, 800, 600);
    expected.fill(kWhite);
    // 12 frags earn this rank. Its 11 characters are 88 px wide, so it starts 44 px left of the
    // soldier's x, and 270 is 22 px above his top at 292.
    game->teamFont(1).drawText("FRAGMEISTER", &expected, 400 - 44, 270);
    const ColourRef white = expected.getPixel(0, 0);
    // The inked pixels are counted because two blank canvases would agree as well.
    int inked = 0;
    for (int j = 266; j < 282; ++j)
        for (int i = 330; i < 470; ++i) {
            ASSERT_EQ(canvas->getPixel(i, j), expected.getPixel(i, j)) << i << "," << j;
            if (expected.getPixel(i, j) != white) ++inked;
        }
    EXPECT_GT(inked, 0);

    game->core.settings.values[kSettingShowRank] = 0;
    EXPECT_FALSE(drawsIn(s, 330, 266, 140, 14));
}

// A soldier gliding after a correction is drawn off its world position: in
// either look its picture (figure, aimer, labels, arrow) is the one of the
// soldier standing there, and the soldier itself stays where it is.
TEST_F(SoldierDrawTest, AnOffsetDrawsTheSoldierWhereItGlides) {
    Soldier& s = soldierAt(400, 300);
    game->player1 = &s;
    game->core.settings.values[kSettingShowRank] = 1;
    game->core.settings.values[kSettingArrow] = 2;
    s.running = true;
    Sprite* canvas = game->canvas();
    auto picture = [&](float x, float y, DrawOffset offset) {
        s.x = x;
        s.y = y;
        canvas->fill(kWhite);
        drawSoldier(s, offset);
        EXPECT_EQ(s.x, x) << "the world's position stays";
        EXPECT_EQ(s.y, y);
        std::vector<ColourRef> pixels;
        for (int j = 220; j < 340; ++j)
            for (int i = 260; i < 540; ++i) pixels.push_back(canvas->getPixel(i, j));
        return pixels;
    };
    for (const char* look : {kLookClassic, kLookModern}) {
        g_look = look;
        // 400 + 7.5 and 300 - 3.75 are exact in a float, so the two pictures can be compared pixel
        // for pixel without a rounding difference.
        const auto there = picture(407.5f, 296.25f, DrawOffset{});
        EXPECT_EQ(picture(400, 300, DrawOffset{7.5f, -3.75f}), there) << look;
        EXPECT_NE(picture(400, 300, DrawOffset{}), there) << look << ": the offset did nothing";
    }
    // g_look is global and outlives the fixture, so the classic look is put back for later tests.
    g_look = kLookClassic;
}

// The arrow only for player 1, within 5000 ms of its spawn (ARROW 1) or
// always (ARROW 2); the aimer for both players; nothing for a bot.
TEST_F(SoldierDrawTest, ArrowAndAimerMarkOnlyThePlayers) {
    Soldier& s = soldierAt(400, 300);
    const int arrowW = assets::arrow->width(), arrowH = assets::arrow->height();
    ASSERT_GT(arrowW, 0);
    // The box begins 47 px above the soldier's top and is 9 px taller than the picture, so the
    // arrow is found anywhere within that play.
    auto arrowShown = [&] { return drawsIn(s, 392, 292 - 38 - 9, arrowW, arrowH + 9); };
    // Facing left at 270 degrees the aimer sits 100 px left of the muzzle.
    const int aimerX = 400 - 100 - 3, aimerY = 300 - game->weapon(kLuger)->muzzle() - 3;
    auto aimerShown = [&] {
        return drawsIn(s, aimerX, aimerY, assets::aimer->width(), assets::aimer->height());
    };

    game->core.settings.values[kSettingArrow] = 1;
    EXPECT_FALSE(arrowShown());
    EXPECT_FALSE(aimerShown());

    game->player1 = &s;
    EXPECT_TRUE(arrowShown());
    EXPECT_TRUE(aimerShown());
    setWorldClock(game.get(), s.spawnTime + 4999);
    EXPECT_TRUE(arrowShown());
    setWorldClock(game.get(), s.spawnTime + 5000);
    EXPECT_FALSE(arrowShown());
    game->core.settings.values[kSettingArrow] = 2;
    EXPECT_TRUE(arrowShown());
    game->core.settings.values[kSettingArrow] = 0;
    EXPECT_FALSE(arrowShown());

    game->core.settings.values[kSettingArrow] = 2;
    // player1 is cleared first, or the soldier would be both players and the arrow would still
    // show.
    game->player1 = nullptr;
    game->player2 = &s;
    EXPECT_FALSE(arrowShown());
    EXPECT_TRUE(aimerShown());
}

TEST_F(SoldierDrawTest, TheSniperRifleShowsALaserInsteadOfTheAimer) {
    Soldier& s = soldierAt(400, 300);
    game->player1 = &s;
    game->core.settings.values[kSettingArrow] = 0;
    s.giveWeapon(kSniperRifle);
    s.selectWeapon(kSniperRifle);
    const int muzzleY = 300 - game->weapon(kSniperRifle)->muzzle();
    const int aimerX = 400 - 100 - 3;
    // The aimer's box starts at 297, between the laser dots at 294 and 314, so that a dot is not
    // taken for the aimer.
    EXPECT_FALSE(drawsIn(s, aimerX, muzzleY - 3, assets::aimer->width(), assets::aimer->height()));
    // Dots every 20 px from the left edge minus one: the first at 374, the last at 394 - 700.
    EXPECT_TRUE(drawsIn(s, 374 - 1, muzzleY - 1, 3, 3));
    EXPECT_FALSE(drawsIn(s, 364 - 1, muzzleY - 1, 3, 3));
    s.x = 750;  // so the whole line stays on the map
    // At x 400 the last dot would fall at -306, off the canvas. From 750 the line counts from 744,
    // so its last dot is at 44.
    EXPECT_TRUE(drawsIn(s, 744 - 700 - 1, muzzleY - 1, 3, 3));
}

TEST_F(SoldierDrawTest, BeheadedCountdownIsDrawnAboveTheBody) {
    Soldier& s = soldierAt(400, 300);
    s.hasHead = false;
    s.hasHelmet = false;
    s.headLostTime = game->now() - 1500;  // shows 3
    Sprite* canvas = game->canvas();
    canvas->fill(kWhite);
    drawSoldier(s);
    Sprite expected(display, 800, 600);
    expected.fill(kWhite);
    consoleFont().drawText("3", &expected, 397, 280);
    for (int j = 276; j < 291; ++j)
        for (int i = 390; i < 410; ++i)
            ASSERT_EQ(canvas->getPixel(i, j), expected.getPixel(i, j)) << i << "," << j;
    // Past 4000 ms the countdown is over, and the same box must be empty.
    setWorldClock(game.get(), s.headLostTime + 4001);
    EXPECT_FALSE(drawsIn(s, 390, 276, 20, 15));
}

}  // namespace
