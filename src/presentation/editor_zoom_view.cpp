// The editor's picture at a zoom other than 1:1, drawn on the display from
// the map's records (at 1:1 it is the canvas the frame draws), and the
// corner readout of the pointer, the view and the zoom.
#include "presentation/editor_zoom_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/virtual_keys.h"
#include "console/console.h"
#include "game/editor_select.h"
#include "game/game.h"
#include "game/platform.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"

namespace {

constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;
constexpr int kSnap = 16;
constexpr int kMarkHalfSize = 8;
constexpr int kCornerSize = 16;
constexpr int kMarkOutlineHalf = 10;
// Flag and capture point pictures, from the point they stand for.
constexpr int kFlagPictureOffsetX = 5, kFlagPictureOffsetY = 7;
constexpr int kHolderOffsetX = 4, kHolderOffsetY = 5;
constexpr int kUnusedLabelOffsetX = 24, kUnusedLabelOffsetY = 12;
constexpr int kHeightLabelOffsetX = 30, kHeightLabelOffsetY = 4, kWidthLabelOffsetY = 15;
// Beyond the map's right and bottom edges, when the whole map is smaller
// than the window.
constexpr ColourRef kOffMapColour = 0x00808080;
constexpr ColourRef kGridColour = 0x00D8D8D8;
constexpr ColourRef kOutlineColour = 0x00FF7000;  // the select tool's at 1:1
// The grid's lines stand at least this many screen pixels apart: zoomed
// out, every second, fourth, ... line of the 16-pixel grid is drawn.
constexpr double kLeastGridSpacing = 8;
// The corner readout, right-aligned below the frame counter's place.
constexpr int kReadoutRight = 795, kReadoutTop = 24, kReadoutLineHeight = 11;

// Rectangles and pictures that reach past the screen's edge are cut to it:
// the display copies only what lies wholly inside.
void fillOnScreen(Display* display, int left, int top, int right, int bottom, ColourRef colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, kScreenWidth);
    bottom = std::min(bottom, kScreenHeight);
    if (left < right && top < bottom) display->fillRect(Rect{left, top, right, bottom}, colour);
}

void drawOnScreen(Display* display, const Sprite* picture, int x, int y) {
    if (!picture || picture->empty()) return;
    Rect part{0, 0, picture->width(), picture->height()};
    part.left = std::max(part.left, -x);
    part.top = std::max(part.top, -y);
    part.right = std::min(part.right, kScreenWidth - x);
    part.bottom = std::min(part.bottom, kScreenHeight - y);
    if (part.left >= part.right || part.top >= part.bottom) return;
    display->draw(picture, x + part.left, y + part.top, true, &part);
}

// A frame of `thickness` just outside the screen rectangle.
void frameOnScreen(Display* display, int left, int top, int right, int bottom, int thickness,
                   ColourRef colour) {
    const int t = thickness;
    fillOnScreen(display, left - t, top - t, right + t, top, colour);
    fillOnScreen(display, left - t, bottom, right + t, bottom + t, colour);
    fillOnScreen(display, left - t, top, left, bottom, colour);
    fillOnScreen(display, right, top, right + t, bottom, colour);
}

// The select tool's outlines on the zoomed screen: a platform's frame
// around its scaled rectangle, a mark's around its picture, which keeps its
// own size at every scale.
class ScreenOutlines : public OutlineTarget {
public:
    ScreenOutlines(const Game& game, Display* display) : game_(game), display_(display) {}
    void frame(int32_t left, int32_t top, int32_t right, int32_t bottom) const override {
        frameOnScreen(display_, game_.screenX(left), game_.screenY(top), game_.screenX(right),
                      game_.screenY(bottom), 1, kOutlineColour);
    }
    void mark(float x, float y) const override {
        const int sx = game_.screenX(std::floor(x)), sy = game_.screenY(std::floor(y));
        frameOnScreen(display_, sx - kMarkOutlineHalf, sy - kMarkOutlineHalf, sx + kMarkOutlineHalf,
                      sy + kMarkOutlineHalf, 1, kOutlineColour);
    }

private:
    const Game& game_;
    Display* display_;
};

}  // namespace

// Over the display, in the order the 1:1 frame draws into the canvas: the
// map's ground and the grid, the platforms in list order, flag and capture
// point, spawn points, item spawners, the drag rectangle and the selection.
void drawZoomedEditor(const Game& game) {
    Display* display = game.display();
    if (!display) return;
    const double s = game.zoom.scale;
    const int32_t mapWidth = game.mapWidth(), mapHeight = game.mapHeight();
    auto screenX = [&](double mx) { return game.screenX(mx); };
    auto screenY = [&](double my) { return game.screenY(my); };
    display->fillRect(Rect{0, 0, kScreenWidth, kScreenHeight}, kOffMapColour);
    fillOnScreen(display, screenX(0), screenY(0), screenX(mapWidth), screenY(mapHeight), kWhite);

    if (game.editorGrid) {
        double spacing = kSnap;
        while (spacing * s < kLeastGridSpacing) spacing *= 2;
        const int mapRight = std::min(screenX(mapWidth), kScreenWidth);
        const int mapBottom = std::min(screenY(mapHeight), kScreenHeight);
        for (double x = std::ceil(game.zoom.left / spacing) * spacing; x < mapWidth; x += spacing) {
            const int sx = screenX(x);
            if (sx >= kScreenWidth) break;
            fillOnScreen(display, sx, 0, sx + 1, mapBottom, kGridColour);
        }
        for (double y = std::ceil(game.zoom.top / spacing) * spacing; y < mapHeight; y += spacing) {
            const int sy = screenY(y);
            if (sy >= kScreenHeight) break;
            fillOnScreen(display, 0, sy, mapRight, sy + 1, kGridColour);
        }
    }

    // A platform's pen is one map pixel: as many screen pixels as the
    // scale gives it, at least one.
    const int pen = std::max(1, int(s));
    for (const Platform* p : game.platforms()) {
        if (p->width <= 0 || p->height <= 0) continue;
        const int l = screenX(p->left), t = screenY(p->top);
        const int r = std::max(screenX(double(p->left) + p->width), l + 1);
        const int b = std::max(screenY(double(p->top) + p->height), t + 1);
        if (r <= 0 || b <= 0 || l >= kScreenWidth || t >= kScreenHeight) continue;
        fillOnScreen(display, l, t, r, b, kBlack);
        fillOnScreen(display, l + pen, t + pen, r - pen, b - pen, kWhite);
    }

    const bool ctf = game.setting(kSettingCtf) != 0;
    if (SpriteStrip* flag = assets::flagStrip[0])
        drawOnScreen(display, flag->frameAt(game.now()),
                     screenX(game.flagPos.x) - kFlagPictureOffsetX,
                     screenY(game.flagPos.y) - kFlagPictureOffsetY);
    drawOnScreen(display, assets::holder, screenX(game.capturePoint.x) - kHolderOffsetX,
                 screenY(game.capturePoint.y) - kHolderOffsetY);
    Console* console = game.console();
    if (!ctf && console)
        for (const FloatPoint& p : {game.flagPos, game.capturePoint})
            console->font().drawTextOnDisplay("UNUSED", display, screenX(p.x) - kUnusedLabelOffsetX,
                                              screenY(p.y) + kUnusedLabelOffsetY);

    for (const SpawnPoint& sp : game.spawnPoints)
        drawOnScreen(display, assets::spawn, screenX(sp.x) - kMarkHalfSize,
                     screenY(sp.y) - kMarkHalfSize);
    for (const ItemSpawner& is : game.itemSpawners) {
        if (is.itemType < 0 || is.itemType >= kItemTypeCount) continue;
        drawOnScreen(display, assets::item[is.itemType], screenX(is.x) - kMarkHalfSize,
                     screenY(is.y) - kMarkHalfSize);
    }

    if (game.dragging) {
        const IntPoint dragStart = game.dragStart, dragEnd = game.dragEnd;
        const int ax = screenX(dragStart.x), ay = screenY(dragStart.y);
        const int bx = screenX(dragEnd.x), by = screenY(dragEnd.y);
        drawOnScreen(display, assets::drag[0], ax, ay);
        drawOnScreen(display, assets::drag[1], bx - kCornerSize, ay);
        drawOnScreen(display, assets::drag[2], ax, by - kCornerSize);
        drawOnScreen(display, assets::drag[3], bx - kCornerSize, by - kCornerSize);
        if (console) {
            const BitmapFont& font = console->font();
            const std::string height = std::to_string(dragEnd.y - dragStart.y);
            font.drawTextOnDisplay(height.c_str(), display, ax - kHeightLabelOffsetX,
                                   ay + (by - ay) / 2 - kHeightLabelOffsetY);
            const std::string width = std::to_string(dragEnd.x - dragStart.x);
            font.drawTextOnDisplay(width.c_str(), display,
                                   ax + (bx - ax) / 2 - int(width.size()) * font.advance() / 2,
                                   ay - kWidthLabelOffsetY);
        }
    }

    const IntPoint pointer = game.editorPointer();
    game.selection->outlines(pointer.x, pointer.y, game.machine().key(platform::VK_CONTROL),
                             ScreenOutlines(game, display));
}

// "MAP X,Y" under the pointer, "VIEW X,Y" at the screen's top-left and
// "ZOOM N%", right-aligned in the top right corner, while the zoom is not
// 1:1 (the editor at 1:1 looks as it always has).
void drawZoomReadout(const Game& game) {
    Display* display = game.display();
    Console* console = game.console();
    if (!display || !console || !game.zoom.zoomed()) return;
    const BitmapFont& font = console->font();
    const IntPoint p = game.editorPointer();
    const FloatPoint o = game.editorOrigin();
    char lines[3][48];
    std::snprintf(lines[0], sizeof lines[0], "MAP %d,%d", p.x, p.y);
    std::snprintf(lines[1], sizeof lines[1], "VIEW %d,%d", int(o.x), int(o.y));
    std::snprintf(lines[2], sizeof lines[2], "ZOOM %ld%%", std::lround(game.zoom.scale * 100));
    for (int i = 0; i < 3; ++i) {
        const int width = int(std::string(lines[i]).size()) * font.advance();
        font.drawTextOnDisplay(lines[i], display, kReadoutRight - width,
                               kReadoutTop + i * kReadoutLineHeight);
    }
}
