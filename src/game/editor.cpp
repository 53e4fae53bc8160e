// The map editor: the mouse builds platforms, spawn points and item spawners,
// the arrow keys scroll the view, and the edit bar chooses the tool. Its marks
// are drawn by presentation/editor_marks.cpp.
#include <algorithm>
#include <iterator>

#include "base/virtual_keys.h"
#include "game/edit_history.h"
#include "game/editor_bar.h"
#include "game/editor_properties.h"
#include "game/editor_select.h"
#include "game/game.h"
#include "game/platform.h"

namespace {

constexpr int kSpawnPointTool = 8;

constexpr int kMinPlatformSide = 16;
constexpr float kDeleteRadius = 10;
constexpr int kShiftScroll = 16;

}  // namespace

void Game::onLeftButtonDown(uint32_t modifiers) {
    if (editMode == 0) return;
    const IntPoint s = pointerOnScreen(machine());
    if (s.x > kBarLeft && s.x < kBarRight && s.y > kBarTop && s.y < kBarBottom) {
        editorTool = (s.x - kSlotX) / kSlotSpacing;
        selection->leave();
        return;
    }
    if (properties->click(s.x, s.y)) return;
    const IntPoint m = editorPoint(s.x, s.y);
    const int mx = m.x, my = m.y;
    if (selection->active()) {
        selection->press(mx, my, (modifiers & platform::kModShift) != 0);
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
        beginDrag(mx, my, (modifiers & platform::kModCtrl) != 0);
    }
}

// A drag of the select tool ends at the pointer of the release.
void Game::onLeftButtonUp(uint32_t modifiers) {
    if (editMode != 0 && selection->dragging()) {
        const IntPoint m = editorPointer();
        selection->release(m.x, m.y, (modifiers & platform::kModCtrl) != 0);
        return;
    }
    endDrag();
}

// Deletes what lies under the pointer: every mark within reach, and the first
// platform, as one step of the history (which lets go of the pointers the
// world holds to them).
void Game::onRightButtonDown() {
    if (editMode == 0) return;
    const IntPoint m = editorPointer();
    const float mx = float(m.x), my = float(m.y);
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
    pan_.active = true;
    pan_.pointer = pointerOnScreen(machine());
    pan_.from = usableView();
    pan_.origin = editorOrigin();
}

void Game::onMiddleButtonUp() { pan_.active = false; }

// Before the frame draws the platforms, so that they are drawn for where the
// view goes.
void Game::panView() {
    if (!pan_.active || editMode == 0) return;
    const IntPoint s = editorInput_.pointer;
    const int32_t dx = pan_.pointer.x - s.x, dy = pan_.pointer.y - s.y;
    if (zoom.zoomed()) {
        placeEditorView(pan_.origin.x + dx / zoom.scale, pan_.origin.y + dy / zoom.scale);
        return;
    }
    view = usableView(ViewRect{pan_.from.left + dx, pan_.from.top + dy, pan_.from.right + dx,
                               pan_.from.bottom + dy});
}

// One pixel per held arrow key per frame (16 with Shift), never past the
// map's edges. A stored view that is not yet usable is left alone until a
// key moves it; the move starts from the view as it is shown.
void Game::scrollView() {
    // Shift and the arrows are asked every frame, so that a press that nudged
    // the selection does not count later as "pressed since" (a scroll, or a
    // Shift+click long after Shift was let go).
    const EditorInput& in = editorInput_;
    const int32_t step = in.shift ? kShiftScroll : 1;
    if (selection->takesArrows() || properties->isOpen()) return;
    if (zoom.zoomed()) {
        scrollZoomedView(step);
        return;
    }
    ViewRect v = usableView();
    int32_t dx = 0, dy = 0;
    bool moved = false;
    if (in.up && v.top > 0) {
        dy -= std::min(step, v.top);
        moved = true;
    }
    if (in.down && v.bottom < mapHeight_) {
        dy += std::min(step, mapHeight_ - v.bottom);
        moved = true;
    }
    if (in.left && v.left > 0) {
        dx -= std::min(step, v.left);
        moved = true;
    }
    if (in.right && v.right < mapWidth_) {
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
void Game::beginDrag(int32_t mx, int32_t my, bool snapped) {
    dragging = true;
    dragStart = IntPoint{mx, my};
    if (snapped) dragStart = IntPoint{snapToGrid(mx), snapToGrid(my)};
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
    if (properties->key(vk, shift)) return true;
    if (vk == 'P' && !ctrl) {
        properties->toggle();
        return true;
    }
    if (vk == 'G' && !ctrl) {
        editorGrid = !editorGrid;
        return true;
    }
    if (vk == '0' && !ctrl) {
        const IntPoint s = pointerOnScreen(machine());
        zoomEditorAt(s.x, s.y, 0);
        return true;
    }
    const IntPoint m = editorPointer();
    return selection->key(vk, ctrl, shift, m.x, m.y);
}

void Game::trackDrag() {
    if (editMode == 0 || !dragging) return;
    dragEnd = editorPoint(editorInput_.pointer.x, editorInput_.pointer.y);
    if (editorInput_.ctrl) dragEnd = IntPoint{snapToGrid(dragEnd.x), snapToGrid(dragEnd.y)};
}
