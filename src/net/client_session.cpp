#include "net/client_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

}  // namespace

ClientSession::ClientSession(const std::string& name, uint32_t now)
    : name_(cleanName(name)), startTime_(now), lastHeard_(now) {}

void ClientSession::connected(uint32_t now) {
    connected_ = true;
    lastHeard_ = now;
    send(Hello{name_});
    // The round trip is known before the first input is sent.
    lastPing_ = now;
    send(Ping{now}, false);
}

void ClientSession::disconnected(uint32_t now) {
    if (outcome_ != ClientOutcome::None) return;
    // Refused before a welcome (nothing listens there, or the host is not
    // hosting): no match at that address.
    finish(welcomed_ ? ClientOutcome::HostEnded : ClientOutcome::NoMatch);
}

void ClientSession::received(const uint8_t* bytes, size_t size, uint32_t now) {
    if (outcome_ != ClientOutcome::None && outcome_ != ClientOutcome::RoundOver &&
        outcome_ != ClientOutcome::HostEnded)
        return;
    const Decoded d = decode(bytes, size);
    if (d.status == DecodeStatus::OtherVersion) {
        if (!welcomed_) finish(ClientOutcome::OtherVersion);
        return;
    }
    // The host is trusted no more than anyone: a broken packet is dropped.
    if (d.status != DecodeStatus::Ok) return;
    lastHeard_ = now;
    handle(d.message, now);
}

void ClientSession::handle(const Message& message, uint32_t now) {
    if (const Refuse* r = std::get_if<Refuse>(&message)) {
        if (welcomed_) return;
        finish(r->reason == RefuseReason::OtherVersion ? ClientOutcome::OtherVersion
               : r->reason == RefuseReason::Full       ? ClientOutcome::Full
                                                       : ClientOutcome::NoMatch);
        return;
    }
    if (const Welcome* w = std::get_if<Welcome>(&message)) {
        if (welcomed_) return;
        welcome_ = *w;
        welcomed_ = true;
        return;
    }
    if (const Frames* f = std::get_if<Frames>(&message)) {
        if (!welcomed_ || f->frames.front().frame != framesReceived_) return;
        if (endKnown_ && framesReceived_ + f->frames.size() > endFrames_) return;
        for (const FrameEntry& e : f->frames) {
            frameMs_ += kFrameMsGain * (float(std::max<uint32_t>(e.delta, 1)) - frameMs_);
            frames_.push_back(e);
        }
        framesReceived_ += uint32_t(f->frames.size());
        return;
    }
    if (const End* e = std::get_if<End>(&message)) {
        if (!welcomed_ || endKnown_ || e->frames < framesSimulated_) return;
        endKnown_ = true;
        endFrames_ = e->frames;
        if (outcome_ == ClientOutcome::None)
            outcome_ = e->reason == EndReason::RoundOver ? ClientOutcome::RoundOver
                                                         : ClientOutcome::HostEnded;
        return;
    }
    if (const Pong* p = std::get_if<Pong>(&message)) {
        const float sample = float(now - p->time);
        if (sample > 60000) return;
        if (!rttKnown_) {
            rttMs_ = sample;
            rttVarMs_ = sample / 2;
            rttKnown_ = true;
        } else {
            rttVarMs_ += kRttVarGain * (std::fabs(sample - rttMs_) - rttVarMs_);
            rttMs_ += kRttGain * (sample - rttMs_);
        }
        adaptDelay();
    }
}

// The input must reach the host before it decides the frame it is meant for:
// by then the host has gone on by about one round trip's worth of frames.
void ClientSession::adaptDelay() {
    const float budget = rttMs_ + 2 * rttVarMs_;
    const int frames = int(std::ceil(budget / std::max(frameMs_, 1.0f))) + kDelayMargin;
    inputDelay_ = std::clamp(frames, kMinInputDelay, kMaxInputDelay);
}

void ClientSession::update(uint32_t now) {
    if (outcome_ != ClientOutcome::None) return;
    if (!welcomed_) {
        if (now - startTime_ > kConnectTimeoutMs + (connected_ ? kSilenceLimitMs : 0))
            finish(ClientOutcome::NoMatch);
        return;
    }
    if (now - lastHeard_ > kSilenceLimitMs) {
        finish(ClientOutcome::HostEnded);
        return;
    }
    if (now - lastPing_ >= kPingIntervalMs) {
        lastPing_ = now;
        send(Ping{now}, false);
    }
}

void ClientSession::submitInput(const PlayerInput& input, uint32_t now) {
    if (!welcomed_ || outcome_ != ClientOutcome::None) return;
    // Key messages wait in the pending input until it goes out; the buttons
    // are the newest.
    pending_.buttons = input.buttons;
    pending_.aiming = input.aiming;
    pending_.aimX = input.aimX;
    pending_.aimY = input.aimY;
    for (uint8_t i = 0; i < input.eventCount; ++i) pending_.addEvent(input.events[i]);
    const uint32_t tag = std::max(lastTag_, framesReceived_ + uint32_t(inputDelay_));
    // At most one message per kInputIntervalMs, and none when neither the
    // frame nor the input changed: a client that runs more passes than the
    // host sends no more than the host can use.
    const bool news =
        !sentAny_ || tag != lastTag_ || pending_ != lastSent_ || pending_.eventCount > 0;
    if (!news || (sentAny_ && now - lastSendTime_ < kInputIntervalMs)) return;
    sentAny_ = true;
    lastSendTime_ = now;
    lastTag_ = tag;
    lastSent_ = pending_;
    recentInputs_.push_back(InputAt{tag, pending_});
    pending_ = PlayerInput{};
    pending_.buttons = lastSent_.buttons;
    pending_.aiming = lastSent_.aiming;
    pending_.aimX = lastSent_.aimX;
    pending_.aimY = lastSent_.aimY;
    if (recentInputs_.size() > kInputRedundancy) recentInputs_.pop_front();
    ++nextSequence_;
    Input m;
    m.sequence = nextSequence_ - uint32_t(recentInputs_.size());
    m.inputs.assign(recentInputs_.begin(), recentInputs_.end());
    send(m, false);
}

bool ClientSession::nextFrame(FrameEntry& out) {
    if (frames_.empty()) return false;
    if (outcome_ == ClientOutcome::OutOfSync || outcome_ == ClientOutcome::Left) return false;
    if (endKnown_ && framesSimulated_ >= endFrames_) return false;
    out = frames_.front();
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

void ClientSession::leave() {
    if (outcome_ == ClientOutcome::None) outcome_ = ClientOutcome::Left;
    wantsDisconnect_ = true;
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
        case ClientOutcome::OutOfSync:
            std::snprintf(line, sizeof line, "OUT OF SYNC WITH THE HOST AT FRAME %u",
                          unsigned(frame));
            return line;
        default: return "";
    }
}

}  // namespace net
