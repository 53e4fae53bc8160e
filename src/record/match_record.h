// The match record: what a match is a function of. Its start (the map's
// bytes, the settings, the random generator's state, the match clock's start,
// the human slots) and, per frame, the frame delta and every human player's
// input. A live match makes its record as it runs; a demo, a timedemo and an
// online match step a Game through one (Game::stepFrame), and the world
// checksum proves two runs of it equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/frame_input.h"

// How a recorded match begins.
struct MatchStart {
    std::vector<uint8_t> mapBytes;  // the map file as loaded
    MatchSettings settings;         // after the map was loaded
    uint64_t randomState = 0;       // the generator at the first frame
    uint32_t startClock = 0;        // the match clock when the Game was built
    bool twoPlayer = false;
    uint16_t humanSlots = 0;  // bit i: slot i is joined at the start
};

// The frames, packed. A frame is a flags byte (bit 0 delta follows as a
// varint, else the delta is the previous one; bit 1 settings follow; bit 2
// slot changes follow; bit 3 inputs follow, else every slot's input is the
// previous frame's buttons without events), then those parts. Inputs are a
// varint mask of the slots that have any, then per such slot its buttons and
// its events (count, codes). Bit 4: aims follow, a varint mask of the slots
// that aim at a point, then per such slot its x and y (16 bits each, low byte
// first). A quiet frame (nothing but a delta of 0 to 3 ms, the buttons as
// before, no events and no aim) joins a run: the flags byte 0x20 alone, a
// 3-byte frame count, then the deltas at 2 bits each; an unmetered loop of
// thousands of frames a second so costs a quarter byte a frame, a display's
// 60 a second about one byte each.
class FrameLog {
public:
    void append(const FrameRecord& frame);
    size_t frameCount() const { return frames_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t byteSize() const { return bytes_.size(); }
    void clear();
    // Adopts bytes read from a file; the reader has checked them with
    // FrameReader (frameCount frames, nothing left over). Only replayed after.
    void adopt(std::vector<uint8_t> bytes, size_t frameCount);

private:
    bool appendToRun(uint32_t delta);
    std::vector<uint8_t> bytes_;
    size_t frames_ = 0;
    // What the next frame is packed against.
    uint32_t lastDelta_ = 0;
    uint8_t lastButtons_[kMaxHumans] = {};
    // The run of quiet frames at the end of bytes_, if one is open.
    size_t runStart_ = 0;
    uint32_t runCount_ = 0;
    bool runOpen_ = false;
};

// Unpacks a FrameLog's bytes one frame at a time. Every count is checked
// against the bytes there are; a frame that does not parse gives false and
// `error` says why.
class FrameReader {
public:
    FrameReader(const uint8_t* bytes, size_t size) : p_(bytes), end_(bytes + size) {}
    bool next(FrameRecord& out);
    bool atEnd() const { return p_ == end_ && runLeft_ == 0; }
    std::string error;

private:
    bool varint(uint32_t& out);
    bool startRun();
    const uint8_t* p_;
    const uint8_t* end_;
    // Inside a run of quiet frames: how many are left and where their bits are.
    uint32_t runLeft_ = 0;
    uint32_t runIndex_ = 0;
    const uint8_t* runBits_ = nullptr;
    uint32_t lastDelta_ = 0;
    uint8_t lastButtons_[kMaxHumans] = {};
};

// A live match's record as it is made: how it began and its frames. Made by
// every Game that Application::loadMap starts; it stops for good when F12
// switches to editing.
struct MatchRecording : LiveFrameSink {
    bool active = false;   // frames are being added
    bool started = false;  // the first frame has been added (start.randomState is set)
    bool stopped = false;  // F12 stopped it; `checksum` is the world at that moment
    MatchStart start;
    FrameLog frames;
    MatchSettings lastSettings;  // what the previous frame ran with
    uint32_t checksum = 0;
    std::vector<uint32_t> markers;  // frames recorded when M was pressed, rising

    void liveFrame(FrameRecord& record, const MatchSettings& settings,
                   uint64_t randomState) override;
    void stop(const Game& game) override;
};

// The recording of `game`, made (inactive) when it has none.
MatchRecording& recordingOf(Game& game);
// Called once a live match's map is loaded: `game`'s recording begins afresh.
void beginRecording(Game& game);

class Game;

// A Game ready to be stepped through a record that began as `start`: built
// (not in edit mode, driven by the record), its map loaded from the record's
// bytes, and its settings, random generator, match clock and human slots set
// as the record began. The caller owns it. Null when the map bytes do not
// load; `why` then says why. Like every Game it registers its console
// variables while it exists, so at most one lives at a time.
Game* newMatchFromStart(const MatchStart& start, std::string& why);
