// The options screen, reached from the start screen's OPTIONS button: the
// sound volume and mute, full screen, one or two players, mouse aim, team
// colours, the kill feed, the scoreboard at a round's end and the players'
// keys. It changes the same values the console
// variables and BIND do, and writes the options file when it is left.
//
// Mouse: a click on a setting changes it (on VOLUME, the < and > step it),
// a click on a key waits for the key to bind. Keyboard: Up and Down choose a
// row, Left and Right change it (and choose the player on a key row of two
// players), Enter changes it or waits for a key; Esc or BACK leaves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/button.h"

class BitmapFont;
class Display;

class OptionsScreen {
public:
    OptionsScreen();

    bool isOpen() const { return open_; }
    void open();
    // Leaves the screen and saves the options.
    void close();

    // Draws the screen over the start screen's background; waits for a key
    // to bind while one is asked for.
    // `buttons`: the font of the BACK button's label, on its plate.
    void draw(Display* display, const BitmapFont& text, const BitmapFont& highlight,
              const BitmapFont* buttons);
    // True when the screen used the key.
    bool keyDown(uint32_t key);
    void click(int x, int y);

    // Read access for tests.
    int selectedRow() const { return row_; }
    int selectedColumn() const { return column_; }
    // The action waiting for a key, -1 when none.
    int bindingAction() const { return bindingAction_; }
    const std::string& note() const { return note_; }
    // The rows shown: the settings and one row per action of the scheme
    // PLAYERS chooses (seven; with two players, each row holds both players).
    int rowCount() const;
    // The settings' rows, which come first; the key rows follow.
    int settingRows() const;
    // The screen position of a row's value (for a key row, of the given
    // player's key), where a click changes it.
    void valuePosition(int row, int column, int& x, int& y) const;
    const Button& backButton() const { return back_; }

private:
    void change(int row, int step);
    void beginBinding(int row, int column);
    void pollBinding();
    int actionOf(int row, int column) const;

    bool open_ = false;
    int row_ = 0;
    int column_ = 0;
    int bindingAction_ = -1;
    std::array<bool, 256> staleKeys_{};
    std::string note_;
    Button back_;
};
