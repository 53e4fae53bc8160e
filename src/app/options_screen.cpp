/*
 * Draws the options screen and turns keys and clicks into changes of the option variables and key
 * bindings. Rows are numbered through: the settings first, then one row per action, with a second
 * column when two players are chosen. keyDown and click both end in change for a setting or
 * beginBinding for a key; a binding then waits in bindingAction_ until pollBinding, run from draw,
 * sees a key go down. Changes take effect at once in the shared variables, and close writes them
 * to the options file.
 */
#include "app/options_screen.h"

#include <cstdio>

#include "app/application.h"
#include "app/key_bindings.h"
#include "app/options.h"
#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "platform/platform.h"
#include "ui/plate.h"

namespace {

constexpr Rect kPanel{160, 130, 640, 550};
constexpr int kTitleY = 144;
constexpr int kFirstRowY = 172;
constexpr int kRowHeight = 16;
constexpr int kKeysHeaderGap = 30;
constexpr int kLabelX = 184;
constexpr int kValueX = 360;
constexpr int kSecondValueX = 500;
constexpr int kNoteY = 464;
constexpr int kBackX = 372;
constexpr int kBackY = 500;
constexpr int kCharWidth = 8;
constexpr int kClickSlack = 3;

constexpr int kSettingRows = 9;
constexpr int kVolumeRow = 0;
constexpr int kVolumeStep = 10;
constexpr int kKeyCodes = 256;
// The mouse buttons, which the key scan leaves out.
constexpr uint32_t kFirstKeyboardKey = 3;

// Labels and values are parallel tables indexed by row, so a setting must stand at the same place
// in both. VOLUME must stay first and LOOK last, since kVolumeRow and kLookRow name those places.
const char* const kSettingLabels[kSettingRows] = {"VOLUME",      "MUTE",
                                                  "FULL SCREEN", "PLAYERS",
                                                  "MOUSE AIM",   "TEAM COLOURS",
                                                  "KILL FEED",   "ROUND SCOREBOARD",
                                                  "LOOK"};
// The LOOK row holds a name, not a number: none here.
int32_t* const kSettingValues[kSettingRows] = {&g_volume,     &g_mute,
                                               &g_fullscreen, &g_players,
                                               &g_mouseAim,   &g_teamColours,
                                               &g_killFeed,   &g_roundScoreboard,
                                               nullptr};
constexpr int kLookRow = kSettingRows - 1;

void closeAction() { theApp().optionsScreen().close(); }

std::string onOff(int32_t value) { return value != 0 ? "ON" : "OFF"; }

std::string settingText(int row) {
    // LOOK has a null entry in kSettingValues, so it must be answered before the pointer is
    // followed.
    if (row == kLookRow) return modernLook() ? kLookModern : kLookClassic;
    const int32_t value = *kSettingValues[row];
    if (row == kVolumeRow) {
        // Always at least seven characters wide, which click counts on when it splits the value
        // into halves. Even the longest 32-bit number, eleven characters with its sign, fits the
        // 16 bytes with the ending null.
        char text[16];
        std::snprintf(text, sizeof text, "< %3d >", int(value));
        return text;
    }
    if (kSettingValues[row] == &g_players) return twoPlayersChosen() ? "2" : "1";
    return onOff(value);
}

int rowY(int row) {
    // Key rows sit lower to leave room for their header: row 8 is at 172 + 8 * 16 = 300, row 9 at
    // 172 + 9 * 16 + 30 = 346.
    const int y = kFirstRowY + row * kRowHeight;
    return row < kSettingRows ? y : y + kKeysHeaderGap;
}

// The first action of the scheme on show, in bindActions() order.
int firstAction(ControlScheme scheme) {
    const auto& actions = bindActions();
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i].scheme == scheme) return int(i);
    return 0;
}

// actionOf counts on bindActions() holding each scheme's actions in one run: seven for one player,
// and fourteen for two, player 1's seven before player 2's. draw indexes the table with the result
// unchecked.
constexpr int kActionsPerPlayer = 7;

}  // namespace

OptionsScreen::OptionsScreen() {
    back_.setLabel("BACK");
    back_.setPosition(kBackX, kBackY);
    back_.setCallback(closeAction);
    back_.setPlated(true);
}

void OptionsScreen::open() {
    open_ = true;
    row_ = 0;
    column_ = 0;
    bindingAction_ = -1;
    note_.clear();
}

void OptionsScreen::close() {
    // The BACK button and Esc both come here; a screen already closed must not save and report
    // again.
    if (!open_) return;
    open_ = false;
    bindingAction_ = -1;
    saveOptions(theApp().console());
}

int OptionsScreen::rowCount() const { return kSettingRows + kActionsPerPlayer; }

int OptionsScreen::settingRows() const { return kSettingRows; }

// Gives the index in bindActions(), or -1 for a setting row. With two players, row 10 in column 1
// is index 1 of player 2: the scheme's first action + 7 + 1. With one player the column is
// ignored.
int OptionsScreen::actionOf(int row, int column) const {
    if (row < kSettingRows) return -1;
    const int index = row - kSettingRows;
    if (!twoPlayersChosen()) return firstAction(ControlScheme::OnePlayer) + index;
    return firstAction(ControlScheme::TwoPlayers) + column * kActionsPerPlayer + index;
}

void OptionsScreen::valuePosition(int row, int column, int& x, int& y) const {
    x = column == 1 ? kSecondValueX : kValueX;
    y = rowY(row);
}

void OptionsScreen::change(int row, int step) {
    note_.clear();
    if (row == kVolumeRow) {
        // Steps from the present value, not to a multiple of ten: 95 goes up to 105 and is held at
        // 100, then down to 90.
        int32_t volume = g_volume + step * kVolumeStep;
        if (volume < 0) volume = 0;
        if (volume > 100) volume = 100;
        g_volume = volume;
        return;
    }
    // Handled before the general toggle below, which would follow this row's null pointer.
    if (row == kLookRow) {
        g_look = modernLook() ? kLookClassic : kLookModern;
        return;
    }
    if (kSettingValues[row] == &g_players) {
        g_players = twoPlayersChosen() ? 1 : 2;
        // The second column is gone when one player is chosen, so the cursor must not be left in
        // it.
        column_ = 0;
        return;
    }
    // The remaining settings are switches: either direction flips them, and any nonzero value
    // counts as on.
    int32_t& value = *kSettingValues[row];
    value = value != 0 ? 0 : 1;
}

void OptionsScreen::beginBinding(int row, int column) {
    const int action = actionOf(row, column);
    if (action < 0) return;
    bindingAction_ = action;
    // Keys already down (the Enter or click that asked) must be let go first.
    for (uint32_t key = 0; key < kKeyCodes; ++key) staleKeys_[key] = platform::keyState(key);
    note_ = std::string("PRESS THE KEY FOR ") + bindActions()[size_t(action)].label +
            " (ESC: KEEP " + keyName(boundKey(action)) + ")";
}

// Takes the first fresh key press as the new binding. A stale key has to be seen up once before it
// counts: an Enter still held from beginBinding is skipped, its release clears the mark, and only
// a later press is taken. If two keys go down between two scans, the lower code wins.
void OptionsScreen::pollBinding() {
    if (bindingAction_ < 0) return;
    for (uint32_t key = kFirstKeyboardKey; key < kKeyCodes; ++key) {
        const bool down = platform::keyState(key);
        if (staleKeys_[key]) {
            staleKeys_[key] = down;
            continue;
        }
        if (!down) continue;
        // Tested before the name and the reserved keys, so Esc cancels and can't be bound.
        if (key == platform::VK_ESCAPE) {
            bindingAction_ = -1;
            note_.clear();
            return;
        }
        const std::string name = keyName(key);
        if (name.empty()) continue;
        if (isReservedKey(key)) {
            note_ = name + " BELONGS TO THE GAME: PRESS ANOTHER KEY";
            // Marked stale so that holding the key is answered once; the request stays open and
            // the scan goes on to the higher codes.
            staleKeys_[key] = true;
            continue;
        }
        bindKey(key, bindingAction_);
        // The label is looked up through bindingAction_, so the note must be made before that is
        // cleared.
        note_ = std::string(bindActions()[size_t(bindingAction_)].label) + " IS ON " + name;
        bindingAction_ = -1;
        return;
    }
}

// While the screen is open every key is reported as handled, even one that does nothing here. Up
// and Down wrap around: Up from row 0 goes to row 15, the last action.
bool OptionsScreen::keyDown(uint32_t key) {
    if (!open_) return false;
    // While a key is asked for, the scan in draw takes it (Alt included,
    // which sends no key message); Esc only cancels.
    if (bindingAction_ >= 0) return true;
    const int last = rowCount() - 1;
    switch (key) {
        case platform::VK_ESCAPE: close(); break;
        case platform::VK_UP: row_ = row_ > 0 ? row_ - 1 : last; break;
        case platform::VK_DOWN: row_ = row_ < last ? row_ + 1 : 0; break;
        case platform::VK_LEFT:
        case platform::VK_RIGHT: {
            const int step = key == platform::VK_LEFT ? -1 : 1;
            if (row_ < kSettingRows)
                change(row_, step);
            else if (twoPlayersChosen())
                column_ = step < 0 ? 0 : 1;
            break;
        }
        case platform::VK_RETURN:
            if (row_ < kSettingRows)
                change(row_, 1);
            else
                beginBinding(row_, column_);
            break;
        default: break;
    }
    return true;
}

void OptionsScreen::click(int x, int y) {
    if (!open_) return;
    // Comes before the binding check so that BACK still works while a key is asked for; close then
    // drops the request.
    if (back_.click(x, y)) return;
    if (bindingAction_ >= 0) return;
    const int columns = twoPlayersChosen() ? 2 : 1;
    for (int row = 0; row < rowCount(); ++row) {
        // Each row takes a band of 16 pixels from 3 above its text, so row 0 covers y 169 to 184.
        // Bands of neighbouring rows touch without overlapping, and the gap at the KEYS header
        // belongs to no row.
        const int top = rowY(row) - kClickSlack;
        if (y < top || y >= top + kRowHeight) continue;
        if (row < kSettingRows) {
            if (x < kLabelX || x >= kSecondValueX + 8 * kCharWidth) return;
            row_ = row;
            // With 8-pixel characters from x 360, the left part is 357 to 383 and the right 392 to
            // 418. The middle digit between them only selects the row.
            if (row == kVolumeRow) {
                // "< 100 >": the left half steps down, the right half up.
                if (x >= kValueX - kClickSlack && x < kValueX + 3 * kCharWidth)
                    change(row, -1);
                else if (x >= kValueX + 4 * kCharWidth &&
                         x < kValueX + 7 * kCharWidth + kClickSlack)
                    change(row, 1);
            } else {
                change(row, 1);
            }
            return;
        }
        for (int column = 0; column < columns; ++column) {
            int vx = 0, vy = 0;
            valuePosition(row, column, vx, vy);
            // A key's name is clickable for twelve characters' width whatever its length: x 357 to
            // 455 in the first column, 497 to 595 in the second.
            if (x >= vx - kClickSlack && x < vx + 12 * kCharWidth) {
                row_ = row;
                column_ = column;
                beginBinding(row, column);
                return;
            }
        }
        return;
    }
}

void OptionsScreen::draw(Display* display, const BitmapFont& text, const BitmapFont& highlight,
                         const BitmapFont* buttons) {
    // Runs before the display check, so a key asked for is still taken when there is nothing to
    // draw on.
    pollBinding();
    if (!display) return;
    drawPanel(display, kPanel);
    const char* title = "OPTIONS";
    highlight.drawTextOnDisplay(title, display, (kPanel.left + kPanel.right) / 2 - 28, kTitleY);

    for (int row = 0; row < kSettingRows; ++row) {
        const BitmapFont& font = row == row_ ? highlight : text;
        font.drawTextOnDisplay(kSettingLabels[row], display, kLabelX, rowY(row));
        font.drawTextOnDisplay(settingText(row).c_str(), display, kValueX, rowY(row));
    }

    const bool two = twoPlayersChosen();
    const int headerY = rowY(kSettingRows) - kKeysHeaderGap / 2 - 4;
    text.drawTextOnDisplay("KEYS", display, kLabelX, headerY);
    if (two) {
        text.drawTextOnDisplay("PLAYER 1", display, kValueX, headerY);
        text.drawTextOnDisplay("PLAYER 2", display, kSecondValueX, headerY);
    } else {
        text.drawTextOnDisplay("ONE PLAYER", display, kValueX, headerY);
    }
    for (int i = 0; i < kActionsPerPlayer; ++i) {
        const int row = kSettingRows + i;
        const int action = actionOf(row, 0);
        const BitmapFont& labelFont = row == row_ ? highlight : text;
        labelFont.drawTextOnDisplay(bindActions()[size_t(action)].label, display, kLabelX,
                                    rowY(row));
        for (int column = 0; column < (two ? 2 : 1); ++column) {
            const int a = actionOf(row, column);
            const bool chosen = row == row_ && column == column_;
            // Every action index here is 0 or more, so the idle value -1 of bindingAction_ matches
            // none.
            const bool waiting = a == bindingAction_;
            const std::string key = waiting ? "..." : keyName(boundKey(a));
            int vx = 0, vy = 0;
            valuePosition(row, column, vx, vy);
            (chosen || waiting ? highlight : text).drawTextOnDisplay(key.c_str(), display, vx, vy);
        }
    }
    if (!note_.empty()) {
        // Centred by its length: 20 characters are 160 pixels wide and start at (160 + 640 - 160)
        // / 2 = 320.
        const int width = int(note_.size()) * kCharWidth;
        highlight.drawTextOnDisplay(note_.c_str(), display,
                                    (kPanel.left + kPanel.right - width) / 2, kNoteY);
    }
    back_.setFont(buttons);
    back_.draw(display);
}
