/*
 * Builds the controls help as rows of action and keys, then draws them in two columns on a panel.
 * The rows depend on the state: editing a map, playing back a demo, in a match, or on the start
 * screen with no Game. They are rebuilt at each draw, so a changed binding shows at once.
 */
#include "app/controls_help.h"

#include <iterator>

#include "app/application.h"
#include "app/key_bindings.h"
#include "app/options.h"
#include "game/game.h"
#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "ui/plate.h"

namespace {

constexpr Rect kPanel{130, 70, 670, 530};
constexpr int kTitleY = 84;
// Rows start at 110 and step by 14, so 28 of them (the last at 488) stay above the footer at 508.
// Count the longest list against this when adding a row.
constexpr int kFirstLineY = 110;
constexpr int kLineHeight = 14;
// The action column is 174 pixels wide, room for 21 characters of 8 pixels; FOLLOW NEXT, PREVIOUS
// uses all 21.
constexpr int kActionX = 156;
constexpr int kKeysX = 330;
constexpr int kFooterY = 508;
constexpr int kCharWidth = 8;

// The game's own keys, which no binding changes.
const HelpLine kGameKeys[] = {
    {"DROP JETPACK", "ENTER"}, {"BEST WEAPON", "END"},  {"CHOOSE A WEAPON", "1 TO 6"},
    {"SHOW THE RANKS", "TAB"}, {"PAUSE", "P"},          {"FRAMES PER SECOND", "F5"},
    {"MAP EDITOR", "F12"},     {"END THE GAME", "ESC"}, {"CONSOLE", "~"},
    {"FULL SCREEN", "F11"},    {"THIS HELP", "F1"},     {"SCOREBOARD", "HOLD F2"},
    {"SCREENSHOT", "F9"},
};

// The way from the start screen into the editor.
const HelpLine kStartScreenEditorLines[] = {
    {"EDITOR ON A NEW MAP", "CLICK NEW MAP (800X600)"},
    {"EDIT A MAP", "CTRL+CLICK ITS NAME"},
    {"EDITOR'S OWN KEYS", "F1 IN THE EDITOR"},
};

// The editor's mouse and keys.
const HelpLine kEditorKeys[] = {
    {"DRAW A PLATFORM", "LEFT DRAG"},
    {"CHOOSE A TOOL", "CLICK THE BAR"},
    {"PLACE THE TOOL", "LEFT CLICK"},
    {"REMOVE", "RIGHT CLICK"},
    {"SNAP TO THE GRID", "CTRL"},
    {"SCROLL", "ARROWS"},
    {"ZOOM, BACK TO 1:1", "WHEEL, 0"},
    {"CENTRE THE VIEW", "SPACE"},
    {"PLACE THE FLAG", "F"},
    {"CAPTURE POINT", "H"},
    {"MAP PROPERTIES", "P"},
    {"TRY THE MAP", "F12"},
    {"LEAVE", "ESC"},
    {"CONSOLE (SAVE, LOAD)", "~"},
    {"UNDO, REDO", "CTRL+Z, CTRL+Y"},
    {"SAVE UNDER ITS NAME", "CTRL+S"},
    {"SCREENSHOT", "F9"},
    {"THIS HELP", "F1"},
};

// A demo's playback: its own keys in place of the match's.
const HelpLine kPlaybackKeys[] = {
    {"PAUSE, PLAY ON", "SPACE"},
    {"5 SECONDS BACK, ON", "LEFT, RIGHT"},
    {"30 SECONDS BACK, ON", "CTRL+LEFT, CTRL+RIGHT"},
    {"FASTER, SLOWER", "UP, DOWN"},
    {"FOLLOW NEXT, PREVIOUS", "TAB, SHIFT+TAB"},
    {"TO THE START", "HOME"},
    {"SET A MARKER", "M"},
    {"PREVIOUS, NEXT MARKER", "PAGE UP, PAGE DOWN"},
    {"GO THERE", "CLICK THE TIMELINE"},
    {"SCOREBOARD", "HOLD F2"},
    {"END THE PLAYBACK", "ESC"},
    {"CONSOLE", "~"},
    {"SCREENSHOT", "F9"},
    {"THIS HELP", "F1"},
};

}  // namespace

std::vector<HelpLine> controlsHelpLines(const Game* game) {
    // Editing is tested first, so an editing Game gets the editor's keys whatever the demo session
    // is doing.
    if (game && game->isEditing())
        return std::vector<HelpLine>(std::begin(kEditorKeys), std::end(kEditorKeys));
    // The demo session belongs to the Application, so its playing state counts only for the
    // Application's own current Game.
    if (game && game == theApp().game() && theApp().demos().playing())
        return std::vector<HelpLine>(std::begin(kPlaybackKeys), std::end(kPlaybackKeys));
    // Without a Game, the start screen's choice of one or two players decides which bindings are
    // listed.
    const bool two = game ? game->twoPlayer() : twoPlayersChosen();
    const ControlScheme scheme = two ? ControlScheme::TwoPlayers : ControlScheme::OnePlayer;
    const auto& actions = bindActions();
    std::vector<HelpLine> lines;
    if (two) lines.push_back({"", "PLAYER 1 / PLAYER 2"});
    // Holds positions in bindActions() rather than the actions themselves, because boundKey is
    // asked by that position.
    std::vector<size_t> first;
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i].scheme == scheme) first.push_back(i);
    // For two players the scheme's actions must list all of player 1's, then player 2's in the
    // same order. With 14 entries perPlayer is 7, and row 2 pairs first[2] with first[9] under
    // player 1's label.
    const size_t perPlayer = two ? first.size() / 2 : first.size();
    for (size_t k = 0; k < perPlayer; ++k) {
        const size_t a = first[k];
        std::string keys = keyName(boundKey(int(a)));
        if (two) keys += " / " + keyName(boundKey(int(first[k + perPlayer])));
        lines.push_back({actions[a].label, keys});
    }
    // Mouse aim adds to the keys listed above and does not replace them.
    if (g_mouseAim != 0) {
        lines.push_back({"AIM (PLAYER 1)", "THE MOUSE POINTER"});
        lines.push_back({"FIRE (PLAYER 1)", "LEFT MOUSE BUTTON"});
    }
    // An empty row draws nothing but still takes up 14 pixels, which sets the groups apart.
    lines.push_back({"", ""});
    for (const HelpLine& line : kGameKeys) lines.push_back(line);
    if (!game) {
        lines.push_back({"", ""});
        for (const HelpLine& line : kStartScreenEditorLines) lines.push_back(line);
    }
    return lines;
}

void drawControlsHelp(Display* display, const BitmapFont& text, const BitmapFont& highlight,
                      const Game* game) {
    if (!display) return;
    drawPanel(display, kPanel);
    const char* title = "CONTROLS";
    // CONTROLS is 8 characters of 8 pixels, so half its width is 32 and it starts at 400 - 32 =
    // 368. A title of another length needs another offset.
    highlight.drawTextOnDisplay(title, display, (kPanel.left + kPanel.right) / 2 - 32, kTitleY);
    int y = kFirstLineY;
    for (const HelpLine& line : controlsHelpLines(game)) {
        text.drawTextOnDisplay(line.action.c_str(), display, kActionX, y);
        highlight.drawTextOnDisplay(line.keys.c_str(), display, kKeysX, y);
        y += kLineHeight;
    }
    const char* footer = "F1: BACK";
    // Half of the footer's 8 characters is 4, which puts it at 368 too, right under the title.
    text.drawTextOnDisplay(footer, display, (kPanel.left + kPanel.right) / 2 - 4 * kCharWidth,
                           kFooterY);
}
