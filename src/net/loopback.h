// An in-process transport for tests and measurements: a host end and client
// ends joined by queues, with an optional delay per packet and a loss rate for
// unreliable packets (reliable ones arrive, as over ENet, only later). Time is
// the clock the caller passes to `advance`.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "net/transport.h"

namespace net {

class LoopbackHub;

// One end: the host's (peers are the clients, numbered from 1) or a
// client's (its one peer, the host, is 0).
class LoopbackEnd {
public:
    Transport transport();
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;

private:
    friend class LoopbackHub;
    friend bool loopbackPoll(void*, LinkEvent&);
    friend void loopbackSend(void*, const Outgoing&);
    friend void loopbackDisconnect(void*, PeerId);
    LoopbackHub* hub_ = nullptr;
    int index_ = 0;  // 0 the host, 1.. the clients
    std::deque<LinkEvent> inbox_;
};

class LoopbackHub {
public:
    LoopbackHub();
    LoopbackEnd& host() { return *ends_[0]; }
    // A new client end; it and the host hear Connected at the next advance.
    LoopbackEnd& connect();
    // Cuts a client off at once, as a killed process would be: nobody is told.
    void sever(int client);
    // Moves the packets whose delay has passed into their inboxes.
    void advance(uint32_t now);

    uint32_t delayMs = 0;
    int lossPercent = 0;  // unreliable packets only
    uint32_t seed = 1;

private:
    friend bool loopbackPoll(void*, LinkEvent&);
    friend void loopbackSend(void*, const Outgoing&);
    friend void loopbackDisconnect(void*, PeerId);
    struct InFlight {
        uint32_t due = 0;
        int to = 0;
        LinkEvent event;
    };
    void post(int to, LinkEvent event);
    bool lose();

    std::vector<std::unique_ptr<LoopbackEnd>> ends_;
    std::vector<bool> alive_;    // false: severed
    std::vector<bool> closing_;  // a disconnect is on its way
    std::deque<InFlight> inFlight_;
    uint32_t now_ = 0;
};

}  // namespace net
