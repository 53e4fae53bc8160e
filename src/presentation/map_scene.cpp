// The map's picture as the CLASSIC look (and the editor) draws it: the shown
// view cleared to white and the platforms' pictures copied over it, from the
// platform layer where that costs less; or the MODERN look's scene.
#include "presentation/map_scene.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "game/game.h"
#include "game/platform.h"
#include "gfx/pixels.h"
#include "gfx/sprite.h"
#include "presentation/modern_look.h"
#include "presentation/picture_options.h"

namespace {

constexpr int32_t kViewWidth = 800;
constexpr int32_t kViewHeight = 600;

// Each Game's scene, made when first drawn and let go with the Game.
std::unordered_map<const Game*, std::unique_ptr<ScenePicture>> g_scenes;

}  // namespace

ScenePicture& scenePictureOf(const Game& game) {
    std::unique_ptr<ScenePicture>& scene = g_scenes[&game];
    if (!scene) scene = std::make_unique<ScenePicture>();
    return *scene;
}

void forgetScenePicture(const Game& game) { g_scenes.erase(&game); }

Rect clearedRect(const Game& game) {
    const ViewRect v = game.shownView();
    return Rect{v.left, v.top, v.left + kViewWidth, v.top + kViewHeight};
}

// The visible part of the canvas turns white, exactly as a copy of the blank
// view there would make it, without reading a picture to do so. Like that
// copy, it does nothing unless the whole view lies inside the canvas.
void clearView(const Game& game) {
    Sprite* canvas = game.canvas();
    if (!canvas || !game.blankView || game.blankView->empty()) return;
    canvas->clearToBackground(clearedRect(game));
}

void drawPlatforms(const Game& game, const ViewRect& area) {
    if (game.platformSearch == PlatformSearch::PlainWalk) {
        for (Platform* p : game.platforms()) p->draw(area);
        return;
    }
    std::vector<Platform*>& toDraw = scenePictureOf(game).toDraw;
    game.platformsThatMayShow(area, toDraw);
    for (Platform* p : toDraw) p->draw(area);
}

namespace {

// A rectangle (right, bottom exclusive) less another: up to four pieces.
int subtract(const Rect& from, const Rect& less, Rect out[4]) {
    const Rect cut{std::max(from.left, less.left), std::max(from.top, less.top),
                   std::min(from.right, less.right), std::min(from.bottom, less.bottom)};
    if (cut.left >= cut.right || cut.top >= cut.bottom) {
        out[0] = from;
        return from.left < from.right && from.top < from.bottom ? 1 : 0;
    }
    int n = 0;
    if (from.top < cut.top) out[n++] = Rect{from.left, from.top, from.right, cut.top};
    if (cut.bottom < from.bottom) out[n++] = Rect{from.left, cut.bottom, from.right, from.bottom};
    if (from.left < cut.left) out[n++] = Rect{from.left, cut.top, cut.left, cut.bottom};
    if (cut.right < from.right) out[n++] = Rect{cut.right, cut.top, from.right, cut.bottom};
    return n;
}

// Platform rows and pixels beyond which copying each picture into the view
// costs more than copying the view from the platform layer (bench_map's
// BM_ViewPlatforms shows both).
constexpr int64_t kLayerRows = 2000;
constexpr int64_t kLayerPixelsPerViewPixel = 2;  // the layer from half the view covered

}  // namespace

// Where the platforms would cover much of the area, or in many rows, the
// part of the area the clear whitens too is copied from the platform layer
// (white with every platform drawn over it): the same pixels as the clear
// and the copies give there. The rest of the clear is whitened, and the rest
// of the area gets the pictures' own copies.
void clearAndDrawPlatforms(const Game& game, const ViewRect& area) {
    Sprite* mapCanvas = game.canvas();
    const Sprite* blankView = game.blankView;
    ScenePicture& scene = scenePictureOf(game);
    if (game.platformSearch == PlatformSearch::PlainWalk || !mapCanvas || mapCanvas->empty() ||
        !blankView || blankView->empty() || scene.layerUse < 0) {
        clearView(game);
        drawPlatforms(game, area);
        return;
    }
    std::vector<Platform*>& toDraw = scene.toDraw;
    game.platformsThatMayShow(area, toDraw);
    const Rect cleared = clearedRect(game);
    const Rect canvasRect{0, 0, mapCanvas->width(), mapCanvas->height()};
    const Rect drawn{std::max(area.left, 0), std::max(area.top, 0),
                     std::min(area.right, canvasRect.right),
                     std::min(area.bottom, canvasRect.bottom)};
    int64_t rows = 0, pixels = 0;
    for (const Platform* p : toDraw) {
        const int64_t x0 = std::max<int64_t>(int64_t(p->left), drawn.left);
        const int64_t x1 = std::min<int64_t>(int64_t(p->left) + p->width, drawn.right);
        const int64_t y0 = std::max<int64_t>(int64_t(p->top), drawn.top);
        const int64_t y1 = std::min<int64_t>(int64_t(p->top) + p->height, drawn.bottom);
        if (x0 >= x1 || y0 >= y1) continue;
        rows += y1 - y0;
        pixels += (x1 - x0) * (y1 - y0);
    }
    const int64_t areaPixels =
        int64_t(std::max(drawn.right - drawn.left, 0)) * std::max(drawn.bottom - drawn.top, 0);
    const bool crowded = rows >= kLayerRows || pixels * kLayerPixelsPerViewPixel >= areaPixels;
    const bool clearable = pixels::rectInside(cleared, canvasRect.right, canvasRect.bottom);
    if (!clearable || (!crowded && scene.layerUse == 0)) {
        clearView(game);
        for (Platform* p : toDraw) p->draw(area);
        return;
    }
    const Rect both{std::max(cleared.left, drawn.left), std::max(cleared.top, drawn.top),
                    std::min(cleared.right, drawn.right), std::min(cleared.bottom, drawn.bottom)};
    if (both.left < both.right && both.top < both.bottom) scene.layer.copyInto(game, both);
    Rect pieces[4];
    for (int i = 0, n = subtract(cleared, both, pieces); i < n; ++i)
        mapCanvas->clearToBackground(pieces[i]);
    for (int i = 0, n = subtract(drawn, both, pieces); i < n; ++i) {
        const ViewRect strip{pieces[i].left, pieces[i].top, pieces[i].right, pieces[i].bottom};
        for (Platform* p : toDraw) p->draw(strip);
    }
}

void drawMapScene(const Game& game, const ViewRect& area, bool playing) {
    if (modernLook() && playing)
        look::drawScene(game, area);
    else
        clearAndDrawPlatforms(game, area);
}
