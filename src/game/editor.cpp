// The map editor: the mouse builds platforms, spawn points and item spawners,
// the arrow keys scroll the view, and the edit bar chooses the tool.
#include <algorithm>
#include <iterator>
#include <string>

#include "base/virtual_keys.h"
#include "console/console.h"
#include "game/edit_history.h"
#include "game/editor_select.h"
#include "game/game.h"
#include "game/platform.h"
#include "gfx/canvas_draw.h"
#include "gfx/display.h"
#include "gfx/sprite.h"
#include "media/assets.h"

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
constexpr int kShiftScroll = 16;
constexpr ColourRef kGridColour = 0x00D8D8D8;
// "UNUSED" under the flag and the capture point, centred on them.
constexpr int kUnusedLabelOffsetX = 24, kUnusedLabelOffsetY = 12;
// The tool's name, just above the bar's slots (no slot is raised then).
constexpr int kToolNameX = 155, kToolNameY = 562;
constexpr int kWidthLabelOffsetY = 15;

// Down to a multiple of 16 by the truncating remainder: a negative value
// moves towards zero.
int snap(int v) { return v - v % kSnap; }

bool ctrlHeld(const MachineInput& m) { return m.key(platform::VK_CONTROL); }

bool shiftHeld(const MachineInput& m) { return m.key(platform::VK_SHIFT); }

IntPoint pointerOnScreen(const MachineInput& m) {
    IntPoint p;
    m.cursor(p.x, p.y);
    return p;
}

}  // namespace

void Game::onLeftButtonDown() {
    if (editMode == 0) return;
    const IntPoint s = pointerOnScreen(machine());
    if (s.x > kBarLeft && s.x < kBarRight && s.y > kBarTop && s.y < kBarBottom) {
        editorTool = (s.x - kSlotX) / kSlotSpacing;
        selection->leave();
        return;
    }
    const ViewRect v = usableView();
    const int mx = s.x + v.left, my = s.y + v.top;
    if (selection->active()) {
        selection->press(mx, my, shiftHeld(machine()));
        return;
    }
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
        spawner.lastTime = now();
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

// A drag of the select tool ends at the pointer of the release.
void Game::onLeftButtonUp() {
    if (editMode != 0 && selection->dragging()) {
        const IntPoint s = pointerOnScreen(machine());
        const ViewRect v = usableView();
        selection->release(s.x + v.left, s.y + v.top, ctrlHeld(machine()));
        return;
    }
    endDrag();
}

// Deletes what lies under the pointer: every mark within reach, and the first
// platform, as one step of the history (which lets go of the pointers the
// world holds to them).
void Game::onRightButtonDown() {
    if (editMode == 0) return;
    const IntPoint s = pointerOnScreen(machine());
    const ViewRect v = usableView();
    const float mx = float(s.x + v.left), my = float(s.y + v.top);
    auto within = [&](float x, float y) { return distance(mx, my, x, y) < kDeleteRadius; };
    selection->forget();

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

void Game::onMiddleButtonDown() {
    if (editMode == 0) return;
    panning = true;
    panPointer = pointerOnScreen(machine());
    panFrom = usableView();
}

void Game::onMiddleButtonUp() { panning = false; }

// Before the frame draws the platforms, so that they are drawn for where the
// view goes.
void Game::panView() {
    if (!panning || editMode == 0) return;
    const IntPoint s = pointerOnScreen(machine());
    const int32_t dx = panPointer.x - s.x, dy = panPointer.y - s.y;
    view = usableView(
        ViewRect{panFrom.left + dx, panFrom.top + dy, panFrom.right + dx, panFrom.bottom + dy});
}

// One pixel per held arrow key per frame (16 with Shift), never past the
// map's edges. A stored view that is not yet usable is left alone until a
// key moves it; the move starts from the view as it is shown.
void Game::scrollView() {
    // Shift and the arrows are asked every frame, so that a press that nudged
    // the selection does not count later as "pressed since" (a scroll, or a
    // Shift+click long after Shift was let go).
    const int32_t step = shiftHeld(machine()) ? kShiftScroll : 1;
    if (selection->takesArrows()) {
        for (uint32_t vk :
             {platform::VK_UP, platform::VK_DOWN, platform::VK_LEFT, platform::VK_RIGHT})
            machine_.key(vk);
        return;
    }
    ViewRect v = usableView();
    int32_t dx = 0, dy = 0;
    bool moved = false;
    if (machine_.key(platform::VK_UP) && v.top > 0) {
        dy -= std::min(step, v.top);
        moved = true;
    }
    if (machine_.key(platform::VK_DOWN) && v.bottom < mapHeight_) {
        dy += std::min(step, mapHeight_ - v.bottom);
        moved = true;
    }
    if (machine_.key(platform::VK_LEFT) && v.left > 0) {
        dx -= std::min(step, v.left);
        moved = true;
    }
    if (machine_.key(platform::VK_RIGHT) && v.right < mapWidth_) {
        dx += std::min(step, mapWidth_ - v.right);
        moved = true;
    }
    if (!moved) return;
    v.left += dx;
    v.right += dx;
    v.top += dy;
    v.bottom += dy;
    view = v;
}

// The end starts at the start, so a release before any frame has drawn the
// rectangle forms nothing.
void Game::beginDrag(int32_t mx, int32_t my) {
    dragging = true;
    dragStart = IntPoint{mx, my};
    if (ctrlHeld(machine())) dragStart = IntPoint{snap(mx), snap(my)};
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

// The modifiers are those of the key's message, as for Ctrl+Z.
bool Game::editorToolKey(int32_t vk, uint32_t modifiers) {
    const bool ctrl = (modifiers & platform::kModCtrl) != 0;
    const bool shift = (modifiers & platform::kModShift) != 0;
    if (vk == 'G' && !ctrl) {
        editorGrid = !editorGrid;
        return true;
    }
    const IntPoint s = pointerOnScreen(machine());
    const ViewRect v = usableView();
    return selection->key(vk, ctrl, shift, s.x + v.left, s.y + v.top);
}

void Game::drawSelection() {
    const IntPoint s = pointerOnScreen(machine());
    const ViewRect v = usableView();
    selection->draw(s.x + v.left, s.y + v.top, ctrlHeld(machine()));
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
    const IntPoint s = pointerOnScreen(machine());
    const ViewRect v = usableView();
    dragEnd = IntPoint{s.x + v.left, s.y + v.top};
    if (ctrlHeld(machine())) dragEnd = IntPoint{snap(dragEnd.x), snap(dragEnd.y)};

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

// Lines through every map point of the view whose coordinate is a multiple
// of 16, on the background only: a platform's border on a grid line stays.
void Game::drawGrid() {
    if (!editorGrid || !mapCanvas) return;
    const ViewRect v = shownView();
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
void Game::drawUnusedCtfMarks() {
    drawFlagAtRest();
    drawCapturePoint();
    Console* console = this->console();
    if (!console || !mapCanvas) return;
    const BitmapFont& font = console->font();
    for (const FloatPoint& p : {flagPos, capturePoint})
        font.drawText("UNUSED", mapCanvas, int(p.x) - kUnusedLabelOffsetX,
                      int(p.y) + kUnusedLabelOffsetY);
}

// The tools without an icon of their own on the bar say their name beside it.
void Game::drawToolName() {
    Display* display = this->display();
    Console* console = this->console();
    if (!display || !console) return;
    const bool iconTool = editorTool >= 0 && editorTool < kSlotCount;
    const char* name = selection->active() ? "SELECT" : iconTool ? nullptr : "PLATFORM";
    if (!name) return;
    console->font().drawTextOnDisplay(name, display, kToolNameX, kToolNameY);
}

// On the screen, over the copied view: the guide lines through the pointer,
// the bar, and the tool icons with the current one raised.
void Game::drawEditBar() {
    Display* display = this->display();
    if (!display) return;
    int sx = mouseX, sy = mouseY;
    const ViewRect v = shownView();
    if (ctrlHeld(machine())) {
        // On the map's grid, where a snapped drag lands.
        sx = snap(sx + v.left) - v.left;
        sy = snap(sy + v.top) - v.top;
    }
    drawOnto(display, assets::hBar, 0, sy, true);
    drawOnto(display, assets::vBar, sx, 0, true);
    drawOnto(display, assets::editBar, kBarPictureX, kBarPictureY, true);
    for (int i = 0; i < kSlotCount; ++i) {
        const Sprite* icon = i < kItemTypeCount ? assets::item[i] : assets::spawn;
        const bool raised = i == editorTool && !selection->active();
        drawOnto(display, icon, kSlotX + kSlotSpacing * i, raised ? kCurrentSlotY : kSlotY, true);
    }
    drawToolName();
}
