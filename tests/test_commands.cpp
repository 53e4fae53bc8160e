// QUIT, EDIT, END, SAVE, LOAD and EXEC on the started program. Every test
// runs in a working folder of its own, so that saved maps and scripts never
// touch the repository's Data/.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/game_commands.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "game/game.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadlessProgram();
        repository_ = std::filesystem::current_path();
        std::filesystem::create_directories(dir.path() + "/Data/Maps");
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override {
        std::filesystem::current_path(repository_);
        freshProgram();
    }

    // Runs a line as typed (already upper case) and returns what it printed.
    Lines run(const std::string& line) {
        Console& console = *theApp().console();
        const size_t before = console.log().size();
        console.execute(line);
        return Lines(console.log().begin() + long(before), console.log().end());
    }

    bool exists(const std::string& path) {
        return std::filesystem::exists(dir.path() + "/" + path);
    }

    TempDir dir;

private:
    std::filesystem::path repository_;
};

TEST_F(CommandsTest, RegisteredAfterTheBuiltinsInOrder) {
    Lines words;
    for (const ConsoleCommand& c : theApp().console()->commands()) words.push_back(c.pattern[0]);
    EXPECT_EQ(words,
              (Lines{"GET",        "SET",      "CMDLIST",  "VARLIST",   "QUIT",      "EDIT",
                     "END",        "SAVE",     "LOAD",     "EXEC",      "EDITMAP",   "MAPSIZE",
                     "RECORD",     "SAVEDEMO", "PLAYDEMO", "DEMOPAUSE", "DEMOSPEED", "DEMOSEEK",
                     "DEMOFOLLOW", "DEMOPOS",  "DEMOMARK", "DEMOCUT",   "RENDER",    "BIND",
                     "BINDLIST",   "HOST",     "HOST",     "CONNECT",   "SERVERS",   "STATUS",
                     "KICK",       "SAY",      "HELP",     "HELP"}));
}

TEST_F(CommandsTest, QuitOnTheStartScreen) {
    EXPECT_TRUE(run("QUIT").empty());
    EXPECT_TRUE(g_quit);
}

TEST_F(CommandsTest, QuitDuringAGameEndsItFirst) {
    run("EDIT 800 600");
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_TRUE(run("QUIT").empty());
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_TRUE(g_quit);
}

TEST_F(CommandsTest, EditChecksItsNumbersAndTheSize) {
    const std::string widthMessage =
        "WIDTH MUST BE GREATER THAN 800 AND HEIGHT MUST BE GREATER THAN 600.";
    const std::string largeMessage = "A MAP CAN BE AT MOST 8192 BY 8192 PIXELS, 40000000 IN ALL.";
    struct Case {
        const char* line;
        Lines printed;
        int width;  // of the Game made; 0 for none
    };
    const Case cases[] = {
        {"EDIT 799 600", {widthMessage}, 0},
        {"EDIT 800 599", {widthMessage}, 0},
        {"EDIT X Y", {"ERROR: EXPECTED NUMBER IN WORD 2", "ERROR: EXPECTED NUMBER IN WORD 3"}, 0},
        {"EDIT -800 600", {"ERROR: EXPECTED NUMBER IN WORD 2"}, 0},
        {"EDIT 4294967296 600", {largeMessage}, 0},
        {"EDIT 8193 600", {largeMessage}, 0},
        {"EDIT 8000 8000", {largeMessage}, 0},
        {"EDIT 8192 4800", {}, 8192},
        {"EDIT 800", {"UNRECOGNIZED COMMAND."}, 0},
        {"EDIT 800 600", {}, 800},
        {"EDIT 1000X 600", {}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.printed);
        if (c.width == 0) {
            EXPECT_EQ(theApp().game(), nullptr);
            continue;
        }
        ASSERT_NE(theApp().game(), nullptr);
        EXPECT_TRUE(theApp().game()->isEditing());
        EXPECT_EQ(theApp().game()->mapWidth(), c.width);
        EXPECT_TRUE(run("EDIT 900 900").empty()) << "ignored while a Game exists";
        EXPECT_EQ(theApp().game()->mapWidth(), c.width);
        EXPECT_TRUE(run("END").empty());
        EXPECT_EQ(theApp().game(), nullptr);
    }
    EXPECT_TRUE(run("END").empty()) << "END without a Game says nothing";
}

TEST_F(CommandsTest, SavePutsBareNamesIntoTheMapsFolder) {
    EXPECT_EQ(run("SAVE FOO.MAP"), Lines{"NO GAME CURRENTLY RUNNING."});
    run("EDIT 800 600");
    struct Case {
        const char* line;
        const char* shown;
        const char* file;
    };
    const Case cases[] = {
        {"SAVE FOO.MAP", "DATA\\MAPS\\FOO.MAP", "Data/Maps/FOO.MAP"},
        {"SAVE DATA\\MAPS\\BAR.MAP", "DATA\\MAPS\\BAR.MAP", "Data/Maps/BAR.MAP"},
        {"SAVE FOO", "DATA\\MAPS\\FOO", "Data/Maps/FOO"},
        {"SAVE \"TWO WORDS.MAP\"", "DATA\\MAPS\\TWO WORDS.MAP", "Data/Maps/TWO WORDS.MAP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), (Lines{std::string("SAVING TO ") + c.shown + "...", "GAME SAVED."}));
        EXPECT_TRUE(exists(c.file));
        EXPECT_EQ(std::filesystem::file_size(dir.path() + "/" + c.file), 68u);
    }
    EXPECT_EQ(run("SAVE TWO WORDS.MAP"), Lines{"UNRECOGNIZED COMMAND."});
}

TEST_F(CommandsTest, FailedSaveSaysSo) {
    run("EDIT 800 600");
    // The prefix test is exact: a lower-case prefix gets a second one, in a
    // folder that does not exist.
    EXPECT_EQ(run("SAVE data\\maps\\FOO.MAP"),
              (Lines{"SAVING TO DATA\\MAPS\\data\\maps\\FOO.MAP...",
                     "COULDN'T SAVE DATA\\MAPS\\data\\maps\\FOO.MAP"}));
    EXPECT_FALSE(exists("Data/Maps/FOO.MAP"));
}

// The temporary file of a save is a fresh one: a link planted under the name
// an earlier version used, or a file left there, is never written through.
TEST_F(CommandsTest, SaveNeverWritesThroughAPlantedLink) {
    const std::string outside = dir.write("OUTSIDE.TXT", std::string("precious"));
    std::filesystem::create_symlink(outside, dir.path() + "/Data/Maps/ARENA.MAP.tmp");
    dir.write("Data/Maps/OTHER.MAP.tmp", std::string("left over"));
    run("EDIT 800 600");
    for (const char* name : {"ARENA.MAP", "OTHER.MAP"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(std::string("SAVE ") + name).back(), "GAME SAVED.");
        const std::filesystem::path saved = dir.path() + "/Data/Maps/" + name;
        EXPECT_FALSE(std::filesystem::is_symlink(saved));
        EXPECT_EQ(std::filesystem::file_size(saved), 68u);
    }
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    std::ifstream left(dir.path() + "/Data/Maps/OTHER.MAP.tmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), "left over");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/Data/Maps")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 4u) << "the two maps and the two planted names, no temporary file left";
}

// SAVE writes below DATA\MAPS\ only: a name that climbs out of it, or an
// absolute one, is refused before anything is written.
TEST_F(CommandsTest, SaveRefusesNamesThatLeaveTheMapsFolder) {
    dir.write("Data/GAME.CFG", std::string("SET AI 1\n"));
    run("EDIT 800 600");
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case refused[] = {
        {"SAVE ..\\GAME.CFG", "DATA\\MAPS\\..\\GAME.CFG"},
        {"SAVE ..\\..\\X.MAP", "DATA\\MAPS\\..\\..\\X.MAP"},
        {"SAVE DATA\\MAPS\\..\\GAME.CFG", "DATA\\MAPS\\..\\GAME.CFG"},
        {"SAVE SUB/../../X.MAP", "DATA\\MAPS\\SUB/../../X.MAP"},
        {"SAVE ..", "DATA\\MAPS\\.."},
        {"SAVE /TMP/X.MAP", "DATA\\MAPS\\/TMP/X.MAP"},
        {"SAVE \\X.MAP", "DATA\\MAPS\\\\X.MAP"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(run(c.line), Lines{std::string("COULDN'T SAVE ") + c.shown}) << c.line;
    EXPECT_EQ(std::filesystem::file_size(dir.path() + "/Data/GAME.CFG"), 9u);
    EXPECT_FALSE(exists("X.MAP"));
    // Dots that are not a ".." part stay in the folder.
    EXPECT_EQ(run("SAVE ..X.MAP").back(), "GAME SAVED.");
    EXPECT_TRUE(exists("Data/Maps/..X.MAP"));
}

// A link below DATA\MAPS\ to a folder outside it does not take a save out:
// the folder the file lands in is where the links lead. A real folder below
// it, and a link that leads back into it, are kept.
TEST_F(CommandsTest, SaveRefusesALinkThatLeadsOutOfTheMapsFolder) {
    std::filesystem::create_directories(dir.path() + "/Outside");
    std::filesystem::create_directories(dir.path() + "/Data/Maps/SUB");
    std::filesystem::create_directory_symlink(dir.path() + "/Outside",
                                              dir.path() + "/Data/Maps/LINK");
    std::filesystem::create_directory_symlink(dir.path() + "/Data/Maps/SUB",
                                              dir.path() + "/Data/Maps/INSIDE");
    std::filesystem::create_directory_symlink(dir.path() + "/Data/Maps/LINK",
                                              dir.path() + "/Data/Maps/CHAIN");
    run("EDIT 800 600");
    for (const char* name : {"LINK", "CHAIN"}) {
        const std::string shown = std::string("DATA\\MAPS\\") + name + "\\X.MAP";
        EXPECT_EQ(run(std::string("SAVE ") + name + "\\X.MAP"),
                  (Lines{shown + " LEADS OUTSIDE DATA\\MAPS.", "COULDN'T SAVE " + shown}))
            << name;
    }
    EXPECT_FALSE(exists("Outside/X.MAP"));
    EXPECT_EQ(run("SAVE SUB\\X.MAP").back(), "GAME SAVED.");
    EXPECT_TRUE(exists("Data/Maps/SUB/X.MAP"));
    EXPECT_EQ(run("SAVE INSIDE\\Y.MAP").back(), "GAME SAVED.");
    EXPECT_TRUE(exists("Data/Maps/SUB/Y.MAP"));
}

// Only a regular file is a map: a folder is none, and a pipe would hold the
// game in open() until someone wrote to it. Both are maps that do not exist.
TEST_F(CommandsTest, LoadOfAFolderOrAPipeFindsNoMap) {
    std::filesystem::create_directories(dir.path() + "/FOLDER.MAP");
    const std::string pipe = dir.path() + "/PIPE.MAP";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Should LOAD open the pipe after all, this writer lets every open go
    // again, so that the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread unblocker([&] {
        for (int i = 0; i < 500 && !done; ++i) {
            const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    for (const char* name : {"FOLDER.MAP", "PIPE.MAP"})
        EXPECT_EQ(run(std::string("LOAD ") + name),
                  Lines{std::string("MAP ") + name + " DOES NOT EXIST."});
    done = true;
    unblocker.join();
    EXPECT_EQ(theApp().game(), nullptr);
}

TEST_F(CommandsTest, LoadLooksInTheWorkingFolder) {
    EXPECT_EQ(run("LOAD FOO.MAP"), Lines{"MAP FOO.MAP DOES NOT EXIST."});
    run("EDIT 1000 700");
    run("SAVE FOO.MAP");
    EXPECT_EQ(run("LOAD DATA\\MAPS\\FOO.MAP"), Lines{"A GAME IS ALREADY IN PROGRESS."});
    EXPECT_TRUE(theApp().game()->isEditing()) << "the current Game stays";
    run("END");
    EXPECT_EQ(run("LOAD FOO.MAP"), Lines{"MAP FOO.MAP DOES NOT EXIST."});
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_EQ(run("LOAD DATA\\MAPS\\FOO.MAP"),
              (Lines{"LOADING FROM DATA\\MAPS\\FOO.MAP...", "GAME LOADED."}));
    ASSERT_NE(theApp().game(), nullptr);
    EXPECT_FALSE(theApp().game()->isEditing());
    EXPECT_FALSE(theApp().game()->twoPlayer());
    EXPECT_EQ(theApp().game()->mapWidth(), 1000);
}

TEST_F(CommandsTest, LoadOfADamagedMapLeavesNoGame) {
    dir.write("BROKEN.MAP", std::string(30, 'x'));
    const Lines printed = run("LOAD BROKEN.MAP");
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], "LOADING FROM BROKEN.MAP...");
    EXPECT_NE(printed[1], "GAME LOADED.");
    EXPECT_NE(printed[1].find("BROKEN.MAP"), std::string::npos) << printed[1];
    EXPECT_EQ(theApp().game(), nullptr);
    EXPECT_EQ(run("GET FRAGLIMIT"), Lines{"ERROR: \"FRAGLIMIT\" DOES NOT EXIST"});
}

TEST_F(CommandsTest, ScriptsRunSilently) {
    g_ai = 1;
    dir.write("quiet.cfg",
              std::string("GET AI\nSET AI 0\nNOTE THIS IS NO COMMAND\n\nset ctf 1\nGET\n"));
    EXPECT_EQ(run("EXEC QUIET.CFG"), (Lines{"PROCESSING QUIET.CFG", "PROCESSING COMPLETE."}));
    EXPECT_EQ(g_ai, 0);
    EXPECT_EQ(g_ctf, 0) << "script lines are not folded to upper case";
    EXPECT_TRUE(theApp().console()->outputEnabled());
    EXPECT_EQ(run("EXEC MISSING.CFG"), Lines{"COULDN'T LOAD MISSING.CFG"});
}

TEST_F(CommandsTest, NestedScriptTurnsOutputBackOn) {
    dir.write("outer.cfg", std::string("SET AI 4\nEXEC INNER.CFG\nGET AI\n"));
    dir.write("inner.cfg", std::string("GET AI\nSET AI 5\n"));
    EXPECT_EQ(run("EXEC OUTER.CFG"), (Lines{"PROCESSING OUTER.CFG", "PROCESSING COMPLETE.",
                                            "AI IS 5", "PROCESSING COMPLETE."}));
}

TEST_F(CommandsTest, ScriptLineEndsAndLongLines) {
    const std::string longTail(300, ' ');
    struct Case {
        std::string text;
        int32_t ai, ctf;
    };
    const Case cases[] = {
        {"SET AI 3\r\nSET CTF 1\r\n", 3, 1},
        {"SET AI 3\nSET CTF 1", 3, 1},  // no line end at the end of the file
        // Only the first 254 characters run: the X past them is skipped.
        {"SET AI 7" + std::string(250, ' ') + "X\nSET CTF 1\n", 7, 1},
        {std::string(10000, 'A') + "\nSET AI 8\nSET CTF 1\n", 8, 1},
        {"SET AI 9" + std::string(244, ' ') + "X\n", 1, 0},  // X is character 253
    };
    for (const Case& c : cases) {
        g_ai = 1;
        g_ctf = 0;
        dir.write("lines.cfg", c.text);
        EXPECT_EQ(run("EXEC LINES.CFG"), (Lines{"PROCESSING LINES.CFG", "PROCESSING COMPLETE."}));
        EXPECT_EQ(g_ai, c.ai) << c.text.substr(0, 20);
        EXPECT_EQ(g_ctf, c.ctf) << c.text.substr(0, 20);
    }
}

TEST_F(CommandsTest, ScriptThatRunsItselfStops) {
    dir.write("self.cfg", std::string("EXEC SELF.CFG\n"));
    const Lines printed = run("EXEC SELF.CFG");
    Lines expected{"PROCESSING SELF.CFG", "SCRIPT NESTING TOO DEEP: SELF.CFG"};
    for (int i = 0; i < kMaxScriptDepth; ++i) expected.push_back("PROCESSING COMPLETE.");
    EXPECT_EQ(printed, expected);
    EXPECT_TRUE(theApp().console()->outputEnabled());
    // The depth count is back at zero: a nested script runs again.
    dir.write("outer.cfg", std::string("EXEC INNER.CFG\n"));
    dir.write("inner.cfg", std::string("SET AI 6\n"));
    run("EXEC OUTER.CFG");
    EXPECT_EQ(g_ai, 6);
}

TEST_F(CommandsTest, OnlyRegularFilesAreScripts) {
    std::filesystem::create_directories(dir.path() + "/FOLDER.CFG");
    // A device or a folder opens, but holds no lines to run (or, like
    // /dev/zero, one that never ends): both are refused as scripts.
    for (const char* name : {"FOLDER.CFG", "/DEV/NULL"})
        EXPECT_EQ(run(std::string("EXEC ") + name), Lines{std::string("COULDN'T LOAD ") + name});
}

TEST_F(CommandsTest, PathsWithSpacesNeedQuotes) {
    dir.write("my script.cfg", std::string("SET AI 2\n"));
    EXPECT_EQ(run("EXEC MY SCRIPT.CFG"), Lines{"UNRECOGNIZED COMMAND."});
    EXPECT_EQ(run("EXEC \"MY SCRIPT.CFG\""),
              (Lines{"PROCESSING MY SCRIPT.CFG", "PROCESSING COMPLETE."}));
    EXPECT_EQ(g_ai, 2);
}

// runScript takes the name as it is: quotes and spaces are part of it.
TEST_F(CommandsTest, RunScriptTakesTheNameAsGiven) {
    const std::string name = "we \"ird.cfg";
    dir.write(name, std::string("SET AI 3\n"));
    dir.write("we ird.cfg", std::string("SET AI 4\n"));
    Console& console = *theApp().console();
    EXPECT_TRUE(runScript(&console, name));
    EXPECT_EQ(g_ai, 3);
    EXPECT_EQ(console.log()[console.log().size() - 2], "PROCESSING " + name);
}

TEST_F(CommandsTest, ScriptMayStartAGame) {
    dir.write("start.cfg", std::string("EDIT 800 600\nSET FRAGLIMIT 5\n"));
    run("EXEC START.CFG");
    ASSERT_NE(theApp().game(), nullptr);
    runPass();  // the console's value reaches the world with the frame
    EXPECT_EQ(theApp().game()->fragLimit(), 5);
}

}  // namespace
