// The Game's picture as its frame asks for it (see game/game_drawing.h),
// installed when the program starts.
#include <algorithm>

#include "game/game.h"
#include "game/game_drawing.h"
#include "gfx/display.h"
#include "presentation/draw_smoothing.h"
#include "presentation/editor_marks.h"
#include "presentation/flag_draw.h"
#include "presentation/map_scene.h"
#include "presentation/modern_actors.h"
#include "presentation/picture_options.h"
#include "presentation/projectile_draw.h"
#include "presentation/scoreboard.h"
#include "presentation/soldier_draw.h"
#include "presentation/view_hud.h"
#include "soldier/soldier.h"
#include "weapons/projectile.h"

namespace {

bool sameRect(const ViewRect& a, const ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class FrameDrawing : public GameDrawing {
public:
    // `area` is where the view will stand at the end of the frame. While a
    // correction moves it, the view shown glides: the MODERN camera eases
    // after the glided view, and the CLASSIC one shows it, cleared and with
    // its platforms as the view itself is.
    void mapScene(const Game& game, const ViewRect& area, bool playing) override {
        // A view shown earlier in this pass is drawn again from the world.
        if (Display* display = game.display()) display->takeBackView(game.canvas(), false);
        DrawSmoothing& smoothing = drawSmoothing();
        if (playing) smoothing.correctView(game, area);
        const ViewRect glided = playing ? smoothing.glidedView(game, area) : area;
        if (sameRect(glided, area)) {
            drawMapScene(game, area, playing);
        } else if (modernLook()) {
            drawMapScene(game, glided, playing);
        } else {
            if (Sprite* canvas = game.canvas())
                canvas->clearToBackground(
                    Rect{glided.left, glided.top, glided.right, glided.bottom});
            drawMapScene(game,
                         ViewRect{std::min(area.left, glided.left), std::min(area.top, glided.top),
                                  std::max(area.right, glided.right),
                                  std::max(area.bottom, glided.bottom)},
                         playing);
        }
    }
    // A projectile gliding after a correction is drawn off its position, as
    // a copy moved by the offset.
    void projectile(const Game& game, const Projectile& projectile, size_t index) override {
        DrawSmoothing& smoothing = drawSmoothing();
        smoothing.correct(projectile);
        const DrawOffset offset = smoothing.follow(projectile);
        if (offset.none()) {
            drawProjectile(game, projectile, index);
            return;
        }
        Projectile moved = projectile;
        moved.x += offset.x;
        moved.y += offset.y;
        drawProjectile(game, moved, index);
    }
    void projectilesDrawn(const Game& game) override { ::projectilesDrawn(game); }
    // A soldier gliding after a correction is drawn off its position.
    void soldier(const Soldier& soldier) override {
        DrawSmoothing& smoothing = drawSmoothing();
        smoothing.correct(soldier);
        drawSoldier(soldier, smoothing.offset(soldier));
    }
    void flag(const Game& game) override { drawFlag(game); }
    void capturePoint(const Game& game) override { drawCapturePoint(game); }
    void unusedCtfMarks(const Game& game) override { drawUnusedCtfMarks(game); }
    void editorMarks(const Game& game) override {
        drawGrid(game);
        drawSpawnPoints(game);
        drawItemSpawners(game);
    }
    void dragRectangle(const Game& game) override { drawDragRectangle(game); }
    void selection(const Game& game) override { drawSelection(game); }
    void effects(const Game& game) override { look::drawEffects(game); }
    // The pointer aims at what is under it: the MODERN camera's view, the
    // CLASSIC view while it glides, else the world's view exactly.
    ViewRect pointedView(const Game& game, const ViewRect& world) override {
        if (game.editMode == 0 && modernLook()) return presentedView(game);
        return drawSmoothing().glidedView(game, world);
    }
    void view(const Game& game) override { drawView(game); }
    void paused(const Game& game) override { drawPaused(game); }
    void forget(const Game& game) override {
        forgetScoreboard(game);
        forgetScenePicture(game);
    }
};

FrameDrawing g_frameDrawing;

// Every program links the whole presentation, so this runs before main.
[[maybe_unused]] const bool g_installed = [] {
    installGameDrawing(&g_frameDrawing);
    return true;
}();

}  // namespace
