// The ENet transport: one ENet host, listening (the match's host) or with one
// outgoing connection (a client). Nothing listens unless `listen` was called,
// and closing the link (or destroying it) ends every connection and the port.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/transport.h"

// ENet's own names for its structures.
typedef struct _ENetHost ENetHost;  // NOLINT(bugprone-reserved-identifier)
typedef struct _ENetPeer ENetPeer;  // NOLINT(bugprone-reserved-identifier)

namespace net {

// Room for the 11 clients a match can hold, the connections that have not
// said hello yet (net/session_common.h) and those on their way out: peers
// beyond the clients still connect, so that they hear why they cannot join,
// and connections that never say hello cannot fill the table.
constexpr size_t kEnetPeerLimit = 64;
constexpr size_t kEnetChannels = 2;  // 0 reliable, 1 unreliable

// Brings ENet up once for the process; false when it cannot start.
bool startEnet();

// "ADDRESS[:PORT]" into its parts; false for an empty address or a port that
// is not 1..65535.
bool splitAddress(const std::string& text, std::string& address, uint16_t& port);

// A datagram on a listening link's port that is not ENet's own (its first
// bytes say so): `from` is the sender's IPv4 address in dotted form. True
// when the datagram was the handler's, which ENet then never sees; `reply`,
// when not empty, goes back to the sender from the link's port.
using RawDatagramHandler = bool (*)(void* context, const uint8_t* bytes, size_t size,
                                    const std::string& from, uint16_t fromPort,
                                    std::vector<uint8_t>& reply);

class EnetLink {
public:
    EnetLink() = default;
    ~EnetLink();
    EnetLink(const EnetLink&) = delete;
    EnetLink& operator=(const EnetLink&) = delete;

    // Listens on `port` of every interface, or of 127.0.0.1 only; port 0 takes
    // any free port, which `port()` then tells. On failure `error()` says why.
    bool listen(uint16_t port, bool loopbackOnly);
    // Starts connecting; the Connected or Disconnected event tells how it went.
    bool connect(const std::string& address, uint16_t port);
    void close();
    bool open() const { return host_ != nullptr; }
    // The port a listening link is bound to; 0 for a client or a closed link.
    uint16_t port() const;
    // The UDP socket's descriptor, for a caller that sleeps until it is
    // readable; -1 for a closed link.
    int socketHandle() const;
    // A listening link hands datagrams to `handler` first (null: none),
    // while it polls.
    void handleRawDatagrams(RawDatagramHandler handler, void* context);
    // Called by ENet for each datagram that arrives.
    bool interceptDatagram(const uint8_t* bytes, size_t size, uint32_t fromHost, uint16_t fromPort);
    // ENet's smoothed round trip to a connected peer, in ms; -1 for none.
    int roundTripMs(PeerId peer) const;
    const std::string& error() const { return error_; }

    bool poll(LinkEvent& out);
    void send(const Outgoing& packet);
    void disconnect(PeerId peer);
    // Sends what is queued now rather than at the next poll.
    void flush();

    uint64_t bytesSent() const;
    uint64_t bytesReceived() const;
    // UDP datagrams, for the IP and UDP headers the byte counts leave out.
    uint64_t datagramsSent() const;
    uint64_t datagramsReceived() const;

    Transport transport();

private:
    ENetPeer* find(PeerId peer) const;

    ENetHost* host_ = nullptr;
    PeerId nextPeer_ = 1;
    bool listening_ = false;
    uint16_t boundPort_ = 0;
    std::string error_;
    RawDatagramHandler rawHandler_ = nullptr;
    void* rawContext_ = nullptr;
};

}  // namespace net
