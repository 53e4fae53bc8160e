/*
 * Turns a match message into packet bytes and a received packet back into a message. `encode`
 * writes the header with an empty length, lets Encoder append the payload through one Writer, then
 * fills the length in. `decode` checks the header, then hands the payload to `readMessage`, whose
 * Reader remembers the first broken rule; the outcome is judged once at the end. Frames are packed
 * against the frame before them, so writer and reader each carry a FramePacking that must go
 * through the same states. Each write here has a matching read, and the two must keep the same
 * field order and widths.
 */
#include "net/protocol.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace net {

namespace {

// These two share the frame flags byte with kDeltaFlag and the flags after it, so 1 and 2 are
// taken there. The ping and pong flags may also be 1 because they sit in bytes of their own.
constexpr uint8_t kChecksumFlag = 1;
constexpr uint8_t kSettingsFlag = 2;
// In an input's count byte: a mouse aim point follows the key messages.
constexpr uint8_t kAimFlag = 0x80;
// In an Input message's flags: a ping's time follows.
constexpr uint8_t kPingFlag = 1;
// In a Frames message's flags: a Pong follows.
constexpr uint8_t kPongFlag = 1;

// Appends values low byte first to one growing vector. It reports no errors: what exceeds a limit
// is cut or left to the caller, and the Reader on the other side refuses what breaks a rule.
class Writer {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void blob(const std::vector<uint8_t>& b) {
        u32(uint32_t(b.size()));
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    // One length byte, then at most kMaxNameLength characters. The text is not cleaned here, so it
    // must already be in the form `cleanName` gives or Reader::name refuses the packet; that
    // includes an empty name.
    void name(const std::string& s) {
        const size_t n = s.size() < kMaxNameLength ? s.size() : kMaxNameLength;
        u8(uint8_t(n));
        bytes.insert(bytes.end(), s.begin(), s.begin() + long(n));
    }
    void input(const PlayerInput& in) {
        u8(in.buttons);
        const uint8_t n = in.eventCount <= kMaxActions ? in.eventCount : uint8_t(kMaxActions);
        // The top bit tells of the aim point and the rest is the count: three key messages with an
        // aim give 0x83, and the whole input takes 1 + 1 + 3 + 4 = 9 bytes.
        u8(uint8_t(n | (in.aiming ? kAimFlag : 0)));
        for (uint8_t i = 0; i < n; ++i) u8(in.events[i]);
        if (in.aiming) {
            u16(in.aimX);
            u16(in.aimY);
        }
    }
    // No count is sent, so both ends must hold the same number of values in the same order.
    void settings(const MatchSettings& s) {
        for (int32_t v : s.values) u32(uint32_t(v));
    }
    std::vector<uint8_t> bytes;
};

// Reads little-endian values; the first read past the end, and every rule a
// caller finds broken, makes it fail for good with the first reason.
class Reader {
public:
    Reader(const uint8_t* at, size_t left) : at_(at), left_(left) {}
    bool ok() const { return why_ == nullptr; }
    const char* why() const { return why_ ? why_ : ""; }
    size_t left() const { return left_; }
    // Emptying `left_` makes each later u8 return 0 without moving `at_`. Parsing code can
    // therefore run on after a failure without checking every read, and the later failures do not
    // replace the first reason.
    void fail(const char* why) {
        if (!why_) why_ = why;
        left_ = 0;
    }
    uint8_t u8() {
        if (left_ < 1) {
            fail("the packet ends early");
            return 0;
        }
        --left_;
        return *at_++;
    }
    uint16_t u16() {
        // The low byte is read in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated.
        const uint16_t lo = u8();
        return uint16_t(lo | uint16_t(u8()) << 8);
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        // Widened before the shift: as a 16-bit value it would be promoted to int, and a high half
        // of 0x8000 or more would not fit there.
        return lo | uint32_t(u16()) << 16;
    }
    // A count of items of at least `itemBytes` each must fit in what is left
    // and stay within `limit`.
    size_t count(size_t n, size_t itemBytes, size_t limit, const char* why) {
        // The limit is tested first, which keeps the product small for any count a packet can
        // claim. With 10 bytes left, two items of 6 bytes need 12 and fail, before anything is
        // allocated for them.
        if (n > limit || n * itemBytes > left_) {
            fail(why);
            return 0;
        }
        return n;
    }
    std::vector<uint8_t> blob(size_t limit, const char* why) {
        const size_t n = count(u32(), 1, limit, why);
        // After a failure `n` is 0, so this makes an empty vector and the two lines below move
        // nothing.
        std::vector<uint8_t> b(at_, at_ + n);
        at_ += n;
        left_ -= n;
        return b;
    }
    std::string text(size_t limit, const char* why) {
        const size_t n = count(u8(), 1, limit, why);
        std::string s(reinterpret_cast<const char*>(at_), n);
        at_ += n;
        left_ -= n;
        return s;
    }
    std::string name() {
        const size_t n = count(u8(), 1, kMaxNameLength, "a name is too long");
        std::string s(reinterpret_cast<const char*>(at_), n);
        at_ += n;
        left_ -= n;
        // Only a name that `cleanName` leaves unchanged passes, so "BOB" is accepted while "bob"
        // and " BOB" are not. If the length was already refused, that first reason stands.
        if (n == 0 || cleanName(s) != s) fail("a name holds characters no player can have");
        return s;
    }
    // An out-of-range number is still returned; callers may store it, because the failed Reader
    // makes `decode` report the message as Damaged. It must not be used as an index before ok() is
    // checked.
    uint8_t slot() {
        const uint8_t s = u8();
        if (s >= kMaxHumans) fail("a slot number is out of range");
        return s;
    }
    PlayerInput input() {
        PlayerInput in;
        in.buttons = u8();
        const uint8_t countByte = u8();
        // With the aim bit masked off the count is 0 to 127, and `count` then holds it to
        // kMaxActions, so the loop below stays within `events`. A refused count becomes 0.
        in.eventCount =
            uint8_t(count(countByte & ~kAimFlag, 1, kMaxActions, "too many key messages"));
        for (uint8_t i = 0; i < in.eventCount; ++i) {
            in.events[i] = u8();
            if (in.events[i] < kEventWeapon1 || in.events[i] >= kEventCount)
                fail("an unknown key message");
        }
        if (countByte & kAimFlag) {
            in.aiming = true;
            in.aimX = u16();
            in.aimY = u16();
        }
        return in;
    }
    MatchSettings settings() {
        MatchSettings s;
        for (int32_t& v : s.values) v = int32_t(u32());
        return s;
    }

private:
    const uint8_t* at_;
    size_t left_;
    // Only the pointer is kept and it ends up in Decoded::why, so a reason must be a string
    // literal or something else that outlives the Reader.
    const char* why_ = nullptr;
};

// What a frame is packed against: the one before it in the message, or for
// the first, the usual delta, no slot with input and every input empty.
struct FramePacking {
    uint32_t delta = kUsualFrameDeltaMs;
    uint16_t slots = 0;
    PlayerInput inputs[kMaxHumans];
};

// Slot 0 is 1, slot 3 is 8. The slot must be below 16, which callers ensure by staying under
// kMaxHumans.
uint16_t slotBit(int slot) { return uint16_t(1u << slot); }

// The parts of a frame in its flags byte; each flagged part follows in this
// order, and one not flagged is the previous frame's.
constexpr uint8_t kDeltaFlag = 4;     // a delta of its own, in two bytes
constexpr uint8_t kEventsFlag = 8;    // joins and leaves
constexpr uint8_t kSlotsFlag = 16;    // another set of slots has input
constexpr uint8_t kChangedFlag = 32;  // some slot's input changed
// Together these are 63, so a frame with bit 64 or 128 set is refused by `readFrame`.
constexpr uint8_t kFrameFlags =
    kChecksumFlag | kSettingsFlag | kDeltaFlag | kEventsFlag | kSlotsFlag | kChangedFlag;

// Works out what differs from `before`, writes a flags byte and then only the flagged parts, and
// leaves this frame in `before` for the next call. A frame with the same delta, slots and inputs
// and no events, settings or checksum is the single byte 0.
void writeFrame(Writer& w, const FrameEntry& f, FramePacking& before) {
    uint16_t slots = 0;
    uint16_t changed = 0;
    PlayerInput now[kMaxHumans];
    for (const SlotInput& s : f.inputs) {
        // Skipped because the slot indexes `now` and is shifted into a 16-bit set. If a slot is
        // listed twice, its last input is the one sent.
        if (s.slot >= kMaxHumans) continue;
        slots = uint16_t(slots | slotBit(s.slot));
        now[s.slot] = s.input;
    }
    // Only slots that have input now are compared. A slot that newly appears with an empty input
    // is thus told by the slot set alone and costs no input bytes.
    for (int s = 0; s < kMaxHumans; ++s)
        if ((slots & slotBit(s)) && now[s] != before.inputs[s])
            changed = uint16_t(changed | slotBit(s));
    // Clamped rather than cut to 16 bits: a delta of 65552 would otherwise wrap to 16 and pass for
    // the usual frame. As 65535 it is over kMaxFrameDeltaMs, and the reader refuses it.
    const uint16_t delta = uint16_t(std::min<uint32_t>(f.delta, 0xFFFF));
    const uint8_t flags =
        uint8_t((f.hasChecksum ? kChecksumFlag : 0) | (f.hasSettings ? kSettingsFlag : 0) |
                (delta != before.delta ? kDeltaFlag : 0) | (!f.events.empty() ? kEventsFlag : 0) |
                (slots != before.slots ? kSlotsFlag : 0) | (changed != 0 ? kChangedFlag : 0));
    w.u8(flags);
    if (f.hasChecksum) w.u32(f.checksum);
    if (f.hasSettings) w.settings(f.settings);
    if (flags & kDeltaFlag) w.u16(delta);
    if (flags & kEventsFlag) {
        w.u8(uint8_t(f.events.size()));
        for (const SlotEvent& e : f.events) {
            w.u8(uint8_t(e.kind));
            w.u8(e.slot);
            // A Leave carries a name just as a Join does, and the reader refuses an empty one for
            // either.
            w.name(e.name);
        }
    }
    if (flags & kSlotsFlag) w.u16(slots);
    if (flags & kChangedFlag) {
        w.u16(changed);
        for (int s = 0; s < kMaxHumans; ++s)
            if (changed & slotBit(s)) w.input(now[s]);
    }
    before.delta = delta;
    before.slots = slots;
    // Slots without input are stored as empty, not with their last input. `readFrame` does the
    // same, so a slot that drops out and returns is compared with an empty input on both ends.
    for (int s = 0; s < kMaxHumans; ++s) before.inputs[s] = now[s];
}

// A 16-bit set of slots: no bit at or past kMaxHumans.
uint16_t readSlots(Reader& r) {
    // The shift is done in int, so it stays defined and gives 0 even if kMaxHumans is 16.
    const uint16_t slots = r.u16();
    if (slots >> kMaxHumans) r.fail("a slot number is out of range");
    return slots;
}

// A part flagged must differ from the previous frame's (else it would not be
// sent), and a part flagged empty is refused: one frame has one encoding.
FrameEntry readFrame(Reader& r, uint32_t number, FramePacking& before) {
    // Parts are read in the order `writeFrame` writes them. Failures do not return early; the
    // reads after one yield zeros, and the loops stop on ok().
    FrameEntry f;
    f.frame = number;
    const uint8_t flags = r.u8();
    if (flags & ~kFrameFlags) r.fail("unknown frame flags");
    f.hasChecksum = flags & kChecksumFlag;
    f.hasSettings = flags & kSettingsFlag;
    if (f.hasChecksum) f.checksum = r.u32();
    if (f.hasSettings) f.settings = r.settings();
    // The previous delta stands unless a new one is flagged. Before the first frame that is
    // kUsualFrameDeltaMs, so a message of ordinary 16 ms frames never spends bytes on it.
    f.delta = before.delta;
    if (flags & kDeltaFlag) {
        f.delta = r.u16();
        if (f.delta == before.delta) r.fail("a frame repeats the delta before it");
    }
    if (f.delta > kMaxFrameDeltaMs) r.fail("a frame is too long");
    if (flags & kEventsFlag) {
        // An event takes at least 3 bytes: kind, slot and the name's length.
        const size_t events = r.count(r.u8(), 3, 2 * kMaxHumans, "too many join and leave events");
        if (events == 0) r.fail("a frame flags events it does not have");
        for (size_t i = 0; i < events && r.ok(); ++i) {
            SlotEvent e;
            const uint8_t kind = r.u8();
            if (kind != uint8_t(SlotEventKind::Join) && kind != uint8_t(SlotEventKind::Leave))
                r.fail("an unknown slot event");
            e.kind = SlotEventKind(kind);
            e.slot = r.slot();
            e.name = r.name();
            f.events.push_back(e);
        }
    }
    uint16_t slots = before.slots;
    if (flags & kSlotsFlag) {
        slots = readSlots(r);
        if (slots == before.slots) r.fail("a frame repeats the slots before it");
    }
    PlayerInput now[kMaxHumans];
    // Starts from the previous inputs, which the changed ones below overwrite. For a slot that had
    // no input in the previous frame, the value taken here is the empty one.
    for (int s = 0; s < kMaxHumans; ++s)
        if (slots & slotBit(s)) now[s] = before.inputs[s];
    if (flags & kChangedFlag) {
        const uint16_t changed = readSlots(r);
        if (changed == 0) r.fail("a frame flags inputs it does not have");
        // `changed` must be a subset of `slots`: with slots 0 and 1 in the set (3), a changed
        // value of 4 names slot 2 and is refused.
        if (changed & ~slots) r.fail("an input for a slot without one");
        for (int s = 0; s < kMaxHumans && r.ok(); ++s) {
            if (!(changed & slotBit(s))) continue;
            now[s] = r.input();
            if (now[s] == before.inputs[s]) r.fail("an input repeats the one before it");
        }
    }
    // Inputs come out in ascending slot order, whatever order the sender's FrameEntry had them in.
    for (int s = 0; s < kMaxHumans; ++s)
        if (slots & slotBit(s)) f.inputs.push_back(SlotInput{uint8_t(s), now[s]});
    before.delta = uint16_t(f.delta);
    before.slots = slots;
    for (int s = 0; s < kMaxHumans; ++s) before.inputs[s] = now[s];
    return f;
}

void writePong(Writer& w, const Pong& m) {
    w.u32(m.time);
    w.u32(m.frame);
    // The margin crosses as its two's complement bits: -3 is sent as 65533, and the int16_t cast
    // in `readPong` makes it -3 again.
    w.u16(uint16_t(m.margin));
    w.u16(m.held);
}

Pong readPong(Reader& r) {
    Pong m;
    m.time = r.u32();
    m.frame = r.u32();
    m.margin = int16_t(r.u16());
    m.held = r.u16();
    return m;
}

// The payload layout of each message, one overload a type. std::visit needs an overload for every
// alternative of Message, so a type added there does not compile until it has one here.
struct Encoder {
    Writer& w;
    void operator()(const Refuse& m) { w.u8(uint8_t(m.reason)); }
    void operator()(const Hello& m) { w.name(m.name); }
    void operator()(const Welcome& m) {
        w.u8(m.slot);
        w.blob(m.start.mapBytes);
        w.settings(m.start.settings);
        // The 64-bit state goes as two halves, low first, and `readMessage` joins them in that
        // order.
        w.u32(uint32_t(m.start.randomState));
        w.u32(uint32_t(m.start.randomState >> 32));
        w.u32(m.start.startClock);
        w.u8(m.start.twoPlayer ? 1 : 0);
        w.u16(m.start.humanSlots);
        w.u8(uint8_t(m.players.size()));
        for (const SlotName& p : m.players) {
            w.u8(p.slot);
            w.name(p.name);
        }
        const std::string name = m.mapName.empty() ? std::string("MAP") : m.mapName;
        const size_t n = std::min(name.size(), kMaxMapNameBytes);
        w.u8(uint8_t(n));
        w.bytes.insert(w.bytes.end(), name.begin(), name.begin() + long(n));
    }
    void operator()(const Input& m) {
        w.u32(m.received);
        w.u8(m.hasPing ? kPingFlag : 0);
        if (m.hasPing) w.u32(m.pingTime);
        w.u32(m.sequence);
        // Nothing is cut here: the caller must pass at most kInputRedundancy inputs, or the
        // receiver refuses the message.
        w.u8(uint8_t(m.inputs.size()));
        for (const InputAt& i : m.inputs) {
            w.u32(i.frame);
            w.input(i.input);
        }
    }
    void operator()(const Frames& m) {
        w.u8(m.hasPong ? kPongFlag : 0);
        if (m.hasPong) writePong(w, m.pong);
        // Only the first number is sent and the reader counts up from it, so the frames must be
        // consecutive. An empty list is written as 0 frames, which the reader refuses.
        w.u32(m.frames.empty() ? 0 : m.frames.front().frame);
        w.u16(uint16_t(m.frames.size()));
        // Packing starts afresh in each message, so one can be unpacked even if the message before
        // it was lost.
        FramePacking before;
        for (const FrameEntry& f : m.frames) writeFrame(w, f, before);
    }
    void operator()(const End& m) {
        w.u8(uint8_t(m.reason));
        w.u32(m.frames);
    }
    void operator()(const Ping& m) { w.u32(m.time); }
    void operator()(const Pong& m) { writePong(w, m); }
    void operator()(const OutOfSync& m) { w.u32(m.frame); }
    void operator()(const EndAck& m) { w.u32(m.frames); }
    void operator()(const Chat& m) {
        w.u8(m.slot);
        const size_t n = std::min(m.text.size(), kMaxChatLength);
        w.u8(uint8_t(n));
        w.bytes.insert(w.bytes.end(), m.text.begin(), m.text.begin() + long(n));
    }
};

// Builds the message field by field and reports broken rules only through `r`. The result may be
// half filled or hold invalid enum values, so the caller must look at r.ok() before using it.
Message readMessage(MessageType type, Reader& r) {
    switch (type) {
        case MessageType::Refuse: {
            Refuse m;
            const uint8_t reason = r.u8();
            // A range test works only while the refusal reasons are numbered without gaps.
            if (reason < uint8_t(RefuseReason::OtherVersion) ||
                reason > uint8_t(RefuseReason::Removed))
                r.fail("an unknown refusal");
            m.reason = RefuseReason(reason);
            return m;
        }
        case MessageType::Hello: {
            Hello m;
            m.name = r.name();
            return m;
        }
        case MessageType::Welcome: {
            Welcome m;
            m.slot = r.slot();
            m.start.mapBytes = r.blob(kMaxMapBytes, "the map is too large");
            m.start.settings = r.settings();
            // The low half is read in its own statement so that it is taken from the packet before
            // the high half.
            const uint64_t low = r.u32();
            m.start.randomState = low | uint64_t(r.u32()) << 32;
            m.start.startClock = r.u32();
            // Online matches are one player a machine.
            if (r.u8() != 0) r.fail("a two-player start");
            m.start.humanSlots = r.u16();
            if (m.start.humanSlots >> kMaxHumans) r.fail("a slot number is out of range");
            // A player is at least a slot byte and a name length byte.
            const size_t n = r.count(r.u8(), 2, kMaxHumans, "too many players");
            for (size_t i = 0; i < n && r.ok(); ++i) {
                SlotName p;
                p.slot = r.slot();
                p.name = r.name();
                m.players.push_back(p);
            }
            m.mapName = r.text(kMaxMapNameBytes, "the map's name is too long");
            if (r.ok() && m.mapName.empty()) r.fail("the map has no name");
            return m;
        }
        case MessageType::Input: {
            Input m;
            m.received = r.u32();
            const uint8_t flags = r.u8();
            if (flags & ~kPingFlag) r.fail("unknown input flags");
            m.hasPing = flags & kPingFlag;
            if (m.hasPing) m.pingTime = r.u32();
            m.sequence = r.u32();
            // None: an acknowledgement alone.
            const size_t n = r.count(r.u8(), 6, kInputRedundancy, "too many inputs");
            for (size_t i = 0; i < n && r.ok(); ++i) {
                InputAt a;
                a.frame = r.u32();
                a.input = r.input();
                m.inputs.push_back(a);
            }
            return m;
        }
        case MessageType::Frames: {
            Frames m;
            const uint8_t flags = r.u8();
            if (flags & ~kPongFlag) r.fail("unknown frames flags");
            m.hasPong = flags & kPongFlag;
            if (m.hasPong) m.pong = readPong(r);
            const uint32_t first = r.u32();
            // A frame is at least its flags byte.
            const size_t n = r.count(r.u16(), 1, kMaxFramesPerMessage, "too many frames");
            if (n == 0) r.fail("no frames");
            // Keeps `first + i` from wrapping and leaves room for the number after the last frame
            // too. With first 4294967290, five frames pass (the last is 4294967294) and six are
            // refused.
            if (r.ok() && first > UINT32_MAX - uint32_t(n))
                r.fail("the frames number past the last");
            FramePacking before;
            for (size_t i = 0; i < n && r.ok(); ++i)
                m.frames.push_back(readFrame(r, first + uint32_t(i), before));
            return m;
        }
        case MessageType::End: {
            End m;
            const uint8_t reason = r.u8();
            if (reason != uint8_t(EndReason::RoundOver) && reason != uint8_t(EndReason::HostEnded))
                r.fail("an unknown end of match");
            m.reason = EndReason(reason);
            m.frames = r.u32();
            return m;
        }
        case MessageType::Ping: return Ping{r.u32()};
        case MessageType::Pong: return readPong(r);
        case MessageType::OutOfSync: return OutOfSync{r.u32()};
        case MessageType::EndAck: return EndAck{r.u32()};
        case MessageType::Chat: {
            Chat m;
            m.slot = r.u8();
            // Read with u8 and not slot(), since slot() would refuse kServerChatSlot, the one
            // value at or past kMaxHumans allowed here.
            if (m.slot >= kMaxHumans && m.slot != kServerChatSlot)
                r.fail("a slot number is out of range");
            m.text = r.text(kMaxChatLength, "a chat line is too long");
            if (r.ok() && !chatTextValid(m.text)) r.fail("a chat line holds what no one can type");
            return m;
        }
    }
    // Reached only for a type with no case above. `decode` asks `knownType` first, so that range
    // and this switch must grow together.
    return Refuse{};
}

// Relies on Refuse being the lowest number, Chat the highest and none missing between; a type
// added after Chat has to become the upper bound.
bool knownType(uint8_t t) {
    return t >= uint8_t(MessageType::Refuse) && t <= uint8_t(MessageType::Chat);
}

}  // namespace

std::vector<uint8_t> encode(const Message& message) {
    Writer w;
    w.u8(kMagic0);
    w.u8(kMagic1);
    w.u8(kProtocolVersion);
    // The type is the variant index plus one, so the alternatives of Message must stay in the
    // order of MessageType: Input is index 3 and type 4.
    w.u8(uint8_t(message.index() + 1));
    w.u32(0);
    std::visit(Encoder{w}, message);
    const uint32_t payload = uint32_t(w.bytes.size() - kHeaderBytes);
    // Fills in the length left as 0 above, low byte first, once the payload's size is known. A
    // payload of 300 bytes gives 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) w.bytes[4 + i] = uint8_t(payload >> (8 * i));
    return w.bytes;
}

// The checks run from the outside in, and the first that fails sets the status. Null or fewer than
// kHeaderBytes bytes gives the default, TooShort. The version is tested before length and type, so
// a peer with another version is reported as such whatever the rest of its packet holds.
Decoded decode(const uint8_t* bytes, size_t size) {
    Decoded d;
    if (size < kHeaderBytes || !bytes) return d;
    if (bytes[0] != kMagic0 || bytes[1] != kMagic1) {
        d.status = DecodeStatus::NotOurs;
        return d;
    }
    if (bytes[2] != kProtocolVersion) {
        d.status = DecodeStatus::OtherVersion;
        return d;
    }
    Reader header(bytes + 4, 4);
    // Must match exactly, so both a cut packet and one with extra bytes are refused. The size test
    // above keeps the subtraction from wrapping.
    if (header.u32() != size - kHeaderBytes) {
        d.status = DecodeStatus::WrongLength;
        return d;
    }
    if (!knownType(bytes[3])) {
        d.status = DecodeStatus::UnknownType;
        return d;
    }
    Reader r(bytes + kHeaderBytes, size - kHeaderBytes);
    d.message = readMessage(MessageType(bytes[3]), r);
    // Bytes the message did not use break the rule of one encoding per message, so they count as
    // damage.
    if (r.ok() && r.left() != 0) r.fail("bytes are left over after the message");
    d.status = r.ok() ? DecodeStatus::Ok : DecodeStatus::Damaged;
    d.why = r.why();
    return d;
}

// Cleaning a cleaned name changes nothing, and Reader::name depends on that to recognise valid
// names. "  al\tice " loses its tab and outer spaces and becomes "ALICE".
std::string cleanName(const std::string& name) {
    std::string clean;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) continue;
        // Dropped characters do not count towards the limit, but leading spaces do, as they are
        // trimmed only afterwards: three spaces and 15 letters keep 12 letters.
        if (clean.size() >= kMaxNameLength) break;
        // toupper is given the unsigned value because a negative argument other than EOF is
        // undefined.
        clean += char(std::toupper(u));
    }
    // Leading and trailing spaces would only shift the label.
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    size_t start = 0;
    while (start < clean.size() && clean[start] == ' ') ++start;
    clean.erase(0, start);
    return clean.empty() ? kDefaultName : clean;
}

// Tests without altering, unlike `cleanName`: one character outside the range refuses the whole
// line.
bool chatTextValid(const std::string& text) {
    if (text.empty() || text.size() > kMaxChatLength) return false;
    bool visible = false;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) return false;
        if (u != ' ') visible = true;
    }
    return visible;
}

}  // namespace net
