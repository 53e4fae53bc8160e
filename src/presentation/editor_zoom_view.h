// The editor's picture at a zoom other than 1:1, drawn on the display from
// the map's records, and the corner readout of the pointer, the view and the
// zoom. Both read the Game and change nothing of it.
#pragma once

class Game;

void drawZoomedEditor(const Game& game);
// "MAP X,Y", "VIEW X,Y" and "ZOOM N%" while the zoom is not 1:1.
void drawZoomReadout(const Game& game);
