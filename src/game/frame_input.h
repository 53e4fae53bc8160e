// One frame of input as the world steps it: the players' polled controls
// and single actions, the slots joining and leaving, the settings a match
// reads, and the frame's delta. A live frame, a demo's, a timedemo's and an
// online peer's are all one of these.
#pragma once

#include <cstddef>
#include <cstdint>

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

class Game;

// Whoever keeps the record of a live match: told of each live frame before
// the world runs it, and of the record's end.
class LiveFrameSink {
public:
    virtual ~LiveFrameSink() = default;
    // `record` holds the frame's delta and inputs, `settings` what it runs
    // with and `randomState` the generator as the frame finds it; the sink
    // may mark a change of the settings in the record.
    virtual void liveFrame(FrameRecord& record, const MatchSettings& settings,
                           uint64_t randomState) = 0;
    // Editing began: the record ends for good with `game` as it stands.
    virtual void stop(const Game& game) = 0;
};
