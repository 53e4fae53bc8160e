// The editor's keys beyond the mouse: Ctrl+Z and Ctrl+Y undo and redo,
// Ctrl+S saves under the map's name; the warnings about a map that will not
// play as built; and the guard that asks for a second Esc before an unsaved
// map is thrown away. Everything is said in the message place.
#include <string>
#include <vector>

#include "base/virtual_keys.h"
#include "game/edit_history.h"
#include "game/editor_select.h"
#include "game/game.h"
#include "game/game_shell.h"
#include "game/platform.h"

namespace {

const char* const kNotSavedMessage = "MAP NOT SAVED: ESC AGAIN TO LEAVE";
constexpr int32_t kNotSavedMs = 5000;
constexpr int32_t kEditNoteMs = 1500;
constexpr int32_t kSavedNoteMs = 2000;
constexpr int32_t kWarningMs = 4000;

// A soldier standing on a platform has its centre this far above the top
// (half its height, less the pixel its feet sink in); a jump lifts the
// centre by jump speed squared over twice the gravity (0.3^2 / 0.001 = 90);
// a carrier scores within this distance of the capture point.
constexpr float kStandingCentreAbove = 7;
constexpr float kJumpSpeed = 0.3f;
constexpr float kGravity = 0.0005f;
constexpr float kCaptureReach = 10;

// The top of the highest platform straight below (x, y), or a negative value
// when there is none.
float groundBelow(const Game& game, float x, float y) {
    float best = -1;
    for (const Platform* p : game.platforms()) {
        if (x < p->left || x > p->right || p->top < y) continue;
        if (best < 0 || p->top < best) best = p->top;
    }
    return best;
}

}  // namespace

bool Game::hasUnsavedEdits() const { return edits && edits->unsaved(); }

// Ctrl as the key's message found it: a quick chord may have let go of it
// before the message is read.
void Game::editorKey(int32_t vk, uint32_t modifiers) {
    if (vk != 'Z' && vk != 'Y' && vk != 'S') return;
    if ((modifiers & platform::kModCtrl) == 0) return;
    if (vk == 'Z') undoEdit();
    if (vk == 'Y') redoEdit();
    if (vk == 'S') saveByName();
}

void Game::undoEdit() {
    selection->forget();
    const char* what = edits->undo();
    showMessage(what ? std::string("UNDO: ") + what : "NOTHING TO UNDO", kEditNoteMs);
}

void Game::redoEdit() {
    selection->forget();
    const char* what = edits->redo();
    showMessage(what ? std::string("REDO: ") + what : "NOTHING TO REDO", kEditNoteMs);
}

// The console lines are those of the console command SAVE.
bool Game::saveByName() {
    if (mapName.empty()) {
        showMessage("NEW MAP: NAME IT ONCE WITH SAVE IN THE CONSOLE", kWarningMs);
        return false;
    }
    const std::string name = mapName;
    report("SAVING TO %s...", name.c_str());
    GameShell* shell = gameShell();
    if (!shell || !shell->saveMap(*this, name)) {
        report("COULDN'T SAVE %s", name.c_str());
        showMessage("COULDN'T SAVE " + name, kWarningMs);
        return false;
    }
    report("GAME SAVED.");
    announceSaved();
    return true;
}

void Game::announceSaved() {
    if (mapWarnings().empty())
        showMessage("MAP SAVED", kSavedNoteMs);
    else
        showMapWarnings();
}

std::vector<std::string> Game::mapWarnings() const {
    std::vector<std::string> warnings;
    if (spawnPoints.empty()) warnings.push_back("NO SPAWN POINT");
    if (maxClients() <= 1)
        warnings.push_back("MAXCLIENTS " + std::to_string(maxClients()) + ": NO BOTS WILL JOIN");
    if (setting(kSettingCtf) != 0 && !captureReachable())
        warnings.push_back("CTF: NO CAPTURE POINT CAN BE REACHED");
    addPlacementWarnings(warnings);
    return warnings;
}

// "Can be reached" is kept simple: the capture point lies on the map, not
// inside a platform, and over a platform close enough below that a soldier
// standing there gets within capture reach by jumping, without a jetpack.
bool Game::captureReachable() const {
    const float x = capturePoint.x, y = capturePoint.y;
    const bool onMap = x >= 0 && x <= float(mapWidth_) && y >= 0 && y <= float(mapHeight_);
    if (!onMap || isSolidAt(int32_t(x), int32_t(y), nullptr)) return false;
    const float ground = groundBelow(*this, x, y);
    const float jumpRise = kJumpSpeed * kJumpSpeed / (2 * kGravity);
    return ground >= 0 && ground - y < kStandingCentreAbove + jumpRise + kCaptureReach;
}

// All of them on one line of the message place; the console's lines stay
// those of the commands.
void Game::showMapWarnings() {
    const std::vector<std::string> warnings = mapWarnings();
    if (warnings.empty()) return;
    std::string line;
    for (const std::string& w : warnings) line += (line.empty() ? "" : " / ") + w;
    showMessage(line, kWarningMs);
}

// The warning counts while it stands; once it is gone, Esc warns again. It
// holds in a try-out (F12 from the editor) as in the editor itself: the
// unsaved map is lost either way.
bool Game::escapeMayLeave() {
    if (!hasUnsavedEdits()) return true;
    const bool standing = leave_.armed && messageText == kNotSavedMessage && now() < messageEndTime;
    if (standing && leave_.released) return true;
    if (!standing) {
        leave_.armed = true;
        leave_.released = false;
        showMessage(kNotSavedMessage, kNotSavedMs);
    }
    return false;
}

void Game::cancelLeave() {
    if (!leave_.armed) return;
    leave_.armed = false;
    if (messageText == kNotSavedMessage) messageEndTime = now();
}

// A held Esc repeats its key message: only a press after letting go counts
// as the second Esc.
bool Game::watchesEscape() const { return leave_.armed && !leave_.released; }

void Game::watchEscape(bool escapeDown) {
    if (watchesEscape() && !escapeDown) leave_.released = true;
}
