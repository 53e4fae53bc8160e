// The editor's marks as the frame draws them at 1:1: into the map canvas the
// grid, spawn points, item spawners, the dragged rectangle, the selection and
// the unused CTF marks; over the shown view the edit bar with its tools, the
// tool's name, the zoom readout and the properties panel. Each reads the
// Game and changes nothing of it.
#pragma once

class EditorProperties;
class Game;

void drawGrid(const Game& game);
void drawSpawnPoints(const Game& game);
// Unknown item types have no picture and draw nothing.
void drawItemSpawners(const Game& game);
// While a platform is dragged out: its corners and its sizes.
void drawDragRectangle(const Game& game);
void drawSelection(const Game& game);
// The flag and the capture point of a map whose CTF is off, each labelled.
void drawUnusedCtfMarks(const Game& game);
// The guide lines through the pointer, the bar and its tools, the tool's
// name, the zoom readout and the properties panel.
void drawEditBar(const Game& game);
void drawToolName(const Game& game);
// The map properties panel, while it is open.
void drawProperties(const EditorProperties& panel, const Game& game);
