// The editor's map properties panel (key P): the map's width and height,
// MAXCLIENTS, FRAGLIMIT, FPC and CTF, shown in a box over the editor and
// changed by keys or by the box's - and + buttons. Each change that changes
// the map is one step of the Game's EditHistory; the size goes through
// Game::resizeMap, as MAPSIZE does.
#pragma once

#include <cstdint>

#include "gfx/rect.h"

class Game;

class EditorProperties {
public:
    enum Row : int { kWidth, kHeight, kMaxClients, kFragLimit, kFpc, kCtf, kRowCount };
    // A press of Left or Right moves a size by this much (Shift: ten times
    // as much), any other value by 1 (Shift: 10).
    static constexpr int32_t kSizeStep = 16;
    static constexpr int32_t kShiftSteps = 10;

    explicit EditorProperties(Game& game) : game_(game) {}

    bool isOpen() const { return open_; }
    void toggle() { open_ = !open_; }
    void close() { open_ = false; }
    Row row() const { return row_; }

    // The keys of the open panel; true when the key was taken. Up and Down
    // choose a row, Left and Right change it, P and Enter close the panel.
    bool key(int32_t vk, bool shift);
    // A left press on the screen while the panel is open: true when it was
    // on the panel (on a row's - or +, that row changes by one step).
    bool click(int32_t sx, int32_t sy);

    // The row's value as the map has it now.
    int32_t value(Row row) const;
    // The values a row may take: a size as MAPSIZE takes it (the other side
    // as it is), MAXCLIENTS 1 to 64 (what a map file holds), FRAGLIMIT 1 to
    // 999 (what a round plays to), FPC 0 to 999, CTF 0 or 1.
    int32_t least(Row row) const;
    int32_t most(Row row) const;
    // The value moved by `by`, kept within the row's bounds; nothing when it
    // stays as it is.
    void change(Row row, int32_t by);

    // Where a row's line and its buttons are on the screen.
    static int rowY(Row row);
    static Rect minusButton(Row row);
    static Rect plusButton(Row row);
    static Rect area();

private:
    Game& game_;
    bool open_ = false;
    Row row_ = kWidth;
};
