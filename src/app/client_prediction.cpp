/*
 * Steps one Game through confirmed and guessed frames, rolling it back to a saved copy when
 * confirmed frames arrive. A pass is any number of confirm calls, then settle, then predict.
 * worldFrame_ tells where the world really stands, while confirmed_ plus the queued guesses tells
 * where it should stand; settle closes the gap.
 */
#include "app/client_prediction.h"

#include <algorithm>

#include "app/application.h"
#include "game/game.h"
#include "presentation/draw_smoothing.h"

ClientPrediction::ClientPrediction(Game& game, int ownSlot, uint32_t confirmedFrames, Hear hear)
    : game_(game),
      ownSlot_(ownSlot),
      hear_(hear),
      confirmedWorld_(saveWorld(game)),
      confirmed_(confirmedFrames),
      heard_(confirmedFrames),
      worldFrame_(confirmedFrames) {
    drawSmoothing().begin(game);
}

ClientPrediction::~ClientPrediction() { drawSmoothing().end(game_); }

// Every other human holds what the host last said they held; key messages
// are single actions and are not repeated.
FrameRecord ClientPrediction::guessed(const PlayerInput& own) const {
    FrameRecord r;
    r.delta = kGuessDeltaMs;
    for (int slot = 0; slot < kMaxHumans; ++slot) {
        const PlayerInput& last = lastConfirmed_.input[slot];
        r.input[slot].buttons = last.buttons;
        r.input[slot].aiming = last.aiming;
        r.input[slot].aimX = last.aimX;
        r.input[slot].aimY = last.aimY;
    }
    if (ownSlot_ >= 0 && ownSlot_ < kMaxHumans) r.input[ownSlot_] = own;
    return r;
}

// The Application's Game is let go while it steps, so that a round ending in
// a guessed frame only marks the world (`over`) instead of ending the Game.
void ClientPrediction::stepWorld(const FrameRecord& record, uint32_t number, bool draw) {
    Application& app = theApp();
    const bool adopted = app.game() == &game_;
    if (adopted) app.releaseGame();
    game_.stepFrame(record, draw);
    if (adopted) app.adoptGame(&game_);
    ++worldFrame_;
    ++stepped_;
    // After a rollback the same numbers come round again; they fall below heard_, and their
    // effects are cleared so that no sound plays twice.
    if (number >= heard_) {
        heard_ = number + 1;
        if (hear_) hear_(game_);
    } else {
        ++steppedAgain_;
        game_.sounds.effects.clear();
        game_.sounds.fresh = false;
    }
}

void ClientPrediction::confirm(const FrameRecord& record, bool draw) {
    // Only the first confirm of a pass rolls back, as later ones find the world at confirmed_. The
    // drawn positions must be captured before the restore overwrites them.
    if (worldFrame_ != confirmed_) {
        drawSmoothing().capture(game_);
        restoreWorld(game_, confirmedWorld_);
        worldFrame_ = confirmed_;
    }
    stepWorld(record, confirmed_, draw);
    ++confirmed_;
    copyStale_ = true;
    lastConfirmed_ = record;
    // The oldest guess was for the frame just confirmed. The queue is empty when the host's frame
    // came before any guess.
    if (!guesses_.empty()) guesses_.pop_front();
}

uint32_t ClientPrediction::settle(bool draw) {
    // The copy must be taken before a guess is stepped, or it would hold guessed state.
    if (copyStale_) {
        confirmedWorld_ = saveWorld(game_);
        copyStale_ = false;
    }
    // With 10 confirmed and 5 guessed, two confirms leave worldFrame_ and confirmed_ at 12 and 3
    // guesses: done is 0, so frames 12 to 14 are stepped again. Without a confirm, done is 5 and
    // nothing is.
    const uint32_t done = worldFrame_ - confirmed_;
    const uint32_t again = aheadFrames() - std::min(done, aheadFrames());
    for (uint32_t i = done; i < aheadFrames(); ++i)
        stepWorld(guessed(guesses_[i]), confirmed_ + i, draw && i + 1 == aheadFrames());
    drawSmoothing().finish(game_);
    deepest_ = std::max(deepest_, again);
    return again;
}

void ClientPrediction::predict(const PlayerInput& own, bool draw) {
    if (!canPredict()) return;
    if (copyStale_ || worldFrame_ != nextFrame()) settle(false);
    guesses_.push_back(own);
    // The guess is already queued, so nextFrame() - 1 is its own number.
    stepWorld(guessed(own), nextFrame() - 1, draw);
}

void ClientPrediction::dropGuesses() {
    // Settling first refreshes a stale copy, so the restore cannot lose confirmed frames.
    settle(false);
    if (worldFrame_ != confirmed_) restoreWorld(game_, confirmedWorld_);
    worldFrame_ = confirmed_;
    guesses_.clear();
}
