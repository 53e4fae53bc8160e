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

// Human slots: online play seats up to this many people; local play uses
// slot 0 (player 1) and, in a two-player Game, slot 1 (player 2).
constexpr int kMaxHumans = 12;
// An online player who leaves and joins the same slot again within this
// much match time gets their soldier back, with its frags and deaths.
constexpr uint32_t kRejoinMs = 60000;

// The polled controls of one player in one frame, one bit each: held now, or
// pressed since the previous poll (the meaning of the keyboard query).
enum InputButton : uint8_t {
    kButtonLeft = 1 << 0,
    kButtonRight = 1 << 1,
    kButtonAimUp = 1 << 2,
    kButtonAimDown = 1 << 3,
    kButtonJump = 1 << 4,
    kButtonFire = 1 << 5,
    kButtonJetpack = 1 << 6,
    // The player's console is down: the soldier stops and nothing else of
    // this input acts.
    kButtonConsoleStop = 1 << 7,
};

// The single actions that reach the Game as key and character messages.
enum InputEvent : uint8_t {
    kEventWeapon1 = 1,      // .. kEventWeapon1 + 5: weapon slots 0..5 ('1'..'6')
    kEventBestWeapon = 7,   // End
    kEventDropJetpack = 8,  // Enter
    kEventCount = 9,        // codes are 1 .. kEventCount - 1
};

constexpr int kMaxEventsPerFrame = 8;
// The longest frame a record may hold: far beyond any stall of a running
// match, and short enough that no motion of one frame leaves the numbers the
// world can hold.
constexpr uint32_t kMaxFrameDeltaMs = 10 * 60 * 1000;

struct PlayerInput {
    uint8_t buttons = 0;
    uint8_t eventCount = 0;
    uint8_t events[kMaxEventsPerFrame] = {};
    // Mouse aim (MOUSEAIM): the soldier faces and aims at this point of the
    // map, the pointer's place in this frame.
    bool aiming = false;
    uint16_t aimX = 0;
    uint16_t aimY = 0;

    bool held(uint8_t button) const { return (buttons & button) != 0; }
    // False (and nothing kept) when the frame's events are full.
    bool addEvent(uint8_t event);
    // The same buttons, events and aim (an aim point counts only when aiming).
    bool operator==(const PlayerInput& o) const;
    bool operator!=(const PlayerInput& o) const { return !(*this == o); }
};

// A human joining or leaving a slot (online play; local play never does).
enum SlotChangeKind : uint8_t { kSlotJoin = 1, kSlotLeave = 2 };
struct SlotChange {
    uint8_t slot = 0;
    uint8_t kind = kSlotJoin;
};

// Every console variable a match reads (the world's, and ARROW and SHOWRANK
// of its picture), in this order.
enum MatchSetting : int {
    kSettingAi,
    kSettingCtf,
    kSettingTracers,
    kSettingArrow,
    kSettingShowRank,
    kSettingAutoswitchAmmo,
    kSettingAutoswitchPickup,
    kSettingMaxClients,
    kSettingFragLimit,
    kSettingFragsPerCapture,
    kSettingCount
};

struct MatchSettings {
    int32_t values[kSettingCount] = {};
    // The values a new match starts with before anything sets them: the
    // console's start values.
    static MatchSettings defaults();
    bool operator==(const MatchSettings& o) const;
    bool operator!=(const MatchSettings& o) const { return !(*this == o); }
};

// One frame of the record.
struct FrameRecord {
    uint32_t delta = 0;
    // Set when a setting changed since the previous frame (a console line
    // during the match): the new values hold from this frame on.
    bool settingsChanged = false;
    MatchSettings settings;
    uint8_t slotChangeCount = 0;
    SlotChange slotChanges[kMaxHumans] = {};
    PlayerInput input[kMaxHumans];

    bool addSlotChange(uint8_t slot, uint8_t kind);
    // The same frame as the world steps it: settings count only when they
    // changed, slot changes up to their count.
    bool operator==(const FrameRecord& o) const;
};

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

class Game;

// A Game ready to be stepped through a record that began as `start`: built
// (not in edit mode, driven by the record), its map loaded from the record's
// bytes, and its settings, random generator, match clock and human slots set
// as the record began. The caller owns it. Null when the map bytes do not
// load; `why` then says why. Like every Game it registers its console
// variables while it exists, so at most one lives at a time.
Game* newMatchFromStart(const MatchStart& start, std::string& why);
