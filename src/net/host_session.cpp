/*
 * Runs the host's side of a match: admits peers, gathers their inputs, decides the frames and
 * queues what is to be sent. received checks and decodes a packet, and handle acts on it.
 * decideFrame turns pending slot events and queued inputs into the next entry of record_; flush
 * then sends joined peers the entries they still lack, and the End after those. Packets collect in
 * outbox_ and closings in disconnects_; nothing here touches the link itself. Removing a peer
 * erases it from peers_, so after offend, refuse or drop a Peer reference may be dead and the peer
 * must be looked up again.
 */
#include "net/host_session.h"

#include <algorithm>
#include <cmath>

namespace net {

namespace {

constexpr int kHostSlot = 0;
constexpr size_t kMaxQueuedInputs = 128;
// A late joiner's backlog goes out in batches of this many messages a flush,
// so that one joiner never floods the link in one go.
constexpr int kBacklogMessagesPerFlush = 8;
// The weight of the newest sample in a peer's smoothed round trip.
constexpr float kRttGain = 0.125f;

// The held part of an input: the buttons and the mouse aim.
void takeHeld(PlayerInput& into, const PlayerInput& from) {
    into.buttons = from.buttons;
    into.aiming = from.aiming;
    into.aimX = from.aimX;
    into.aimY = from.aimY;
}

// Keeps the order of the actions: into fills up first, the rest goes to leftover, and what fits in
// neither is dropped. With room for 3 in into, 5 actions split into 3 and 2.
void appendActions(PlayerInput& into, PlayerInput& leftover, const PlayerInput& from) {
    for (uint8_t i = 0; i < from.eventCount && i < kMaxActions; ++i) {
        if (into.eventCount < kMaxActions)
            into.events[into.eventCount++] = from.events[i];
        else if (leftover.eventCount < kMaxActions)
            leftover.events[leftover.eventCount++] = from.events[i];
    }
}

}  // namespace

const char* offenceName(Offence offence) {
    switch (offence) {
        case Offence::OverBudget: return "OVER BUDGET";
        case Offence::Undecodable: return "UNDECODABLE";
        case Offence::HelloAgain: return "HELLO AGAIN";
        case Offence::BeforeHello: return "BEFORE HELLO";
        case Offence::InputFrame: return "INPUT FRAME";
        case Offence::ChatFlood: return "CHAT FLOOD";
        case Offence::ReportAgain: return "REPORT AGAIN";
        case Offence::WrongAck: return "WRONG ACK";
        case Offence::UnsentFrames: return "UNSENT FRAMES";
        case Offence::HostsMessage: return "HOST MESSAGE";
    }
    return "?";
}

// A token bucket refilled by the time since the last call: at a rate of 20, 250 ms earn 5 tokens,
// up to burst. A refused take costs nothing and keeps what was earned. The unsigned difference
// stays right when the clock wraps.
bool RateBudget::take(float amount, uint32_t now) {
    const uint32_t elapsed = now - lastTime;
    lastTime = now;
    tokens = std::min(burst, tokens + rate * float(elapsed) / 1000.0f);
    if (tokens < amount) return false;
    tokens -= amount;
    return true;
}

HostSession::HostSession(const MatchStart& start, const std::string& hostName, uint32_t now,
                         bool hostPlays)
    : start_(start), hostPlays_(hostPlays) {
    // The host's slot is marked used even when the host does not play, so chooseSlot cannot give
    // it to a client.
    slotUsed_[kHostSlot] = true;
    slotNames_[kHostSlot] = cleanName(hostName);
    if (hostPlays_)
        pendingEvents_.push_back(
            SlotEvent{SlotEventKind::Join, uint8_t(kHostSlot), slotNames_[kHostSlot]});
}

void HostSession::peerConnected(PeerId id, uint32_t now) {
    // Done before the newcomer is in peers_, so that it cannot be the one dropped.
    makeRoomForPending(now);
    Peer peer;
    peer.connectedAt = now;
    peer.lastHeard = now;
    peer.packets = RateBudget{kPacketBurst, kPacketsPerSecond, kPacketBurst, now};
    peer.bytes = RateBudget{kByteBurst, kBytesPerSecond, kByteBurst, now};
    peer.chat = RateBudget{kChatBurst, kChatLinesPerSecond, kChatBurst, now};
    peers_[id] = peer;
}

void HostSession::makeRoomForPending(uint32_t now) {
    size_t pending = 0;
    PeerId oldest = 0;
    uint32_t oldestAge = 0;
    for (const auto& [id, peer] : peers_) {
        if (peer.joined()) continue;
        // The first waiting peer is taken whatever its age, so that oldest names a real peer even
        // when they all connected at this same moment.
        if (pending++ == 0 || now - peer.connectedAt > oldestAge) {
            oldest = id;
            oldestAge = now - peer.connectedAt;
        }
    }
    if (pending >= kMaxPendingPeers) drop(oldest);
}

void HostSession::peerDisconnected(PeerId id, uint32_t now) { removePeer(id, now, true); }

// An id that is not in peers_ is ignored, so a link's late word about a peer already removed does
// no harm. The slot of a joined peer stays in use here; decideFrame frees it with the Leave event.
// With keepPlace the name and time are noted for chooseSlot, otherwise the note is cleared and now
// is not used.
void HostSession::removePeer(PeerId id, uint32_t now, bool keepPlace) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    const Peer& peer = it->second;
    if (peer.joined()) {
        pendingEvents_.push_back(SlotEvent{SlotEventKind::Leave, uint8_t(peer.slot), peer.name});
        notices_.push_back(peer.name + " LEFT");
        departed_[peer.slot] = keepPlace ? Departed{peer.name, now, true} : Departed{};
    }
    peers_.erase(it);
}

void HostSession::received(PeerId id, const uint8_t* bytes, size_t size, uint32_t now) {
    auto it = peers_.find(id);
    if (it == peers_.end()) {
        ++droppedPackets_;
        return;
    }
    Peer& peer = it->second;
    // The packet budget comes first: once it is spent, the byte budget is not charged. All of this
    // precedes decoding, so a flood costs little work.
    if (!peer.packets.take(1, now) || !peer.bytes.take(float(size), now) ||
        size > kMaxClientPacketBytes) {
        ++droppedPackets_;
        offend(id, peer, Offence::OverBudget);
        return;
    }
    const Decoded d = decode(bytes, size);
    // A newcomer with another version is told so; from a joined peer the same packet falls through
    // and counts as undecodable.
    if (d.status == DecodeStatus::OtherVersion && !peer.joined()) {
        refuse(id, RefuseReason::OtherVersion);
        return;
    }
    if (d.status != DecodeStatus::Ok) {
        ++droppedPackets_;
        offend(id, peer, Offence::Undecodable);
        return;
    }
    // Set after the checks, so packets over budget or undecodable do not keep a silent player in
    // the match.
    peer.lastHeard = now;
    handle(id, peer, d.message, now);
}

void HostSession::handle(PeerId id, Peer& peer, const Message& message, uint32_t now) {
    if (const Hello* hello = std::get_if<Hello>(&message)) {
        if (peer.joined()) {
            offend(id, peer, Offence::HelloAgain);
            return;
        }
        if (ending_) {
            refuse(id, RefuseReason::NotHosting);
            return;
        }
        welcome(id, peer, hello->name, now);
        return;
    }
    // Answered even before the hello. This does not stretch a newcomer's stay, since flush
    // measures that from connectedAt.
    if (const Ping* ping = std::get_if<Ping>(&message)) {
        send(id, answer(peer, ping->time, 0), false);
        return;
    }
    if (!peer.joined()) {
        offend(id, peer, Offence::BeforeHello);
        return;
    }
    if (const Input* input = std::get_if<Input>(&message)) {
        takeAcknowledgement(id, peer, *input, now);
        // The acknowledgement may have been the peer's last permitted offence; peer would then
        // refer to an erased entry.
        if (peers_.find(id) == peers_.end()) return;
        // Inputs already taken from an earlier message are repeats.
        for (size_t i = 0; i < input->inputs.size(); ++i) {
            // With nextSequence at 7, a message starting at 5 with three inputs has 5 and 6
            // skipped and 7 taken. The signed difference keeps this right when the sequence wraps
            // past zero.
            const uint32_t sequence = input->sequence + uint32_t(i);
            if (int32_t(sequence - peer.nextSequence) < 0) continue;
            // Moved on before the input is judged, so that the repeat of a refused input is not a
            // second offence.
            peer.nextSequence = sequence + 1;
            if (takeInput(peer, input->inputs[i])) continue;
            // A frame no honest client tags: the input is refused.
            offend(id, peer, Offence::InputFrame);
            if (peers_.find(id) == peers_.end()) return;
        }
        return;
    }
    if (const Chat* chat = std::get_if<Chat>(&message)) {
        if (!peer.chat.take(1, now)) {
            offend(id, peer, Offence::ChatFlood);
            return;
        }
        // The slot is the peer's own, not one read from the message, so a player cannot speak
        // under another's name.
        broadcastChat(Chat{uint8_t(peer.slot), chat->text});
        return;
    }
    if (const OutOfSync* report = std::get_if<OutOfSync>(&message)) {
        // Each report writes demos: one a peer, the next is an offence.
        if (peer.reportedOutOfSync) {
            offend(id, peer, Offence::ReportAgain);
            return;
        }
        peer.reportedOutOfSync = true;
        // The first frame reported is held until takeOutOfSyncReport collects it; reports from
        // other peers meanwhile do not replace it.
        if (outOfSyncFrame_ < 0) outOfSyncFrame_ = report->frame;
        return;
    }
    if (const EndAck* ack = std::get_if<EndAck>(&message)) {
        // The End's repeats may cross the first answer: each is answered.
        if (peer.state == PeerState::Acknowledged && ack->frames == end_.frames) return;
        // Valid once the End was sent to this peer, and then for exactly the frame count it named.
        if (peer.state != PeerState::Told || ack->frames != end_.frames) {
            offend(id, peer, Offence::WrongAck);
            return;
        }
        peer.state = PeerState::Acknowledged;
        // It has every frame of the match.
        peer.acked = std::max(peer.acked, std::min(ack->frames, peer.sentUpTo));
        return;
    }
    // Refusals, welcomes, frames, ends and pongs are the host's to send.
    offend(id, peer, Offence::HostsMessage);
}

// Reports the smallest margin of the inputs taken since the last pong, then starts afresh. The
// clamp stops one above kNoMargin, so a real margin cannot read as "none known". The hold time is
// capped at 65535 ms to fit its field.
Pong HostSession::answer(Peer& peer, uint32_t time, uint32_t held) {
    Pong pong{time, frameCount(), kNoMargin, uint16_t(std::min<uint32_t>(held, UINT16_MAX))};
    if (peer.marginKnown)
        pong.margin = int16_t(std::clamp<int32_t>(peer.margin, kNoMargin + 1, INT16_MAX));
    peer.marginKnown = false;
    return pong;
}

// A client cannot have frames it was never sent: such an acknowledgement is
// an offence and moves nothing.
void HostSession::takeAcknowledgement(PeerId id, Peer& peer, const Input& input, uint32_t now) {
    // The pong is put off so that it can travel with the next frames; a newer ping replaces one
    // still waiting.
    if (input.hasPing) {
        peer.pongOwed = true;
        peer.pongTime = input.pingTime;
        peer.pongAskedAt = now;
    }
    if (input.received > peer.sentUpTo) {
        offend(id, peer, Offence::UnsentFrames);
        return;
    }
    // Unreliable packets may arrive out of order, so an older acknowledgement must not move this
    // back.
    peer.acked = std::max(peer.acked, input.received);
    peer.ackHeard = true;
    // Any acknowledgement at or past the probed frame ends the measurement. A smoothed 80 ms and a
    // sample of 120 give 80 + 0.125 * 40 = 85 ms; the first sample is taken whole.
    if (peer.probing && input.received >= peer.probeFrame) {
        peer.probing = false;
        const float sample = float(now - peer.probeSentAt);
        peer.rttMs = peer.rttMs < 0 ? sample : peer.rttMs + kRttGain * (sample - peer.rttMs);
    }
}

// One measurement runs at a time, and it starts when new frames leave: sending the same frames
// again neither starts nor restarts it.
void HostSession::framesWent(Peer& peer, uint32_t sentUpTo, uint32_t now) {
    if (sentUpTo > peer.sentUpTo && !peer.probing) {
        peer.probing = true;
        peer.probeFrame = sentUpTo;
        peer.probeSentAt = now;
    }
    peer.sentUpTo = std::max(peer.sentUpTo, sentUpTo);
}

int HostSession::roundTripMs(PeerId id) const {
    const auto it = peers_.find(id);
    if (it == peers_.end() || it->second.rttMs < 0) return -1;
    return int(std::lround(it->second.rttMs));
}

// False means a frame tag too far from the present, which the caller counts as an offence. At
// frame 100 an input for 97 is 3 frames late: it lowers the margin to -3 at least and is queued
// for frame 100.
bool HostSession::takeInput(Peer& peer, const InputAt& input) {
    const uint32_t current = frameCount();
    // The frames by which the input came before the host decided its frame.
    const int64_t early = int64_t(input.frame) - int64_t(current);
    if (early > int64_t(kMaxInputAheadFrames) || -early > int64_t(kMaxInputBehindFrames))
        return false;
    ++peer.inputsReceived;
    if (early < 0) ++peer.inputsLate;
    if (!peer.marginKnown || early < peer.margin) peer.margin = int32_t(early);
    peer.marginKnown = true;
    // A late input counts from the next frame decided: what was decided stays.
    const uint32_t tag = std::max(std::max(input.frame, current), peer.lastTag);
    peer.lastTag = tag;
    // A client that runs more passes than the host, or a host that stalls,
    // must not grow the queue without end: the newest inputs are merged.
    if (peer.inputs.size() >= kMaxQueuedInputs) {
        QueuedInput& back = peer.inputs.back();
        // Actions that find no room in the newest queued input land here and are dropped.
        PlayerInput overflow;
        takeHeld(back.input, input.input);
        appendActions(back.input, overflow, input.input);
        return true;
    }
    peer.inputs.push_back(QueuedInput{tag, input.input});
    return true;
}

// A second ANNA becomes ANNA(2), a third ANNA(3). The names of players whose Leave is not yet in a
// frame still count as taken.
std::string HostSession::distinctName(const std::string& name) const {
    auto taken = [&](const std::string& candidate) {
        for (int s = 0; s < kMaxHumans; ++s)
            if (slotUsed_[s] && slotNames_[s] == candidate) return true;
        return false;
    };
    if (!taken(name)) return name;
    // kMaxHumans names at most are in use: one of the first kMaxHumans + 1
    // numbers is free.
    for (int n = 2;; ++n) {
        const std::string mark = "(" + std::to_string(n) + ")";
        // The name is cut to make room for the mark, so the result stays within kMaxNameLength.
        std::string candidate = name.substr(0, kMaxNameLength - mark.size()) + mark;
        if (!taken(candidate)) return candidate;
    }
}

// Returns -1 when the match is full. A slot just left is still in use until decideFrame has put
// the Leave in a frame, so it is not offered before then.
int HostSession::chooseSlot(const std::string& name, uint32_t now) const {
    auto recent = [&](int s) { return departed_[s].valid && now - departed_[s].at <= kRejoinMs; };
    // The slot this name left a moment ago: the world gives its soldier back.
    for (int s = 0; s < kMaxHumans; ++s)
        if (!slotUsed_[s] && recent(s) && departed_[s].name == name) return s;
    // Else a slot no one may come back to, else any free one.
    for (int s = 0; s < kMaxHumans; ++s)
        if (!slotUsed_[s] && !recent(s)) return s;
    for (int s = 0; s < kMaxHumans; ++s)
        if (!slotUsed_[s]) return s;
    return -1;
}

void HostSession::welcome(PeerId id, Peer& peer, const std::string& requested, uint32_t now) {
    const std::string wanted = cleanName(requested);
    const int slot = chooseSlot(wanted, now);
    if (slot < 0) {
        refuse(id, RefuseReason::Full);
        return;
    }
    peer.state = PeerState::Joined;
    peer.slot = slot;
    // Settled before the slot is marked used; otherwise the name left in the slot by its last
    // player would count as taken, even for that player coming back.
    peer.name = distinctName(wanted);
    departed_[slot] = Departed{};
    // A joiner gets the record from frame 0, however late it comes.
    peer.nextFrameToSend = 0;
    slotUsed_[slot] = true;
    slotNames_[slot] = peer.name;

    Welcome w;
    w.slot = uint8_t(slot);
    w.start = start_;
    w.mapName = mapName_;
    // Lists the others: the newcomer learns its own slot from w.slot, and a host that does not
    // play is left out.
    for (int s = 0; s < kMaxHumans; ++s)
        if (slotUsed_[s] && s != slot && (s != kHostSlot || hostPlays_))
            w.players.push_back(SlotName{uint8_t(s), slotNames_[s]});
    send(id, w);
    pendingEvents_.push_back(SlotEvent{SlotEventKind::Join, uint8_t(slot), peer.name});
    notices_.push_back(peer.name + " JOINED");
}

// For peers that have not joined: it erases the entry without a Leave event, which a joined peer
// would need and removePeer provides.
void HostSession::refuse(PeerId id, RefuseReason reason) {
    send(id, Refuse{reason});
    disconnects_.push_back(id);
    peers_.erase(id);
}

// Counts the offence by kind and in total, and removes the peer when the total reaches
// kMaxOffences. Callers must treat peer as gone afterwards or look it up again.
void HostSession::offend(PeerId id, Peer& peer, Offence why) {
    ++peer.offencesOf[size_t(why)];
    if (++peer.offences < kMaxOffences) return;
    // Said before the LEFT of its removal, so that a log shows why.
    if (peer.joined()) notices_.push_back(peer.name + " BROKE THE RULES: " + offenceCounts(peer));
    disconnects_.push_back(id);
    removePeer(id, 0, false);
}

// Names the kinds that occurred, as in "5 OFFENCES (OVER BUDGET 3, CHAT FLOOD 2)".
std::string HostSession::offenceCounts(const Peer& peer) {
    std::string text = std::to_string(peer.offences) + " OFFENCES (";
    const char* comma = "";
    for (size_t k = 0; k < kOffenceKinds; ++k) {
        if (peer.offencesOf[k] == 0) continue;
        text += comma;
        text += offenceName(Offence(k));
        text += " " + std::to_string(peer.offencesOf[k]);
        comma = ", ";
    }
    return text + ")";
}

std::vector<std::string> HostSession::offenceReports() const {
    std::vector<std::string> out;
    for (const auto& [id, peer] : peers_)
        if (peer.joined() && peer.offences > 0)
            out.push_back(peer.name + ": " + offenceCounts(peer));
    return out;
}

// The line goes to its sender too, and into chats_ for the host's own display through takeChats.
void HostSession::broadcastChat(const Chat& chat) {
    for (const auto& [id, peer] : peers_)
        if (peer.slot >= 0) send(id, chat);
    chats_.push_back(chat);
}

bool HostSession::say(const std::string& text) {
    if (!chatTextValid(text)) return false;
    // A host that does not play has no player's slot to speak from, so its lines carry
    // kServerChatSlot.
    broadcastChat(Chat{hostPlays_ ? uint8_t(kHostSlot) : kServerChatSlot, text});
    return true;
}

std::vector<Chat> HostSession::takeChats() {
    std::vector<Chat> out;
    out.swap(chats_);
    return out;
}

bool HostSession::kick(const std::string& name) {
    // Cleaned as the names were on joining, so that the two can match.
    const std::string wanted = cleanName(name);
    for (auto& [id, peer] : peers_) {
        if (peer.slot < 0 || peer.name != wanted) continue;
        send(id, Refuse{RefuseReason::Removed});
        // This erases the entry the loop stands on, so the loop must end here.
        drop(id);
        return true;
    }
    return false;
}

std::vector<HostSession::Player> HostSession::players() const {
    std::vector<Player> out;
    for (const auto& [id, peer] : peers_)
        if (peer.slot >= 0) out.push_back(Player{id, peer.slot, peer.name});
    return out;
}

// Removed (KICK, broken rules, a full waiting room): no place is kept for a
// return.
void HostSession::drop(PeerId id) {
    disconnects_.push_back(id);
    removePeer(id, 0, false);
}

// Merges the inputs due by this frame: the newest one's buttons and aim count, while the actions
// of all are kept in order, those left from the last frame first. With tags 99, 100 and 102, frame
// 100 takes the first two and leaves 102 waiting. When nothing is due, the held buttons and aim
// carry on.
PlayerInput HostSession::consumeInput(Peer& peer, uint32_t frame) {
    PlayerInput in;
    takeHeld(in, peer.held);
    PlayerInput leftover;
    appendActions(in, leftover, peer.leftover);
    while (!peer.inputs.empty() && peer.inputs.front().frame <= frame) {
        takeHeld(in, peer.inputs.front().input);
        appendActions(in, leftover, peer.inputs.front().input);
        peer.inputs.pop_front();
    }
    peer.leftover = leftover;
    // Actions are stored here as well, but takeHeld does not copy them, so they are not played
    // twice.
    peer.held = in;
    return in;
}

// Fixes the next frame for everyone: the events first, then one input for each slot that plays.
// The entry's place in record_ is its frame number, which setChecksum and the sending methods
// count on.
const FrameEntry& HostSession::decideFrame(uint32_t delta, const PlayerInput& hostInput,
                                           const MatchSettings* settings, uint32_t now) {
    FrameEntry f;
    f.frame = frameCount();
    f.delta = delta;
    if (settings) {
        f.hasSettings = true;
        f.settings = *settings;
    }
    // Takes the events and leaves the list empty, so that each goes into one frame.
    f.events.swap(pendingEvents_);
    // A slot that left is free only after the frame that says so.
    for (const SlotEvent& e : f.events) {
        if (e.kind != SlotEventKind::Leave) continue;
        bool retaken = false;
        for (const auto& [id, p] : peers_)
            if (p.slot == e.slot) retaken = true;
        if (!retaken) slotUsed_[e.slot] = false;
    }
    PlayerInput slotInputs[kMaxHumans];
    bool present[kMaxHumans] = {};
    slotInputs[kHostSlot] = hostInput;
    present[kHostSlot] = hostPlays_;
    for (auto& [id, peer] : peers_) {
        if (!peer.joined()) continue;
        slotInputs[peer.slot] = consumeInput(peer, f.frame);
        present[peer.slot] = true;
    }
    // Inputs are listed by slot number, whatever the order of peers_.
    for (int s = 0; s < kMaxHumans; ++s)
        if (present[s]) f.inputs.push_back(SlotInput{uint8_t(s), slotInputs[s]});
    record_.push_back(f);
    return record_.back();
}

// For a frame already decided; an unknown one is ignored. Messages are encoded when queued, so
// this must run before the flush that sends the frame if the checksum is to go with it.
void HostSession::setChecksum(uint32_t frame, uint32_t checksum) {
    if (frame >= record_.size()) return;
    record_[frame].hasChecksum = true;
    record_[frame].checksum = checksum;
}

void HostSession::send(PeerId id, const Message& m, bool reliable) {
    outbox_.push_back(Outgoing{id, reliable, encode(m)});
}

// Chooses between two ways of sending. A peer that has acknowledged something and lacks few frames
// gets them unreliably, repeated until acknowledged: with 500 decided and 480 acknowledged, the
// last 20 go out again each interval. A newcomer, or one too far behind for that, gets reliable
// batches until it has caught up.
void HostSession::sendFrames(PeerId id, Peer& peer, uint32_t now) {
    const uint32_t count = frameCount();
    // Frames sent reliably or acknowledged need no repeat.
    const uint32_t have = std::max(peer.acked, peer.nextFrameToSend);
    if (peer.ackHeard && count - have <= kMaxRepeatedFrames) {
        // New frames wait for the interval and go out together with the
        // ones not acknowledged; at the end a new frame goes at once.
        const bool due = frameIntervalMs_ == 0 || now - peer.lastFramesSent >= frameIntervalMs_ ||
                         (ending_ && peer.sentUpTo < count);
        if (due && have < count) repeatFrames(id, peer, have, now);
    } else {
        peer.nextFrameToSend = have;
        sendReliableFrames(id, peer, now);
    }
    // No frames took the pong along in time, so it goes in a packet of its own.
    if (peer.pongOwed && now - peer.pongAskedAt >= kMaxPongHoldMs) {
        peer.pongOwed = false;
        send(id, answer(peer, peer.pongTime, now - peer.pongAskedAt), false);
    }
    // The End waits until the last frame has been sent to this peer at least once.
    if (!ending_ || peer.state == PeerState::Acknowledged || peer.sentUpTo < count) return;
    if (peer.state == PeerState::Joined) {
        peer.state = PeerState::Told;
        peer.lastEndSent = now;
        send(id, end_);
    } else if (now - peer.lastEndSent >= kEndResendMs) {
        // Reliable packets arrive unless the link closes first; the repeats
        // travel unreliably, beside whatever is still on its way.
        peer.lastEndSent = now;
        send(id, end_, false);
    }
}

// Sends from `from` to the end of the record in one message; sendFrames has checked that this is
// at most kMaxRepeatedFrames.
void HostSession::repeatFrames(PeerId id, Peer& peer, uint32_t from, uint32_t now) {
    Frames m;
    m.frames.assign(record_.begin() + from, record_.end());
    if (peer.pongOwed) {
        m.hasPong = true;
        m.pong = answer(peer, peer.pongTime, now - peer.pongAskedAt);
        peer.pongOwed = false;
    }
    framesWent(peer, frameCount(), now);
    peer.lastFramesSent = now;
    send(id, m, false);
}

void HostSession::sendReliableFrames(PeerId id, Peer& peer, uint32_t now) {
    // New frames wait for the interval, and go out together: a frame is
    // still its own packet when the interval is none, and a backlog or the
    // end never waits.
    const bool due = frameIntervalMs_ == 0 || ending_ ||
                     now - peer.lastFramesSent >= frameIntervalMs_ ||
                     frameCount() - peer.nextFrameToSend >= kMaxFramesPerMessage;
    if (due && peer.nextFrameToSend < frameCount()) peer.lastFramesSent = now;
    for (int batch = 0;
         due && batch < kBacklogMessagesPerFlush && peer.nextFrameToSend < frameCount(); ++batch) {
        Frames m;
        const uint32_t last =
            std::min<uint32_t>(frameCount(), peer.nextFrameToSend + uint32_t(kMaxFramesPerMessage));
        m.frames.assign(record_.begin() + peer.nextFrameToSend, record_.begin() + last);
        if (peer.pongOwed) {
            m.hasPong = true;
            m.pong = answer(peer, peer.pongTime, now - peer.pongAskedAt);
            peer.pongOwed = false;
        }
        // Moved on at once: the link itself repeats a reliable packet, so these frames are not
        // queued again here.
        peer.nextFrameToSend = last;
        send(id, m);
    }
    framesWent(peer, peer.nextFrameToSend, now);
}

void HostSession::flush(uint32_t now) {
    // Collected first and removed after the loop, since erasing from peers_ while walking it would
    // break the walk.
    std::vector<PeerId> silent;
    for (auto& [id, peer] : peers_) {
        // Before the hello the time since connecting counts, whatever has arrived; afterwards the
        // time since the last valid packet.
        const bool mute = !peer.joined() ? now - peer.connectedAt > kHelloLimitMs
                                         : now - peer.lastHeard > kSilenceLimitMs;
        if (mute) {
            if (peer.joined()) notices_.push_back(peer.name + " FELL SILENT");
            silent.push_back(id);
            continue;
        }
        if (peer.joined()) sendFrames(id, peer, now);
    }
    // A player whose link fell silent may come back for their soldier.
    for (PeerId id : silent) {
        disconnects_.push_back(id);
        peerDisconnected(id, now);
    }
}

// Sends nothing itself: the following flushes deliver the remaining frames and then the End.
void HostSession::endMatch(EndReason reason, uint32_t frames) {
    ending_ = true;
    end_ = End{reason, frames};
}

// Ended means that no joined peer still owes its acknowledgement, which is true at once when none
// is left. Peers that flush removes for silence no longer hold it up.
HostState HostSession::state() const {
    if (!ending_) return HostState::Playing;
    for (const auto& [id, peer] : peers_)
        if (peer.joined() && peer.state != PeerState::Acknowledged) return HostState::Ending;
    return HostState::Ended;
}

uint32_t HostSession::offences(PeerId id) const {
    const auto it = peers_.find(id);
    return it == peers_.end() ? 0 : it->second.offences;
}

uint32_t HostSession::offences(PeerId id, Offence kind) const {
    const auto it = peers_.find(id);
    return it == peers_.end() ? 0 : it->second.offencesOf[size_t(kind)];
}

bool HostSession::peerState(PeerId id, PeerState& state) const {
    const auto it = peers_.find(id);
    if (it == peers_.end()) return false;
    state = it->second.state;
    return true;
}

std::vector<PeerId> HostSession::takeDisconnects() {
    std::vector<PeerId> out;
    out.swap(disconnects_);
    return out;
}

std::vector<std::string> HostSession::takeNotices() {
    std::vector<std::string> out;
    out.swap(notices_);
    return out;
}

// Returns -1 when there is no report; taking one makes room for the next peer's.
int64_t HostSession::takeOutOfSyncReport() {
    const int64_t f = outOfSyncFrame_;
    outOfSyncFrame_ = -1;
    return f;
}

// Inputs refused for their frame tag are in neither count, as takeInput returns before counting
// them.
std::vector<HostSession::InputTiming> HostSession::inputTimings() const {
    std::vector<InputTiming> out;
    for (const auto& [id, peer] : peers_)
        if (peer.joined())
            out.push_back(InputTiming{peer.name, peer.inputsReceived, peer.inputsLate});
    return out;
}

int HostSession::humans() const {
    int n = hostPlays_ ? 1 : 0;
    for (const auto& [id, peer] : peers_)
        if (peer.joined()) ++n;
    return n;
}

// Also true for the host's slot when the host does not play, and for a slot whose Leave is not yet
// in a frame; a number out of range gives false.
bool HostSession::slotTaken(int slot) const {
    return slot >= 0 && slot < kMaxHumans && slotUsed_[slot];
}

}  // namespace net
