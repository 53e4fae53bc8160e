// EDITMAP and MAPSIZE: the console commands that open a map in the editor and
// change the size of the map being edited.
#pragma once

class Console;

void registerEditorCommands(Console* console);
