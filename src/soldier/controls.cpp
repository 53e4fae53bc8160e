// The controls step of the frame: the players' polled keys in play, the
// editor's view keys while editing. A held key acts in every frame.
#include "app/globals.h"
#include "console/console.h"
#include "game/game.h"
#include "platform/platform.h"
#include "soldier/soldier.h"
#include "weapons/weapon.h"

namespace {

constexpr float kPlayerAimRate = 0.008f;
constexpr int kStop = 2;

// One player's letter keys in the two-player scheme, in reading order.
struct LetterKeys {
    uint32_t left, right, aimUp, aimDown, jump, fire, jetpack;
};
constexpr LetterKeys kPlayer1Letters{'S', 'F', 'E', 'D', 'Z', 'A', 'Q'};
constexpr LetterKeys kPlayer2Letters{'J', 'L', 'I', 'K', 'N', 'H', 'Y'};

// Every key is queried whether or not its soldier exists, so that a press
// made while a player waits to respawn does not act later.
bool down(uint32_t vk) { return platform::keyState(vk); }

// The keys of one player in the two-player scheme; shots leave at once, from
// the position before this frame's run step. Returns the run direction.
int readLetterKeys(Soldier* s, const LetterKeys& keys) {
    int direction = kStop;
    if (down(keys.left)) direction = 0;
    if (down(keys.right)) direction = 1;
    if (down(keys.aimUp) && s) s->aimUp(kPlayerAimRate);
    if (down(keys.aimDown) && s) s->aimDown(kPlayerAimRate);
    if (down(keys.jump) && s) s->jump();
    if (down(keys.fire) && s) s->fire();
    if (down(keys.jetpack) && s) s->thrustJetpack();
    return direction;
}

}  // namespace

void Game::controlsStep() {
    Console* console = this->console();
    if (console && console->state() != Closed) {
        if (!isEditing()) {
            if (player1) player1->move(kStop);
            if (player2) player2->move(kStop);
        }
        return;
    }
    if (isEditing()) {
        scrollView();
        return;
    }

    int direction1 = kStop, direction2 = kStop;
    bool deferredShot = false;
    if (twoPlayer_) {
        direction1 = readLetterKeys(player1, kPlayer1Letters);
        direction2 = readLetterKeys(player2, kPlayer2Letters);
    } else {
        Soldier* s = player1;
        if (down(platform::VK_LEFT)) direction1 = 0;
        if (down(platform::VK_RIGHT)) direction1 = 1;
        if (down(platform::VK_UP) && s) s->aimUp(kPlayerAimRate);
        if (down(platform::VK_DOWN) && s) s->aimDown(kPlayerAimRate);
        if (down(platform::VK_MENU) && s) s->jump();
        if (down(platform::VK_SPACE) && s) {
            Weapon* w = s->weapon();
            if (s->currentSlot().ammo == 0 && w && !w->hasUnlimitedAmmo() && g_autoswitchAmmo != 0)
                s->selectBestWeapon();
            deferredShot = true;
        }
        if (down(platform::VK_CONTROL) && s) s->thrustJetpack();
    }

    if (player1) player1->move(direction1);
    if (player2) player2->move(direction2);
    if (deferredShot && player1) player1->fire();
}
