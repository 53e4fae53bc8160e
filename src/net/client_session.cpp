#include "net/client_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "net/host_session.h"

namespace net {

namespace {

constexpr PeerId kHostPeer = 0;
// Weights of the newest sample in the smoothed round trip and its variation.
constexpr float kRttGain = 0.125f;
constexpr float kRttVarGain = 0.25f;
constexpr float kFrameMsGain = 0.05f;
// Frames of margin on top of the round trip, for jitter and the host's own
// frame in progress.
constexpr int kDelayMargin = 1;

// What a frame waiting to be simulated holds in memory.
size_t heldBytes(const FrameEntry& f) {
    return sizeof(FrameEntry) + f.inputs.size() * sizeof(SlotInput) +
           f.events.size() * sizeof(SlotEvent);
}

// Whether the host's packets are still taken: the match goes on, or its end
// is known by a message and the frames up to it may still be coming. A host
// that fell silent has ended the match without one.
bool listening(ClientOutcome outcome, bool endKnown) {
    return outcome == ClientOutcome::None || (endKnown && (outcome == ClientOutcome::RoundOver ||
                                                           outcome == ClientOutcome::HostEnded));
}

}  // namespace

ClientSession::ClientSession(const std::string& name, uint32_t now)
    : name_(cleanName(name)), startTime_(now), lastHeard_(now) {}

void ClientSession::connected(uint32_t now) {
    if (link_ == ClientState::Connecting) link_ = ClientState::Greeting;
    lastHeard_ = now;
    send(Hello{name_});
    // The round trip is known before the first input is sent.
    lastPing_ = now;
    send(Ping{now}, false);
}

void ClientSession::disconnected(uint32_t now) {
    linkClosed_ = true;
    if (outcome_ != ClientOutcome::None) return;
    // Refused before a welcome (nothing listens there, or the host is not
    // hosting): no match at that address.
    finish(welcomed() ? ClientOutcome::HostEnded : ClientOutcome::NoMatch);
}

void ClientSession::received(const uint8_t* bytes, size_t size, uint32_t now) {
    if (!listening(outcome_, endKnown_)) return;
    if (size > kMaxPacketBytes) {
        offend();
        return;
    }
    const Decoded d = decode(bytes, size);
    if (d.status == DecodeStatus::OtherVersion) {
        if (!welcomed()) finish(ClientOutcome::OtherVersion);
        return;
    }
    // The host is trusted no more than anyone: a broken packet is dropped.
    if (d.status != DecodeStatus::Ok) {
        offend();
        return;
    }
    lastHeard_ = now;
    handle(d.message, now);
}

void ClientSession::handle(const Message& message, uint32_t now) {
    if (const Refuse* r = std::get_if<Refuse>(&message)) {
        // A player in the match can only be removed from it.
        if (welcomed()) {
            if (r->reason == RefuseReason::Removed) finish(ClientOutcome::Removed);
            return;
        }
        finish(r->reason == RefuseReason::OtherVersion ? ClientOutcome::OtherVersion
               : r->reason == RefuseReason::Full       ? ClientOutcome::Full
                                                       : ClientOutcome::NoMatch);
        return;
    }
    if (const Welcome* w = std::get_if<Welcome>(&message)) {
        if (welcomed()) {
            offend();
            return;
        }
        welcome_ = *w;
        link_ = ClientState::Playing;
        return;
    }
    if (const Frames* f = std::get_if<Frames>(&message)) {
        takeFrames(*f);
        if (f->hasPong && welcomed()) takePong(f->pong, now);
        return;
    }
    if (const End* e = std::get_if<End>(&message)) {
        takeEnd(*e);
        return;
    }
    if (const Chat* c = std::get_if<Chat>(&message)) {
        if (!welcomed()) {
            offend();
            return;
        }
        if (chats_.size() >= kMaxHeldChats) chats_.erase(chats_.begin());
        chats_.push_back(*c);
        return;
    }
    if (const Pong* p = std::get_if<Pong>(&message)) {
        takePong(*p, now);
        return;
    }
    // Hellos, inputs, pings and reports are the clients' to send.
    offend();
}

// The round trip leaves out the time the host held the ping.
void ClientSession::takePong(const Pong& p, uint32_t now) {
    const uint32_t since = now - p.time;
    if (p.held > since) return;
    const float sample = float(since - p.held);
    if (sample > 60000) return;
    if (!rttKnown_) {
        rttMs_ = sample;
        rttVarMs_ = sample / 2;
        rttKnown_ = true;
    } else {
        rttVarMs_ += kRttVarGain * (std::fabs(sample - rttMs_) - rttVarMs_);
        rttMs_ += kRttGain * (sample - rttMs_);
    }
    if (p.margin != kNoMargin) followMargin(p.margin);
    adaptDelay();
    followHostClock(p, now);
}

// Frames are handed out in order, each once. A batch repeats the frames not
// yet acknowledged, so it may begin before the frames received (those are
// skipped) or, having overtaken a reliable one, after them (it is left for a
// repeat to fill); either way it is acknowledged, so the host learns where
// this client is.
void ClientSession::takeFrames(const Frames& f) {
    if (!welcomed()) {
        offend();
        return;
    }
    framesArrived_ = true;
    const uint32_t first = f.frames.front().frame;
    const uint64_t end = uint64_t(first) + f.frames.size();
    if (first > framesReceived_ || end <= framesReceived_) return;
    const size_t skip = framesReceived_ - first;
    const uint32_t total = uint32_t(end);
    if (endKnown_ && total > endFrames_) {
        offend();
        return;
    }
    size_t bytes = 0;
    for (size_t i = skip; i < f.frames.size(); ++i) bytes += heldBytes(f.frames[i]);
    if (total > kMaxMatchFrames || waitingBytes_ + bytes > kMaxWaitingBytes) {
        abandon(ClientOutcome::TooLong);
        return;
    }
    for (size_t i = skip; i < f.frames.size(); ++i) {
        const FrameEntry& e = f.frames[i];
        frameMs_ += kFrameMsGain * (float(std::max<uint32_t>(e.delta, 1)) - frameMs_);
        frames_.push_back(e);
    }
    waitingBytes_ += bytes;
    framesReceived_ = total;
    acknowledgeEnd();
}

// The End follows the last frame on the reliable channel; its repeats travel
// unreliably and may overtake frames still on their way, so it may lie a
// little past the frames received, never before them.
void ClientSession::takeEnd(const End& e) {
    if (!welcomed() || e.frames < framesReceived_ || e.frames - framesReceived_ > kMaxEndLead ||
        (endKnown_ && e.frames != endFrames_)) {
        offend();
        return;
    }
    if (!endKnown_) {
        endKnown_ = true;
        endFrames_ = e.frames;
        if (outcome_ == ClientOutcome::None)
            outcome_ = e.reason == EndReason::RoundOver ? ClientOutcome::RoundOver
                                                        : ClientOutcome::HostEnded;
    }
    acknowledgeEnd();
}

// Every End heard once the frames up to it are here is answered, so that a
// lost answer is made good by the next repeat.
void ClientSession::acknowledgeEnd() {
    if (endKnown_ && framesReceived_ >= endFrames_) send(EndAck{endFrames_});
}

void ClientSession::offend() {
    if (++offences_ >= kMaxHostOffences) abandon(ClientOutcome::BrokeRules);
}

// Leaves at once, whatever end was known: the frames still to come are not
// waited for.
void ClientSession::abandon(ClientOutcome outcome) {
    if (!listening(outcome_, endKnown_)) return;
    outcome_ = outcome;
    wantsDisconnect_ = true;
}

// The host says how early the inputs came (the least of them since its last
// answer): a late one makes the lead a frame longer at once; only answers
// that all had more than enough for kShrinkAfter answers make it a frame
// shorter. One frame an answer: a lost message, whose repeat comes later,
// moves the lead by no more than that.
void ClientSession::followMargin(int margin) {
    if (margin > kWantedMargin + kMarginSlack) {
        if (++roomyAnswers_ >= kShrinkAfter) {
            --leadAdjust_;
            roomyAnswers_ = 0;
        }
    } else {
        roomyAnswers_ = 0;
        if (margin < kWantedMargin) ++leadAdjust_;
    }
    leadAdjust_ = std::clamp(leadAdjust_, -kMaxInputDelay, kMaxInputDelay);
}

// The input must reach the host before it decides the frame it is meant for:
// by then the host has gone on by about one round trip's worth of frames.
// It runs ahead of the host by half of that, and never more than
// kMaxLeadFrames: past them the client waits for the host.
void ClientSession::adaptDelay() {
    const float frameMs = std::max(frameMs_, 1.0f);
    const float budget = rttMs_ + 2 * rttVarMs_;
    const int frames = int(std::ceil(budget / frameMs)) + kDelayMargin + leadAdjust_;
    const int oneWay = int(rttMs_ / 2 / frameMs);
    inputDelay_ =
        std::clamp(frames, kMinInputDelay,
                   std::max(kMinInputDelay, std::min(kMaxInputDelay, oneWay + kMaxLeadFrames)));
}

// The host's frame now, from its answers: the frame it answered at, half a
// round trip ago, moved on at the rate its frames come. Each answer pulls
// the estimate part of the way, so that one late answer does not jolt it;
// the host's frames themselves may stall behind a lost packet, the clock
// does not.
void ClientSession::followHostClock(const Pong& p, uint32_t now) {
    if (hostClockKnown_) {
        const double span = double(int32_t(now - lastPongAt_));
        const double frames = double(int64_t(p.frame) - int64_t(lastPongFrame_));
        if (span >= kMinRateSpanMs && frames >= 0)
            hostRate_ += kRateGain * (std::min(frames / span, kMaxHostRate) - hostRate_);
    }
    lastPongAt_ = now;
    lastPongFrame_ = p.frame;
    const double sample = double(p.frame) + double(rttMs_) / 2 * hostRate_;
    if (!hostClockKnown_) {
        hostBase_ = sample;
    } else {
        const double guess = hostFrameAt(now);
        hostBase_ = guess + kHostClockGain * (sample - guess);
    }
    hostBaseAt_ = now;
    hostClockKnown_ = true;
}

double ClientSession::hostFrameAt(uint32_t now) const {
    return hostBase_ + double(int32_t(now - hostBaseAt_)) * hostRate_;
}

uint32_t ClientSession::inputFrame(uint32_t now) const {
    if (!hostClockKnown_) return framesReceived_ + uint32_t(inputDelay_);
    // The delay counts from the frames received, which are half a round
    // trip behind the host: the lead over the host is the rest of it.
    const double oneWay = double(rttMs_) / 2 * hostRate_;
    const double lead = std::max(double(kMinInputDelay), double(inputDelay_) - oneWay);
    const double frame = hostFrameAt(now) + lead;
    // A host's word is untrusted: a frame past the last one there can be is
    // the last one.
    const uint32_t tag = frame <= 0                    ? 0u
                         : frame >= double(UINT32_MAX) ? UINT32_MAX
                                                       : uint32_t(frame);
    return std::max(framesReceived_, tag);
}

// The host takes no input for a frame kMaxInputBehindFrames before its own;
// half of them are kept for the way there and the clock's error.
uint32_t ClientSession::oldestFrameTaken(uint32_t now) const {
    if (!hostClockKnown_) return 0;
    const double oldest = hostFrameAt(now) - double(HostSession::kMaxInputBehindFrames) / 2;
    return oldest > 0 ? uint32_t(oldest) : 0u;
}

void ClientSession::update(uint32_t now) {
    // Frames are acknowledged while they are taken, the end's too.
    if (welcomed() && listening(outcome_, endKnown_) && framesArrived_) {
        if (ackHeld_)
            sendInputs(now);
        else
            ackHeld_ = true;
    }
    if (outcome_ != ClientOutcome::None) {
        // The frames up to a known end are waited for while the host is
        // heard; a host that falls silent first has ended the match without
        // them (it has gone, and its frames will not come).
        if (endKnown_ && !finished() && now - lastHeard_ > kSilenceLimitMs) {
            endKnown_ = false;
            outcome_ = ClientOutcome::HostEnded;
            wantsDisconnect_ = true;
        }
        return;
    }
    if (!welcomed()) {
        if (now - startTime_ >
            kConnectTimeoutMs + (link_ == ClientState::Greeting ? kSilenceLimitMs : 0))
            finish(ClientOutcome::NoMatch);
        return;
    }
    if (now - lastHeard_ > kSilenceLimitMs) {
        finish(ClientOutcome::HostEnded);
        return;
    }
    if (now - lastPing_ >= kPingIntervalMs && !pingDue_) {
        pingDue_ = true;
        pingDueAt_ = now;
    }
    if (pingDue_ && now - pingDueAt_ >= kPingRideMs) {
        pingDue_ = false;
        lastPing_ = now;
        send(Ping{now}, false);
    }
    // A client whose guesses have reached their bound waits for the host's
    // frames and makes no input meanwhile; the inputs it made before still
    // go out, on their own, rather than seconds late when the frames come.
    if (now - lastSendTime_ >= kOwedInputLimitMs) sendInputs(now);
}

void ClientSession::submitInput(const PlayerInput& input, uint32_t now) {
    submitInputFor(input, framesReceived_ + uint32_t(inputDelay_), now);
}

void ClientSession::submitInputFor(const PlayerInput& input, uint32_t frame, uint32_t now) {
    if (!welcomed() || outcome_ != ClientOutcome::None) return;
    frame = std::max(frame, oldestFrameTaken(now));
    // Key messages wait in the pending input until it is made; the buttons
    // are the newest.
    pending_.buttons = input.buttons;
    pending_.aiming = input.aiming;
    pending_.aimX = input.aimX;
    pending_.aimY = input.aimY;
    for (uint8_t i = 0; i < input.eventCount; ++i) pending_.addEvent(input.events[i]);
    // The host holds a slot's last input for every frame without a new one:
    // an input is made when it changes, tagged with its frame, and every
    // kKeepAliveFrames frames besides, so that the host can say how early
    // the inputs come.
    if (!sentAny_ || pending_ != lastSent_ || pending_.eventCount > 0 ||
        int64_t(frame) - int64_t(lastTag_) >= kKeepAliveFrames)
        makeInput(frame);
    sendInputs(now);
}

void ClientSession::makeInput(uint32_t frame) {
    sentAny_ = true;
    lastTag_ = std::max(lastTag_, frame);
    lastSent_ = pending_;
    recentInputs_.push_back(Unsent{InputAt{lastTag_, pending_}, 0});
    if (recentInputs_.size() > kInputRedundancy) recentInputs_.pop_front();
    ++nextSequence_;
    pending_ = PlayerInput{};
    pending_.buttons = lastSent_.buttons;
    pending_.aiming = lastSent_.aiming;
    pending_.aimX = lastSent_.aimX;
    pending_.aimY = lastSent_.aimY;
}

// One message acknowledges each batch of frames that arrived, with the
// newest inputs; a new input that finds no batch goes within
// kInputIntervalMs by itself. Each input travels in kInputRepeats messages
// (the repeats with the acknowledgements): a lost message is made good by the
// next.
void ClientSession::sendInputs(uint32_t now) {
    const bool withFrames = framesArrived_;
    // The inputs still owed a send are the newest ones; a new one has had none.
    size_t owed = 0;
    while (owed < recentInputs_.size() &&
           recentInputs_[recentInputs_.size() - 1 - owed].sends < kInputRepeats)
        ++owed;
    const bool fresh = owed > 0 && recentInputs_.back().sends == 0;
    if (!withFrames && (!fresh || now - lastSendTime_ < kInputIntervalMs)) return;
    framesArrived_ = false;
    ackHeld_ = false;
    lastSendTime_ = now;
    Input m;
    m.received = framesReceived_;
    if (pingDue_) {
        pingDue_ = false;
        lastPing_ = now;
        m.hasPing = true;
        m.pingTime = now;
    }
    m.sequence = nextSequence_ - uint32_t(owed);
    for (size_t i = recentInputs_.size() - owed; i < recentInputs_.size(); ++i) {
        ++recentInputs_[i].sends;
        m.inputs.push_back(recentInputs_[i].input);
    }
    send(m, false);
}

bool ClientSession::nextFrame(FrameEntry& out) {
    if (frames_.empty()) return false;
    if (!listening(outcome_, endKnown_)) return false;
    if (endKnown_ && framesSimulated_ >= endFrames_) return false;
    waitingBytes_ -= heldBytes(frames_.front());
    out = std::move(frames_.front());
    frames_.pop_front();
    ++framesSimulated_;
    return true;
}

void ClientSession::checkFrame(const FrameEntry& frame, uint32_t checksum) {
    if (!frame.hasChecksum || frame.checksum == checksum) return;
    if (outcome_ == ClientOutcome::OutOfSync) return;
    outOfSyncFrame_ = frame.frame;
    outcome_ = ClientOutcome::OutOfSync;
    send(OutOfSync{frame.frame});
    wantsDisconnect_ = true;
}

bool ClientSession::say(const std::string& text) {
    if (!welcomed() || outcome_ != ClientOutcome::None || !chatTextValid(text)) return false;
    send(Chat{0, text});
    return true;
}

std::vector<Chat> ClientSession::takeChats() {
    std::vector<Chat> out;
    out.swap(chats_);
    return out;
}

void ClientSession::leave() {
    if (outcome_ == ClientOutcome::None) outcome_ = ClientOutcome::Left;
    wantsDisconnect_ = true;
}

ClientState ClientSession::state() const {
    if (finished()) return ClientState::Ended;
    if (outcome_ != ClientOutcome::None) return ClientState::Ending;
    return link_;
}

bool ClientSession::finished() const {
    switch (outcome_) {
        case ClientOutcome::None: return false;
        case ClientOutcome::RoundOver:
        case ClientOutcome::HostEnded:
            // Ended by a message: the frames up to the end are still played.
            return !endKnown_ || framesSimulated_ >= endFrames_;
        default: return true;
    }
}

void ClientSession::finish(ClientOutcome outcome) {
    if (outcome_ == ClientOutcome::None) outcome_ = outcome;
    wantsDisconnect_ = true;
}

void ClientSession::send(const Message& m, bool reliable) {
    outbox_.push_back(Outgoing{kHostPeer, reliable, encode(m)});
}

std::string outcomeText(ClientOutcome outcome, const std::string& address, uint32_t frame) {
    char line[96];
    switch (outcome) {
        case ClientOutcome::OtherVersion: return "THE HOST RUNS ANOTHER VERSION";
        case ClientOutcome::Full: return "THE MATCH IS FULL";
        case ClientOutcome::NoMatch: return "NO MATCH AT " + address;
        case ClientOutcome::HostEnded: return "THE HOST ENDED THE MATCH";
        case ClientOutcome::TooLong: return "THE MATCH IS TOO LONG TO KEEP";
        case ClientOutcome::BrokeRules: return "THE HOST BROKE THE RULES OF THE MATCH";
        case ClientOutcome::Removed: return "THE HOST REMOVED YOU FROM THE MATCH";
        case ClientOutcome::OutOfSync:
            std::snprintf(line, sizeof line, "OUT OF SYNC WITH THE HOST AT FRAME %u",
                          unsigned(frame));
            return line;
        default: return "";
    }
}

}  // namespace net
