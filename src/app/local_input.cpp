#include "app/local_input.h"

#include <algorithm>

#include "base/virtual_keys.h"
#include "game/game.h"
#include "game/game_drawing.h"

namespace {

// One player's keys, in reading order, with the button each one sets.
struct PlayerKeys {
    uint32_t left, right, aimUp, aimDown, jump, fire, jetpack;
};
constexpr PlayerKeys kArrowKeys{platform::VK_LEFT,   platform::VK_RIGHT, platform::VK_UP,
                                platform::VK_DOWN,   platform::VK_MENU,  platform::VK_SPACE,
                                platform::VK_CONTROL};
constexpr PlayerKeys kPlayer1Letters{'S', 'F', 'E', 'D', 'Z', 'A', 'Q'};
constexpr PlayerKeys kPlayer2Letters{'J', 'L', 'I', 'K', 'N', 'H', 'Y'};

// Every key is queried whether or not its soldier exists, so that a press
// made while a player waits to respawn does not act later.
uint8_t pollKeys(const MachineInput& m, const PlayerKeys& keys) {
    uint8_t b = 0;
    if (m.key(keys.left)) b |= kButtonLeft;
    if (m.key(keys.right)) b |= kButtonRight;
    if (m.key(keys.aimUp)) b |= kButtonAimUp;
    if (m.key(keys.aimDown)) b |= kButtonAimDown;
    if (m.key(keys.jump)) b |= kButtonJump;
    if (m.key(keys.fire)) b |= kButtonFire;
    if (m.key(keys.jetpack)) b |= kButtonJetpack;
    return b;
}

// Mouse aim: the pointer's place on the map, and the left button as fire.
void captureMouseAim(const Game& game, const MachineInput& m, PlayerInput& in) {
    int sx = 0, sy = 0;
    m.cursor(sx, sy);
    in.aiming = true;
    // The view this machine follows (an online player's own, else the
    // world's), as the picture under the pointer shows it.
    const ViewRect view =
        gameDrawing().pointedView(game, game.viewSlot == 0 ? game.view : game.localView);
    in.aimX = uint16_t(std::clamp(sx + view.left, 0, int(UINT16_MAX)));
    in.aimY = uint16_t(std::clamp(sy + view.top, 0, int(UINT16_MAX)));
    if (m.key(platform::VK_LBUTTON)) in.buttons |= kButtonFire;
}

}  // namespace

void captureLocalInput(const Game& game, const MachineInput& machine, FrameRecord& frame,
                       bool mouseAim) {
    // While the console is down no key is read at all, so that the keys'
    // pressed-since bits wait for the console to close, as they always have.
    if (game.chatOpen || game.consoleShown()) {
        frame.input[0].buttons = kButtonConsoleStop;
        if (game.twoPlayer()) frame.input[1].buttons = kButtonConsoleStop;
        return;
    }
    if (game.twoPlayer()) {
        frame.input[0].buttons = pollKeys(machine, kPlayer1Letters);
        frame.input[1].buttons = pollKeys(machine, kPlayer2Letters);
    } else {
        frame.input[0].buttons = pollKeys(machine, kArrowKeys);
    }
    if (mouseAim) captureMouseAim(game, machine, frame.input[0]);
}

EditorInput captureEditorInput(const Game& game, const MachineInput& machine) {
    EditorInput in;
    machine.cursor(in.pointer.x, in.pointer.y);
    if (game.scrollsEditorView()) {
        in.scrollKeysRead = true;
        in.shift = machine.key(platform::VK_SHIFT);
        in.up = machine.key(platform::VK_UP);
        in.down = machine.key(platform::VK_DOWN);
        in.left = machine.key(platform::VK_LEFT);
        in.right = machine.key(platform::VK_RIGHT);
    }
    if (game.tracksDrag()) in.ctrl = machine.key(platform::VK_CONTROL);
    return in;
}
