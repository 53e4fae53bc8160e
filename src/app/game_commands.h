// QUIT, EDIT, END, SAVE, LOAD and EXEC: the console commands that control games
// and run scripts.
#pragma once

#include <string>

class Console;

void registerGameCommands(Console* console);

// How deep EXEC may nest before a script that runs itself is stopped.
constexpr int kMaxScriptDepth = 16;

// What EXEC does with its word: runs the script file of that name, whatever
// characters the name holds (the start-up's /exec passes its file here, not
// through a console line that would be cut into words). False when the file
// could not be run.
bool runScript(Console* console, const std::string& name);

// Whether a name below DATA\MAPS\ (what SAVE writes after that prefix) stays
// in the maps folder: false for an absolute name or one with a ".." part.
bool staysInMapsFolder(const std::string& name);

// Whether LOAD takes the file of that game path as a map to read: a regular
// file (a link to one counts) that opens. A folder or a pipe is no map, and
// opening a pipe would wait for a writer.
bool mapFileOpens(const std::string& path);
