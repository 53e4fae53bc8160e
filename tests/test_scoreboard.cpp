// The scoreboard (held F2, the end of a won round) and the kill feed: what
// they record, their order and timing, the pixels they add, and that they
// change nothing in the world.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "base/random.h"
#include "console/console.h"
#include "game/game.h"
#include "gfx/display.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "presentation/view_hud.h"
#include "soldier/soldier.h"
#include "test_support.h"
#include "weapons/impacts.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"

namespace {

class ScoreboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        headless::setClock(50000);
        display = theApp().display();
        ASSERT_NE(display, nullptr);
        game = std::make_unique<Game>(0, false, platform::clockMs());
        game->setMapSize(800, 600);
        game->core.frameDelta = 0;
    }

    // The soldier stands where the projectile that goes off with `burst` is,
    // frame by frame, until it has gone off; then the shrapnel flies.
    void standAtTheBurst(Soldier& s, ExpireCallback burst) {
        for (int frames = 0; frames < 200; ++frames) {
            const Projectile* shell = nullptr;
            for (const Projectile& p : game->projectiles)
                if (p.onExpire == burst) shell = &p;
            if (!shell) break;
            s.x = shell->x;
            s.y = shell->y;
            fly(16);
        }
        fly(1000);
    }
    void TearDown() override {
        game.reset();
        freshProgram();
    }

    // The match clock, which the world's and the HUD's timers read, moves as
    // a pass of the main loop moves it.
    void advance(uint32_t ms) {
        headless::advanceClock(ms);
        game->core.clock += ms;
    }

    Soldier& addSoldier(int team, int number, bool player1 = false) {
        game->soldiers.emplace_back(game.get());
        Soldier& s = game->soldiers.back();
        s.team = team;
        s.number = number;
        s.x = 100.0f + 50 * number;
        s.y = 300;
        if (player1) {
            s.isPlayer1 = true;
            game->player1 = &s;
        }
        return s;
    }

    // A killing body shot from `owner` (none: a shot nobody owns), fired by
    // the weapon `cause`.
    void kill(Soldier& victim, Soldier* owner, int32_t cause) {
        Projectile p;
        p.x = victim.x;
        p.y = victim.y;
        p.healthDamage = 100;
        p.owner = owner;
        p.cause = cause;
        victim.takeHit(p);
        ASSERT_TRUE(victim.dead);
    }

    // The projectiles fly for `ms` in steps of 16 ms, as frames move them.
    void fly(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 16) {
            advance(16);
            game->core.frameDelta = 16;
            game->projectilePass(false);
        }
        game->core.frameDelta = 0;
    }

    std::vector<uint32_t> frame(const std::function<void()>& draw, int x, int y, int w, int h) {
        display->draw(game->blankView, 0, 0, false);
        draw();
        display->present();
        std::vector<uint32_t> pixels;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) pixels.push_back(headless::presentedPixel(i, j));
        return pixels;
    }
    std::vector<uint32_t> hud(int x, int y, int w, int h) {
        return frame([&] { drawHud(*game); }, x, y, w, h);
    }
    uint32_t white() {
        return frame([] {}, 0, 0, 1, 1)[0];
    }
    // The presented value of a font's letters.
    uint32_t colourOf(const BitmapFont& font) {
        for (uint32_t p : frame([&] { font.drawTextOnDisplay("W", display, 0, 0); }, 0, 0, 8, 9))
            if (p != white()) return p;
        return white();
    }
    static int count(const std::vector<uint32_t>& pixels, uint32_t value) {
        int n = 0;
        for (uint32_t p : pixels) n += p == value;
        return n;
    }

    Display* display = nullptr;
    std::unique_ptr<Game> game;
};

// Each death is one line: killer, weapon of the shot, victim, and the marks;
// the victim's deaths count. The feed keeps the last four.
TEST_F(ScoreboardTest, KillFeedRecordsKillsWithTheirMarks) {
    Soldier& you = addSoldier(1, 1, true);
    Soldier& red2 = addSoldier(2, 2);
    Soldier& red3 = addSoldier(2, 3);
    Soldier& blue4 = addSoldier(1, 4);

    kill(red2, &you, kAk47);
    kill(red3, &red3, kGrenadeLauncher);
    Soldier& red5 = addSoldier(2, 5);
    Soldier& red6 = addSoldier(2, 6);
    kill(red6, &red5, kUzi);
    kill(blue4, nullptr, kCauseJetpack);
    game->noteDeath(you, nullptr, kCauseFall);

    struct Expected {
        const char* killer;
        const char* weapon;
        const char* victim;
        bool teamKill, selfKill;
    } expected[] = {
        {"", "GRENADE LAUNCHER", "BOT 3", false, true},
        {"BOT 5", "UZI", "BOT 6", true, false},
        {"", "JETPACK", "BOT 4", false, false},  // nobody's: no killer, no self-kill
        {"", "FALL", "PLAYER 1", false, false},
    };
    ASSERT_EQ(game->killFeed.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const KillNote& k = game->killFeed[i];
        EXPECT_EQ(k.killer, expected[i].killer);
        EXPECT_EQ(k.weapon, expected[i].weapon);
        EXPECT_EQ(k.victim, expected[i].victim);
        EXPECT_EQ(k.teamKill, expected[i].teamKill);
        EXPECT_EQ(k.selfKill, expected[i].selfKill);
    }
    EXPECT_EQ(red2.deaths, 1);
    EXPECT_EQ(you.deaths, 1);
    EXPECT_EQ(you.frags, 1);  // the feed credits nothing: frags are the world's
    EXPECT_EQ(red5.frags, 0);
}

// Every cause has its name; what is not one is "?".
// Online, the players' soldiers go by their names in the feed (and the
// scoreboard); a bot keeps its number, and a slot without a name its player
// number.
TEST_F(ScoreboardTest, OnlinePlayersAreNamedInTheFeed) {
    Soldier& host = addSoldier(1, 1, true);
    Soldier& anna = addSoldier(2, 2);
    Soldier& bot = addSoldier(2, 3);
    Soldier& ghost = addSoldier(1, 4);
    anna.humanSlot = 3;
    ghost.humanSlot = 5;
    game->humanNames[0] = "HOSTY";
    game->humanNames[3] = "ANNA(2)";
    EXPECT_EQ(game->soldierName(host), "HOSTY");
    EXPECT_EQ(game->soldierName(anna), "ANNA(2)");
    EXPECT_EQ(game->soldierName(bot), "BOT 3");
    EXPECT_EQ(game->soldierName(ghost), "BOT 4");
    kill(bot, &anna, kAk47);
    ASSERT_EQ(game->killFeed.size(), 1u);
    EXPECT_EQ(game->killFeed[0].killer, "ANNA(2)");
    EXPECT_EQ(game->killFeed[0].victim, "BOT 3");
    game->humanNames[0].clear();
    EXPECT_EQ(game->soldierName(host), "PLAYER 1");
}

TEST(KillCause, EachCauseHasItsName) {
    const struct {
        int32_t cause;
        const char* name;
    } cases[] = {
        {kCauseNone, "?"},
        {kLuger, "LUGER"},
        {kAk47, "AK-47"},
        {kSniperRifle, "SNIPER RIFLE"},
        {kGrenadeLauncher, "GRENADE LAUNCHER"},
        {kUzi, "UZI"},
        {kFlakCannon, "FLAK CANNON"},
        {kCauseJetpack, "JETPACK"},
        {kCauseFall, "FALL"},
        {kCauseFall + 1, "?"},
        {-2, "?"},
    };
    for (const auto& c : cases) EXPECT_STREQ(killCauseName(c.cause), c.name) << c.cause;
}

// The weapon shown is the one that fired: a thrower who has switched to the
// LUGER since is still shown with the GRENADE LAUNCHER that killed.
TEST_F(ScoreboardTest, TheFeedShowsTheWeaponOfTheShotNotTheOneInHand) {
    Soldier& thrower = addSoldier(1, 1);
    Soldier& victim = addSoldier(2, 2);
    victim.hasHelmet = false;
    victim.health = 1;
    thrower.x = 100;
    thrower.facing = 1;  // aiming right, level
    thrower.giveWeapon(kGrenadeLauncher);
    thrower.selectWeapon(kGrenadeLauncher);
    thrower.fire();
    ASSERT_EQ(game->projectiles.size(), 1u);
    thrower.selectWeapon(kLuger);
    thrower.y = 100;  // out of the blast
    standAtTheBurst(victim, grenadeExplosion);
    ASSERT_TRUE(victim.dead);
    ASSERT_EQ(game->killFeed.size(), 1u);
    EXPECT_EQ(game->killFeed[0].killer, "BOT 1");
    EXPECT_EQ(game->killFeed[0].weapon, "GRENADE LAUNCHER");
    EXPECT_EQ(game->killFeed[0].victim, "BOT 2");

    // A FLAK CANNON's rocket, its shooter on the AK-47 by the burst.
    Soldier& red3 = addSoldier(2, 3);
    red3.hasHelmet = false;
    red3.health = 1;
    thrower.x = 100;
    thrower.y = 300;
    thrower.giveWeapon(kFlakCannon);
    thrower.selectWeapon(kFlakCannon);
    thrower.fire();
    thrower.giveWeapon(kAk47);
    thrower.selectWeapon(kAk47);
    thrower.y = 100;
    standAtTheBurst(red3, flakBurst);
    ASSERT_TRUE(red3.dead);
    EXPECT_EQ(game->killFeed.back().weapon, "FLAK CANNON");
    EXPECT_EQ(game->killFeed.back().victim, "BOT 3");
}

// A soldier killed with a jetpack on its back blows up; its blast kills a
// bystander, and the line names the jetpack and no killer.
TEST_F(ScoreboardTest, AJetpackBlastAtADeathIsNamed) {
    Soldier& shooter = addSoldier(1, 1);
    Soldier& flier = addSoldier(2, 2);
    Soldier& bystander = addSoldier(2, 3);
    flier.hasJetpack = true;
    bystander.x = flier.x;
    bystander.y = flier.y;
    bystander.hasHelmet = false;
    bystander.health = 1;
    shooter.x = flier.x + 300;
    kill(flier, &shooter, kSniperRifle);
    fly(400);
    ASSERT_TRUE(bystander.dead);
    ASSERT_EQ(game->killFeed.size(), 2u);
    EXPECT_EQ(game->killFeed[0].weapon, "SNIPER RIFLE");
    const KillNote& blast = game->killFeed[1];
    EXPECT_EQ(blast.killer, "");
    EXPECT_EQ(blast.weapon, "JETPACK");
    EXPECT_EQ(blast.victim, "BOT 3");
    EXPECT_FALSE(blast.selfKill);
    EXPECT_FALSE(blast.teamKill);
}

// A head shot leaves a soldier 5 s to live; its death is put down to the
// shot's weapon and shooter, whatever the shooter holds by then.
TEST_F(ScoreboardTest, ABeheadingIsPutDownToTheShotThatTookTheHead) {
    Soldier& shooter = addSoldier(1, 1);
    Soldier& victim = addSoldier(2, 2);
    victim.hasHelmet = false;
    victim.airborne = false;
    Projectile p;
    p.x = victim.x;
    p.y = victim.top() - 2;  // the head band
    p.owner = &shooter;
    p.cause = kSniperRifle;
    victim.takeHit(p);
    ASSERT_FALSE(victim.hasHead);
    shooter.giveWeapon(kUzi);
    shooter.selectWeapon(kUzi);
    advance(5001);
    game->core.frameDelta = 0;
    victim.update();
    ASSERT_TRUE(victim.dead);
    ASSERT_EQ(game->killFeed.size(), 1u);
    EXPECT_EQ(game->killFeed[0].killer, "BOT 1");
    EXPECT_EQ(game->killFeed[0].weapon, "SNIPER RIFLE");
}

// A soldier leaving the bottom of the map died of the fall: no self-kill.
TEST_F(ScoreboardTest, AFallOutOfTheMapIsAFall) {
    Soldier& faller = addSoldier(2, 2);
    faller.y = 590;
    faller.vy = 1;
    FrameRecord frame;
    frame.delta = 16;
    game->stepFrame(frame, false);
    ASSERT_EQ(game->killFeed.size(), 1u);
    const KillNote& k = game->killFeed[0];
    EXPECT_EQ(k.weapon, "FALL");
    EXPECT_EQ(k.victim, "BOT 2");
    EXPECT_EQ(k.killer, "");
    EXPECT_FALSE(k.selfKill);
}

// The newest line at the top, right-aligned at x = 795 from y = 30, killer
// and victim in their team's colours; each line goes 4 s after its kill.
TEST_F(ScoreboardTest, KillFeedLinesStandFourSecondsNewestFirst) {
    Soldier& you = addSoldier(1, 1, true);
    Soldier& red2 = addSoldier(2, 2);
    Soldier& red3 = addSoldier(2, 3);
    const uint32_t blue = colourOf(game->teamFont(1));
    const uint32_t red = colourOf(game->teamFont(2));
    ASSERT_NE(blue, red);

    g_killFeed = 1;
    EXPECT_EQ(count(hud(400, 25, 400, 40), white()), 400 * 40);  // nothing yet
    kill(red2, &you, kLuger);  // "PLAYER 1 [LUGER] BOT 2": 22 characters
    advance(1000);
    kill(red3, &you, kLuger);  // the same length, one line above
    // Top line (the newest): killer in blue from x = 795 - 176, victim in red.
    EXPECT_GT(count(hud(619, 28, 72, 12), blue), 0);
    EXPECT_EQ(count(hud(619, 28, 72, 12), red), 0);
    EXPECT_GT(count(hud(755, 28, 40, 12), red), 0);
    EXPECT_GT(count(hud(755, 39, 40, 12), red), 0);  // the older line below
    EXPECT_EQ(count(hud(400, 28, 219, 24), blue) + count(hud(400, 28, 219, 24), red), 0);

    advance(2999);  // 3999 ms after the first kill
    EXPECT_GT(count(hud(755, 39, 40, 12), red), 0);
    advance(1);  // the first line is gone; the second moves up
    EXPECT_EQ(count(hud(755, 39, 40, 12), red), 0);
    EXPECT_GT(count(hud(755, 28, 40, 12), red), 0);
    advance(1000);
    EXPECT_EQ(count(hud(400, 25, 400, 40), white()), 400 * 40);
}

// KILLFEED 0, the default: kills are noted, and nothing is drawn for them.
TEST_F(ScoreboardTest, NoKillFeedIsDrawnUnlessKillfeedIsOn) {
    Soldier& you = addSoldier(1, 1, true);
    Soldier& red2 = addSoldier(2, 2);
    ASSERT_EQ(g_killFeed, 0);
    kill(red2, &you, kLuger);
    ASSERT_EQ(game->killFeed.size(), 1u);
    EXPECT_EQ(count(hud(400, 25, 400, 40), white()), 400 * 40);
    theApp().console()->execute("SET KILLFEED 1");
    EXPECT_LT(count(hud(400, 25, 400, 40), white()), 400 * 40);
    theApp().console()->execute("SET KILLFEED 0");
    EXPECT_EQ(count(hud(400, 25, 400, 40), white()), 400 * 40);
}

TEST_F(ScoreboardTest, OrderIsTeamThenFragsThenDeaths) {
    struct Row {
        int team, number, frags, deaths;
        bool waiting;  // dead, in the respawn queue
    } rows[] = {
        {2, 1, 5, 0, false}, {1, 2, 1, 4, false}, {1, 3, 3, 1, true},
        {2, 4, 5, 2, true},  {1, 5, 1, 2, false}, {2, 6, 0, 0, false},
    };
    for (const Row& r : rows) {
        Soldier s(game.get());
        s.team = r.team;
        s.number = r.number;
        s.frags = r.frags;
        s.deaths = r.deaths;
        if (r.waiting)
            game->respawnQueue.push_back(s);
        else
            game->soldiers.push_back(s);
    }
    std::vector<int> order;
    for (const Soldier* s : game->scoreboardOrder()) order.push_back(s->number);
    EXPECT_EQ(order, (std::vector<int>{3, 5, 2, 1, 4, 6}));
}

// A soldier keeps its number and deaths when it respawns; new ones are
// numbered on.
TEST_F(ScoreboardTest, NumberAndDeathsSurviveTheRespawn) {
    game->spawnPoints.push_back(SpawnPoint{400, 300});
    game->core.settings.values[kSettingMaxClients] = 4;
    game->lastSpawnTime = 0;
    game->spawnStep();
    ASSERT_EQ(game->soldiers.size(), 1u);
    EXPECT_EQ(game->soldiers.front().number, 1);
    Soldier gone(game.get());
    gone.number = 7;
    gone.deaths = 3;
    gone.team = 2;
    game->respawnQueue.push_back(gone);
    advance(2000);
    game->spawnStep();
    ASSERT_EQ(game->soldiers.size(), 2u);
    EXPECT_EQ(game->soldiers.front().number, 7);
    EXPECT_EQ(game->soldiers.front().deaths, 3);
    advance(2000);
    game->spawnStep();
    EXPECT_EQ(game->soldiers.front().number, 2);
}

// The panel stands while F2 is held, and through the end of a won round
// only with ROUNDSCOREBOARD on; its rows show each soldier in the team's
// colour.
TEST_F(ScoreboardTest, PanelWhileF2IsHeldAndAtTheRoundsEnd) {
    Soldier& you = addSoldier(1, 1, true);
    addSoldier(2, 2).frags = 2;
    const auto panel = [&] { return hud(170, 318, 460, 40); };
    const int area = 460 * 40;
    EXPECT_EQ(count(panel(), white()), area);

    headless::holdKey(platform::VK_F2);
    const std::vector<uint32_t> shown = panel();
    EXPECT_LT(count(shown, white()), area);
    EXPECT_GT(count(hud(180, 335, 64, 9), colourOf(game->teamFont(1))), 0);  // PLAYER 1
    EXPECT_GT(count(hud(180, 346, 40, 9), colourOf(game->teamFont(2))), 0);  // BOT 2
    headless::releaseKey(platform::VK_F2);
    EXPECT_EQ(count(panel(), white()), area);

    game->endRound(&you);
    ASSERT_EQ(g_roundScoreboard, 0);
    EXPECT_EQ(count(panel(), white()), area);  // the round's end alone: no panel
    headless::holdKey(platform::VK_F2);
    EXPECT_EQ(panel(), shown);
    headless::releaseKey(platform::VK_F2);
    theApp().console()->execute("SET ROUNDSCOREBOARD 1");
    EXPECT_EQ(panel(), shown);
}

// Online the panel has a ping column: each human's round trip as this
// machine knows it ("?" when it does not), nothing for a bot, and a mark
// before the local player's name; offline it has neither.
TEST_F(ScoreboardTest, OnlineTheScoreboardShowsPingsAndMarksTheLocalPlayer) {
    addSoldier(1, 1, true);  // slot 0, this machine's player
    Soldier& anna = addSoldier(2, 2);
    anna.humanSlot = 3;
    anna.frags = 2;
    addSoldier(2, 3).frags = 1;  // a bot
    game->humanNames[0] = "HOSTY";
    game->humanNames[3] = "ANNA";
    const BitmapFont& blue = game->teamFont(1);
    const BitmapFont& red = game->teamFont(2);
    const uint32_t blueInk = colourOf(blue);
    const uint32_t redInk = colourOf(red);
    // Where `ink` is in a cell of the screen, as the panel shows it and as
    // the text alone drawn there would be.
    constexpr int kCellW = 56, kCellH = 9, kGlyphW = 8;
    constexpr int kPingX = 170 + 460 + 2 - 28, kMarkX = 170 + 2 - 28;
    const auto inkAt = [](const std::vector<uint32_t>& pixels, uint32_t ink) {
        std::vector<int> at;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] == ink) at.push_back(int(i));
        return at;
    };
    // A mark's cell is one glyph wide: the name follows it.
    const auto width = [](int x) { return x == kMarkX ? kGlyphW : kCellW; };
    const auto shown = [&](int x, int y, uint32_t ink) {
        return inkAt(hud(x, y, width(x), kCellH), ink);
    };
    const auto text = [&](const BitmapFont& font, const char* t, int x, int y, uint32_t ink) {
        return inkAt(frame([&] { font.drawTextOnDisplay(t, display, x, y); }, x, y, width(x),
                           kCellH),
                     ink);
    };
    // Rows: HOSTY (blue), ANNA and the bot (red, by frags); the panel is
    // 28 px further left than offline, the pings 2 px right of its old edge.
    constexpr int kRow1 = 335, kRow2 = 346, kRow3 = 357;

    headless::holdKey(platform::VK_F2);
    ASSERT_FALSE(game->scoreboardPings);
    EXPECT_TRUE(shown(kPingX, kRow1, blueInk).empty()) << "offline: no ping column";
    EXPECT_TRUE(shown(kMarkX, kRow1, blueInk).empty()) << "offline: no mark";

    game->scoreboardPings = true;
    game->humanPingMs[0] = 0;
    game->humanPingMs[3] = -1;
    EXPECT_EQ(shown(kPingX, kRow1, blueInk), text(blue, "0", kPingX, kRow1, blueInk));
    EXPECT_EQ(shown(kPingX, kRow2, redInk), text(red, "?", kPingX, kRow2, redInk));
    EXPECT_TRUE(shown(kPingX, kRow3, redInk).empty()) << "a bot has no ping";
    EXPECT_EQ(shown(kMarkX, kRow1, blueInk), text(blue, ">", kMarkX, kRow1, blueInk));
    EXPECT_TRUE(shown(kMarkX, kRow2, redInk).empty()) << "only the local player is marked";
    EXPECT_FALSE(text(blue, ">", kMarkX, kRow1, blueInk).empty());

    game->humanPingMs[3] = 42;
    EXPECT_EQ(shown(kPingX, kRow2, redInk), text(red, "42", kPingX, kRow2, redInk));
    EXPECT_NE(shown(kPingX, kRow2, redInk), text(red, "43", kPingX, kRow2, redInk));
    // A client plays slot 3: the mark moves to its line.
    game->viewSlot = 3;
    EXPECT_TRUE(shown(kMarkX, kRow1, blueInk).empty());
    EXPECT_EQ(shown(kMarkX, kRow2, redInk), text(red, ">", kMarkX, kRow2, redInk));
    headless::releaseKey(platform::VK_F2);
}

// A stretch of a bot match played twice from the same seed, once with F2
// held throughout: the same world and the same next random number.
TEST(ScoreboardWorld, HoldingF2ChangesNothingInTheWorld) {
    struct Result {
        std::vector<float> positions;
        int scores = 0;
        int nextRandom = 0;
        size_t feed = 0;
    };
    auto play = [](bool holdF2) {
        startHeadlessProgram();
        seedRandom(99);
        theApp().loadMap("Data\\Maps\\ARENA.MAP", false);
        theApp().console()->execute("SET MAXCLIENTS 8");
        theApp().console()->execute("SET FRAGLIMIT 999");
        if (holdF2) headless::holdKey(platform::VK_F2);
        for (int i = 0; i < 3000 && theApp().game(); ++i) {
            headless::advanceClock(16);
            runPass();
        }
        Result r;
        const Game* game = theApp().game();
        if (game) {
            for (const Soldier& s : game->soldiers)
                r.positions.insert(r.positions.end(), {s.x, s.y});
            r.scores = game->teamScores[1] + game->teamScores[2];
            r.feed = game->killFeed.size();
        }
        r.nextRandom = game ? Random(game->core.random).next() : gameRand();
        shutdownProgram();
        return r;
    };
    const Result plain = play(false);
    const Result held = play(true);
    ASSERT_FALSE(plain.positions.empty());
    EXPECT_GT(plain.feed, 0u) << "no kill in the stretch: the feed was not exercised";
    EXPECT_EQ(plain.positions, held.positions);
    EXPECT_EQ(plain.scores, held.scores);
    EXPECT_EQ(plain.nextRandom, held.nextRandom);
    freshProgram();
}

}  // namespace
