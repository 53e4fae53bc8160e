// The messages of an online match and their bytes on the wire.
//
// Every packet is a header (the magic "QF", the protocol version, the message
// type, the payload's length) and one message. The decoder trusts nothing: the
// length must be the bytes there are, every count is checked against the bytes
// left before anything is made of that size, names and sizes have limits, and
// a packet that breaks any rule is refused whole with the reason.
//
// The match itself is a stream of frames decided by the host: each frame holds
// its delta, the players who join or leave at it, and every human slot's input.
// Frames travel packed: a part a frame shares with the one before it in the
// same message (its delta, who has input, a slot's input) costs a bit of its
// flags, not bytes. Only one encoding of a message is accepted, so that what
// decodes encodes back to the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "record/match_record.h"

namespace net {

constexpr uint8_t kMagic0 = 'Q';
constexpr uint8_t kMagic1 = 'F';
constexpr uint8_t kProtocolVersion = 6;
constexpr size_t kHeaderBytes = 8;  // magic 2, version 1, type 1, payload length 4

constexpr size_t kMaxNameLength = 15;
// A chat line: at most this many printable ASCII characters.
constexpr size_t kMaxChatLength = 120;
// The slot of a chat line the server itself says.
constexpr uint8_t kServerChatSlot = 255;
constexpr const char* kDefaultName = "PLAYER";
// The name of a dedicated server, which plays no soldier.
constexpr const char* kServerName = "SERVER";
constexpr size_t kMaxActions = kMaxEventsPerFrame;  // key messages of one slot in one frame
constexpr size_t kMaxMapBytes = 16u << 20;          // as the map loader allows
constexpr size_t kMaxMapNameBytes = 64;             // the host's map file's name
constexpr size_t kMaxFramesPerMessage = 512;
// No packet of ours is larger: the biggest is a welcome with the largest map.
constexpr size_t kMaxPacketBytes = kMaxMapBytes + 4096;
// A Pong's margin when no input came since the previous one.
constexpr int16_t kNoMargin = -32768;
// A client repeats its newest inputs in every Input message, which travels
// unreliably: a lost one is made good by the next, and none waits for another.
// An input is made only when it changes, so eight cover three messages even
// when the aim moves every frame; the largest such message is under 200 bytes.
constexpr size_t kInputRedundancy = 8;
constexpr uint16_t kDefaultPort = 24726;
// The host decides 16 ms frames; a longer one than this comes from no host of
// ours, and a world stepped by it would leap.
constexpr uint32_t kMaxFrameDeltaMs = 1000;
// The delta a message's first frame is packed against: the host's frame.
constexpr uint32_t kUsualFrameDeltaMs = 16;
static_assert(kMaxHumans <= 16, "a frame names its slots in 16 bits");

// A slot's input travels as the match record holds it (record/match_record.h):
// the buttons held and the key messages of the frame.
using ::PlayerInput;

enum class MessageType : uint8_t {
    Refuse = 1,
    Hello = 2,
    Welcome = 3,
    Input = 4,
    Frames = 5,
    End = 6,
    Ping = 7,
    Pong = 8,
    OutOfSync = 9,
    EndAck = 10,
    Chat = 11,
};

// Removed: the host took a joined player out of the match (KICK).
enum class RefuseReason : uint8_t { OtherVersion = 1, Full = 2, NotHosting = 3, Removed = 4 };
enum class EndReason : uint8_t { RoundOver = 1, HostEnded = 2 };
enum class SlotEventKind : uint8_t { Join = 1, Leave = 2 };

struct SlotName {
    uint8_t slot = 0;
    std::string name;
};

struct SlotEvent {
    SlotEventKind kind = SlotEventKind::Join;
    uint8_t slot = 0;
    std::string name;
};

struct SlotInput {
    uint8_t slot = 0;
    PlayerInput input;
};

// One frame of the match record as the host decided it: its delta, the
// settings when they changed at it, the joins and leaves, every human slot's
// input. `checksum` is the host's checksum of the world after this frame,
// when `hasChecksum`.
struct FrameEntry {
    uint32_t frame = 0;
    uint32_t delta = 0;
    bool hasSettings = false;
    MatchSettings settings;
    std::vector<SlotEvent> events;
    std::vector<SlotInput> inputs;
    bool hasChecksum = false;
    uint32_t checksum = 0;
};

struct Refuse {
    RefuseReason reason = RefuseReason::NotHosting;
};
struct Hello {
    std::string name;
};
// What a joining player needs before the frames: its slot, the match's start
// (map bytes, settings, random state, clock) and who plays already. The frames so far follow
// in Frames messages from frame 0.
struct Welcome {
    uint8_t slot = 0;
    MatchStart start;
    std::vector<SlotName> players;
    // The name of the host's map file, without its folders, as the host
    // says it (a joiner keeps the map under it): untrusted, 1 to
    // kMaxMapNameBytes bytes (none given goes as "MAP").
    std::string mapName;
};
// A client's input, meant for `frame` of the host's record.
struct InputAt {
    uint32_t frame = 0;
    PlayerInput input;
};
// The client's newest inputs, oldest first; the first is number `sequence`
// of the inputs it has made, the others follow it. None when the message
// only acknowledges: `received` is the frames the client has from the host,
// in order from frame 0, which the host need not send again. With `hasPing`
// it asks for a Pong as a Ping{pingTime} would; the host answers in its next
// Frames.
struct Input {
    uint32_t sequence = 0;
    std::vector<InputAt> inputs;
    uint32_t received = 0;
    bool hasPing = false;
    uint32_t pingTime = 0;
};
struct End {
    EndReason reason = EndReason::HostEnded;
    uint32_t frames = 0;  // the match is this many frames long
};
struct Ping {
    uint32_t time = 0;
};
// The answer to a ping, with what the host knows of this peer's lead: the
// frames the host had decided when it answered, and how early the peer's
// inputs came since the previous answer (the fewest frames by which one came
// before the host decided its frame; negative: that many frames late), or
// kNoMargin when none came.
// `held`: the milliseconds the host kept the ping before it answered (an
// answer that rides on the next Frames waits for it), which the round trip
// leaves out.
struct Pong {
    uint32_t time = 0;
    uint32_t frame = 0;
    int16_t margin = kNoMargin;
    uint16_t held = 0;
};
// Frames numbered on from `frames[0].frame` (the others' own numbers are not
// sent). A live batch travels unreliably and repeats every frame the client
// has not acknowledged; `hasPong`: the answer to the client's last ping rides
// along.
struct Frames {
    std::vector<FrameEntry> frames;
    bool hasPong = false;
    Pong pong = {};
};
struct OutOfSync {
    uint32_t frame = 0;
};
// A client has the End of a match `frames` long and every frame before it:
// the host may let it go.
struct EndAck {
    uint32_t frames = 0;
};

// A line of chat. From a client the slot is not read (the host knows who
// sent it); from the host it is the speaker's, or kServerChatSlot.
struct Chat {
    uint8_t slot = kServerChatSlot;
    std::string text;
};

using Message =
    std::variant<Refuse, Hello, Welcome, Input, Frames, End, Ping, Pong, OutOfSync, EndAck, Chat>;

enum class DecodeStatus {
    Ok,
    TooShort,      // shorter than a header
    NotOurs,       // the magic is wrong
    OtherVersion,  // our magic, another protocol version
    WrongLength,   // the header's length is not the bytes there are
    UnknownType,
    Damaged,  // a count, size or value inside breaks the rules
};

struct Decoded {
    DecodeStatus status = DecodeStatus::TooShort;
    Message message;
    const char* why = "";  // for Damaged: which rule
};

// The packet's bytes for one message.
std::vector<uint8_t> encode(const Message& message);
// Checks the whole packet; the message is usable only with status Ok.
Decoded decode(const uint8_t* bytes, size_t size);

// A player's name as everyone shows it: upper case, printable characters
// only, at most 15 of them; PLAYER when nothing is left.
std::string cleanName(const std::string& name);

// A chat line anyone may send: 1 to kMaxChatLength characters, each printable
// ASCII (space to tilde), not all of them spaces.
bool chatTextValid(const std::string& text);

}  // namespace net
