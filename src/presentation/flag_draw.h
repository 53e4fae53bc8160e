// The flag and the capture point's holder on the map canvas, as the world
// has them placed in the frame.
#pragma once

class Game;

// The flag where it stands: carried, on the strip of its carrier's facing;
// lying loose or at home, on the strip of a soldier facing left.
void drawFlag(const Game& game);
// The flag at its place as lying loose (the editor's mark of it).
void drawFlagAtRest(const Game& game);
void drawCapturePoint(const Game& game);
