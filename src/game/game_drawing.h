// The picture of a Game, which the presentation draws: the world's frame calls
// it at the places it draws, in the order it always drew. The presentation
// installs its drawing when the program starts; while none is installed a
// frame draws none of these.
#pragma once

#include <cstddef>

struct ViewRect;
class Game;
struct Projectile;
class Soldier;

class GameDrawing {
public:
    virtual ~GameDrawing() = default;
    // Before the world moves: the platforms for the view the frame may reach.
    virtual void mapScene(const Game& game, const ViewRect& area, bool playing) = 0;
    // A projectile of the pass that is still flying, at `index` of the pass,
    // and the end of the pass.
    virtual void projectile(const Game& game, const Projectile& projectile, size_t index) = 0;
    virtual void projectilesDrawn(const Game& game) = 0;
    // A soldier, as its update left it.
    virtual void soldier(const Soldier& soldier) = 0;
    // With CTF on: the flag where the carry left it (before a capture sends
    // it home), then the capture point.
    virtual void flag(const Game& game) = 0;
    virtual void capturePoint(const Game& game) = 0;
    // The editor's marks over the canvas: the flag and capture point of a map
    // whose CTF is off, and the grid, spawn points, item spawners, dragged
    // rectangle and selection.
    virtual void unusedCtfMarks(const Game& game) = 0;
    virtual void editorMarks(const Game& game) = 0;
    virtual void dragRectangle(const Game& game) = 0;
    virtual void selection(const Game& game) = 0;
    // While playing, after the world moved: what the look adds over the map.
    virtual void effects(const Game& game) = 0;
    // The view the screen under the pointer shows the map through, for mouse
    // aim: `world` (the world's view this machine follows) where the picture
    // shows it as it is.
    virtual ViewRect pointedView(const Game& game, const ViewRect& world) = 0;
    // The frame's end: the part of the canvas the frame shows (or a zoomed
    // editor's picture) on the display, with the HUD and the message over it.
    virtual void view(const Game& game) = 0;
    // A paused match's last picture with PAUSED over it.
    virtual void paused(const Game& game) = 0;
    // The Game ends: whatever the drawing keeps for it goes.
    virtual void forget(const Game& game) = 0;
};

// The installed drawing, or one that draws nothing.
GameDrawing& gameDrawing();
void installGameDrawing(GameDrawing* drawing);
