/*
 * Joins a host and its clients in memory, with delay and loss, in place of a network. End 0 is the
 * host and each later end a client whose index is its peer id. Sends and disconnects enter one
 * shared queue in the hub, `advance` moves what is due into the receivers' inboxes, and
 * `loopbackPoll` empties those. Nothing arrives until `advance` is called.
 */
#include "net/loopback.h"

namespace net {

bool loopbackPoll(void* self, LinkEvent& out) {
    LoopbackEnd& end = *static_cast<LoopbackEnd*>(self);
    if (end.inbox_.empty()) return false;
    out = std::move(end.inbox_.front());
    end.inbox_.pop_front();
    if (out.kind == LinkEvent::Kind::Received) end.bytesReceived += out.bytes.size();
    return true;
}

void loopbackSend(void* self, const Outgoing& packet) {
    LoopbackEnd& end = *static_cast<LoopbackEnd*>(self);
    LoopbackHub& hub = *end.hub_;
    // `client` is the client's side of the pair in either direction, so one check covers both.
    // Client 2 sending gives `to` 0 and `client` 2; the host sending to 2 gives 2 and 2.
    const int to = end.index_ == 0 ? int(packet.peer) : 0;
    const int client = end.index_ == 0 ? to : end.index_;
    if (client <= 0 || client >= int(hub.ends_.size()) || !hub.alive_[size_t(client)] ||
        hub.closing_[size_t(client)])
        return;
    end.bytesSent += packet.bytes.size();
    // Lost packets are already in `bytesSent`. Reliable ones skip the draw and so leave the random
    // sequence alone.
    if (!packet.reliable && hub.lose()) return;
    LinkEvent e;
    e.kind = LinkEvent::Kind::Received;
    e.peer = end.index_ == 0 ? 0 : end.index_;
    e.bytes = packet.bytes;
    hub.post(to, std::move(e));
}

void loopbackDisconnect(void* self, PeerId peer) {
    LoopbackEnd& end = *static_cast<LoopbackEnd*>(self);
    LoopbackHub& hub = *end.hub_;
    const int client = end.index_ == 0 ? int(peer) : end.index_;
    if (client <= 0 || client >= int(hub.ends_.size()) || !hub.alive_[size_t(client)] ||
        hub.closing_[size_t(client)])
        return;
    // Both ends hear it after what was sent before it.
    hub.post(0, LinkEvent{LinkEvent::Kind::Disconnected, client, {}});
    hub.post(client, LinkEvent{LinkEvent::Kind::Disconnected, 0, {}});
    // Stops later sends and a second disconnect, so each end hears of it once.
    hub.closing_[size_t(client)] = true;
}

Transport LoopbackEnd::transport() {
    return Transport{this, loopbackPoll, loopbackSend, loopbackDisconnect};
}

LoopbackHub::LoopbackHub() {
    ends_.push_back(std::make_unique<LoopbackEnd>());
    ends_[0]->hub_ = this;
    alive_.push_back(true);
    closing_.push_back(false);
}

LoopbackEnd& LoopbackHub::connect() {
    const int index = int(ends_.size());
    // Held by pointer, so that the returned reference survives growth of `ends_`.
    ends_.push_back(std::make_unique<LoopbackEnd>());
    LoopbackEnd& end = *ends_.back();
    end.hub_ = this;
    end.index_ = index;
    alive_.push_back(true);
    closing_.push_back(false);
    post(0, LinkEvent{LinkEvent::Kind::Connected, index, {}});
    post(index, LinkEvent{LinkEvent::Kind::Connected, 0, {}});
    return end;
}

// Cuts a client off without any event, so the sessions can notice it only by the silence.
void LoopbackHub::sever(int client) {
    if (client > 0 && client < int(alive_.size())) alive_[size_t(client)] = false;
}

void LoopbackHub::post(int to, LinkEvent event) {
    inFlight_.push_back(InFlight{now_ + delayMs, to, std::move(event)});
}

bool LoopbackHub::lose() {
    seed = seed * 1103515245u + 12345u;
    // The draw is 0 to 99: a loss of 10 drops 0 to 9, 0 drops nothing and 100 everything.
    return int((seed >> 16) % 100) < lossPercent;
}

void LoopbackHub::advance(uint32_t now) {
    now_ = now;
    // Only the front is checked, so a packet never overtakes an earlier one, even if the delay was
    // shortened in between.
    while (!inFlight_.empty() && int32_t(now - inFlight_.front().due) >= 0) {
        InFlight f = std::move(inFlight_.front());
        inFlight_.pop_front();
        // Packets to or from a severed client vanish; a disconnect reaches
        // both ends after what was sent before it.
        const size_t client = size_t(f.to == 0 ? f.event.peer : f.to);
        if (alive_[client]) ends_[size_t(f.to)]->inbox_.push_back(std::move(f.event));
    }
}

}  // namespace net
