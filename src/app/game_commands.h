// QUIT, EDIT, END, SAVE, LOAD and EXEC: the console commands that control games
// and run scripts.
#pragma once

class Console;

void registerGameCommands(Console* console);

// How deep EXEC may nest before a script that runs itself is stopped.
constexpr int kMaxScriptDepth = 16;
