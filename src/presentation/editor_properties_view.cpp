// The map properties panel as the editor shows it: a light box in the
// middle of the screen over the editor's picture.
#include <string>
#include <utility>

#include "game/editor_properties.h"
#include "game/game.h"
#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "presentation/editor_marks.h"

namespace {

constexpr int kTitleY = 198;
constexpr int kMarkerX = 262, kNameX = 274, kValueX = 400;
constexpr int kHintY = 318;
constexpr ColourRef kFaceColour = 0x00E8E8E8;
constexpr ColourRef kEdgeColour = 0x00000000;
constexpr ColourRef kButtonColour = 0x00FFFFFF;

const char* const kRowNames[EditorProperties::kRowCount] = {"WIDTH",     "HEIGHT", "MAXCLIENTS",
                                                            "FRAGLIMIT", "FPC",    "CTF"};

void frameBox(Display* display, const Rect& r, ColourRef face) {
    display->fillRect(r, kEdgeColour);
    display->fillRect(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, face);
}

}  // namespace

// A light box in the middle of the screen: the title, a line for each row
// (the chosen one marked) with its - and + buttons, and the keys.
void drawProperties(const EditorProperties& panel, const Game& game) {
    using Row = EditorProperties::Row;
    constexpr int kRowCount = EditorProperties::kRowCount;
    Display* display = game.display();
    if (!panel.isOpen() || !display) return;
    const BitmapFont& font = game.teamFonts[0];
    frameBox(display, EditorProperties::area(), kFaceColour);
    font.drawTextOnDisplay("MAP PROPERTIES", display, kNameX, kTitleY);
    for (int i = 0; i < kRowCount; ++i) {
        const Row row = Row(i);
        const int y = EditorProperties::rowY(row);
        if (row == panel.row()) font.drawTextOnDisplay(">", display, kMarkerX, y);
        font.drawTextOnDisplay(kRowNames[i], display, kNameX, y);
        const std::string shown = std::to_string(panel.value(row));
        font.drawTextOnDisplay(shown.c_str(), display, kValueX, y);
        for (const auto& [box, sign] : {std::pair{EditorProperties::minusButton(row), "-"},
                                        std::pair{EditorProperties::plusButton(row), "+"}}) {
            frameBox(display, box, kButtonColour);
            font.drawTextOnDisplay(sign, display, box.left + 4, box.top + 3);
        }
    }
    font.drawTextOnDisplay("ARROWS: CHOOSE, CHANGE  P: CLOSE", display, kMarkerX, kHintY);
}
