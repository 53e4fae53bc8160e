// The editor's zoom: the wheel scales the editor's picture about the
// pointer, from the whole map in the window up to 4x, and every editing
// action finds its map point through the same scale. At 1:1 the editor is
// the canvas copy the frame always makes; at any other scale its picture is
// drawn on the display (presentation/editor_zoom_view.cpp).
#include <algorithm>
#include <climits>
#include <cmath>

#include "base/virtual_keys.h"
#include "game/game.h"

namespace {

constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;

double levelScale(int level) { return std::pow(2.0, level / 2.0); }

// The lowest level: the first whose scale is at most the least one.
int leastLevel(double leastScale) { return int(std::floor(2 * std::log2(leastScale))); }

}  // namespace

double Game::leastEditorScale() const {
    if (mapWidth_ <= 0 || mapHeight_ <= 0) return 1;
    const double fit =
        std::min(double(kScreenWidth) / mapWidth_, double(kScreenHeight) / mapHeight_);
    return std::min(fit, 1.0);
}

FloatPoint Game::editorOrigin() const {
    if (zoom.zoomed()) return FloatPoint{float(zoom.left), float(zoom.top)};
    const ViewRect v = usableView();
    return FloatPoint{float(v.left), float(v.top)};
}

IntPoint Game::editorPoint(int32_t sx, int32_t sy) const {
    if (!zoom.zoomed()) {
        const ViewRect v = usableView();
        return IntPoint{sx + v.left, sy + v.top};
    }
    return IntPoint{int32_t(std::floor(zoom.left + sx / zoom.scale)),
                    int32_t(std::floor(zoom.top + sy / zoom.scale))};
}

IntPoint Game::editorPointer() const {
    int sx = 0, sy = 0;
    machine_.cursor(sx, sy);
    return editorPoint(sx, sy);
}

int32_t Game::screenX(double mx) const {
    if (!zoom.zoomed()) return int32_t(mx) - usableView().left;
    return int32_t(std::floor((mx - zoom.left) * zoom.scale));
}

int32_t Game::screenY(double my) const {
    if (!zoom.zoomed()) return int32_t(my) - usableView().top;
    return int32_t(std::floor((my - zoom.top) * zoom.scale));
}

void Game::placeEditorView(double left, double top) {
    if (!zoom.zoomed()) {
        const int32_t l = int32_t(std::floor(left)), t = int32_t(std::floor(top));
        view = usableView(ViewRect{l, t, l + kScreenWidth, t + kScreenHeight});
        return;
    }
    const double spareX = mapWidth_ - kScreenWidth / zoom.scale;
    const double spareY = mapHeight_ - kScreenHeight / zoom.scale;
    zoom.left = std::clamp(left, 0.0, std::max(spareX, 0.0));
    zoom.top = std::clamp(top, 0.0, std::max(spareY, 0.0));
}

void Game::onWheel(int32_t notches) {
    if (editMode == 0 || notches == 0) return;
    int sx = 0, sy = 0;
    machine_.cursor(sx, sy);
    zoomEditorAt(sx, sy,
                 int(std::clamp<int64_t>(int64_t(zoom.level) + notches, INT32_MIN, INT32_MAX)));
}

// The map point under (sx, sy) stays under it, as far as the map's edges
// allow. The pointer keeps its place inside that map pixel too; where
// rounding would carry it over the pixel's edge it is held just inside.
void Game::zoomEditorAt(int32_t sx, int32_t sy, int level) {
    const FloatPoint origin = editorOrigin();
    const double oldScale = zoom.scale;
    const IntPoint under = editorPoint(sx, sy);
    const double px = origin.x + sx / oldScale, py = origin.y + sy / oldScale;
    const double least = leastEditorScale();
    zoom.level = std::clamp(level, leastLevel(least), EditorZoom::kMaxLevel);
    zoom.scale = std::max(levelScale(zoom.level), least);
    // Panning keeps its grip on the map point it holds.
    pan_.pointer = IntPoint{sx, sy};
    auto keep = [](double origin, int32_t s, double scale, int32_t pixel) {
        constexpr double kEdge = 1.0 / 1024;
        if (std::floor(origin + s / scale) < pixel) return pixel + kEdge - s / scale;
        if (std::floor(origin + s / scale) > pixel) return pixel + 1 - kEdge - s / scale;
        return origin;
    };
    const double left = keep(px - sx / zoom.scale, sx, zoom.scale, under.x);
    const double top = keep(py - sy / zoom.scale, sy, zoom.scale, under.y);
    placeEditorView(left, top);
    pan_.origin = editorOrigin();
}

void Game::scrollZoomedView(int32_t step) {
    const double by = step / zoom.scale;
    double dx = 0, dy = 0;
    if (editorInput_.up) dy -= by;
    if (editorInput_.down) dy += by;
    if (editorInput_.left) dx -= by;
    if (editorInput_.right) dx += by;
    if (dx != 0 || dy != 0) placeEditorView(zoom.left + dx, zoom.top + dy);
}
