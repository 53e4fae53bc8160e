// A client's world run ahead of the host's frames.
//
// The Game holds the world of the newest frame this peer has stepped: the
// frames the host decided (confirmed), then frames this peer guessed on top
// of them (predicted), in which its own input is the one it sent for that
// frame and every other human holds the buttons and aim of the last confirmed
// frame. A copy of the world after the last confirmed frame is kept; when the
// host's frames arrive the world goes back to it, steps the host's frames,
// keeps a new copy and steps the guesses still ahead again.
//
// Each frame number is heard once: the sounds of the first step of a frame
// (predicted or confirmed) are played through `hear`, a step of a frame
// already heard is silent. Where the world was put back and stepped again,
// the soldiers, projectiles and view glide from where they were drawn
// (presentation/draw_smoothing.h) while it lives. Only confirmed frames are
// the match's: the caller records them and compares their checksums.
#pragma once

#include <cstdint>
#include <deque>

#include "game/world_state.h"
#include "record/match_record.h"

class Game;

class ClientPrediction {
public:
    // The frames the world may run past the last confirmed one: the round
    // trip, the host's frames sent together, and a lead of at most a quarter
    // second fit in half a second. Further, the client waits.
    static constexpr uint32_t kMaxAheadFrames = 32;
    // The delta of a guessed frame: the host decides frames of this length.
    static constexpr uint32_t kGuessDeltaMs = 16;

    using Hear = void (*)(Game&);

    // The Game stands at the start of the match, or after `confirmedFrames`
    // confirmed frames; `ownSlot` is this peer's human slot.
    ClientPrediction(Game& game, int ownSlot, uint32_t confirmedFrames, Hear hear);
    ~ClientPrediction();
    ClientPrediction(const ClientPrediction&) = delete;
    ClientPrediction& operator=(const ClientPrediction&) = delete;

    uint32_t confirmedFrames() const { return confirmed_; }
    uint32_t aheadFrames() const { return uint32_t(guesses_.size()); }
    // The number of the next frame the world would step: confirmed and
    // predicted frames so far.
    uint32_t nextFrame() const { return confirmed_ + aheadFrames(); }
    bool canPredict() const { return aheadFrames() < kMaxAheadFrames; }

    // The host's frame number confirmedFrames(): the world goes back to the
    // last confirmed copy first when guesses stand on it, then steps it
    // (drawn when `draw`). The caller keeps a record of it and may compare
    // the world's checksum after it before the next call.
    void confirm(const FrameRecord& record, bool draw);
    // After the host's frames of a pass: the copy of the confirmed world is
    // taken, and the guesses still ahead of it are stepped again (the last
    // one drawn when `draw`). Returns the frames stepped again.
    uint32_t settle(bool draw);
    // Steps a guessed frame nextFrame() with this peer's own input for it.
    // Nothing when !canPredict().
    void predict(const PlayerInput& own, bool draw);

    // The world goes back to the last confirmed frame and the guesses are
    // forgotten: the match ends there.
    void dropGuesses();

    // Figures: the most frames stepped again at one settle, and in all.
    uint32_t deepestRollback() const { return deepest_; }
    uint64_t framesStepped() const { return stepped_; }
    uint64_t framesSteppedAgain() const { return steppedAgain_; }

private:
    FrameRecord guessed(const PlayerInput& own) const;
    void stepWorld(const FrameRecord& record, uint32_t number, bool draw);

    Game& game_;
    int ownSlot_;
    Hear hear_;
    WorldState confirmedWorld_;
    FrameRecord lastConfirmed_;
    uint32_t confirmed_ = 0;
    uint32_t heard_ = 0;               // every frame number below this has been heard
    uint32_t worldFrame_ = 0;          // the frames the Game's world has stepped
    bool copyStale_ = false;           // confirmed frames stepped since the copy
    std::deque<PlayerInput> guesses_;  // own inputs of the predicted frames
    uint32_t deepest_ = 0;
    uint64_t stepped_ = 0;
    uint64_t steppedAgain_ = 0;
};
