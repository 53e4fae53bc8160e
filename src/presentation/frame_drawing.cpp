// The Game's picture as its frame asks for it (see game/game_drawing.h),
// installed when the program starts.
#include "game/game.h"
#include "game/game_drawing.h"
#include "presentation/draw_smoothing.h"
#include "soldier/soldier.h"

namespace {

class FrameDrawing : public GameDrawing {
public:
    void mapScene(Game& game, const ViewRect& area, bool playing) override {
        game.drawMapScene(area, playing);
    }
    void projectile(Game& game, const Projectile& projectile, size_t index) override {
        game.drawProjectile(projectile, index);
    }
    void projectilesDrawn(Game& game) override { game.projectilesDrawn(); }
    // A soldier gliding after a correction is drawn off its position: the
    // position is moved for the drawing only and put back bit for bit.
    void soldier(Soldier& soldier) override {
        DrawSmoothing& smoothing = drawSmoothing();
        smoothing.correct(soldier);
        const DrawOffset offset = smoothing.offset(soldier);
        if (offset.none()) {
            soldier.draw();
            return;
        }
        const float x = soldier.x, y = soldier.y;
        soldier.x += offset.x;
        soldier.y += offset.y;
        soldier.draw();
        soldier.x = x;
        soldier.y = y;
    }
    void unusedCtfMarks(Game& game) override { game.drawUnusedCtfMarks(); }
    void editorMarks(Game& game) override {
        game.drawGrid();
        game.drawSpawnPoints();
        game.drawItemSpawners();
    }
    void dragRectangle(Game& game) override { game.drawDragRectangle(); }
    void selection(Game& game) override { game.drawSelection(); }
    void zoomedEditor(Game& game) override { game.drawZoomedEditor(); }
    void effects(Game& game) override { game.drawEffects(); }
    ViewRect presentedView(const Game& game) override { return game.presentedView(); }
    void hud(Game& game) override { game.drawHud(); }
    void message(Game& game) override { game.drawMessage(); }
    void paused(Game& game) override { game.drawPaused(); }
};

FrameDrawing g_frameDrawing;

// Every program links the whole presentation, so this runs before main.
[[maybe_unused]] const bool g_installed = [] {
    installGameDrawing(&g_frameDrawing);
    return true;
}();

}  // namespace
