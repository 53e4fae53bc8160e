// The platform layer: file names, the random generator and the headless
// backend's keys, voices and frames.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "app/globals.h"
#include "base/random.h"
#include "platform/audio_mixer.h"
#include "platform/headless/headless.h"
#include "platform/input_state.h"
#include "platform/key_map.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// Callers save this value before a chdir and go back to it afterwards. When getcwd fails it gives
// an empty string, and the chdir back then fails under ASSERT_EQ instead of passing unnoticed.
std::string currentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// --- File names -----------------------------------------------------------

class PathsTest : public ::testing::Test {
protected:
    // SetUp runs before each test, so files that one test adds to the tree are not counted on by
    // the next. folder.map is a directory on purpose: code that looked only at the extension would
    // take it for a map file.
    void SetUp() override {
        dir.write("Data/Game/Spark.bmp", "x");
        dir.write("Data/Maps/Arena.map", "x");
        dir.write("Data/Maps/second ARENA.MAP", "x");
        dir.write("Data/Maps/notes.txt", "x");
        std::filesystem::create_directories(dir.path() + "/Data/Maps/folder.map");
    }
    std::string root() const { return dir.path(); }
    TempDir dir;
};

// The game side mixes letter case and both separators, while the result carries the spelling on
// disk and forward slashes. The last case ends in a separator, which has to survive: "\DATA\MAPS\"
// becomes "/Data/Maps/".
TEST_F(PathsTest, ExistingComponentsAreMatchedWithoutRegardToCase) {
    struct Case {
        const char* game;
        const char* disk;
    } cases[] = {
        {"\\DATA\\GAME\\SPARK.BMP", "/Data/Game/Spark.bmp"},
        {"\\data\\game\\spark.bmp", "/Data/Game/Spark.bmp"},
        {"\\Data\\Game\\Spark.bmp", "/Data/Game/Spark.bmp"},
        {"/DATA\\maps/ARENA.MAP", "/Data/Maps/Arena.map"},
        {"\\DATA\\MAPS\\", "/Data/Maps/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolvePath(root() + c.game), root() + c.disk) << c.game;
    }
}

TEST_F(PathsTest, MissingComponentsKeepTheirCase) {
    // A new file in an existing folder, and a new folder with a file below it.
    EXPECT_EQ(resolvePath(root() + "\\DATA\\MAPS\\New Map.MAP"), root() + "/Data/Maps/New Map.MAP");
    // DATA exists and is corrected to Data. Extra does not, so from there on the name stays as
    // given, although a Spark.bmp exists under Data/Game.
    EXPECT_EQ(resolvePath(root() + "\\DATA\\Extra\\Spark.bmp"), root() + "/Data/Extra/Spark.bmp");
    // Below a missing folder nothing is looked up, even a name that exists elsewhere.
    EXPECT_EQ(resolvePath(root() + "\\NOPE\\GAME\\SPARK.BMP"), root() + "/NOPE/GAME/SPARK.BMP");
}

TEST_F(PathsTest, ExactCaseWinsOverAnotherEntryThatDiffersOnlyInCase) {
    // The two names are separate files only on a file system that tells upper from lower case, so
    // this test depends on one.
    dir.write("Data/Twin.cfg", "upper");
    dir.write("Data/twin.cfg", "lower");
    EXPECT_EQ(resolvePath(root() + "\\DATA\\Twin.cfg"), root() + "/Data/Twin.cfg");
    EXPECT_EQ(resolvePath(root() + "\\DATA\\twin.cfg"), root() + "/Data/twin.cfg");
    // No entry has this exact spelling, so either file is accepted. The test pins down only that
    // an existing entry is chosen and the typed spelling is not kept.
    const std::string other = resolvePath(root() + "\\DATA\\TWIN.CFG");
    EXPECT_TRUE(other == root() + "/Data/Twin.cfg" || other == root() + "/Data/twin.cfg") << other;
}

// The working folder belongs to the whole process, and the GameFolder tests look for Data relative
// to it. The results are therefore stored first and compared only after the folder is restored.
// They stay relative: no root is put in front.
TEST_F(PathsTest, RelativeNamesResolveAgainstTheWorkingFolder) {
    const std::string saved = currentFolder();
    ASSERT_EQ(chdir(root().c_str()), 0);
    const std::string resolved = resolvePath("DATA\\GAME\\SPARK.BMP");
    const std::string created = resolvePath("DATA\\MAPS\\FOO.MAP");
    ASSERT_EQ(chdir(saved.c_str()), 0);
    EXPECT_EQ(resolved, "Data/Game/Spark.bmp");
    EXPECT_EQ(created, "Data/Maps/FOO.MAP");
}

// The result holds bare names in their disk spelling. notes.txt drops out by extension and
// folder.map because it is a directory, and a folder that does not exist gives an empty list, not
// an error.
TEST_F(PathsTest, ListFilesTakesRegularFilesWithTheExtensionInAnyCase) {
    std::vector<std::string> names = listFiles(root() + "\\DATA\\MAPS", ".MAP");
    // Sorting makes the comparison independent of the order in which the names are returned.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Arena.map", "second ARENA.MAP"}));
    EXPECT_TRUE(listFiles(root() + "\\DATA\\NOWHERE", ".MAP").empty());
}

// A whole-file write replaces the target or leaves it, never follows a link
// (at the target or at any temporary name) and leaves no temporary file.
TEST_F(PathsTest, WriteFileAtomicallyReplacesWithoutFollowingLinks) {
    // The link's destination holds four bytes and the new content three, so the file sizes alone
    // tell later which of the two files was written.
    const std::string outside = dir.write("outside.txt", "keep");
    const std::string target = root() + "/Data/Maps/LINKED.MAP";
    std::filesystem::create_symlink(outside, target);
    ASSERT_TRUE(writeFileAtomically(target, "new", 3));
    EXPECT_FALSE(std::filesystem::is_symlink(target)) << "the link itself is replaced";
    EXPECT_EQ(std::filesystem::file_size(target), 3u);
    // Four bytes are still "keep". A write that went through the link and truncated its
    // destination would have left three.
    EXPECT_EQ(std::filesystem::file_size(outside), 4u);

    // A length of zero is a valid write that leaves an empty file, not a failure.
    ASSERT_TRUE(writeFileAtomically(target, "", 0));
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
    // The parent folder has to exist already; the write fails and does not create it.
    EXPECT_FALSE(writeFileAtomically(root() + "/NO SUCH FOLDER/X", "x", 1));
    EXPECT_FALSE(writeFileAtomically(root() + "/Data/Maps/folder.map", "x", 1))
        << "a folder is not replaced";
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root() + "/Data/Maps")) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
        ++entries;
    }
    // The five are Arena.map, second ARENA.MAP, notes.txt and folder.map from SetUp, plus
    // LINKED.MAP. The count also catches a leftover whose name does not contain ".tmp".
    EXPECT_EQ(entries, 5u);
}

// The names go in with backslashes and in capitals, so the check has to resolve them as
// resolvePath does. /dev/null exists but is a device, which shows that existing is not enough.
TEST_F(PathsTest, OnlyRegularFilesAreRegularFiles) {
    EXPECT_TRUE(isRegularFile(root() + "\\DATA\\MAPS\\ARENA.MAP"));
    EXPECT_FALSE(isRegularFile(root() + "\\DATA\\MAPS\\FOLDER.MAP"));
    EXPECT_FALSE(isRegularFile(root() + "\\DATA\\MAPS\\MISSING.MAP"));
    EXPECT_FALSE(isRegularFile("/dev/null"));
}

TEST(GameFolder, StaysWhenTheWorkingFolderHoldsData) {
    const std::string saved = currentFolder();
    // This is a precondition of the test run: it has to start in a folder that holds Data. Without
    // it the next check would fail for a reason unrelated to enterGameFolder.
    ASSERT_TRUE(std::filesystem::is_directory("Data"));
    EXPECT_TRUE(enterGameFolder("quillfray"));
    EXPECT_EQ(currentFolder(), saved);
}

TEST(GameFolder, FindsDataAboveTheExecutable) {
    // The test binary lives in a build folder below the repository root.
    const std::string saved = currentFolder();
    TempDir elsewhere;
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    // The path passed in does not exist and the working folder is a new temporary one, so neither
    // can lead to Data. The expected answer is the folder the tests were started in.
    const bool found = enterGameFolder("/nonexistent/quillfray");
    const std::string entered = currentFolder();
    // Going back comes before the checks and before `elsewhere` is destroyed, so the process is no
    // longer inside the temporary folder at that point.
    ASSERT_EQ(chdir(saved.c_str()), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(entered, saved);
}

// --- Random generator -----------------------------------------------------

TEST(Random, DrawsCoverTheWholeRangeAndNoMore) {
    // A fixed seed makes the draws the same in every run, so the statistical limits below either
    // hold each time or fail each time.
    seedRandom(12345);
    // The starting values are reversed extremes, so the first draw replaces both.
    int low = INT_MAX, high = INT_MIN;
    std::set<int> distinct;
    for (int i = 0; i < 100000; ++i) {
        const int r = gameRand();
        low = std::min(low, r);
        high = std::max(high, r);
        distinct.insert(r);
    }
    EXPECT_GE(low, 0);
    EXPECT_LE(high, kRandMax);
    EXPECT_LT(low, 100);
    EXPECT_GT(high, kRandMax - 100);
    // The ends alone would not show a generator that moves in coarse steps or repeats after a
    // short cycle. More than 30000 different values also require kRandMax to be at least 30000.
    EXPECT_GT(distinct.size(), 30000u);
}

TEST(Random, SameSeedSameSequenceOtherSeedOtherSequence) {
    // Each call seeds again before drawing, so the sequence depends on the seed alone and not on
    // what earlier calls or tests have drawn.
    auto draws = [](uint32_t seed) {
        seedRandom(seed);
        std::vector<int> v;
        for (int i = 0; i < 64; ++i) v.push_back(gameRand());
        return v;
    };
    EXPECT_EQ(draws(7), draws(7));
    EXPECT_NE(draws(7), draws(8));
    // Zero has to be a seed of its own and must not give the sequence of seed 1.
    EXPECT_NE(draws(0), draws(1));
}

TEST(Random, RandomRangeStaysBetweenItsBoundsInEitherOrder) {
    seedRandom(99);
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 20000; ++i) {
        const float a = randomRange(-2.5f, 7.5f);
        // The bounds are passed in reverse here, and the result still has to lie between -3 and 3.
        const float b = randomRange(3.0f, -3.0f);
        EXPECT_TRUE(a >= -2.5f && a <= 7.5f) << a;
        EXPECT_TRUE(b >= -3.0f && b <= 3.0f) << b;
        lowest = std::min(lowest, a);
        highest = std::max(highest, a);
    }
    // The range is 10 wide, so about one draw in a hundred falls within 0.1 of a given end. Over
    // 20000 draws that is some 200 hits, enough to show that the range is really filled.
    EXPECT_LT(lowest, -2.4f);
    EXPECT_GT(highest, 7.4f);
    EXPECT_EQ(randomRange(4.0f, 4.0f), 4.0f);
}

// The cases are whole-number right triangles: from (-1, -1) to (2, 3) the sides are 3 and 4, which
// gives 5. The first two swap the end points, and the fourth has no length.
TEST(Random, DistanceIsSymmetricEuclidean) {
    struct Case {
        float x1, y1, x2, y2, expected;
    } cases[] = {
        {0, 0, 3, 4, 5}, {3, 4, 0, 0, 5}, {-1, -1, 2, 3, 5}, {10, 10, 10, 10, 0}, {0, 0, -6, 8, 10},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(distance(c.x1, c.y1, c.x2, c.y2), c.expected);
    }
}

// --- Input rules shared by the backends ------------------------------------

// A key reads down while any source holds it; a key that went down reads
// down once more after it came up, until the next query of that key.
// The letterbox of the 800x600 picture in windows of other shapes, and the
// pointer read through it: the offset taken off, the scale, and the clamp to
// the picture at both ends of each axis (a pointer on a bar reads as the
// nearest edge).
TEST(Letterbox, ThePointerIsReadThroughTheLetterboxAndClamped) {
    // The picture keeps its 4:3 shape and is centred. At 1280x720 the full height allows 720 * 800
    // / 600 = 960 columns, and the other 320 split into bars of 160. At 800x1000 the picture is
    // 600 high with 200 above and below. An empty window gives a box 1 wide and 0 high.
    const struct {
        int w, h;
        platform::Letterbox box;
    } boxes[] = {
        {800, 600, {0, 0, 800, 600}},    {1024, 768, {0, 0, 1024, 768}},
        {1280, 720, {160, 0, 960, 720}}, {1920, 1080, {240, 0, 1440, 1080}},
        {800, 1000, {0, 200, 800, 600}}, {0, 0, {0, 0, 1, 0}},
    };
    for (const auto& c : boxes) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const platform::Letterbox got = platform::letterbox(c.w, c.h);
        EXPECT_EQ(got.x, c.box.x);
        EXPECT_EQ(got.y, c.box.y);
        EXPECT_EQ(got.w, c.box.w);
        EXPECT_EQ(got.h, c.box.h);
    }

    // Each row is a window size, a pointer in window pixels and the expected display pixel. For
    // the point (400, 90) at 1280x720, x is (400 - 160) * 800 / 960 = 200 and y is 90 * 600 / 720
    // = 75. Fractions are dropped: a y of 100 gives 83.3 and reads as 83.
    const struct {
        int w, h, wx, wy, x, y;
        const char* where;
    } points[] = {
        {1280, 720, 160, 0, 0, 0, "16:9: the picture's top left"},
        {1280, 720, 1119, 719, 799, 599, "16:9: its bottom right"},
        {1280, 720, 640, 360, 400, 300, "16:9: the middle"},
        {1280, 720, 400, 90, 200, 75, "16:9: inside"},
        {1280, 720, 0, 100, 0, 83, "16:9: on the left bar"},
        {1280, 720, 100, 100, 0, 83, "16:9: on the left bar, near it"},
        {1280, 720, 1120, 100, 799, 83, "16:9: just past the right edge"},
        {1280, 720, 1279, 719, 799, 599, "16:9: on the right bar"},
        {1280, 720, 300, -5, 116, 0, "16:9: above the window"},
        {1920, 1080, 240, 1079, 0, 599, "1080p: the bottom left"},
        {1920, 1080, 1679, 0, 799, 0, "1080p: the top right"},
        {800, 1000, 799, 200, 799, 0, "tall: the top right"},
        {800, 1000, 0, 799, 0, 599, "tall: the bottom left"},
        {800, 1000, 400, 100, 400, 0, "tall: on the top bar"},
        {800, 1000, 400, 950, 400, 599, "tall: on the bottom bar"},
        {800, 600, 799, 599, 799, 599, "4:3: the bottom right"},
        {800, 600, 800, 600, 799, 599, "4:3: past it"},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.where);
        // -1 is never a valid result, so a coordinate left unwritten is noticed.
        int x = -1, y = -1;
        platform::windowToDisplay(p.wx, p.wy, p.w, p.h, x, y);
        EXPECT_EQ(x, p.x);
        EXPECT_EQ(y, p.y);
    }
}

TEST(InputState, KeysFromEverySourceAndThePressedBit) {
    using platform::KeySource;
    platform::InputState input;
    input.setHeld(KeySource::Keyboard, 'A', true);
    // The key is already up when it is queried, so only the remembered press can answer. The first
    // query uses it up.
    input.setHeld(KeySource::Keyboard, 'A', false);
    EXPECT_TRUE(input.query('A')) << "pressed since the last query";
    EXPECT_FALSE(input.query('A'));

    input.setHeld(KeySource::Keyboard, platform::VK_SPACE, true);
    input.setHeld(KeySource::Controller, platform::VK_SPACE, true);
    input.setHeld(KeySource::Keyboard, platform::VK_SPACE, false);
    // This query consumes the remembered press, so the next one can be true only through the
    // controller's hold.
    EXPECT_TRUE(input.query(platform::VK_SPACE));
    EXPECT_TRUE(input.query(platform::VK_SPACE)) << "the controller still holds it";
    input.releaseSource(KeySource::Controller);
    EXPECT_FALSE(input.query(platform::VK_SPACE));

    // The quiet form changes the hold without remembering a press, so nothing remains once the key
    // is released.
    input.setHeldQuietly(KeySource::Keyboard, 'B', true);
    input.setHeldQuietly(KeySource::Keyboard, 'B', false);
    EXPECT_FALSE(input.query('B')) << "held and released quietly: never pressed";
    // The opposite case: a remembered press with no hold behind it. Asking for D in between must
    // not use up the press of C.
    input.markPressed('C');
    EXPECT_FALSE(input.query('D'));
    EXPECT_TRUE(input.query('C'));
    EXPECT_FALSE(input.query('C'));

    // A key already held that goes down again (a repeat) is no new press.
    input.setHeld(KeySource::Keyboard, 'E', true);
    // The query takes the press of E first. If the repeated setHeld below remembered another one,
    // the last query would still read down after the release.
    EXPECT_TRUE(input.query('E'));
    input.setHeld(KeySource::Keyboard, 'E', true);
    input.setHeld(KeySource::Keyboard, 'E', false);
    EXPECT_FALSE(input.query('E'));

    // Code 0 and codes from 256 up are expected to be ignored both as holds and as presses. 256 is
    // the first value that no longer fits in a byte.
    for (uint32_t vk : {0u, 256u, 100000u}) {
        input.setHeld(KeySource::Keyboard, vk, true);
        input.markPressed(vk);
        EXPECT_FALSE(input.query(vk)) << vk;
    }
    input.setHeld(KeySource::Controller, 'F', true);
    input.markPressed('G');
    // Releasing everything has to drop holds and remembered presses alike: F is held by the
    // controller, while G has only a press.
    input.releaseAll();
    EXPECT_FALSE(input.query('F'));
    EXPECT_FALSE(input.query('G'));
}

// The keyboard answers a polled key through the key map; a controller holds
// the polled key itself.
TEST(InputState, KeyboardThroughTheKeyMapControllerAsPolled) {
    using platform::KeySource;
    platform::KeyMap map = platform::identityKeyMap();
    // The map is indexed by the polled key and gives the keyboard key that answers for it, so
    // asking for A now looks at the keyboard's B.
    map['A'] = 'B';
    platform::setKeyMap(map);
    platform::InputState input;
    // Holding quietly leaves no remembered press behind, so these answers come from the hold
    // alone.
    input.setHeldQuietly(KeySource::Keyboard, 'B', true);
    EXPECT_TRUE(input.query('A'));
    input.setHeldQuietly(KeySource::Keyboard, 'B', false);
    input.setHeldQuietly(KeySource::Keyboard, 'A', true);
    EXPECT_FALSE(input.query('A')) << "the keyboard's A stands for nothing polled";
    input.setHeld(KeySource::Controller, 'A', true);
    EXPECT_TRUE(input.query('A'));
    input.releaseSource(KeySource::Controller);
    // A press is marked under the keyboard's own key. The query of A finds it through the map and
    // uses it up, so the second query reads up.
    input.markPressed('B');
    EXPECT_TRUE(input.query('A'));
    EXPECT_FALSE(input.query('A'));
    // The key map is shared by the program and would otherwise change the keys in later tests. The
    // checks above are EXPECTs, which do not leave the test, so this line is reached even when one
    // fails.
    platform::clearKeyMap();
}

TEST(InputState, MessagesInOrderAndTheQuitAheadOfThem) {
    using platform::MessageKind;
    platform::InputState input;
    platform::Message m;
    EXPECT_FALSE(input.peek());
    EXPECT_FALSE(input.take(m));
    input.queue(MessageKind::KeyDown, 'A');
    input.queue(MessageKind::Char, 'a');
    // The quit is queued last but has to be taken first, ahead of the two messages already
    // waiting.
    input.queueFirst(MessageKind::Quit);
    EXPECT_EQ(input.queued(), 3u);
    const std::pair<MessageKind, uint32_t> expected[] = {{MessageKind::Quit, 0},
                                                         {MessageKind::KeyDown, 'A'},
                                                         {MessageKind::Char, 'a'}};
    for (const auto& [kind, code] : expected) {
        // Peeking leaves the message in place: the take that follows still has to return the same
        // one.
        ASSERT_TRUE(input.peek());
        ASSERT_TRUE(input.take(m));
        EXPECT_EQ(m.kind, kind);
        EXPECT_EQ(m.code, code);
    }
    input.queue(MessageKind::LeftDown);
    input.clearMessages();
    EXPECT_FALSE(input.peek());
}

// --- Headless backend -----------------------------------------------------

class HeadlessTest : public ::testing::Test {
protected:
    // The headless state sits behind free functions and outlives a single test. It is reset before
    // the backend is installed and again in TearDown, so keys, voices or messages of one test do
    // not reach the next.
    void SetUp() override {
        headless::reset();
        platform::setBackend(headless::backend());
    }
    void TearDown() override { headless::reset(); }
};

TEST_F(HeadlessTest, HeldKeysReadDownPressedBitsReadOnce) {
    headless::holdKey(platform::VK_LEFT);
    EXPECT_TRUE(platform::keyState(platform::VK_LEFT));
    EXPECT_TRUE(platform::keyState(platform::VK_LEFT));
    headless::releaseKey(platform::VK_LEFT);
    EXPECT_FALSE(platform::keyState(platform::VK_LEFT));

    // A press between two queries is seen by exactly one query of that key,
    // and querying another key does not clear it.
    headless::pressKey(platform::VK_SPACE);
    // The query of another key comes first on purpose; the press of the space bar has to outlast
    // it.
    EXPECT_FALSE(platform::keyState(platform::VK_MENU));
    EXPECT_TRUE(platform::keyState(platform::VK_SPACE));
    EXPECT_FALSE(platform::keyState(platform::VK_SPACE));

    headless::holdKey('A');
    headless::pressKey('B');
    headless::releaseAllKeys();
    EXPECT_FALSE(platform::keyState('A'));
    EXPECT_FALSE(platform::keyState('B'));
    // A code far outside the key range reads as up.
    EXPECT_FALSE(platform::keyState(1000));
}

TEST_F(HeadlessTest, MessagesComeOutInOrderOnePerTake) {
    headless::queueKeyDown(platform::VK_F12);
    // Text is queued as one Char message per character, so "ab" counts twice and the total is 1 +
    // 2 + 1 = 4. The quit was queued last and comes out last here.
    headless::queueText("ab");
    headless::queueQuit();
    EXPECT_EQ(headless::queuedMessages(), 4u);
    const platform::Backend& b = platform::backend();
    platform::Message m;
    const std::pair<platform::MessageKind, uint32_t> expected[] = {
        {platform::MessageKind::KeyDown, platform::VK_F12},
        {platform::MessageKind::Char, 'a'},
        {platform::MessageKind::Char, 'b'},
        {platform::MessageKind::Quit, 0},
    };
    for (const auto& [kind, code] : expected) {
        ASSERT_TRUE(b.peekMessage());
        ASSERT_TRUE(b.takeMessage(m));
        EXPECT_EQ(m.kind, kind);
        EXPECT_EQ(m.code, code);
    }
    EXPECT_FALSE(b.peekMessage());
    EXPECT_FALSE(b.takeMessage(m));
}

// Each axis is limited by itself, to 0..799 and 0..599: (5000, 300) becomes (799, 300) and keeps
// its y.
TEST_F(HeadlessTest, CursorStaysOnTheDisplay) {
    const struct {
        int x, y, ex, ey;
    } cases[] = {{10, 20, 10, 20}, {-5, -1, 0, 0}, {800, 600, 799, 599}, {5000, 300, 799, 300}};
    for (const auto& c : cases) {
        headless::setCursor(c.x, c.y);
        int x = -1, y = -1;
        platform::cursorPosition(x, y);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
    }
}

TEST_F(HeadlessTest, WindowFailsOnlyWhenAsked) {
    const platform::Backend& b = platform::backend();
    // The request covers a single attempt. The second openWindow below succeeds with the same
    // options and without the failure being switched off.
    headless::failWindow(true);
    platform::WindowOptions options;
    options.fullscreen = false;
    EXPECT_FALSE(b.openWindow(options));
    EXPECT_FALSE(headless::windowOpen());
    EXPECT_TRUE(b.openWindow(options));
    EXPECT_TRUE(headless::windowOpen());
    EXPECT_FALSE(headless::lastWindowOptions().fullscreen);
    b.closeWindow();
    EXPECT_FALSE(headless::windowOpen());
}

TEST_F(HeadlessTest, PresentKeepsTheFrameAfterItsOwnerLetsGo) {
    // One 16-bit and one 32-bit format: presentedPixel has to give 0xRRGGBB for both. In RGB565
    // full red is stored as 31 in five bits and must be widened to 0xFF, not just shifted to 0xF8.
    for (uint32_t format : {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB888}) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, format);
        ASSERT_NE(surface, nullptr);
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        // The square covers columns 100 to 109 and rows 50 to 59. So (105, 55) is inside it, (99,
        // 55) lies just left of it, and (800, 0) is past the picture and reads as 0.
        SDL_Rect red = {100, 50, 10, 10};
        SDL_FillRect(surface, &red, SDL_MapRGB(surface->format, 255, 0, 0));
        const int before = headless::presentedFrames();
        platform::backend().present(surface);
        EXPECT_EQ(headless::presentedFrames(), before + 1);
        // The backend holds a reference of its own to the presented surface.
        SDL_FreeSurface(surface);
        EXPECT_EQ(headless::presentedPixel(105, 55), 0xFF0000u);
        EXPECT_EQ(headless::presentedPixel(99, 55), 0u);
        EXPECT_EQ(headless::presentedPixel(800, 0), 0u);
    }
}

// A 16-bit mono sample of `ms` milliseconds at 22050 samples per second.
platform::SampleId makeSample(int ms) {
    // 100 ms gives 2205 frames, and 50 ms gives 1102 because the half frame is dropped. The
    // product is computed in int and would overflow above 97391 ms; the tests use 100 at most.
    const uint32_t frames = uint32_t(22050 * ms / 1000);
    std::vector<uint8_t> pcm(frames * 2, 0);
    // The format is left at its defaults, which have to match the samples built here: two bytes
    // per frame, one channel, 22050 frames per second.
    platform::SampleFormat format;
    return platform::backend().createSample(pcm.data(), uint32_t(pcm.size()), format);
}

TEST_F(HeadlessTest, VoicePlaysUntilTheEndOfItsSampleByTheClock) {
    const platform::Backend& b = platform::backend();
    ASSERT_TRUE(b.openAudio());
    const platform::VoiceId v = b.createVoice(makeSample(100));
    ASSERT_GE(v, 0);

    headless::setClock(1000);
    EXPECT_FALSE(b.isVoicePlaying(v));
    // Played at 1000, a voice of 100 ms ends at 1100. The end is exclusive: it still plays at 1099
    // and has stopped at 1100.
    ASSERT_TRUE(b.playVoice(v, false));
    headless::setClock(1060);
    // Playing again while it plays keeps the position: the end stays at 1100.
    EXPECT_TRUE(b.playVoice(v, false));
    headless::setClock(1099);
    EXPECT_TRUE(b.isVoicePlaying(v));
    headless::setClock(1100);
    EXPECT_FALSE(b.isVoicePlaying(v));
    // The call at 1060 is counted too, although it did not restart the voice.
    EXPECT_EQ(headless::voicePlays(v), 2);

    // A finished voice starts from the beginning again.
    ASSERT_TRUE(b.playVoice(v, false));
    // The restart happened at 1100, so at 1199 the voice is in its last millisecond. Had it kept
    // its old position, it would already be silent.
    headless::advanceClock(99);
    EXPECT_TRUE(headless::isVoicePlaying(v));
    b.stopVoice(v);
    EXPECT_FALSE(headless::isVoicePlaying(v));
}

TEST_F(HeadlessTest, LoopingVoicePlaysUntilStoppedAcrossAClockWrap) {
    const platform::Backend& b = platform::backend();
    ASSERT_TRUE(b.openAudio());
    const platform::VoiceId v = b.createVoice(makeSample(50));
    // This is 256 ms before the 32-bit clock returns to zero, so advancing by 100000 takes it past
    // the wrap.
    headless::setClock(0xFFFFFF00u);
    ASSERT_TRUE(b.playVoice(v, true));
    EXPECT_TRUE(headless::voiceLooping(v));
    headless::advanceClock(100000);
    EXPECT_TRUE(b.isVoicePlaying(v));
    b.stopVoice(v);
    EXPECT_FALSE(b.isVoicePlaying(v));
    EXPECT_FALSE(headless::voiceLooping(v));

    // Played once, the same voice stops on time even though the clock wrapped.
    const platform::VoiceId once = b.createVoice(makeSample(50));
    // Only 16 ms remain before the wrap, so a clock of 20 means 16 + 20 = 36 ms elapsed and 34
    // means 50. Comparing the clock with the start or end time directly would go wrong here; the
    // elapsed difference does not.
    headless::setClock(0xFFFFFFF0u);
    ASSERT_TRUE(b.playVoice(once, false));
    headless::setClock(20);  // 36 ms later
    EXPECT_TRUE(b.isVoicePlaying(once));
    headless::setClock(34);  // 50 ms later
    EXPECT_FALSE(b.isVoicePlaying(once));
}

TEST_F(HeadlessTest, WithoutADeviceEveryAudioCallFails) {
    const platform::Backend& b = platform::backend();
    // This has to come before openAudio. From then on, creating samples and voices gives -1, and
    // calls with the unused voice number 0 simply return false.
    headless::setAudioAvailable(false);
    EXPECT_FALSE(b.openAudio());
    EXPECT_EQ(makeSample(10), -1);
    EXPECT_EQ(b.createVoice(0), -1);
    EXPECT_FALSE(b.playVoice(0, false));
    EXPECT_FALSE(b.isVoicePlaying(0));
    EXPECT_EQ(headless::voiceCount(), 0);
}

TEST_F(HeadlessTest, DestroyedVoicesAndSamplesStopCounting) {
    const platform::Backend& b = platform::backend();
    ASSERT_TRUE(b.openAudio());
    const platform::SampleId s = makeSample(100);
    const platform::VoiceId v1 = b.createVoice(s);
    // Two voices may share one sample, each with a number and a play state of its own.
    const platform::VoiceId v2 = b.createVoice(s);
    EXPECT_NE(v1, v2);
    EXPECT_EQ(headless::voiceCount(), 2);
    ASSERT_TRUE(b.playVoice(v2, false));
    b.destroyVoice(v1);
    EXPECT_EQ(headless::voiceCount(), 1);
    EXPECT_FALSE(b.playVoice(v1, false));
    // Destroying the sample also stops the voices that use it. v2 is only at its start, since the
    // test does not move the clock, so its silence cannot come from reaching the end.
    b.destroySample(s);
    EXPECT_FALSE(b.isVoicePlaying(v2));
    EXPECT_EQ(b.createVoice(s), -1);
}

// --- Audio mixing ---------------------------------------------------------

TEST(AudioMixer, VoicePlayedOnceStopsAtItsEndAndRewinds) {
    // Stereo, three frames.
    const int16_t sample[] = {1, -1, 2, -2, 3, -3};
    platform::MixVoice v;
    v.frames = sample;
    // Lengths and positions count frames, not values: six values in stereo are three frames.
    v.frameCount = 3;
    v.playing = true;
    // The buffer starts at 100 to show that the voice is added to what is there: 100 + 1 = 101 and
    // 100 - 1 = 99.
    std::vector<int32_t> mix(2 * 2, 100);
    platform::mixVoice(v, mix.data(), 2, 2);
    EXPECT_EQ(mix, (std::vector<int32_t>{101, 99, 102, 98}));
    EXPECT_TRUE(v.playing);
    EXPECT_EQ(v.position, 2u);

    // One frame is left for a buffer of four. It gives 3 and -3, the rest stays untouched, and the
    // position returns to 0 so that the next play starts from the beginning.
    mix.assign(4 * 2, 0);
    platform::mixVoice(v, mix.data(), 4, 2);
    EXPECT_EQ(mix, (std::vector<int32_t>{3, -3, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(v.playing);
    EXPECT_EQ(v.position, 0u);
}

TEST(AudioMixer, LoopingVoiceWrapsWithinOneBuffer) {
    const int16_t sample[] = {5, 6};
    platform::MixVoice v;
    v.frames = sample;
    v.frameCount = 2;
    // Starting on the second frame, the voice wraps twice in a buffer of five: 6, then 5 6, then 5
    // 6. It ends at (1 + 5) mod 2 = 0.
    v.position = 1;
    v.playing = true;
    v.looping = true;
    std::vector<int32_t> mix(5, 0);
    platform::mixVoice(v, mix.data(), 5, 1);
    EXPECT_EQ(mix, (std::vector<int32_t>{6, 5, 6, 5, 6}));
    EXPECT_TRUE(v.playing);
    EXPECT_EQ(v.position, 0u);
}

TEST(AudioMixer, EmptyOrStoppedVoicesAddNothing) {
    platform::MixVoice empty;
    // A voice marked as playing but without frames has to be switched off without reading any. The
    // other voice has data but was never started.
    empty.playing = true;
    platform::MixVoice stopped;
    const int16_t sample[] = {9};
    stopped.frames = sample;
    stopped.frameCount = 1;
    std::vector<int32_t> mix(3, 7);
    platform::mixVoice(empty, mix.data(), 3, 1);
    platform::mixVoice(stopped, mix.data(), 3, 1);
    EXPECT_EQ(mix, (std::vector<int32_t>{7, 7, 7}));
    EXPECT_FALSE(empty.playing);
}

TEST(AudioMixer, SumsSaturateInsteadOfWrapping) {
    // The values sit on both sides of each 16-bit limit: 32767 passes unchanged, 32768 becomes
    // 32767, and -32769 becomes -32768.
    const int32_t sums[] = {0, 32767, 32768, 70000, -32768, -32769, -99999, 1234};
    int16_t out[8];
    platform::saturate(sums, out, 8);
    const int16_t expected[] = {0, 32767, 32767, 32767, -32768, -32768, -32768, 1234};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], expected[i]) << sums[i];
}

// A sum of `voices` equal sines of `amplitude` at 441 Hz, 22050 frames a
// second, frames [from, from + count), mono.
std::vector<int32_t> overlappingSines(int voices, double amplitude, size_t from, size_t count) {
    // The sum stays in 32 bits because several voices exceed 16. Each voice is rounded before it
    // is multiplied, as equal 16-bit samples would add up. A period is 22050 / 441 = 50 frames,
    // and `from` lets successive blocks continue the same wave.
    std::vector<int32_t> sum(count);
    for (size_t i = 0; i < count; ++i)
        sum[i] = int32_t(voices * std::lround(amplitude * std::sin(2.0 * M_PI * 441.0 *
                                                                   double(from + i) / 22050.0)));
    return sum;
}

TEST(AudioLimiter, OneVoiceComesOutExactlyAsMixed) {
    // Full scale both ways, a stereo block, and many blocks in a row.
    const int32_t loudest[] = {INT16_MAX, INT16_MIN, INT16_MIN, INT16_MAX, 0, -1, 1, 12345};
    platform::Limiter limiter(22050);
    int16_t out[8];
    for (int block = 0; block < 50; ++block) {
        limiter.process(loudest, out, 4, 2);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(out[i], loudest[i]) << "block " << block << " value " << i;
    }
    const std::vector<int32_t> sine = overlappingSines(1, 32767.0, 0, 512);
    std::vector<int16_t> sineOut(sine.size());
    limiter.process(sine.data(), sineOut.data(), sine.size(), 1);
    for (size_t i = 0; i < sine.size(); ++i) ASSERT_EQ(sineOut[i], sine[i]) << i;
    // The gain has to be exactly 1, not close to it, or single voices would not come through
    // unchanged.
    EXPECT_EQ(limiter.gain(), 1.0f);
}

TEST(AudioLimiter, EightLoudVoicesKeepTheirShapeInsteadOfClipping) {
    // Eight overlapping voices at 60% of full scale add up to almost five
    // times what fits. Hard clipping turns the sum into a square wave; the
    // limiter scales it down evenly, so output / sum stays one ratio.
    platform::Limiter limiter(22050);
    const size_t block = 512;
    std::vector<int16_t> out(block);
    for (size_t b = 0; b < 4; ++b) {
        const std::vector<int32_t> sum = overlappingSines(8, 20000.0, b * block, block);
        limiter.process(sum.data(), out.data(), block, 1);
        if (b == 0) continue;  // the attack
        double lowest = 1e9, highest = -1e9;
        for (size_t i = 0; i < block; ++i) {
            // At 8000 the scaled output is about 1600, so rounding by one unit moves the ratio by
            // only about 0.0001, far below the limit of 0.01.
            if (std::abs(sum[i]) < 8000) continue;  // rounding dominates near zero
            const double ratio = double(out[i]) / double(sum[i]);
            lowest = std::min(lowest, ratio);
            highest = std::max(highest, ratio);
        }
        EXPECT_GT(lowest, 0.19) << "block " << b;
        // Hard clipping would fail here: a sum of 30000 would keep the ratio 1, while one near
        // 160000 would get about 0.2.
        EXPECT_LT(highest - lowest, 0.01) << "block " << b;
        EXPECT_NEAR(limiter.gain(), 32767.0 / 160000.0, 0.01);
    }
}

TEST(AudioLimiter, GainRampsBeforeAPeakAndRecoversAfterTheOverlapEnds) {
    platform::Limiter limiter(22050);
    // Quiet, then one frame four times too loud in the middle of the block.
    std::vector<int32_t> sum(200, 1000);
    // The peak needs a gain of one quarter, and it has to come out at exactly full scale.
    sum[150] = 4 * 32767;
    std::vector<int16_t> out(sum.size());
    limiter.process(sum.data(), out.data(), sum.size(), 1);
    EXPECT_EQ(out[150], 32767);
    // The gain falls along a ramp of about 2 ms before the peak, never in one step.
    EXPECT_EQ(out[0], 1000);
    // At 22050 frames a second 2 ms are about 44 frames, so falling from 1000 to 250 takes about
    // 17 per frame. A single step would drop 750 at once and break the limit of 30.
    for (size_t i = 1; i <= 150; ++i) ASSERT_LE(out[i - 1] - out[i], 30) << i;
    EXPECT_LT(out[149], 300);

    // A peak at the very start of a block, after a quiet one, still fits.
    const int32_t sudden[] = {-9 * 32768, 5 * 32767};
    int16_t suddenOut[2];
    limiter.process(sudden, suddenOut, 1, 2);
    EXPECT_GE(suddenOut[0], -32768);
    EXPECT_LT(suddenOut[0], -30000);

    // Once the sum fits again the gain climbs back to 1 within 150 ms, and a
    // single voice is exact again.
    const std::vector<int32_t> quiet(22050 * 150 / 1000 + 1, 20000);
    std::vector<int16_t> quietOut(quiet.size());
    limiter.process(quiet.data(), quietOut.data(), quiet.size(), 1);
    EXPECT_LT(quietOut[10], 20000);
    EXPECT_EQ(quietOut.back(), 20000);
    EXPECT_EQ(limiter.gain(), 1.0f);
}

}  // namespace
