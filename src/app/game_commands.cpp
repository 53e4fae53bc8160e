// QUIT, EDIT, END, SAVE, LOAD and EXEC.
#include "app/game_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/editor_commands.h"
#include "app/globals.h"
#include "app/map_files.h"
#include "app/options.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/paths.h"

namespace {

const std::string kMapsFolder = "DATA\\MAPS\\";
// A script line is run as its first 254 characters; the rest is skipped.
constexpr size_t kMaxScriptLine = 254;

// How many EXEC runners are active: a script that runs itself, directly or
// through others, stops at kMaxScriptDepth instead of recursing without end.
int g_scriptDepth = 0;

bool handleQuit(std::vector<std::string>&, Console*) {
    theApp().endGame();
    g_quit = true;
    return true;
}

bool handleEdit(std::vector<std::string>& words, Console*) {
    // The words begin with digits, so they are never negative; a value past the
    // int range must not wrap into a small one on its way to newMap.
    const long width = std::min(std::strtol(words[1].c_str(), nullptr, 10), long(INT32_MAX));
    const long height = std::min(std::strtol(words[2].c_str(), nullptr, 10), long(INT32_MAX));
    theApp().newMap(int(width), int(height));
    return true;
}

bool handleEnd(std::vector<std::string>&, Console*) {
    theApp().endGame();
    return true;
}

// Whether the folder the file of that game path is written into lies in the
// maps folder once every link on the way is followed: a link below
// DATA\MAPS\ may lead anywhere. A folder that does not exist yet is taken as
// named (the save then fails on its own).
bool landsInMapsFolder(const std::string& gamePath) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path maps =
        fs::weakly_canonical(fs::path(resolveWritePath(kMapsFolder + "X")).parent_path(), error);
    if (error) return false;
    const fs::path folder =
        fs::weakly_canonical(fs::path(resolveWritePath(gamePath)).parent_path(), error);
    if (error) return false;
    auto f = folder.begin();
    for (auto m = maps.begin(); m != maps.end(); ++m, ++f)
        if (f == folder.end() || *f != *m) return false;
    return true;
}

bool handleSave(std::vector<std::string>& words, Console* console) {
    Game* game = theApp().game();
    if (!game) {
        console->report("NO GAME CURRENTLY RUNNING.");
        return true;
    }
    std::string path = words[1];
    if (path.compare(0, kMapsFolder.size(), kMapsFolder) != 0) path = kMapsFolder + path;
    // A script shared between players must not reach past the maps.
    if (!staysInMapsFolder(path.substr(kMapsFolder.size()))) {
        console->report("COULDN'T SAVE %s", path.c_str());
        return false;
    }
    if (!landsInMapsFolder(path)) {
        console->report("%s LEADS OUTSIDE DATA\\MAPS.", path.c_str());
        console->report("COULDN'T SAVE %s", path.c_str());
        return false;
    }
    console->report("SAVING TO %s...", path.c_str());
    if (!saveMapFile(*game, path)) {
        console->report("COULDN'T SAVE %s", path.c_str());
        return false;
    }
    console->report("GAME SAVED.");
    if (game->isEditing()) game->announceSaved();
    return true;
}

bool handleLoad(std::vector<std::string>& words, Console* console) {
    if (theApp().game()) {
        console->report("A GAME IS ALREADY IN PROGRESS.");
        return false;
    }
    const std::string& path = words[1];
    if (!mapFileOpens(path)) {
        console->report("MAP %s DOES NOT EXIST.", path.c_str());
        return false;
    }
    console->report("LOADING FROM %s...", path.c_str());
    // A map that does not load leaves no Game; the Application says why.
    theApp().loadMap(path, twoPlayersChosen());
    if (!theApp().game()) return false;
    console->report("GAME LOADED.");
    return true;
}

// Reads the next line without its line end (a carriage return before the line
// feed is dropped) and keeps at most kMaxScriptLine characters of it; the rest
// of a longer line is skipped, never stored. False at the end of the file.
bool readScriptLine(std::istream& in, std::string& line) {
    line.clear();
    bool any = false;
    for (int c = in.get(); c != EOF; c = in.get()) {
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxScriptLine + 1) line += char(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
    return any;
}

bool handleExec(std::vector<std::string>& words, Console* console) {
    return runScript(console, words[1]);
}

}  // namespace

bool mapFileOpens(const std::string& path) {
    if (!isRegularFile(path)) return false;
    std::ifstream probe(resolvePath(path), std::ios::binary);
    return bool(probe);
}

bool staysInMapsFolder(const std::string& name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Runs every line of the file through the console with output off. Lines are
// run as they are: not echoed, not folded to upper case, not trimmed. Only
// regular files are scripts: a device or a pipe could hold one line forever.
bool runScript(Console* console, const std::string& name) {
    if (g_scriptDepth >= kMaxScriptDepth) {
        // Output may be off inside the outer script: make sure this is seen.
        console->setOutputEnabled(true);
        console->report("SCRIPT NESTING TOO DEEP: %s", name.c_str());
        return false;
    }
    const std::string path = resolvePath(name);
    std::error_code error;
    std::ifstream script;
    if (std::filesystem::is_regular_file(path, error)) script.open(path, std::ios::binary);
    if (!script.is_open()) {
        console->report("COULDN'T LOAD %s", name.c_str());
        return false;
    }
    console->report("PROCESSING %s", name.c_str());
    console->setOutputEnabled(false);
    ++g_scriptDepth;
    std::string line;
    while (readScriptLine(script, line)) console->execute(line);
    --g_scriptDepth;
    console->setOutputEnabled(true);
    console->report("PROCESSING COMPLETE.");
    return true;
}

void registerGameCommands(Console* console) {
    console->registerCommand("QUIT", handleQuit, "ENDS THE PROGRAM");
    console->registerCommand("EDIT %d %d", handleEdit,
                             "OPENS A NEW MAP OF THAT WIDTH AND HEIGHT IN THE EDITOR");
    console->registerCommand("END", handleEnd, "ENDS THE GAME OR THE EDITOR");
    console->registerCommand("SAVE %s", handleSave, "SAVES THE MAP TO THAT FILE");
    console->registerCommand("LOAD %s", handleLoad, "PLAYS THE MAP OF THAT FILE");
    console->registerCommand("EXEC %s", handleExec, "RUNS THE CONSOLE LINES OF THAT FILE");
    registerEditorCommands(console);
}
