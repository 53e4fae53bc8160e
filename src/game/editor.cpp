// The map editor: the mouse builds platforms, spawn points and item spawners,
// the arrow keys scroll the view, and the edit bar chooses the tool.
#include <iterator>
#include <string>

#include "app/globals.h"
#include "app/random.h"
#include "console/console.h"
#include "game/canvas_draw.h"
#include "game/edit_history.h"
#include "game/game.h"
#include "game/platform.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "platform/platform.h"

namespace {

// The edit bar's screen area (exclusive bounds) and its slots.
constexpr int kBarLeft = 150, kBarRight = 650, kBarTop = 575, kBarBottom = 595;
constexpr int kBarPictureX = 150, kBarPictureY = 575;
constexpr int kSlotX = 155, kSlotSpacing = 18;
constexpr int kSlotY = 577, kCurrentSlotY = 570;
constexpr int kSpawnPointTool = 8;
constexpr int kSlotCount = 9;

constexpr int kSnap = 16;
constexpr int kMinPlatformSide = 16;
constexpr int kCornerSize = 16;
constexpr float kDeleteRadius = 10;
constexpr int kMarkHalfSize = 8;
constexpr int kGlyphAdvance = 8;
constexpr int kHeightLabelOffsetX = 30;
constexpr int kHeightLabelOffsetY = 4;
constexpr int kWidthLabelOffsetY = 15;

// Down to a multiple of 16 by the truncating remainder: a negative value
// moves towards zero.
int snap(int v) { return v - v % kSnap; }

bool ctrlHeld() { return platform::keyState(platform::VK_CONTROL); }

// Why the map cannot take one more platform from (x1, y1) to (x2, y2), or
// none: the limits loading enforces, so that every map the editor saves
// loads again.
const char* platformRefusal(const Game& game) {
    if (game.platforms.size() >= size_t(kMaxPlatforms)) return "TOO MANY PLATFORMS";
    return nullptr;
}

IntPoint pointerOnScreen() {
    IntPoint p;
    platform::cursorPosition(p.x, p.y);
    return p;
}

}  // namespace

void Game::onLeftButtonDown() {
    if (editMode == 0) return;
    const IntPoint s = pointerOnScreen();
    if (s.x > kBarLeft && s.x < kBarRight && s.y > kBarTop && s.y < kBarBottom) {
        editorTool = (s.x - kSlotX) / kSlotSpacing;
        return;
    }
    const ViewRect v = usableView();
    const int mx = s.x + v.left, my = s.y + v.top;
    if (editorTool >= 0 && editorTool < kItemTypeCount) {
        if (itemSpawners.size() >= kMaxItemSpawners) {
            report("ITEM SPAWNER NOT PLACED: TOO MANY ITEM SPAWNERS");
            return;
        }
        ItemSpawner spawner;
        spawner.x = float(mx);
        spawner.y = float(my);
        spawner.itemType = editorTool;
        spawner.period = kItemPeriodMs;
        spawner.lastTime = matchNow();
        spawner.active = true;
        edits->addItemSpawner(spawner);
    } else if (editorTool == kSpawnPointTool) {
        if (spawnPoints.size() >= kMaxSpawnPoints) {
            report("SPAWN POINT NOT PLACED: TOO MANY SPAWN POINTS");
            return;
        }
        edits->addSpawnPoint(SpawnPoint{float(mx), float(my)});
    } else {
        beginDrag(mx, my);
    }
}

void Game::onLeftButtonUp() { endDrag(); }

// Deletes what lies under the pointer: every mark within reach, and the first
// platform, as one step of the history (which lets go of the pointers the
// world holds to them).
void Game::onRightButtonDown() {
    if (editMode == 0) return;
    const IntPoint s = pointerOnScreen();
    const ViewRect v = usableView();
    const float mx = float(s.x + v.left), my = float(s.y + v.top);
    auto within = [&](float x, float y) { return distance(mx, my, x, y) < kDeleteRadius; };

    edits->begin("DELETION");
    for (size_t i = 0; i < spawnPoints.size();) {
        if (within(spawnPoints[i].x, spawnPoints[i].y))
            edits->removeSpawnPoint(i);
        else
            ++i;
    }
    for (auto it = itemSpawners.begin(); it != itemSpawners.end();) {
        auto next = std::next(it);
        if (within(it->x, it->y)) edits->removeItemSpawner(it);
        it = next;
    }
    if (Platform* p = platformAt(int(mx), int(my))) edits->removePlatform(p);
    edits->commit();
}

void Game::onRightButtonUp() {}

// One pixel per held arrow key per frame, never past the map's edges. A
// stored view that is not yet usable is left alone until a key moves it; the
// move starts from the view as it is shown.
void Game::scrollView() {
    ViewRect v = usableView();
    bool moved = false;
    if (platform::keyState(platform::VK_UP) && v.top > 0) {
        --v.top;
        --v.bottom;
        moved = true;
    }
    if (platform::keyState(platform::VK_DOWN) && v.bottom < mapHeight_) {
        ++v.top;
        ++v.bottom;
        moved = true;
    }
    if (platform::keyState(platform::VK_LEFT) && v.left > 0) {
        --v.left;
        --v.right;
        moved = true;
    }
    if (platform::keyState(platform::VK_RIGHT) && v.right < mapWidth_) {
        ++v.left;
        ++v.right;
        moved = true;
    }
    if (moved) view = v;
}

// The end starts at the start, so a release before any frame has drawn the
// rectangle forms nothing.
void Game::beginDrag(int32_t mx, int32_t my) {
    dragging = true;
    dragStart = IntPoint{mx, my};
    if (ctrlHeld()) dragStart = IntPoint{snap(mx), snap(my)};
    dragEnd = dragStart;
}

// Uses the end point the last frame stored, not the pointer at the release.
void Game::endDrag() {
    if (editMode == 0 || !dragging) return;
    dragging = false;
    const int32_t x2 = dragEnd.x + 1, y2 = dragEnd.y + 1;
    if (x2 - dragStart.x < kMinPlatformSide || y2 - dragStart.y < kMinPlatformSide) return;
    if (const char* why = platformRefusal(*this)) {
        report("PLATFORM NOT FORMED: %s", why);
        return;
    }
    edits->addPlatform(dragStart.x, dragStart.y, x2, y2);
    report("FORMED NEW PLATFORM %d,%d %d,%d", dragStart.x, dragStart.y, x2, y2);
}

void Game::drawSpawnPoints() {
    for (const SpawnPoint& s : spawnPoints)
        drawOnto(mapCanvas, assets::spawn, int(s.x - kMarkHalfSize), int(s.y - kMarkHalfSize),
                 true);
}

// Unknown item types have no picture and draw nothing.
void Game::drawItemSpawners() {
    for (const ItemSpawner& s : itemSpawners) {
        if (s.itemType < 0 || s.itemType >= kItemTypeCount) continue;
        drawOnto(mapCanvas, assets::item[s.itemType], int(s.x - kMarkHalfSize),
                 int(s.y - kMarkHalfSize), true);
    }
}

void Game::drawDragRectangle() {
    if (editMode == 0 || !dragging) return;
    const IntPoint s = pointerOnScreen();
    const ViewRect v = usableView();
    dragEnd = IntPoint{s.x + v.left, s.y + v.top};
    if (ctrlHeld()) dragEnd = IntPoint{snap(dragEnd.x), snap(dragEnd.y)};

    const IntPoint a = dragStart, b = dragEnd;
    drawOnto(mapCanvas, assets::drag[0], a.x, a.y, true);
    drawOnto(mapCanvas, assets::drag[1], b.x - kCornerSize, a.y, true);
    drawOnto(mapCanvas, assets::drag[2], a.x, b.y - kCornerSize, true);
    drawOnto(mapCanvas, assets::drag[3], b.x - kCornerSize, b.y - kCornerSize, true);

    Console* console = this->console();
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

// On the screen, over the copied view: the guide lines through the pointer,
// the bar, and the tool icons with the current one raised.
void Game::drawEditBar() {
    Display* display = this->display();
    if (!display) return;
    int sx = mouseX, sy = mouseY;
    if (ctrlHeld()) {
        sx = snap(sx);
        sy = snap(sy);
    }
    drawOnto(display, assets::hBar, 0, sy, true);
    drawOnto(display, assets::vBar, sx, 0, true);
    drawOnto(display, assets::editBar, kBarPictureX, kBarPictureY, true);
    for (int i = 0; i < kSlotCount; ++i) {
        const Sprite* icon = i < kItemTypeCount ? assets::item[i] : assets::spawn;
        drawOnto(display, icon, kSlotX + kSlotSpacing * i, i == editorTool ? kCurrentSlotY : kSlotY,
                 true);
    }
}
