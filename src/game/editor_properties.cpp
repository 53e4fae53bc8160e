/*
 * Turns key presses and clicks on a small box of rows into changes of the map's size and match
 * settings. Both key() and click() end in change(), which reads the current value, holds the new
 * one between least() and most(), and then either asks the game for a resize or sends a setting to
 * the edit history. No value is kept here: reads go to the game.
 */
#include "game/editor_properties.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/virtual_keys.h"
#include "game/edit_history.h"
#include "game/game.h"

namespace {

constexpr int kLeft = 250, kTop = 190, kRight = 550, kBottom = 332;
constexpr int kFirstRowY = 222, kRowHeight = 16;
constexpr int kMinusX = 470, kPlusX = 500, kButtonSize = 14;
constexpr int32_t kMostFrags = 999;

// Indexed by Row, so the order must follow that enum. The first two entries are fillers for width
// and height, which value() and change() handle before they look here.
const MatchSetting kRowSettings[EditorProperties::kRowCount] = {
    kSettingCount,     kSettingCount,           kSettingMaxClients,
    kSettingFragLimit, kSettingFragsPerCapture, kSettingCtf};

bool inside(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

Rect EditorProperties::area() { return Rect{kLeft, kTop, kRight, kBottom}; }

int EditorProperties::rowY(Row row) { return kFirstRowY + row * kRowHeight; }

Rect EditorProperties::minusButton(Row row) {
    // Rows are 16 apart and a button is 14 high, which leaves a gap of 2: row 0 covers y 219 to
    // 232, row 1 starts at 235.
    const int y = rowY(row) - 3;
    return Rect{kMinusX, y, kMinusX + kButtonSize, y + kButtonSize};
}

Rect EditorProperties::plusButton(Row row) {
    const int y = rowY(row) - 3;
    return Rect{kPlusX, y, kPlusX + kButtonSize, y + kButtonSize};
}

int32_t EditorProperties::value(Row row) const {
    switch (row) {
        case kWidth: return game_.mapWidth();
        case kHeight: return game_.mapHeight();
        default: return game_.matchSettings().values[kRowSettings[row]];
    }
}

int32_t EditorProperties::least(Row row) const {
    switch (row) {
        case kWidth: return kMinEditedMapWidth;
        case kHeight: return kMinEditedMapHeight;
        case kMaxClients:
        case kFragLimit: return 1;
        default: return 0;
    }
}

int32_t EditorProperties::most(Row row) const {
    switch (row) {
        case kWidth:
            // The division rounds down, so the width times the present height stays within the
            // pixel limit.
            return int32_t(std::min<int64_t>(kMaxMapSide, kMaxMapPixels / game_.mapHeight()));
        case kHeight:
            return int32_t(std::min<int64_t>(kMaxMapSide, kMaxMapPixels / game_.mapWidth()));
        case kMaxClients: return kMaxSoldiers;
        case kCtf: return 1;
        default: return kMostFrags;
    }
}

void EditorProperties::change(Row row, int32_t by) {
    const int32_t now = value(row);
    // Added in 64 bits so that the sum cannot overflow before it is clamped: FRAGLIMIT 995 moved
    // by 10 gives 1005, then 999.
    const int64_t wanted = int64_t(now) + by;
    const int32_t to = int32_t(std::clamp<int64_t>(wanted, least(row), most(row)));
    if (to == now) return;
    if (row == kWidth || row == kHeight) {
        std::string why;
        const int32_t width = row == kWidth ? to : game_.mapWidth();
        const int32_t height = row == kHeight ? to : game_.mapHeight();
        if (!game_.resizeMap(width, height, why)) game_.report("%s", why.c_str());
        return;
    }
    game_.edits->setSetting(kRowSettings[row], to);
}

bool EditorProperties::key(int32_t vk, bool shift) {
    if (!open_) return false;
    const int32_t step =
        (row_ == kWidth || row_ == kHeight ? kSizeStep : 1) * (shift ? kShiftSteps : 1);
    switch (vk) {
        // Adding kRowCount - 1 instead of taking 1 away keeps the remainder from going negative:
        // row 0 goes to (0 + 5) % 6 = 5.
        case platform::VK_UP: row_ = Row((row_ + kRowCount - 1) % kRowCount); return true;
        case platform::VK_DOWN: row_ = Row((row_ + 1) % kRowCount); return true;
        case platform::VK_LEFT: change(row_, -step); return true;
        case platform::VK_RIGHT: change(row_, step); return true;
        case 'P':
        case platform::VK_RETURN: close(); return true;
        default: return false;
    }
}

bool EditorProperties::click(int32_t sx, int32_t sy) {
    if (!open_ || !inside(area(), sx, sy)) return false;
    for (int i = 0; i < kRowCount; ++i) {
        const Row row = Row(i);
        const int32_t step = row == kWidth || row == kHeight ? kSizeStep : 1;
        if (inside(minusButton(row), sx, sy)) {
            row_ = row;
            change(row, -step);
        } else if (inside(plusButton(row), sx, sy)) {
            row_ = row;
            change(row, step);
        }
    }
    // A click between the buttons is taken as well, so it does not pass through the panel to the
    // map.
    return true;
}
