// The LOOK option: the CLASSIC picture by default, the MODERN one on
// request, the same world under both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "console/console.h"
#include "game/game.h"
#include "game/platform.h"
#include "platform/audio_mixer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "presentation/backdrop_file.h"
#include "presentation/modern_look.h"
#include "presentation/view_hud.h"
#include "soldier/soldier.h"
#include "test_support.h"

namespace {

// Clock time added per pass, in milliseconds; the 200 passes of a scripted match below come to
// 3200 ms.
constexpr uint32_t kFrameMs = 16;

// Moves the headless clock on before each runPass, so a pass sees one frame of time gone by:
// passes(150) covers 2400 ms. With botsOnly the players are handed over again before every pass,
// so a game that appears midway is covered from its next pass on.
void passes(int n, bool botsOnly = false) {
    for (int i = 0; i < n; ++i) {
        if (botsOnly && theApp().game()) handPlayersToBots(*theApp().game());
        headless::advanceClock(kFrameMs);
        runPass();
    }
}

// A presented pixel (0xRRGGBB) against a colour, within what RGB565 drops.
bool looksLike(uint32_t rgb, ColourRef c) {
    // The two packings run opposite ways: a presented pixel has red in its top byte, a ColourRef
    // has red in its lowest. The ColourRef 0x1E96FF is red 255, green 150, blue 30 and matches the
    // pixel 0xFF961E.
    const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    const int cr = int(c & 0xFF), cg = int((c >> 8) & 0xFF), cb = int((c >> 16) & 0xFF);
    // RGB565 keeps five bits of red and blue and six of green, so neighbouring levels lie about 8
    // and 4 apart. The same tolerance serves at 32 bits.
    return std::abs(r - cr) <= 8 && std::abs(g - cg) <= 4 && std::abs(b - cb) <= 8;
}

TEST(LookOption, ClassicByDefaultModernByConsoleInAnyCase) {
    startHeadlessProgram();
    EXPECT_EQ(g_look, "CLASSIC");
    EXPECT_FALSE(modernLook());
    Console* console = theApp().console();
    ASSERT_NE(console, nullptr);
    struct Case {
        const char* value;
        bool modern;
    };
    // MODERNE and MODER show that the whole word is compared, not a prefix; any value other than
    // MODERN, in either case, gives the classic look.
    for (const Case& c : {Case{"MODERN", true}, Case{"modern", true}, Case{"CLASSIC", false},
                          Case{"MODERNE", false}, Case{"MODER", false}, Case{"0", false}}) {
        console->execute(std::string("SET LOOK ") + c.value);
        EXPECT_EQ(modernLook(), c.modern) << c.value;
    }
    // The last case leaves a value that is not MODERN, for which modernLook() is false already, so
    // the string itself is compared to see that the default came back.
    resetOptions();
    EXPECT_EQ(g_look, "CLASSIC");
    shutdownProgram();
}

TEST(LookOption, KeptInTheOptionsFileAsTheLookShown) {
    startHeadlessProgram();
    EXPECT_NE(optionsText().find("SET LOOK CLASSIC\n"), std::string::npos);
    // The saved line holds the name of the look in effect, not the raw string: "modern" is written
    // as MODERN, and an unknown value as CLASSIC.
    g_look = "modern";
    EXPECT_NE(optionsText().find("SET LOOK MODERN\n"), std::string::npos);
    g_look = "SOMETHING ELSE";
    EXPECT_NE(optionsText().find("SET LOOK CLASSIC\n"), std::string::npos);

    // The file's lines bring it back.
    TempDir dir;
    g_look = kLookModern;
    // The text is taken while the look is still MODERN. The option is set back to CLASSIC before
    // the file is run, so that a modern look afterwards can only have come from the file's lines.
    g_optionsFile = dir.write("OPTIONS.CFG", optionsText());
    g_look = kLookClassic;
    runOptionsFile(theApp().console());
    EXPECT_TRUE(modernLook());
    shutdownProgram();
}

TEST(LookOption, TheOptionsScreenRowSwitchesIt) {
    startHeadlessProgram();
    OptionsScreen& screen = theApp().optionsScreen();
    screen.open();
    // LOOK is the last setting row. Going down settingRows() - 1 times from the first row lands on
    // it; a setting added after it would break this count.
    const int lookRow = screen.settingRows() - 1;
    for (int i = 0; i < lookRow; ++i) screen.keyDown(platform::VK_DOWN);
    // With two values, RETURN, RIGHT and LEFT each flip the setting: CLASSIC to MODERN, back to
    // CLASSIC, then MODERN again.
    screen.keyDown(platform::VK_RETURN);
    EXPECT_TRUE(modernLook());
    EXPECT_EQ(g_volume, platform::kFullVolume) << "another row changed";
    screen.keyDown(platform::VK_RIGHT);
    EXPECT_FALSE(modernLook());
    screen.keyDown(platform::VK_LEFT);
    EXPECT_TRUE(modernLook());
    // One row up is ROUND SCOREBOARD, untouched by all of this.
    EXPECT_EQ(g_roundScoreboard, 0);
    screen.close();
    shutdownProgram();
}

// What one scripted match leaves behind. Pictures get an entry on every pass, checksums only on
// passes where a game exists, so equal lengths mean the game was there throughout.
struct MatchTrace {
    std::vector<uint32_t> checksums;
    std::vector<uint64_t> pictures;
};

// A match on ARENA with player 1 steered by held keys among the bots.
MatchTrace scriptedMatch(const char* look, int bits) {
    MatchTrace trace;
    // A failed start returns an empty trace, which the callers' checks for 200 entries turn into a
    // test failure. The start arguments depend on the depth alone, so runs at one depth differ
    // only in the look.
    if (!startHeadless(bits == 32 ? 1 : 0, 26)) return trace;
    g_look = look;
    theApp().loadMap("Data\\Maps\\ARENA.MAP", false);
    // Runs n passes and records the world and the picture after each one, so index i in both lists
    // is the same frame as long as a game exists.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            passes(1);
            if (Game* g = theApp().game()) trace.checksums.push_back(g->checksum());
            trace.pictures.push_back(headless::presentedFrameHash());
        }
    };
    // The four stretches of 60, 40, 40 and 60 passes add up to the 200 frames the tests expect.
    // The first runs with no key held.
    step(60);
    headless::holdKey(platform::VK_RIGHT);
    headless::holdKey(platform::VK_SPACE);
    step(40);
    // Only RIGHT is let go here: SPACE stays down together with MENU and UP until releaseAllKeys.
    headless::releaseKey(platform::VK_RIGHT);
    headless::holdKey(platform::VK_MENU);
    headless::holdKey(platform::VK_UP);
    step(40);
    headless::releaseAllKeys();
    headless::holdKey(platform::VK_LEFT);
    headless::holdKey(platform::VK_CONTROL);
    step(60);
    // Keys are let go and the program is shut down before returning, because the tests call this
    // several times in one process and each run has to begin alike.
    headless::releaseAllKeys();
    shutdownProgram();
    return trace;
}

TEST(LookWorld, ModernAndClassicGiveTheSameChecksumsFrameByFrame) {
    for (int bits : {16, 32}) {
        const MatchTrace classic = scriptedMatch(kLookClassic, bits);
        const MatchTrace modern = scriptedMatch(kLookModern, bits);
        // The length is checked before the loops below index both traces by the classic one's
        // size. Without it two failed starts would compare as equal empty lists.
        ASSERT_EQ(classic.checksums.size(), 200u) << bits;
        ASSERT_EQ(modern.checksums.size(), classic.checksums.size()) << bits;
        for (size_t i = 0; i < classic.checksums.size(); ++i)
            ASSERT_EQ(modern.checksums[i], classic.checksums[i]) << bits << " bits, frame " << i;
        // The world moved, and it was drawn otherwise.
        EXPECT_NE(classic.checksums.front(), classic.checksums.back());
        // Every one of the 200 frames has to differ between the looks; one equal frame would mean
        // that the option had no effect on that picture.
        size_t differing = 0;
        for (size_t i = 0; i < classic.pictures.size(); ++i)
            differing += modern.pictures[i] != classic.pictures[i];
        EXPECT_EQ(differing, classic.pictures.size()) << bits;
    }
}

// The MODERN picture moves with the world's clock alone: the same match
// gives the same frames on every run, effects and camera included.
TEST(LookWorld, ModernPicturesAreTheSameOnEveryRun) {
    for (int bits : {16, 32}) {
        const MatchTrace first = scriptedMatch(kLookModern, bits);
        const MatchTrace second = scriptedMatch(kLookModern, bits);
        // Only the first trace's length needs a check, since comparing the vectors below also
        // compares their lengths.
        ASSERT_EQ(first.pictures.size(), 200u) << bits;
        EXPECT_EQ(first.pictures, second.pictures) << bits;
    }
}

// Every shipped map, at both depths: after some frames the view holds the
// sky's colours in many places and the platforms' dark metal inside them,
// and hardly any of the classic white page.
TEST(LookSmoke, ModernDrawsEveryShippedMapAtBothDepths) {
    std::vector<std::string> maps;
    // The extension is matched exactly, so only names ending in upper-case .MAP are taken.
    for (const auto& entry : std::filesystem::directory_iterator("Data/Maps"))
        if (entry.path().extension() == ".MAP") maps.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the maps run in the same order
    // everywhere.
    std::sort(maps.begin(), maps.end());
    ASSERT_GE(maps.size(), 7u);
    int platformsChecked = 0;
    for (int bits : {16, 32}) {
        for (const std::string& map : maps) {
            SCOPED_TRACE(map + " at " + std::to_string(bits) + " bits");
            ASSERT_TRUE(startHeadless(bits == 32 ? 1 : 0, 7));
            g_look = kLookModern;
            theApp().loadMap("Data\\Maps\\" + map, false);
            Game* game = theApp().game();
            ASSERT_NE(game, nullptr);
            passes(150);
            // The raw pointer is used for the rest of the loop body, so the match must not have
            // been replaced during the 150 passes.
            ASSERT_EQ(theApp().game(), game);
            const int backdrop = look::backdropOf(*game);
            int sky = 0, white = 0;
            // A grid of every third pixel gives 200 rows of 267, or 53400 samples. The sky must
            // fill more than 2000 of them, about 4 percent, and pure white fewer than 200.
            for (int y = 0; y < 600; y += 3)
                for (int x = 0; x < 800; x += 3) {
                    const uint32_t p = headless::presentedPixel(x, y);
                    // The sky's colour depends on the row, so a sample is compared with the colour
                    // for its own y, not with one flat colour.
                    sky += looksLike(p, look::skyColour(backdrop, y));
                    white += p == 0xFFFFFF;
                }
            EXPECT_GT(sky, 2000) << "sky pixels";
            EXPECT_LT(white, 200) << "white pixels";

            // The part of a platform in view, below its lit edge.
            const ViewRect v = presentedView(*game);
            bool checked = false;
            // Looks for the first platform with enough of itself on the screen and checks that one
            // alone.
            for (const Platform* p : game->platforms()) {
                // World coordinates become screen coordinates by taking off the view's corner; a
                // platform that starts left of or above the view gets a negative px or py.
                const int px = int(p->left) - v.left, py = int(p->top) - v.top;
                const int x0 = std::max(px, 0), x1 = std::min(px + p->width, 800);
                // The rows inside start one below the lit ones and stop before the bottom row, so
                // the edges are not counted as metal. Both ends are clamped to the 600 rows of the
                // screen.
                const int y0 = std::max(py + look::kLitRows + 1, 0);
                const int y1 = std::min(py + p->height - 1, 600);
                // Fewer than 16 columns or 2 rows in view is too little to judge by, so the next
                // platform is tried.
                if (x1 - x0 < 16 || y1 - y0 < 2) continue;
                int lit = 0, metal = 0, inside = 0;
                for (int x = x0; x < x1; ++x) {
                    // The lit edge is the platform's top row, which can be read only when that row
                    // is not above the screen.
                    if (py >= 0) lit += looksLike(headless::presentedPixel(x, py), look::kLitEdge);
                    for (int y = y0; y < y1; y += 2) {
                        const uint32_t c = headless::presentedPixel(x, y);
                        ++inside;
                        metal += looksLike(c, look::kMetal) || looksLike(c, look::kMetalSeam) ||
                                 looksLike(c, look::kMetalGrain) ||
                                 looksLike(c, look::kEdgeBelowLit);
                    }
                }
                // This is 80 percent in whole numbers: 200 samples inside need at least 160 of
                // metal. The lit edge below is held to 70 percent in the same way, which leaves
                // room for other things drawn over the platform.
                EXPECT_GE(metal * 10, inside * 8) << "metal inside a platform";
                if (py >= 0) {
                    EXPECT_GE(lit * 10, (x1 - x0) * 7) << "a lit top edge";
                }
                checked = true;
                break;
            }
            // Maps named NEW MAP may have no platform in view; the others must show one.
            if (map.find("NEW MAP") == std::string::npos) {
                EXPECT_TRUE(checked) << "no platform in view";
            }
            platformsChecked += checked;
            shutdownProgram();
        }
    }
    // With at least 7 maps at two depths there are 14 loads or more, so this lets a few go by
    // without a platform but stops the check from passing with hardly any looked at.
    EXPECT_GE(platformsChecked, 12) << "maps whose platforms were looked at";
}

TEST(LookSmoke, EditorKeepsTheClassicOutlines) {
    ASSERT_TRUE(startHeadless(0, 7));
    g_look = kLookModern;
    theApp().loadMap("Data\\Maps\\ARENA.MAP", false);
    passes(5);
    // The key is only queued here; the passes that follow deliver it, and isEditing() then
    // confirms that the editor opened before any pixel is counted.
    headless::queueKeyDown(platform::VK_F12);
    passes(3);
    ASSERT_TRUE(theApp().game()->isEditing());
    int white = 0;
    // Every fourth pixel of rows 100 to 499 gives 20000 samples, so more than a quarter of them
    // must be pure white. The top and bottom 100 rows are left out.
    for (int y = 100; y < 500; y += 4)
        for (int x = 0; x < 800; x += 4) white += headless::presentedPixel(x, y) == 0xFFFFFF;
    EXPECT_GT(white, 5000) << "the editor's white page";
    shutdownProgram();
}

TEST(LookBackdrop, ChosenFromTheFileNameAloneAndAlwaysOneOfThem) {
    // Folder, kind of slash, case and extension must not change the choice, so a map keeps its
    // backdrop wherever it is stored.
    EXPECT_EQ(look::backdropFor("Data\\Maps\\ARENA.MAP"), look::backdropFor("arena.map"));
    EXPECT_EQ(look::backdropFor("DATA/MAPS/ARENA.MAP"), look::backdropFor("ARENA"));
    std::vector<int> seen;
    for (const char* name : {"ARENA", "BUNKER", "CAPTURE CANYON", "LONG HAUL", "THE SHAFT",
                             "TWIN TOWERS", "NEW MAP (800X600)", ""}) {
        // Even an empty name must give a valid index, since the result is used to pick colours.
        const int b = look::backdropFor(name);
        EXPECT_GE(b, 0);
        EXPECT_LT(b, look::kBackdropCount);
        seen.push_back(b);
    }
    // std::unique drops only neighbouring duplicates, so the list is sorted first; what is left is
    // the number of different backdrops, and there must be at least two.
    std::sort(seen.begin(), seen.end());
    EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 2) << "one backdrop for all";
    // The sky darkens upwards, and its rows are clamped to the screen.
    for (int b = 0; b < look::kBackdropCount; ++b) {
        // The sum of the three channels, enough to order two sky colours. Row 0 is the top of the
        // screen and must be darker than row 599.
        auto brightness = [](ColourRef c) {
            return int(c & 0xFF) + int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF);
        };
        EXPECT_LT(brightness(look::skyColour(b, 0)), brightness(look::skyColour(b, 599)));
        EXPECT_EQ(look::skyColour(b, -5), look::skyColour(b, 0));
        EXPECT_EQ(look::skyColour(b, 900), look::skyColour(b, 599));
    }
}

}  // namespace

namespace {

TEST(LookBackdrop, AFileNamesOneSchemeInAnyCaseWithinItsBound) {
    struct Case {
        // A std::string rather than a C string, so that the case with a zero byte in the middle
        // keeps all 5 of its bytes.
        std::string bytes;
        int backdrop;  // -1: refused
        // The exact message expected. It is compared on success too, where it has to stay empty.
        const char* why;
    };
    // Spaces padded to exactly the limit: 59 of them and the 5 letters make 64 bytes. One more
    // space is refused although trimming would leave a good name, so the bound applies to the raw
    // bytes.
    const std::string longest = std::string(look::kMaxBackdropFileBytes - 5, ' ') + "NIGHT";
    // White space around the name is dropped, but inside it counts, so NIGHT NIGHT is an unknown
    // name. A zero byte and a byte above 127 are refused as not text before any name is looked up.
    const Case cases[] = {
        {"DUSK", 0, ""},
        {"night\n", 1, ""},
        {" \t Amber \r\n", 2, ""},
        {longest, 1, ""},
        {longest + " ", -1, "LARGER THAN 64 BYTES"},
        {"", -1, "NAMES NO BACKDROP"},
        {" \r\n\t", -1, "NAMES NO BACKDROP"},
        {"DAWN", -1, "NO BACKDROP IS CALLED DAWN (DUSK, NIGHT OR AMBER)"},
        {"NIGHT NIGHT", -1, "NO BACKDROP IS CALLED NIGHT NIGHT (DUSK, NIGHT OR AMBER)"},
        {std::string("DU\0SK", 5), -1, "HOLDS A CHARACTER THAT IS NOT TEXT"},
        {"AMBER\x80", -1, "HOLDS A CHARACTER THAT IS NOT TEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The index is compared only when the parse succeeds; on a refusal the test asks nothing
        // of it.
        int backdrop = -1;
        std::string why;
        const bool ok = look::parseBackdropFile(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                                c.bytes.size(), backdrop, why);
        EXPECT_EQ(ok, c.backdrop >= 0);
        if (ok) {
            EXPECT_EQ(backdrop, c.backdrop);
        }
        EXPECT_EQ(why, c.why);
    }
}

TEST(LookBackdrop, TheFileStandsBesideTheMap) {
    // Only the last extension of the file name is replaced. A dot in a folder name is no
    // extension, so ARENA in Maps.old gets .BKD added, and a.b.map loses just its final part.
    EXPECT_EQ(look::backdropFileFor("Data\\Maps\\ARENA.MAP"), "Data\\Maps\\ARENA.BKD");
    EXPECT_EQ(look::backdropFileFor("Data\\Maps\\TWIN TOWERS.MAP"), "Data\\Maps\\TWIN TOWERS.BKD");
    EXPECT_EQ(look::backdropFileFor("Data\\Maps.old\\ARENA"), "Data\\Maps.old\\ARENA.BKD");
    EXPECT_EQ(look::backdropFileFor("a.b.map"), "a.b.BKD");
}

// A map whose file names a backdrop is drawn with it; a file that names none
// is said so once and the map keeps the one its name gives.
TEST(LookBackdrop, AMapIsDrawnWithTheBackdropItsFileNames) {
    // The map is copied to a temporary folder so that a backdrop file can be put beside it without
    // touching the shipped maps.
    TempDir dir;
    // Reads the map as raw bytes. A file that can't be opened gives an empty list, which the
    // assertion after it catches.
    const std::vector<uint8_t> arena = [] {
        std::vector<uint8_t> bytes;
        FILE* f = std::fopen("Data/Maps/ARENA.MAP", "rb");
        if (!f) return bytes;
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
        return bytes;
    }();
    ASSERT_FALSE(arena.empty());
    const std::string map = dir.write("ARENA.MAP", arena);
    const int byName = look::backdropFor(map);
    // The next index, wrapping round, so it differs from the one the name gives. Otherwise the
    // second case could pass with the file ignored.
    const int other = (byName + 1) % look::kBackdropCount;
    struct Case {
        std::string file;  // empty: none
        int backdrop;
        bool said;
    } cases[] = {{"", byName, false},
                 {look::kBackdropNames[other], other, false},
                 {"RAINBOW", byName, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Clears what the previous case wrote; the first case needs no file at all. A missing file
        // makes remove fail, which does not matter here.
        std::remove((dir.path() + "/ARENA.BKD").c_str());
        if (!c.file.empty()) dir.write("ARENA.BKD", c.file + "\n");
        ASSERT_TRUE(startHeadless(1, 7));
        g_look = kLookModern;
        theApp().loadMap(map, false);
        Game* game = theApp().game();
        ASSERT_NE(game, nullptr);
        // Several frames are drawn before the log is read, so a message repeated on every frame
        // would be counted more than once.
        passes(3);
        EXPECT_EQ(look::backdropOf(*game), c.backdrop);
        int said = 0;
        for (const std::string& line : theApp().console()->log())
            said += line.rfind("BACKDROP FILE", 0) == 0;
        EXPECT_EQ(said, c.said ? 1 : 0) << "once, however many frames";
        if (c.said) {
            EXPECT_NE(std::find(theApp().console()->log().begin(), theApp().console()->log().end(),
                                "BACKDROP FILE " + look::backdropFileFor(map) +
                                    " IS NOT USED: NO BACKDROP IS CALLED RAINBOW (DUSK, NIGHT "
                                    "OR AMBER)"),
                      theApp().console()->log().end());
        }
        // The sky at the top of the screen is the chosen backdrop's.
        EXPECT_TRUE(looksLike(headless::presentedPixel(790, 40), look::skyColour(c.backdrop, 40)) ||
                    looksLike(headless::presentedPixel(795, 60), look::skyColour(c.backdrop, 60)));
        shutdownProgram();
    }
}

// Pixels of a presented row, from x on, that look like the colour.
int runOf(int x, int y, int width, ColourRef colour) {
    // Counts every match across the width, not just an unbroken run from x. A bar's filled length
    // comes out right because its empty part has another colour.
    int n = 0;
    for (int i = 0; i < width; ++i) n += looksLike(headless::presentedPixel(x + i, y), colour);
    return n;
}

TEST(LookHud, BarsShowTheViewedSoldiersHealthAndArmour) {
    ASSERT_TRUE(startHeadless(1, 7));
    g_look = kLookModern;
    theApp().loadMap("Data\\Maps\\ARENA.MAP", false);
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    // Player 1 is not there at once, so the match runs until he spawns, for at most 200 passes.
    for (int i = 0; i < 200 && !game->player1; ++i) passes(1);
    ASSERT_NE(game->player1, nullptr) << "player 1 never spawned";
    Soldier* s = game->player1;
    struct Case {
        int health;
        ColourRef colour;
        bool armour;
        int armourPoints;
    };
    // Each end of the colour bands: above half, half, above a quarter, a quarter.
    for (const Case& c :
         {Case{20, look::kHealthHigh, false, 40}, Case{11, look::kHealthHigh, true, 40},
          Case{10, look::kHealthMid, true, 20}, Case{6, look::kHealthMid, true, 1},
          Case{5, look::kHealthLow, true, 0}, Case{1, look::kHealthLow, false, 20}}) {
        // The values are written straight into the soldier, then one pass draws them. That pass
        // also runs the match, so the checks after it make sure that he is still the same soldier
        // with the same health.
        s->health = c.health;
        s->hasArmour = c.armour;
        s->armourPoints = c.armourPoints;
        passes(1);
        ASSERT_EQ(game->player1, s);
        ASSERT_EQ(s->health, c.health) << "the soldier was hurt during the check";
        // The bar is read along its middle row, clear of its top and bottom edges.
        const int y = look::kHealthBarY + look::kBarHeight / 2;
        // Full health is 20, so 10 fills half the bar, rounded down to whole pixels. The colour is
        // tested with it, as pixels of another band's colour do not count.
        EXPECT_EQ(runOf(look::kBarLeft, y, look::kBarWidth, c.colour),
                  c.health * look::kBarWidth / 20)
            << c.health;
        // Full armour is 40 points. Without armour the bar must be empty whatever the points say:
        // the first case has 40 points and still expects 0.
        const int armour = c.armour ? c.armourPoints * look::kBarWidth / 40 : 0;
        EXPECT_EQ(runOf(look::kBarLeft, look::kArmourBarY + look::kBarHeight / 2, look::kBarWidth,
                        look::kArmourBar),
                  armour)
            << c.armourPoints;
    }
    // The scores stand on the teams' colours.
    for (int team = 1; team <= 2; ++team) {
        // Team 1's panel is at the top and team 2's one gap lower; y is the middle of the panel.
        const int y =
            look::kScorePanelTop + (team - 1) * look::kScorePanelGap + look::kScorePanelHeight / 2;
        // Four pixels in from the right edge, to read the panel's own colour and not the score's
        // figures.
        const int x = look::kScorePanelLeft + look::kScorePanelWidth - 4;
        EXPECT_TRUE(looksLike(headless::presentedPixel(x, y), look::kScorePanel[team])) << team;
    }
    shutdownProgram();
}

}  // namespace

namespace {

// The start screen in MODERN: the list is a night-blue panel whose row under
// the pointer is lit, and the buttons stand on panels; CLASSIC keeps the
// pictures.
TEST(LookStartScreen, ModernDrawsPanelsAndLightsTheRowPointedAt) {
    const ColourRef panel = makeColour(16, 20, 34), hoverBar = makeColour(44, 56, 92);
    // ColourRef order, red lowest: red 255, green 150, blue 30, an orange.
    const ColourRef accent = 0x1E96FF;
    for (const char* look : {kLookClassic, kLookModern}) {
        SCOPED_TRACE(look);
        const bool modern = std::string(look) == kLookModern;
        ASSERT_TRUE(startHeadless(1, 7));
        g_look = look;
        // Over the third row of the list (BUNKER).
        headless::setCursor(350, 275);
        passes(2);
        // No map has been loaded, so what was drawn is the start screen.
        ASSERT_EQ(theApp().game(), nullptr);
        EXPECT_EQ(looksLike(headless::presentedPixel(400, 500), panel), modern)
            << "the list's empty part";
        int lit = 0, rows = 0;
        // Scans 28 rows down a column through the list and counts those in the hover colour. A row
        // adds to the second count only if the accent stripe at x 291 is lit on it as well, so
        // equal counts mean that the stripe runs the full height of the bar.
        for (int y = 262; y < 290; ++y) {
            const bool row = looksLike(headless::presentedPixel(500, y), hoverBar);
            lit += row;
            rows += row && looksLike(headless::presentedPixel(291, y), accent);
        }
        if (modern) {
            // The lower bound asks for a whole row's height; the upper one fails if a neighbouring
            // row is lit too.
            EXPECT_GE(lit, 9) << "a lit bar as high as a row";
            EXPECT_LE(lit, 15) << "one row alone";
            EXPECT_EQ(rows, lit) << "with its accent stripe";
        } else {
            EXPECT_EQ(lit, 0);
        }
        // OPTIONS, top right: the pointer lights its panel's rim.
        headless::setCursor(730, 28);
        // The new pointer position shows only once another pass has drawn the screen.
        passes(1);
        int rim = 0;
        // Reads 100 pixels along the panel's top rim. MODERN needs 60 in the accent colour, while
        // CLASSIC may have a few by chance, since its picture can hold similar colours.
        for (int x = 690; x < 790; ++x) rim += looksLike(headless::presentedPixel(x, 17), accent);
        if (modern) {
            EXPECT_GE(rim, 60);
        } else {
            EXPECT_LT(rim, 10);
        }
        shutdownProgram();
    }
}

}  // namespace
