// The controls step of the frame: the players' inputs of the frame record in
// play, the editor's view keys while editing. A held control acts in every
// frame. The keyboard is read by the program into the record; nothing here
// asks the keyboard about the players.
#include "game/game.h"
#include "soldier/soldier.h"
#include "weapons/weapon.h"

namespace {

constexpr float kPlayerAimRate = 0.008f;
constexpr int kStop = 2;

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

bool Game::scrollsEditorView() const { return !paused && isEditing() && !consoleDown(*this); }
