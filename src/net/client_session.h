// A client's side of a lockstep match.
//
// The client says hello, receives its slot and the match's start, then the
// host's frames, which it simulates in order and only those: it never guesses
// a frame. Its own input is sent tagged for a frame its input delay ahead of
// the newest frame it has, so that it reaches the host in time; the delay
// follows the measured round trip. A frame that carries the host's checksum is
// compared with the client's own world after it: a difference ends the match
// for this client with the frame number.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/session_common.h"

namespace net {

// How a client's match ended, or that it has not.
enum class ClientOutcome {
    None,
    OtherVersion,  // "THE HOST RUNS ANOTHER VERSION"
    Full,          // "THE MATCH IS FULL"
    NoMatch,       // "NO MATCH AT ADDRESS:PORT"
    HostEnded,     // ended by the host, or the host went silent
    RoundOver,     // the round was won; everyone ends at the same frame
    OutOfSync,     // "OUT OF SYNC WITH THE HOST AT FRAME %d"
    Left,          // this player left
    TooLong,       // "THE MATCH IS TOO LONG TO KEEP"
    BrokeRules,    // "THE HOST BROKE THE RULES OF THE MATCH"
    Removed,       // "THE HOST REMOVED YOU FROM THE MATCH"
};

// Where a client's connection is. Ending: the match's end is known (the
// host's end message, a won round), and the frames up to it are still to be
// simulated; Ended: finished().
enum class ClientState { Connecting, Greeting, Playing, Ending, Ended };

class ClientSession {
public:
    static constexpr uint32_t kConnectTimeoutMs = 3000;
    static constexpr int kMinInputDelay = 1;
    static constexpr int kMaxInputDelay = 30;
    static constexpr uint32_t kDefaultFrameMs = 16;
    // An Input message goes for every batch of the host's frames that
    // arrives (it acknowledges them, with the newest inputs when there are
    // any), else at most once per kInputIntervalMs when a new input has not
    // been sent; each input travels kInputRepeats times. A ping rides on the
    // next Input message, or goes alone after kPingRideMs without one.
    static constexpr uint32_t kInputIntervalMs = 40;
    static constexpr uint32_t kPingRideMs = 40;
    static constexpr int kInputRepeats = 3;
    // Inputs owed a repeat go out after this long even in passes that make
    // none.
    static constexpr uint32_t kOwedInputLimitMs = 2 * kInputIntervalMs;
    // An unchanged input is made again after this many frames.
    static constexpr int64_t kKeepAliveFrames = 4;
    // The lead follows the host's word on how early the inputs come: this
    // many frames early (0: just in time) is wanted, up to kMarginSlack more is kept.
    static constexpr int kWantedMargin = 0;
    static constexpr int kShrinkAfter = 8;
    // The host's clock: its rate is measured over answers at least this far
    // apart, each moving it by this share; an answer moves the estimated
    // frame by kHostClockGain of its difference. A host decides at most a
    // frame a millisecond (HOSTSPEED 1000 is 0.6).
    static constexpr double kMinRateSpanMs = 100;
    static constexpr double kRateGain = 0.2;
    static constexpr double kHostClockGain = 0.3;
    static constexpr double kMaxHostRate = 1.0;
    static constexpr int kMarginSlack = 2;
    // The most frames a client runs ahead of the host (a quarter second).
    static constexpr int kMaxLeadFrames = 15;
    // A host is trusted no more than a client: what it sends is bounded, and a
    // host that breaks the rules this often is left.
    static constexpr uint32_t kMaxHostOffences = 16;
    // The frames of one match, at most: 2^20 frames of 16 ms are more than
    // four hours. The record and its demo stay within them.
    static constexpr uint32_t kMaxMatchFrames = 1u << 20;
    // The frames received and not yet simulated, in memory, at most. A late
    // joiner's backlog of an hour with twelve players takes about 80 MB.
    static constexpr size_t kMaxWaitingBytes = size_t(128) << 20;
    // An End may name a frame at most this far past the frames received: the
    // frames still on their way (an End repeated unreliably can overtake
    // them). One further is no end a host of ours sends, and waiting for it
    // would hold the client for ever.
    static constexpr uint32_t kMaxEndLead = 8 * kMaxFramesPerMessage;

    ClientSession(const std::string& name, uint32_t now);

    // Transport events; the host is the only peer.
    void connected(uint32_t now);
    void disconnected(uint32_t now);
    void received(const uint8_t* bytes, size_t size, uint32_t now);
    // Pings, and the silences that end a match.
    void update(uint32_t now);

    ClientState state() const;
    bool welcomed() const { return link_ == ClientState::Playing; }
    const Welcome& welcome() const { return welcome_; }
    int slot() const { return welcome_.slot; }

    // Chat. `say` sends a line to the host, which says it to everyone (this
    // player too); false when the text is no chat line or the player is not
    // in a match. takeChats: the lines the host sent since the last call,
    // the newest kMaxHeldChats of them.
    static constexpr size_t kMaxHeldChats = 32;
    bool say(const std::string& text);
    std::vector<Chat> takeChats();

    // This player's input for the frame `inputDelay()` ahead of the newest
    // frame received; nothing before the welcome or after the end.
    void submitInput(const PlayerInput& input, uint32_t now);
    // This player's input for `frame` (a peer that predicts: the frame it
    // steps with it). A tag never goes back: an earlier frame than the last
    // one tagged takes that one. Nor does it lie further behind the host's
    // clock than oldestFrameTaken: a client whose host's frames come seconds
    // late guesses on a world that far behind, and the host would refuse an
    // input for it; it takes the input at its next frame instead, and the
    // client's guess is put right. The host holds the last input for frames
    // without one, so only a change is sent.
    void submitInputFor(const PlayerInput& input, uint32_t frame, uint32_t now);
    // The next frame to simulate, in order; false when none has arrived.
    bool nextFrame(FrameEntry& out);
    size_t framesWaiting() const { return frames_.size(); }
    // The client's world checksum after simulating `frame`; compared with the
    // host's when that frame carried one.
    void checkFrame(const FrameEntry& frame, uint32_t checksum);
    // Leaving on the player's own wish (Esc).
    void leave();

    // The match is over for this client once `finished` is true: either an
    // outcome without frames to come, or every frame up to the end simulated.
    ClientOutcome outcome() const { return outcome_; }
    bool finished() const;
    uint32_t endFrames() const { return endFrames_; }  // RoundOver, HostEnded by message
    uint32_t outOfSyncFrame() const { return outOfSyncFrame_; }
    uint32_t offences() const { return offences_; }
    size_t waitingBytes() const { return waitingBytes_; }
    // The transport reported the link closed (whatever was queued went out).
    bool linkClosed() const { return linkClosed_; }

    int inputDelay() const { return inputDelay_; }
    // The frame an input made now is for: the host's frame now (estimated
    // from its answers to the pings) and the lead; before any answer, the
    // input delay past the frames received.
    uint32_t inputFrame(uint32_t now) const;
    // The oldest frame an input made now is tagged with: half the host's
    // bound (HostSession::kMaxInputBehindFrames) behind its clock; 0 before
    // the clock is known.
    uint32_t oldestFrameTaken(uint32_t now) const;
    // The frames the inputs made now run ahead of the host's frame now.
    int leadFrames(uint32_t now) const {
        return hostClockKnown_ ? int(int64_t(inputFrame(now)) - int64_t(hostFrameAt(now))) : 0;
    }
    uint32_t roundTripMs() const { return uint32_t(rttMs_); }
    uint32_t roundTripDeviationMs() const { return uint32_t(rttVarMs_); }
    uint32_t frameMs() const { return uint32_t(std::lround(frameMs_)); }
    uint32_t framesReceived() const { return framesReceived_; }
    uint32_t lastInputFrame() const { return lastTag_; }
    uint32_t framesSimulated() const { return framesSimulated_; }

    std::vector<Outgoing>& outbox() { return outbox_; }
    bool wantsDisconnect() const { return wantsDisconnect_; }

private:
    std::vector<Chat> chats_;
    void handle(const Message& message, uint32_t now);
    void send(const Message& m, bool reliable = true);
    void finish(ClientOutcome outcome);
    void adaptDelay();
    void followMargin(int margin);
    void followHostClock(const Pong& p, uint32_t now);
    double hostFrameAt(uint32_t now) const;
    void makeInput(uint32_t frame);
    void sendInputs(uint32_t now);
    void offend();
    void abandon(ClientOutcome outcome);
    void takeFrames(const Frames& frames);
    void takePong(const Pong& pong, uint32_t now);
    void takeEnd(const End& end);
    void acknowledgeEnd();

    std::string name_;
    uint32_t startTime_;
    uint32_t lastHeard_ = 0;
    uint32_t lastPing_ = 0;
    // Connecting, Greeting or Playing: how far the link got. The state adds
    // the match's end to it.
    ClientState link_ = ClientState::Connecting;
    bool endKnown_ = false;
    bool wantsDisconnect_ = false;
    bool linkClosed_ = false;
    uint32_t offences_ = 0;
    size_t waitingBytes_ = 0;
    Welcome welcome_;
    std::deque<FrameEntry> frames_;
    uint32_t framesReceived_ = 0;
    uint32_t framesSimulated_ = 0;
    uint32_t endFrames_ = 0;
    uint32_t outOfSyncFrame_ = 0;
    uint32_t lastTag_ = 0;
    bool sentAny_ = false;
    PlayerInput lastSent_;
    PlayerInput pending_;
    uint32_t lastSendTime_ = 0;
    bool framesArrived_ = false;  // frames came since the last Input message
    // Frames came before the last update and no input has carried their
    // acknowledgement since: the next update sends it alone.
    bool ackHeld_ = false;
    bool pingDue_ = false;  // the next Input message carries a ping
    uint32_t pingDueAt_ = 0;
    int roomyAnswers_ = 0;  // answers in a row whose margin was more than enough
    int leadAdjust_ = 0;
    // The host's clock as its answers tell it: its frame at hostBaseAt_ and
    // the frames it decides a millisecond.
    bool hostClockKnown_ = false;
    double hostBase_ = 0;
    uint32_t hostBaseAt_ = 0;
    double hostRate_ = 1.0 / kDefaultFrameMs;
    uint32_t lastPongAt_ = 0;
    uint32_t lastPongFrame_ = 0;  // frames of lead the host's margins added
    struct Unsent {
        InputAt input;
        int sends = 0;  // messages that carried it
    };
    std::deque<Unsent> recentInputs_;  // the newest, each sent kInputRepeats times
    uint32_t nextSequence_ = 0;        // the number of the next input made
    ClientOutcome outcome_ = ClientOutcome::None;
    float rttMs_ = 0;
    float rttVarMs_ = 0;
    bool rttKnown_ = false;
    float frameMs_ = float(kDefaultFrameMs);
    int inputDelay_ = 2;
    std::vector<Outgoing> outbox_;
};

// The console line for an outcome; empty for None, RoundOver and Left.
std::string outcomeText(ClientOutcome outcome, const std::string& address, uint32_t frame);

}  // namespace net
