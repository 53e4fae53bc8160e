// The settings table: what the program registers, starts with, resets to,
// saves and records all follows its rows; SET keeps a bounded row within its
// range; HELP explains every command and variable.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/console_settings.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "app/shell_settings.h"
#include "console/console.h"
#include "console/settings_table.h"
#include "game/game.h"
#include "record/match_record.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;
// The ends of the int32 range double as an open end in the expected ranges below: HOSTWAIT runs
// from 0 to kMax, FRAGLIMIT from kMin to 999.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Every test here begins with a started headless program and drives it as a player would, by
// console lines, then reads back the log, the variables or the world.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { startHeadlessProgram(); }
    void TearDown() override { freshProgram(); }

    Console& console() { return *theApp().console(); }
    // Returns only what this one line printed: the log's length is taken first and everything from
    // that index on is copied. An empty result means the command printed nothing, which several
    // tests take as success. It relies on the log only growing while the line runs.
    Lines run(const std::string& line) {
        const size_t before = console().log().size();
        console().execute(line);
        return Lines(console().log().begin() + long(before), console().log().end());
    }
    // A name that is not registered gives -12345, a number no test expects, so a missing variable
    // shows up as a failed comparison instead of a null dereference.
    int32_t value(const char* name) {
        ConsoleVariable* v = console().findVariable(name);
        return v ? v->getInt() : -12345;
    }
};

// A row counts when it has at least one of the given flags, and the names keep the table's order,
// which callers compare against.
Lines tableNames(uint32_t flags) {
    Lines names;
    for (const SettingSpec& s : kSettings)
        if ((s.flags & flags) != 0) names.push_back(s.name);
    return names;
}

TEST_F(SettingsTest, TheProgramRegistersExactlyTheTablesRowsInItsOrder) {
    // A Game has to exist first: its rows are registered only while there is one, so without this
    // line the list would be shorter than the table.
    ASSERT_TRUE(run("EDIT 800 600").empty());
    ASSERT_NE(theApp().game(), nullptr);
    Lines registered;
    for (const ConsoleVariable& v : console().variables()) {
        SCOPED_TRACE(v.name());
        // Has to stop the test on null, since the next line reads the type through the pointer.
        ASSERT_NE(v.spec(), nullptr) << "a variable the table does not declare";
        EXPECT_EQ(v.type(), v.spec()->type);
        registered.push_back(v.name());
    }
    Lines table;
    for (const SettingSpec& s : kSettings) table.push_back(s.name);
    EXPECT_EQ(registered, table);
    // Each row is bound by exactly one owner.
    for (const SettingSpec& s : kSettings)
        EXPECT_NE(s.has(kSettingOfGame), s.has(kSettingProgramShell)) << s.name;
    Lines shell;
    for (const ShellSetting& s : shellSettings()) {
        // A shell setting points to its storage by type: the integer pointer is set for an Integer
        // row and the text pointer for a String row, the other being null. The tests below choose
        // by that.
        EXPECT_EQ(s.integer != nullptr, s.spec->type == Integer) << s.spec->name;
        EXPECT_EQ(s.text != nullptr, s.spec->type == String) << s.spec->name;
        shell.push_back(s.spec->name);
    }
    EXPECT_EQ(shell, tableNames(kSettingProgramShell));
}

TEST_F(SettingsTest, EveryRowHasOneLineOfHelpTheConsoleCanShow) {
    for (const SettingSpec& s : kSettings) {
        SCOPED_TRACE(s.name);
        const std::string help = s.help;
        EXPECT_FALSE(help.empty());
        EXPECT_EQ(help.find('\n'), std::string::npos);
        for (const char c : help) EXPECT_FALSE(c >= 'a' && c <= 'z') << "the font is upper case";
        // Holds for text rows too; only an Integer row must also have its start inside the range.
        EXPECT_LE(s.low, s.high);
        if (s.type == Integer) {
            EXPECT_GE(s.start, s.low);
            EXPECT_LE(s.start, s.high);
        }
    }
}

TEST_F(SettingsTest, TheGamesVariablesStartAsTheTableSays) {
    ASSERT_TRUE(run("EDIT 800 600").empty());
    for (const char* name : {"MAXCLIENTS", "FRAGLIMIT", "FPC"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(value(name), setting(name).start);
    }
    // EDIT stays out of the loop because its row starts at 0, while opening the editor sets it to
    // 1.
    EXPECT_EQ(value("EDIT"), 1) << "a new map is edited";
}

// MAXCLIENTS, FRAGLIMIT and FPC are the console's, as AI is: a loaded map's
// own values become the console's, a SET reaches the world with the next
// frame, and every new Game starts them from the table again.
TEST_F(SettingsTest, TheGamesMatchRowsFollowTheMapAndStartAgainWithEachGame) {
    // The two arrays are paired by index: rows[i] is the console's name for slots[i], so they must
    // be changed together.
    const char* const rows[] = {"MAXCLIENTS", "FRAGLIMIT", "FPC"};
    const MatchSetting slots[] = {kSettingMaxClients, kSettingFragLimit, kSettingFragsPerCapture};
    run("LOAD DATA\\MAPS\\ARENA.MAP");
    Game* game = theApp().game();
    ASSERT_NE(game, nullptr);
    // If the map's value equalled the table's start, the comparison below would pass even when the
    // map's values never reached the console.
    ASSERT_NE(game->maxClients(), setting("MAXCLIENTS").start) << "a map that shows nothing";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(value(rows[i]), game->setting(slots[i])) << rows[i];

    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(run(std::string("SET ") + rows[i] + " " + std::to_string(7 + i)), Lines{"DONE."});
    // The loop gave the rows 7, 8 and 9, different numbers so that swapped slots are noticed. FPC
    // got the 9, and the world must not have it before runPass().
    EXPECT_NE(game->fragsPerCapture(), 9) << "the world's own until its frame";
    runPass();
    // The pointer is used again below, so the pass must not have replaced the Game.
    ASSERT_EQ(theApp().game(), game);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(game->setting(slots[i]), 7 + i) << rows[i];

    // The editor's properties set the world's, and the console follows.
    ASSERT_TRUE(run("END").empty());
    ASSERT_TRUE(run("EDIT 800 600").empty());
    for (const char* row : rows) EXPECT_EQ(value(row), setting(row).start) << row;
    // The opposite direction to SET: the world's value is written, and the console shows it with
    // no frame run in between.
    theApp().game()->setMapSetting(kSettingFragLimit, 30);
    EXPECT_EQ(value("FRAGLIMIT"), 30);
}

TEST_F(SettingsTest, TheShellsVariablesStartAndResetAsTheTableSays) {
    // Used twice, on the first start and again after every value has been changed and the program
    // restarted.
    const auto expectStart = [&] {
        for (const ShellSetting& s : shellSettings()) {
            SCOPED_TRACE(s.spec->name);
            if (s.integer) {
                // The headless program starts in a window, which FULLSCREEN follows.
                const int32_t start = std::string(s.spec->name) == "FULLSCREEN" ? 0 : s.spec->start;
                EXPECT_EQ(*s.integer, start);
            } else {
                EXPECT_EQ(*s.text, s.spec->startText);
            }
        }
    };
    expectStart();
    for (const ShellSetting& s : shellSettings()) {
        // Picks a number that differs from the start: 7, or 8 where the start is 7. A bounded row
        // may store less, as SHAKE turns 7 into 1, so the check afterwards is only that the value
        // has left its start.
        const std::string other = s.integer ? std::to_string(s.spec->start == 7 ? 8 : 7) : "ELSE";
        ASSERT_EQ(run(std::string("SET ") + s.spec->name + " " + other), Lines{"DONE."});
        if (s.integer) {
            EXPECT_NE(*s.integer, s.spec->start) << s.spec->name;
        } else {
            EXPECT_EQ(*s.text, "ELSE");
        }
    }
    startHeadlessProgram();
    expectStart();
}

// Both ends of every bounded row, and one beyond each: the value stops at
// the end, as a number beyond the int32 range stops at that range's end.
TEST_F(SettingsTest, SetKeepsABoundedValueWithinItsRange) {
    ASSERT_TRUE(run("EDIT 800 600").empty());  // FRAGLIMIT is there while a Game is
    // The ranges are written out here instead of read from the table, so a bound changed there
    // fails until it is changed here as well.
    const struct {
        const char* name;
        int32_t low, high;
    } bounded[] = {{"VOLUME", 0, 100},      {"SHAKE", 0, 1},       {"HOSTSPEED", 1, 1000},
                   {"HOSTFRAMES", 0, kMax}, {"HOSTWAIT", 0, kMax}, {"NETGRAPH", 0, 1},
                   {"FRAGLIMIT", kMin, 999}};
    Lines names;
    for (const auto& b : bounded) {
        SCOPED_TRACE(b.name);
        names.push_back(b.name);
        const struct {
            // Wider than the variable, because the numbers beyond an end may not fit in int32: for
            // HOSTWAIT, kMax + 1 is typed as 2147483648 and stored as 2147483647. For HOSTSPEED, 0
            // is stored as 1 and 1001 as 1000.
            long long typed;
            int32_t stored;
        } cases[] = {{b.low, b.low},          {b.low - 1LL, b.low},       {b.low + 1LL, b.low + 1},
                     {b.high, b.high},        {b.high - 1LL, b.high - 1}, {b.high + 1LL, b.high},
                     {-99999999999LL, b.low}, {99999999999LL, b.high}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(run(std::string("SET ") + b.name + " " + std::to_string(c.typed)),
                      Lines{"DONE."});
            EXPECT_EQ(value(b.name), c.stored);
        }
    }
    Lines tableBounded;
    for (const SettingSpec& s : kSettings)
        if (s.bounded()) tableBounded.push_back(s.name);
    // Compares order as well as names, so the cases above must follow the table's order.
    EXPECT_EQ(tableBounded, names) << "a bound the cases above do not hold";
}

TEST_F(SettingsTest, AnUnboundedRowTakesTheWholeIntegerRange) {
    for (const int32_t v : {kMin, -1, 2, kMax}) {
        ASSERT_EQ(run("SET AI " + std::to_string(v)), Lines{"DONE."});
        EXPECT_EQ(value("AI"), v);
    }
}

TEST(SettingsRegistry, OnlyATableNameIsHeldToARange) {
    Console console(nullptr);
    int32_t volume = 50;
    int32_t other = 50;
    ASSERT_TRUE(console.registerIntVariable("VOLUME", &volume));
    ASSERT_TRUE(console.registerIntVariable("LOUDNESS", &other));
    // Compares addresses: the variable refers to the table's own row, found by its name alone.
    EXPECT_EQ(console.findVariable("VOLUME")->spec(), &setting("VOLUME"));
    EXPECT_EQ(console.findVariable("LOUDNESS")->spec(), nullptr);
    // An out-of-range number is still accepted and returns true; it is stored as the nearest end,
    // 100.
    EXPECT_TRUE(console.findVariable("VOLUME")->setInt(101));
    EXPECT_TRUE(console.findVariable("LOUDNESS")->setInt(101));
    EXPECT_EQ(volume, 100);
    EXPECT_EQ(other, 101);
}

TEST_F(SettingsTest, TheOptionsFileHoldsTheSavedRows) {
    run("SET NAME \"ANNA B\"");
    // Needs a text here, as an empty one is left out of the file and the loop below would take the
    // row for unsaved.
    run("SET JOINADDRESS 127.0.0.1:24800");
    const std::string text = optionsText();
    for (const SettingSpec& s : kSettings) {
        SCOPED_TRACE(s.name);
        // The space after the name keeps a row from matching a longer name that begins the same
        // way.
        const bool saved = text.find(std::string("SET ") + s.name + " ") != std::string::npos;
        EXPECT_EQ(saved, s.has(kSettingSaved));
    }
    EXPECT_NE(text.find("SET NAME \"ANNA B\"\n"), std::string::npos);
    // An empty text is not written: the start value holds when the file is run.
    console().findVariable("JOINADDRESS")->setString("");
    EXPECT_EQ(optionsText().find("JOINADDRESS"), std::string::npos);
}

// The rows of a match's settings, in the table's order, are the record's
// settings in its order.
TEST_F(SettingsTest, TheMatchsSettingsAreTheTablesMatchRows) {
    ASSERT_TRUE(run("EDIT 800 600").empty());
    const Lines rows = tableNames(kSettingOfMatch);
    // Must hold before the loops below, which use the row's index as the index into the record's
    // values.
    ASSERT_EQ(rows.size(), size_t(kSettingCount));
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(run("SET " + rows[i] + " " + std::to_string(20 + i)), Lines{"DONE."});
    const MatchSettings s = consoleSettings();
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(s.values[i], int32_t(20 + i)) << rows[i];
    // The two flags must mark the same rows.
    for (const SettingSpec& spec : kSettings)
        EXPECT_EQ(spec.has(kSettingOfMatch), spec.has(kSettingHostsOnline)) << spec.name;
}

TEST_F(SettingsTest, HelpNameShowsTheLineOfACommandOrAVariable) {
    // The line's ending depends on the row: both bounds give "0 TO 100", a lower one alone "AT
    // LEAST 0", none gives only the start, and a text start is quoted.
    const struct {
        const char* line;
        Lines shown;
    } cases[] = {
        {"HELP VOLUME",
         {"VOLUME - THE LEVEL EVERY SOUND PLAYS AT (100: AS RECORDED). 0 TO 100, START "
          "100."}},
        {"HELP AI", {"AI - NONZERO: THE BOTS THINK, MOVE AND SHOOT. START 1."}},
        {"HELP NAME",
         {"NAME - THE NAME OTHERS SEE ONLINE, UP TO 15 CHARACTERS. START \"PLAYER\"."}},
        {"HELP HOST",
         {"HOST %s - HOSTS AN ONLINE MATCH ON THAT MAP", "HOST %s %d - HOSTS IT ON THAT PORT"}},
        {"HELP GET", {"GET %v - SHOWS A VARIABLE'S VALUE"}},
        {"HELP HOSTWAIT",
         {"HOSTWAIT - A HOSTED MATCH WAITS FOR THAT MANY PLAYERS, THE HOST INCLUDED. AT LEAST 0, "
          "START 0."}},
        {"HELP NOSUCH", {"NO COMMAND OR VARIABLE IS NAMED NOSUCH."}},
        {"HELP FRAGLIMIT", {"NO COMMAND OR VARIABLE IS NAMED FRAGLIMIT."}},  // no Game yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.shown);
    }
    // A command and a variable of one name: both.
    ASSERT_TRUE(run("EDIT 800 600").empty());
    // The command's line comes before the variable's.
    EXPECT_EQ(run("HELP EDIT"),
              (Lines{"EDIT %d %d - OPENS A NEW MAP OF THAT WIDTH AND HEIGHT IN THE EDITOR",
                     "EDIT - NONZERO: THE GAME IS THE MAP EDITOR. START 0."}));
    // The same line was refused above; the Game opened since then has registered the variable. Its
    // open lower end is not mentioned, only the 999.
    EXPECT_EQ(run("HELP FRAGLIMIT"),
              Lines{"FRAGLIMIT - THE TEAM SCORE THAT ENDS THE ROUND. AT MOST 999, START 12."});
}

TEST_F(SettingsTest, HelpListsEveryCommandAndVariableOnce) {
    const Lines lines = run("HELP");
    // The 2 are the opening and closing rules, which the loop below skips by running from 1 to the
    // last but one.
    ASSERT_EQ(lines.size(), console().commands().size() + console().variables().size() + 2);
    EXPECT_EQ(lines.front(), "-------------- HELP ---------------");
    EXPECT_EQ(lines.back(), "-----------------------------------");
    const unsigned width = console().maxInputLength();
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].find("NO HELP."), std::string::npos);
        EXPECT_LE(lines[i].size(), width);
    }
    // What HELP NAME adds to a variable's line fits as well.
    for (const ConsoleVariable& v : console().variables())
        for (const std::string& line : run("HELP " + v.name())) EXPECT_LE(line.size(), width);
    // The name is padded to 18 characters after an indent of 2, so the help text starts at column
    // 20 whether the name is GET %v or NETGRAPH.
    EXPECT_EQ(lines[1], "  GET %v            SHOWS A VARIABLE'S VALUE");
    const std::string last = lines[lines.size() - 2];
    EXPECT_EQ(last, "  NETGRAPH          " + std::string(setting("NETGRAPH").help));
}

TEST(SettingsRegistry, HelpOnAFreshConsoleSaysWhatItDoesNotKnow) {
    Console console(nullptr);
    console.registerBuiltins();
    console.registerHelp();
    int32_t x = 0;
    console.registerIntVariable("X", &x);
    // The null handler is enough because MOVE is only asked about, never run. HELP finds it by its
    // first word and shows the whole pattern.
    console.registerCommand("MOVE %d", nullptr);
    const size_t before = console.log().size();
    console.execute("HELP X");
    console.execute("HELP MOVE");
    EXPECT_EQ(Lines(console.log().begin() + long(before), console.log().end()),
              (Lines{"X - NO HELP.", "MOVE %d - NO HELP."}));
}

}  // namespace

// A match that nothing has set yet runs with the table's start values.
TEST(SettingsTable, AMatchStartsWithTheTablesStartValues) {
    const MatchSettings start = MatchSettings::defaults();
    // Counts match rows only, so it is the index into the values while the loop passes over the
    // other rows. The check at the end catches a table with too few of them.
    size_t i = 0;
    for (const SettingSpec& spec : kSettings) {
        if (!spec.has(kSettingOfMatch)) continue;
        ASSERT_LT(i, size_t(kSettingCount));
        EXPECT_EQ(start.values[i], spec.start) << spec.name;
        ++i;
    }
    EXPECT_EQ(i, size_t(kSettingCount));
}
