#include "game/game_drawing.h"

#include "game/game.h"

namespace {

class NoDrawing : public GameDrawing {
public:
    void mapScene(Game&, const ViewRect&, bool) override {}
    void projectile(Game&, const Projectile&, size_t) override {}
    void projectilesDrawn(Game&) override {}
    void soldier(Soldier&) override {}
    void unusedCtfMarks(Game&) override {}
    void editorMarks(Game&) override {}
    void dragRectangle(Game&) override {}
    void selection(Game&) override {}
    void zoomedEditor(Game&) override {}
    void effects(Game&) override {}
    ViewRect presentedView(const Game& game) override { return game.shownView(); }
    ViewRect pointedView(const Game&, const ViewRect& world) override { return world; }
    void hud(Game&) override {}
    void message(Game&) override {}
    void paused(Game&) override {}
};

NoDrawing g_noDrawing;
GameDrawing* g_drawing = nullptr;

}  // namespace

GameDrawing& gameDrawing() { return g_drawing ? *g_drawing : g_noDrawing; }

void installGameDrawing(GameDrawing* drawing) { g_drawing = drawing; }
