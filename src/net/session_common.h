// What the host's and the clients' session logic share: peers are numbers
// given by the transport, packets leave through an outbox the caller empties
// into its transport, and time is the millisecond clock the caller passes in.
// No session touches a socket: tests drive them with a loopback fake, the game
// with ENet (net/transport.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace net {

using PeerId = int32_t;

// Peers that say nothing for this long are gone.
constexpr uint32_t kSilenceLimitMs = 5000;
// A connection must say hello within this long to stay: until it has, it only
// takes room.
constexpr uint32_t kHelloLimitMs = 2000;
// Connections that have not said hello yet, at most; a newer one pushes the
// oldest out, so that those who never say hello cannot keep a player out.
constexpr size_t kMaxPendingPeers = 16;
// The End of a match is sent again this often until the peer acknowledges it.
constexpr uint32_t kEndResendMs = 200;
// How often a client measures the round trip.
constexpr uint32_t kPingIntervalMs = 250;
// A world checksum travels with every frame whose number is a multiple of this
// (about once a second at 60 frames per second).
constexpr uint32_t kChecksumEveryFrames = 60;

struct Outgoing {
    PeerId peer = 0;
    bool reliable = true;  // reliable packets arrive once and in order
    std::vector<uint8_t> bytes;
};

}  // namespace net
