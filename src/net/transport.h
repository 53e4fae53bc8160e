// The transport under a session: packets to and from numbered peers. Two exist:
// ENet (net/enet_link.h) for real matches, and an in-process loopback
// (net/loopback.h) for tests. A transport is a table of plain functions over
// its own object, like the platform's backends.
//
// pumpHost and pumpClient are the one place where sessions meet a transport:
// events in, outboxes out, disconnects carried out.
#pragma once

#include <cstdint>
#include <vector>

#include "net/session_common.h"

namespace net {

class ClientSession;
class HostSession;

struct LinkEvent {
    enum class Kind { Connected, Received, Disconnected };
    Kind kind = Kind::Received;
    PeerId peer = 0;
    std::vector<uint8_t> bytes;
};

struct Transport {
    void* self = nullptr;
    // Next event without waiting; false when there is none.
    bool (*poll)(void* self, LinkEvent& out) = nullptr;
    void (*send)(void* self, const Outgoing& packet) = nullptr;
    // Ends the connection once what was sent to the peer has gone out.
    void (*disconnect)(void* self, PeerId peer) = nullptr;
    // Puts what was sent on the wire now rather than at the next poll; null
    // for a transport that delivers at once.
    void (*flush)(void* self) = nullptr;
};

// Feeds every waiting event to the session, sends its outbox (on the wire
// before the call returns, so that a packet made after the poll does not wait
// for the next one) and carries out its disconnects. At most `maxEvents`
// events a call, so that a flood cannot hold a frame.
void pumpHost(HostSession& host, const Transport& link, uint32_t now, int maxEvents = 512);
void pumpClient(ClientSession& client, const Transport& link, uint32_t now, int maxEvents = 4096);

}  // namespace net
