// Item spawners, capture the flag and the end of a round.
#include <climits>
#include <cstdint>

#include "game/game.h"
#include "game/game_drawing.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "weapons/impacts.h"

namespace {

constexpr float kItemGravity = 0.0001f;
constexpr uint32_t kItemLifetimeMs = 9999999;
constexpr float kCaptureDistance = 10;
constexpr float kFlagCarryOffsetX = 5;
constexpr float kFlagCarryOffsetY = 13;
constexpr int32_t kRoundMessageMs = 5000;
constexpr uint32_t kNoSpawnAfterRoundMs = 5000;

int32_t saturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + int64_t(b);
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return int32_t(sum);
}

}  // namespace

void Game::updateItemSpawners() {
    const uint32_t now = core.clock;
    for (ItemSpawner& spawner : itemSpawners) {
        if (!spawner.active || !(spawner.lastTime + uint32_t(spawner.period) < now)) continue;
        spawner.active = false;
        const bool knownType = spawner.itemType >= 0 && spawner.itemType < kItemTypeCount;
        const Sprite* picture = knownType ? assets::item[spawner.itemType] : nullptr;
        spawnProjectile(spawner.x, spawner.y, 0, 0, kItemGravity, kItemLifetimeMs, picture, true, 0,
                        nullptr, itemPickup, nullptr, 0, 0, spawner.itemType, 0, false, &spawner,
                        nullptr);
    }
}

// Carries the flag with its carrier and scores a capture. A capture credits
// FPC frags in one step, with the outcome of FPC single frags: the carrier's
// frags and its team's score rise by FPC (saturating), and the round ends when
// the team reaches the frag limit. FPC comes from map files, so no value of it
// may hang the frame or overflow a score; FPC <= 0 credits nothing.
void Game::updateFlag(bool draw) {
    if (flagCarrier == nullptr) {
        if (draw) gameDrawing().flag(*this);
        return;
    }
    Soldier* carrier = flagCarrier;
    const bool facingLeft = carrier->facing == 0;
    flagPos.x = facingLeft ? carrier->x + kFlagCarryOffsetX : carrier->x - kFlagCarryOffsetX;
    flagPos.y = carrier->y - kFlagCarryOffsetY;
    if (draw) gameDrawing().flag(*this);

    if (!(distance(capturePoint.x, capturePoint.y, carrier->x, carrier->y) < kCaptureDistance))
        return;
    const int32_t perCapture = fragsPerCapture();
    if (perCapture > 0) {
        carrier->frags = saturatingAdd(carrier->frags, perCapture);
        if (carrier->team >= 0 && carrier->team <= 2) {
            int32_t& score = teamScores[carrier->team];
            score = saturatingAdd(score, perCapture);
            if (score >= fragLimit()) endRound(carrier);
        }
    }
    emitSound(kSoundScore);
    flagPos = flagHome;
    flagCarrier = nullptr;
}

void Game::endRound(Soldier* winner) {
    if (roundWinner != nullptr || winner == nullptr) return;

    const char* message;
    SoundId sound = kSoundCount;  // none
    if (twoPlayer_) {
        if (winner == player1) {
            message = "PLAYER 1 WINS!!!";
            sound = kSoundWhoDaMan;
        } else if (winner == player2) {
            message = "PLAYER 2 WINS!!!";
            sound = kSoundWhoDaMan;
        } else {
            message = "HEHE - I BEAT BOTH OF YA!!!";
            sound = kSoundLoser;
        }
    } else if (winner->team == 1) {
        message = "BLUE WINS!!!";
    } else if (winner->team == 2) {
        message = "RED WINS!!!";
    } else if (winner == player1) {
        message = "YOU WIN!!!";
        sound = kSoundWhoDaMan;
    } else {
        message = "YOU LOSE.";
        sound = kSoundLoser;
    }
    showMessage(message, kRoundMessageMs);
    if (sound != kSoundCount) emitSound(sound);
    if (!twoPlayer_ && player1 != nullptr) {
        emitSound(winner->team == player1->team ? kSoundWhoDaMan : kSoundLoser);
    }

    const uint32_t now = core.clock;
    roundWinner = winner;
    roundEndTime = now + kRoundEndDelayMs;
    winner->roundWinner = true;
    lastSpawnTime = now + kNoSpawnAfterRoundMs;
}
