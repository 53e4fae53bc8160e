#include "game/game_drawing.h"

#include "game/game.h"

namespace {

class NoDrawing : public GameDrawing {
public:
    void mapScene(const Game&, const ViewRect&, bool) override {}
    void projectile(const Game&, const Projectile&, size_t) override {}
    void projectilesDrawn(const Game&) override {}
    void soldier(const Soldier&) override {}
    void flag(const Game&) override {}
    void capturePoint(const Game&) override {}
    void unusedCtfMarks(const Game&) override {}
    void editorMarks(const Game&) override {}
    void dragRectangle(const Game&) override {}
    void selection(const Game&) override {}
    void effects(const Game&) override {}
    // Without a picture there is no zoom or shift to undo, so the world's view passes through.
    ViewRect pointedView(const Game&, const ViewRect& world) override { return world; }
    void view(const Game&) override {}
    void paused(const Game&) override {}
    void forget(const Game&) override {}
};

NoDrawing g_noDrawing;
GameDrawing* g_drawing = nullptr;

}  // namespace

GameDrawing& gameDrawing() { return g_drawing ? *g_drawing : g_noDrawing; }

void installGameDrawing(GameDrawing* drawing) { g_drawing = drawing; }
