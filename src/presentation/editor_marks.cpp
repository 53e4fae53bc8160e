// The editor's marks: the spawn points, item spawners, the drag's rectangle
// and sizes, the grid, the unused CTF marks, the selection and the edit bar
// with its tools. They draw what the editor holds and change nothing of it.
#include "presentation/editor_marks.h"

#include <string>

#include "console/console.h"
#include "game/editor_bar.h"
#include "game/editor_properties.h"
#include "game/editor_select.h"
#include "game/game.h"
#include "gfx/bitmap_font.h"
#include "gfx/canvas_draw.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "presentation/editor_zoom_view.h"
#include "presentation/flag_draw.h"

namespace {

constexpr int kBarPictureX = 150, kBarPictureY = 575;
constexpr int kSlotY = 577, kCurrentSlotY = 570;

constexpr int kCornerSize = 16;
constexpr int kMarkHalfSize = 8;
constexpr int kGlyphAdvance = 8;
constexpr int kHeightLabelOffsetX = 30;
constexpr int kHeightLabelOffsetY = 4;
constexpr ColourRef kGridColour = 0x00D8D8D8;
// "UNUSED" under the flag and the capture point, centred on them.
constexpr int kUnusedLabelOffsetX = 24, kUnusedLabelOffsetY = 12;
// The tool's name, just above the bar's slots (no slot is raised then).
constexpr int kToolNameX = 155, kToolNameY = 562;
constexpr int kWidthLabelOffsetY = 15;
// The select tool's outlines at 1:1.
constexpr ColourRef kOutlineColour = 0x00FF7000;  // a blue that no platform uses
constexpr int kMarkOutlineHalf = 10;

// A one-pixel frame just outside the rectangle.
void outline(Sprite* canvas, int left, int top, int right, int bottom) {
    if (!canvas) return;
    const int w = right - left + 2, h = bottom - top + 2;
    canvas->fillRect(left - 1, top - 1, w, 1, kOutlineColour);
    canvas->fillRect(left - 1, bottom, w, 1, kOutlineColour);
    canvas->fillRect(left - 1, top - 1, 1, h, kOutlineColour);
    canvas->fillRect(right, top - 1, 1, h, kOutlineColour);
}

void outlineMark(Sprite* canvas, float x, float y) {
    outline(canvas, int(x) - kMarkOutlineHalf, int(y) - kMarkOutlineHalf, int(x) + kMarkOutlineHalf,
            int(y) + kMarkOutlineHalf);
}

class CanvasOutlines : public OutlineTarget {
public:
    explicit CanvasOutlines(Sprite* canvas) : canvas_(canvas) {}
    void frame(int32_t left, int32_t top, int32_t right, int32_t bottom) const override {
        outline(canvas_, left, top, right, bottom);
    }
    void mark(float x, float y) const override { outlineMark(canvas_, x, y); }

private:
    Sprite* canvas_;
};

}  // namespace

void drawSelection(const Game& game) {
    Sprite* canvas = game.canvas();
    if (!canvas) return;
    const IntPoint m = game.editorPointer();
    game.selection->outlines(m.x, m.y, ctrlHeld(game.machine()), CanvasOutlines(canvas));
}

void drawSpawnPoints(const Game& game) {
    for (const SpawnPoint& s : game.spawnPoints)
        drawOnto(game.canvas(), assets::spawn, int(s.x - kMarkHalfSize), int(s.y - kMarkHalfSize),
                 true);
}

// Unknown item types have no picture and draw nothing.
void drawItemSpawners(const Game& game) {
    for (const ItemSpawner& s : game.itemSpawners) {
        if (s.itemType < 0 || s.itemType >= kItemTypeCount) continue;
        drawOnto(game.canvas(), assets::item[s.itemType], int(s.x - kMarkHalfSize),
                 int(s.y - kMarkHalfSize), true);
    }
}

void drawDragRectangle(const Game& game) {
    if (!game.isEditing() || !game.dragging) return;
    Sprite* mapCanvas = game.canvas();
    const IntPoint a = game.dragStart, b = game.dragEnd;
    drawOnto(mapCanvas, assets::drag[0], a.x, a.y, true);
    drawOnto(mapCanvas, assets::drag[1], b.x - kCornerSize, a.y, true);
    drawOnto(mapCanvas, assets::drag[2], a.x, b.y - kCornerSize, true);
    drawOnto(mapCanvas, assets::drag[3], b.x - kCornerSize, b.y - kCornerSize, true);

    Console* console = game.console();
    if (!console || !mapCanvas) return;
    const BitmapFont& font = console->font();
    const std::string heightLabel = std::to_string(b.y - a.y);
    font.drawText(heightLabel.c_str(), mapCanvas, a.x - kHeightLabelOffsetX,
                  a.y + (b.y - a.y) / 2 - kHeightLabelOffsetY);
    const std::string widthLabel = std::to_string(b.x - a.x);
    const int length = int(widthLabel.size());
    font.drawText(widthLabel.c_str(), mapCanvas,
                  a.x + (b.x - a.x) / 2 - (length * kGlyphAdvance) / 2, a.y - kWidthLabelOffsetY);
}

// Lines through every map point of the view whose coordinate is a multiple
// of 16, on the background only: a platform's border on a grid line stays.
void drawGrid(const Game& game) {
    Sprite* mapCanvas = game.canvas();
    if (!game.editorGrid || !mapCanvas) return;
    const ViewRect v = game.shownView();
    auto dot = [&](int x, int y) {
        if (mapCanvas->getPixel(x, y) == kWhite) mapCanvas->setPixel(x, y, kGridColour);
    };
    const int firstX = v.left + (kSnap - v.left % kSnap) % kSnap;
    const int firstY = v.top + (kSnap - v.top % kSnap) % kSnap;
    for (int x = firstX; x < v.right; x += kSnap)
        for (int y = v.top; y < v.bottom; ++y) dot(x, y);
    for (int y = firstY; y < v.bottom; y += kSnap)
        for (int x = v.left; x < v.right; ++x)
            if (x % kSnap != 0) dot(x, y);
}

// With CTF off the flag and the capture point play no part, but the map
// keeps them: the editor shows them, each labelled as unused.
void drawUnusedCtfMarks(const Game& game) {
    drawFlagAtRest(game);
    drawCapturePoint(game);
    Sprite* mapCanvas = game.canvas();
    Console* console = game.console();
    if (!console || !mapCanvas) return;
    const BitmapFont& font = console->font();
    for (const FloatPoint& p : {game.flagPos, game.capturePoint})
        font.drawText("UNUSED", mapCanvas, int(p.x) - kUnusedLabelOffsetX,
                      int(p.y) + kUnusedLabelOffsetY);
}

// The tools without an icon of their own on the bar say their name beside it.
void drawToolName(const Game& game) {
    Display* display = game.display();
    Console* console = game.console();
    if (!display || !console) return;
    const bool iconTool = game.editorTool >= 0 && game.editorTool < kSlotCount;
    const char* name = game.selection->active() ? "SELECT" : iconTool ? nullptr : "PLATFORM";
    if (!name) return;
    console->font().drawTextOnDisplay(name, display, kToolNameX, kToolNameY);
}

// On the screen, over the copied view: the guide lines through the pointer,
// the bar, and the tool icons with the current one raised.
void drawEditBar(const Game& game) {
    Display* display = game.display();
    if (!display) return;
    int sx = game.mouseX, sy = game.mouseY;
    if (ctrlHeld(game.machine())) {
        // On the map's grid, where a snapped drag lands, at any zoom.
        const IntPoint m = game.editorPoint(sx, sy);
        sx = game.screenX(snapToGrid(m.x));
        sy = game.screenY(snapToGrid(m.y));
    }
    drawOnto(display, assets::hBar, 0, sy, true);
    drawOnto(display, assets::vBar, sx, 0, true);
    drawOnto(display, assets::editBar, kBarPictureX, kBarPictureY, true);
    for (int i = 0; i < kSlotCount; ++i) {
        const Sprite* icon = i < kItemTypeCount ? assets::item[i] : assets::spawn;
        const bool raised = i == game.editorTool && !game.selection->active();
        drawOnto(display, icon, kSlotX + kSlotSpacing * i, raised ? kCurrentSlotY : kSlotY, true);
    }
    drawToolName(game);
    drawZoomReadout(game);
    drawProperties(*game.properties, game);
}
