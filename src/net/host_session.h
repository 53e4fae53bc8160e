// The host's side of a lockstep match.
//
// The host decides every frame: its delta, the joins and leaves at it, and the
// input of every human slot. Slot 0 is the host's own player. A client's input
// is meant for a frame (its input delay ahead); the host applies it at that
// frame, or at the next frame it decides when it came late, so a slow or lossy
// peer delays only its own soldier and never stalls the host. Every decided
// frame goes to every client, which simulates exactly those frames.
//
// Live frames travel unreliably: each batch repeats every frame the client has
// not acknowledged yet (its Input messages say how many it has), so a lost
// batch is made good by the next one and no packet waits for another. Until a
// peer's first acknowledgement, and whenever more frames are unacknowledged
// than kMaxRepeatedFrames (a late joiner's backlog, a long stall), frames go
// reliably instead; those are never repeated.
//
// A late joiner is sent the whole record so far (from frame 0) before the
// live frames, and fast-forwards through it. A peer silent for 5 s, or one
// that leaves, is dropped at the next frame: its soldier becomes a bot.
//
// Every packet is untrusted: undecodable, oversized or out-of-place packets
// are dropped and counted, each peer has a packet and byte budget, and a peer
// that keeps breaking the rules is disconnected.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/session_common.h"

namespace net {

// A token bucket: `rate` tokens a second up to `burst`.
struct RateBudget {
    float tokens = 0;
    float rate = 0;
    float burst = 0;
    uint32_t lastTime = 0;
    bool take(float amount, uint32_t now);
};

// Where a hosted match is: frames are decided; the end is decided and a
// joined peer has not acknowledged it yet; every joined peer acknowledged it
// or is gone.
enum class HostState { Playing, Ending, Ended };
// Where one peer of the host is: connected, its hello not yet accepted; in a
// slot, sent the frames; sent the end of the match; acknowledged it.
enum class PeerState { Greeting, Joined, Told, Acknowledged };

// What a peer did wrong, for the host's log: each kind is counted on its
// own, and a peer disconnected for its offences is reported with its counts.
enum class Offence : uint8_t {
    OverBudget,    // past its packet or byte rate, or a packet over the size
    Undecodable,   // not a message of this protocol version
    HelloAgain,    // a second hello from a joined peer
    BeforeHello,   // a match message before its hello was accepted
    InputFrame,    // an input tagged too far ahead of or behind the host
    ChatFlood,     // chat lines past the rate
    ReportAgain,   // a second out-of-sync report
    WrongAck,      // an acknowledgement of an end it was not told
    UnsentFrames,  // an acknowledgement of frames it was never sent
    HostsMessage,  // a message only the host sends
};
constexpr size_t kOffenceKinds = size_t(Offence::HostsMessage) + 1;
// The log's words for an offence ("INPUT FRAME").
const char* offenceName(Offence offence);

class HostSession {
public:
    // Packets larger than this from a client are hostile: its own messages
    // are a few dozen bytes.
    static constexpr size_t kMaxClientPacketBytes = 256;
    // A client sends at most 125 input messages and 4 pings a second.
    static constexpr float kPacketsPerSecond = 300;
    static constexpr float kPacketBurst = 600;
    static constexpr float kBytesPerSecond = 32768;
    static constexpr float kByteBurst = 65536;
    // Chat: a player says at most a line a second, three in a burst; more are
    // dropped (each an offence).
    static constexpr float kChatLinesPerSecond = 1;
    static constexpr float kChatBurst = 3;
    // An input is for a frame at most this far ahead of the next frame the
    // host decides (a second), or this far behind it (two seconds): no
    // honest client's lead or lateness is larger. Any other is refused, an
    // offence, and the host never goes back to a frame it decided.
    static constexpr uint32_t kMaxInputAheadFrames = 64;
    static constexpr uint32_t kMaxInputBehindFrames = 128;
    // A peer that sends this many broken or unwanted packets is disconnected.
    static constexpr uint32_t kMaxOffences = 64;
    // The most frames one unreliable batch repeats (half a second): more
    // unacknowledged frames than that go reliably, once.
    static constexpr uint32_t kMaxRepeatedFrames = 32;
    // A ping that came inside an Input waits at most this long for a batch
    // of frames to carry its answer; then the Pong goes alone.
    static constexpr uint32_t kMaxPongHoldMs = 50;

    // `hostPlays` false: a dedicated server. Slot 0 stays the host's but
    // holds no human (a bot plays it), frames carry no input of the host's
    // and `humans` counts the peers alone.
    HostSession(const MatchStart& start, const std::string& hostName, uint32_t now,
                bool hostPlays = true);

    // The name a joiner is told the map has (the map file's, without its
    // folders).
    void setMapName(const std::string& name) { mapName_ = name; }

    // Transport events.
    void peerConnected(PeerId peer, uint32_t now);
    void peerDisconnected(PeerId peer, uint32_t now);
    void received(PeerId peer, const uint8_t* bytes, size_t size, uint32_t now);

    // Decides the next frame from the host's own input and what the peers
    // sent, and appends it to the record. The caller simulates it, then may
    // attach the world's checksum, then calls flush.
    // `settings`: the settings when they changed at this frame, else none.
    const FrameEntry& decideFrame(uint32_t delta, const PlayerInput& hostInput,
                                  const MatchSettings* settings, uint32_t now);
    void setChecksum(uint32_t frame, uint32_t checksum);
    // New frames go to a peer at most once per `ms` (0: at every flush), in
    // one message: fewer packets for a client that runs ahead of them.
    void setFrameInterval(uint32_t ms) { frameIntervalMs_ = ms; }
    // Sends every peer the frames it has not had yet (a late joiner's backlog
    // in bounded batches) and drops silent peers.
    void flush(uint32_t now);
    // The match ends after `frames` frames, for everyone. The End goes to each
    // peer after its last frame, and again every kEndResendMs until the peer
    // acknowledges it (or is dropped).
    void endMatch(EndReason reason, uint32_t frames);
    // KICK: the joined player of that name is told it was removed and leaves
    // at the next frame, as one who left. False when no one has the name.
    bool kick(const std::string& name);
    // The joined peers' slots and names, for STATUS.
    struct Player {
        PeerId peer = 0;
        int slot = 0;
        std::string name;
    };
    std::vector<Player> players() const;
    // The match has ended and every joined peer has acknowledged the End or
    // is gone: the link may close without a peer missing the end.
    bool endSettled() const { return state() == HostState::Ended; }
    HostState state() const;
    // The state of a connected peer; false for a peer the host does not know.
    bool peerState(PeerId peer, PeerState& state) const;

    std::vector<Outgoing>& outbox() { return outbox_; }
    // Peers the transport must disconnect now (refused, dropped, hostile).
    std::vector<PeerId> takeDisconnects();
    // The host's own chat line (SAY), to every joined peer; false when the
    // text is no chat line.
    bool say(const std::string& text);
    // Every chat line said since the last call, the host's own too, as each
    // peer was sent it: the speaker's slot (kServerChatSlot for a dedicated
    // server) and the text.
    std::vector<Chat> takeChats();
    // "%s JOINED" and "%s LEFT", as they happen.
    std::vector<std::string> takeNotices();
    // A client saw a different world: the frame it reported, or -1.
    int64_t takeOutOfSyncReport();

    const std::vector<FrameEntry>& record() const { return record_; }
    uint32_t frameCount() const { return uint32_t(record_.size()); }
    int humans() const;  // the host (when it plays) and every joined peer
    bool hostPlays() const { return hostPlays_; }
    // Joins or leaves wait for the next frame.
    bool hasPendingEvents() const { return !pendingEvents_.empty(); }
    bool slotTaken(int slot) const;
    const std::string& slotName(int slot) const { return slotNames_[slot]; }
    uint32_t droppedPackets() const { return droppedPackets_; }
    // The broken or unwanted packets and inputs a connected peer has sent,
    // in all and of one kind.
    uint32_t offences(PeerId peer) const;
    uint32_t offences(PeerId peer, Offence kind) const;
    // "NAME: N OFFENCES (KIND COUNT, ...)" for each joined peer that has any:
    // the host prints them with the match's figures.
    std::vector<std::string> offenceReports() const;
    // How each joined peer's inputs arrived: in time for the frame they were
    // meant for, or after the host had decided it.
    struct InputTiming {
        std::string name;
        uint32_t received = 0;
        uint32_t late = 0;
    };
    std::vector<InputTiming> inputTimings() const;
    // A joined peer's round trip as its acknowledgements tell it: from a
    // batch with new frames going out to the Input that says it has them.
    // -1 before the first, or for a peer the host does not know.
    int roundTripMs(PeerId peer) const;

private:
    struct QueuedInput {
        uint32_t frame = 0;
        PlayerInput input;
    };
    struct Peer {
        PeerState state = PeerState::Greeting;
        int slot = -1;  // set when its hello is accepted
        std::string name;
        uint32_t connectedAt = 0;
        uint32_t lastHeard = 0;
        RateBudget packets, bytes, chat;
        uint32_t offences = 0;
        uint32_t offencesOf[kOffenceKinds] = {};
        std::deque<QueuedInput> inputs;
        PlayerInput held;              // the last input applied
        PlayerInput leftover;          // key messages that did not fit into a frame
        uint32_t nextFrameToSend = 0;  // frames sent reliably, from frame 0
        uint32_t sentUpTo = 0;         // frames sent at all, reliably or not
        uint32_t acked = 0;            // frames the peer says it has
        bool ackHeard = false;         // it has said so at least once
        bool pongOwed = false;         // a ping in an Input waits for its answer
        uint32_t pongTime = 0;
        uint32_t pongAskedAt = 0;
        // The round trip: a batch that brought frames up to probeFrame went
        // at probeSentAt and is being waited for.
        bool probing = false;
        uint32_t probeFrame = 0;
        uint32_t probeSentAt = 0;
        float rttMs = -1;
        uint32_t lastTag = 0;
        uint32_t nextSequence = 0;  // the first input not yet taken
        uint32_t inputsReceived = 0;
        uint32_t inputsLate = 0;
        // The fewest frames by which an input came early since the last Pong.
        int32_t margin = 0;
        bool marginKnown = false;
        uint32_t lastEndSent = 0;
        uint32_t lastFramesSent = 0;
        bool reportedOutOfSync = false;
        bool joined() const { return state != PeerState::Greeting; }
    };

    void handle(PeerId id, Peer& peer, const Message& message, uint32_t now);
    // False for an input whose frame is too far from the host's.
    bool takeInput(Peer& peer, const InputAt& input);
    void welcome(PeerId id, Peer& peer, const std::string& name, uint32_t now);
    // The name, or NAME(2), NAME(3)... when a player in the match has it
    // (cut so that the mark fits in a name's 15 characters).
    std::string distinctName(const std::string& name) const;
    // The free slot for a joiner: the one it left within kRejoinMs, else one
    // no one left that recently, else any; -1 when none is free.
    int chooseSlot(const std::string& name, uint32_t now) const;
    void refuse(PeerId id, RefuseReason reason);
    void offend(PeerId id, Peer& peer, Offence why);
    // "N OFFENCES (KIND COUNT, ...)", the kinds in the order of Offence.
    static std::string offenceCounts(const Peer& peer);
    void drop(PeerId id);
    // A player who left or fell silent keeps a place (keepPlace) for a
    // return within kRejoinMs.
    void removePeer(PeerId id, uint32_t now, bool keepPlace);
    PlayerInput consumeInput(Peer& peer, uint32_t frame);
    void sendFrames(PeerId id, Peer& peer, uint32_t now);
    void sendReliableFrames(PeerId id, Peer& peer, uint32_t now);
    // Every frame the peer has not acknowledged, in one unreliable message.
    void repeatFrames(PeerId id, Peer& peer, uint32_t from, uint32_t now);
    // The answer to a ping that came `held` ms ago, with the peer's margin.
    Pong answer(Peer& peer, uint32_t time, uint32_t held);
    void takeAcknowledgement(PeerId id, Peer& peer, const Input& input, uint32_t now);
    // Frames up to `sentUpTo` went out now.
    void framesWent(Peer& peer, uint32_t sentUpTo, uint32_t now);
    void makeRoomForPending(uint32_t now);
    void send(PeerId id, const Message& m, bool reliable = true);
    void broadcastChat(const Chat& chat);

    MatchStart start_;
    std::map<PeerId, Peer> peers_;
    std::string slotNames_[kMaxHumans];
    bool slotUsed_[kMaxHumans] = {};
    struct Departed {
        std::string name;
        uint32_t at = 0;
        bool valid = false;
    };
    Departed departed_[kMaxHumans];  // who left each slot last, and when
    std::vector<SlotEvent> pendingEvents_;
    std::vector<FrameEntry> record_;
    std::vector<Outgoing> outbox_;
    std::vector<PeerId> disconnects_;
    std::vector<std::string> notices_;
    std::vector<Chat> chats_;
    int64_t outOfSyncFrame_ = -1;
    uint32_t droppedPackets_ = 0;
    bool hostPlays_ = true;
    bool ending_ = false;  // endMatch was called: the state is Ending or Ended
    uint32_t frameIntervalMs_ = 0;
    End end_;
    std::string mapName_ = "MAP";
};

}  // namespace net
