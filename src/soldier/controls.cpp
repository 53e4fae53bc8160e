// The controls step of the frame: the players' inputs of the frame record in
// play, the editor's view keys while editing. A held control acts in every
// frame. The keyboard is read in one place, captureLocalInput, into the
// record; nothing here asks the keyboard about the players.
#include <algorithm>

#include "base/virtual_keys.h"
#include "game/game.h"
#include "game/game_drawing.h"
#include "soldier/soldier.h"
#include "weapons/weapon.h"

namespace {

constexpr float kPlayerAimRate = 0.008f;
constexpr int kStop = 2;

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
void captureMouseAim(const Game& game, PlayerInput& in) {
    int sx = 0, sy = 0;
    game.machine().cursor(sx, sy);
    in.aiming = true;
    // The view this machine follows (an online player's own, else the
    // world's), as the picture under the pointer shows it.
    const ViewRect view =
        gameDrawing().pointedView(game, game.viewSlot == 0 ? game.view : game.localView);
    in.aimX = uint16_t(std::clamp(sx + view.left, 0, int(UINT16_MAX)));
    in.aimY = uint16_t(std::clamp(sy + view.top, 0, int(UINT16_MAX)));
    if (game.machine().key(platform::VK_LBUTTON)) in.buttons |= kButtonFire;
}

// The console, or the chat line of an online match, takes the keys.
bool consoleDown(const Game& game) {
    if (game.chatOpen) return true;
    return game.consoleShown();
}

// The run direction of one input: left sets it, right (read after) wins.
int runDirection(const PlayerInput& in) {
    int direction = kStop;
    if (in.held(kButtonLeft)) direction = 0;
    if (in.held(kButtonRight)) direction = 1;
    return direction;
}

// Aim, jump, the shot and the jetpack of one input, in the keys' order.
// `deferShot`: the one-keyboard scheme of a one-player Game, in which an empty
// weapon may give way to the best one at once and the shot leaves after the
// run step; true is returned when such a shot is due.
bool actOnInput(Soldier* s, const PlayerInput& in, bool deferShot) {
    bool shotDue = false;
    if (in.held(kButtonAimUp) && s) s->aimUp(kPlayerAimRate);
    if (in.held(kButtonAimDown) && s) s->aimDown(kPlayerAimRate);
    if (in.held(kButtonJump) && s) s->jump();
    if (in.held(kButtonFire) && s) {
        if (deferShot) {
            Weapon* w = s->weapon();
            if (s->currentSlot().ammo == 0 && w && !w->hasUnlimitedAmmo() &&
                s->game->setting(kSettingAutoswitchAmmo) != 0)
                s->selectBestWeapon();
            shotDue = true;
        } else {
            s->fire();
        }
    }
    if (in.held(kButtonJetpack) && s) s->thrustJetpack();
    return shotDue;
}

}  // namespace

void Game::captureLocalInput(FrameRecord& frame, bool mouseAim) const {
    // While the console is down no key is read at all, so that the keys'
    // pressed-since bits wait for the console to close, as they always have.
    if (consoleDown(*this)) {
        frame.input[0].buttons = kButtonConsoleStop;
        if (twoPlayer_) frame.input[1].buttons = kButtonConsoleStop;
        return;
    }
    if (twoPlayer_) {
        frame.input[0].buttons = pollKeys(machine(), kPlayer1Letters);
        frame.input[1].buttons = pollKeys(machine(), kPlayer2Letters);
    } else {
        frame.input[0].buttons = pollKeys(machine(), kArrowKeys);
    }
    if (mouseAim) captureMouseAim(*this, frame.input[0]);
}

void Game::controlsStep(const FrameRecord& frame) {
    if (isEditing()) {
        if (!consoleDown(*this)) scrollView();
        return;
    }

    // Every slot's actions in slot order, then every run step, then the
    // deferred shots. The two-player scheme fires at once; the others defer.
    int direction[kMaxHumans];
    bool shotDue[kMaxHumans] = {};
    for (int i = 0; i < kMaxHumans; ++i) {
        const PlayerInput& in = frame.input[i];
        direction[i] = kStop;
        if (in.held(kButtonConsoleStop)) continue;
        direction[i] = runDirection(in);
        if (in.aiming && humans[i].soldier)
            humans[i].soldier->aimAt(float(in.aimX), float(in.aimY));
        const bool letterScheme = twoPlayer_ && i < 2;
        shotDue[i] = actOnInput(humans[i].soldier, in, !letterScheme);
    }
    for (int i = 0; i < kMaxHumans; ++i)
        if (Soldier* s = humans[i].soldier) s->move(direction[i]);
    for (int i = 0; i < kMaxHumans; ++i)
        if (shotDue[i] && humans[i].soldier) humans[i].soldier->fire();
}
