// The user folder that stands over a game folder that cannot be written, and
// the F9 screenshots written into Data\Screenshots.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/main_loop.h"
#include "app/screenshots.h"
#include "console/console.h"
#include "gfx/display.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "test_support.h"
#include "ui/list_box.h"

namespace fs = std::filesystem;

namespace {

std::string currentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// A game folder (working folder while the test runs) and a user folder.
class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = currentFolder();
        game.write("Data/Maps/Arena.map", "game arena");
        game.write("Data/Maps/Shaft.MAP", "game shaft");
        game.write("Data/GAME.CFG", "SET AI 1\n");
        mine.write("Data/Maps/ARENA.MAP", "my arena");
        mine.write("Data/Maps/Mine.map", "mine");
        ASSERT_EQ(chdir(game.path().c_str()), 0);
        setUserFolder(mine.path());
    }
    void TearDown() override {
        setUserFolder("");
        ASSERT_EQ(chdir(saved.c_str()), 0);
    }
    std::string saved;
    TempDir game, mine;
};

TEST_F(UserFolderTest, NamesAreSearchedInTheUserFolderFirst) {
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"DATA\\MAPS\\ARENA.MAP", mine.path() + "/Data/Maps/ARENA.MAP"},
        {"data\\maps\\mine.MAP", mine.path() + "/Data/Maps/Mine.map"},
        {"DATA\\MAPS\\SHAFT.MAP", "Data/Maps/Shaft.MAP"},
        {"Data\\GAME.CFG", "Data/GAME.CFG"},
        // Neither has it: a new file goes to the user folder.
        {"DATA\\MAPS\\New.MAP", mine.path() + "/Data/Maps/New.MAP"},
        {"Data\\Screenshots\\QUILLFRAY-0001.PNG",
         mine.path() + "/Data/Screenshots/QUILLFRAY-0001.PNG"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolvePath(c.name), c.expected) << c.name;
    // An absolute name is never moved.
    EXPECT_EQ(resolvePath(game.path() + "\\DATA\\MAPS\\SHAFT.MAP"),
              game.path() + "/Data/Maps/Shaft.MAP");

    setUserFolder("");
    EXPECT_EQ(resolvePath("DATA\\MAPS\\ARENA.MAP"), "Data/Maps/Arena.map");
    EXPECT_EQ(resolvePath("DATA\\MAPS\\New.MAP"), "Data/Maps/New.MAP");
}

// Writing always goes to the user folder, making its folders in the game
// folder's case; saving over a shipped file writes the player's own copy.
TEST_F(UserFolderTest, WritesGoToTheUserFolder) {
    EXPECT_EQ(resolveWritePath("DATA\\MAPS\\SHAFT.MAP"), mine.path() + "/Data/Maps/Shaft.MAP");
    game.write("Data/Demos/README", "x");
    const std::string deep = resolveWritePath("DATA\\DEMOS\\ONE.DEM");
    EXPECT_EQ(deep, mine.path() + "/Data/Demos/ONE.DEM");
    EXPECT_TRUE(fs::is_directory(mine.path() + "/Data/Demos"));
    setUserFolder("");
    EXPECT_EQ(resolveWritePath("DATA\\MAPS\\SHAFT.MAP"), "Data/Maps/Shaft.MAP");
}

TEST_F(UserFolderTest, ListsHoldTheUserFilesFirstAndEachNameOnce) {
    std::vector<std::string> names = listFiles("Data\\Maps", ".MAP");
    ASSERT_EQ(names.size(), 3u);
    std::vector<std::string> first(names.begin(), names.begin() + 2);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"ARENA.MAP", "Mine.map"}));
    EXPECT_EQ(names[2], "Shaft.MAP");
}

TEST(UserFolderChoice, XdgDataHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/x/data", "/home/p", "/x/data/quillfray"},
        {nullptr, "/home/p", "/home/p/.local/share/quillfray"},
        {"relative/data", "/home/p", "/home/p/.local/share/quillfray"},
        {nullptr, nullptr, ""},
    };
    const char* oldXdg = getenv("XDG_DATA_HOME");
    const char* oldHome = getenv("HOME");
    const std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
    for (const Case& c : cases) {
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(defaultUserFolder(), c.expected);
    }
    oldXdg ? setenv("XDG_DATA_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", keepHome.c_str(), 1) : unsetenv("HOME");
}

// A writable Data folder keeps everything in the game's folder; one that
// cannot be written brings in the XDG folder with its Data/Maps.
TEST(UserFolderChoice, OnlyWhenDataCannotBeWritten) {
    const std::string saved = currentFolder();
    TempDir game, xdg;
    game.write("Data/GAME.CFG", "");
    ASSERT_EQ(chdir(game.path().c_str()), 0);
    setenv("XDG_DATA_HOME", xdg.path().c_str(), 1);
    EXPECT_FALSE(chooseUserFolder());
    EXPECT_EQ(userFolder(), "");
    fs::permissions(game.path() + "/Data",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const bool root = access((game.path() + "/Data").c_str(), W_OK) == 0;
    const bool chosen = chooseUserFolder();
    fs::permissions(game.path() + "/Data", fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(chdir(saved.c_str()), 0);
    unsetenv("XDG_DATA_HOME");
    if (root) {
        setUserFolder("");
        GTEST_SKIP() << "root writes anywhere: tests/run_install.sh checks this as another user";
    }
    EXPECT_TRUE(chosen);
    EXPECT_EQ(userFolder(), xdg.path() + "/quillfray");
    EXPECT_TRUE(fs::is_directory(xdg.path() + "/quillfray/Data/Maps"));
    setUserFolder("");
}

// The whole program with a user folder: a map saved from the editor lands
// there and the start screen lists it.
TEST(UserFolderProgram, ASavedMapLandsInTheUserFolderAndIsListed) {
    startHeadlessProgram();
    TempDir mine;
    setUserFolder(mine.path());
    Console* console = theApp().console();
    console->execute("EDIT 800 600");
    console->execute("SAVE \"MY OWN MAP.MAP\"");
    EXPECT_TRUE(fs::exists(mine.path() + "/Data/Maps/MY OWN MAP.MAP"));
    EXPECT_FALSE(fs::exists("Data/Maps/MY OWN MAP.MAP"));
    console->execute("END");
    runPass();
    const std::vector<std::string>& items = theApp().mapList()->items();
    EXPECT_NE(std::find(items.begin(), items.end(), "MY OWN MAP"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "ARENA"), items.end());
    freshProgram();
}

// --- Screenshots ----------------------------------------------------------

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        setUserFolder(mine.path());
        runPass();
    }
    void TearDown() override { freshProgram(); }
    bool logged(const std::string& line) const {
        const std::vector<std::string>& log = theApp().console()->log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    std::string shot(int n) const {
        char name[64];
        std::snprintf(name, sizeof name, "/Data/Screenshots/QUILLFRAY-%04d.PNG", n);
        return mine.path() + name;
    }
    TempDir mine;
};

// F9 writes the presented 800x600 picture as a PNG and says where.
TEST_F(ScreenshotTest, F9WritesThePresentedPictureAsPng) {
    headless::queueKeyDown(platform::VK_F9);
    runPass();
    ASSERT_TRUE(fs::exists(shot(1)));
    EXPECT_TRUE(logged("SCREENSHOT SAVED: " + shot(1)));
    SDL_Surface* png = IMG_Load(shot(1).c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(png);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->w, 800);
    EXPECT_EQ(rgb->h, 600);
    int differing = 0, distinct = 0;
    uint32_t first = 0;
    for (int y = 0; y < 600; y += 7) {
        for (int x = 0; x < 800; x += 7) {
            const uint32_t p =
                static_cast<const uint32_t*>(rgb->pixels)[y * rgb->pitch / 4 + x] & 0xFFFFFF;
            if (x == 0 && y == 0) first = p;
            if (p != first) ++distinct;
            if (p != (headless::presentedPixel(x, y) & 0xFFFFFF)) ++differing;
        }
    }
    SDL_FreeSurface(rgb);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(distinct, 0) << "a uniform picture shows nothing";
}

// The next number is one past the highest there; the game folder's names
// count too.
TEST_F(ScreenshotTest, NumbersFollowTheHighestTaken) {
    EXPECT_EQ(nextScreenshotName(), "Data\\Screenshots\\QUILLFRAY-0001.PNG");
    headless::queueKeyDown(platform::VK_F9);
    runPass();
    headless::queueKeyDown(platform::VK_F9);
    runPass();
    EXPECT_TRUE(fs::exists(shot(2)));
    mine.write("Data/Screenshots/quillfray-0041.png", "x");
    mine.write("Data/Screenshots/QUILLFRAY-77.PNG", "x");
    mine.write("Data/Screenshots/OTHER-0500.PNG", "x");
    EXPECT_EQ(nextScreenshotName(), "Data\\Screenshots\\QUILLFRAY-0042.PNG");
    mine.write("Data/Screenshots/QUILLFRAY-9999.PNG", "x");
    EXPECT_EQ(nextScreenshotName(), "");
    headless::queueKeyDown(platform::VK_F9);
    runPass();
    EXPECT_TRUE(logged("SCREENSHOT NOT SAVED: NO FREE NUMBER LEFT"));
}

// Without a user folder the file goes to the game's Data\Screenshots, and
// the console names it as the game does.
TEST_F(ScreenshotTest, InTheGameFolderTheGameNameIsShown) {
    // A game folder of its own: the repository's Data is shared with the
    // tests that run beside this one, and they count its screenshots.
    TempDir game;
    game.write("Data/GAME.CFG", "");
    struct BackToFolder {
        fs::path folder = fs::current_path();
        ~BackToFolder() { fs::current_path(folder); }
    } back;
    fs::current_path(game.path());
    setUserFolder("");
    const std::string name = nextScreenshotName();
    EXPECT_EQ(name, "Data\\Screenshots\\QUILLFRAY-0001.PNG");
    const std::string file = resolvePath(name);
    headless::queueKeyDown(platform::VK_F9);
    runPass();
    EXPECT_TRUE(fs::exists(game.path() + "/Data/Screenshots/QUILLFRAY-0001.PNG"));
    EXPECT_TRUE(logged("SCREENSHOT SAVED: " + name));
}

}  // namespace
