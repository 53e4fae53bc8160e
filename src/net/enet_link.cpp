#include "net/enet_link.h"

#include <enet/enet.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "net/protocol.h"
#include "net/session_common.h"

namespace net {

namespace {

constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kUnreliableChannel = 1;
// ENet gives a peer up when a reliable packet to it has gone unacknowledged
// for this long. Its resends back off, each waiting twice as long as the one
// before, so a lossy link that is very much alive (its unreliable packets
// still arriving) can hold a packet for seconds: at 80 ms each way, five
// losses in a row of one packet or of its acknowledgement hold it 6 to 9 s.
// A peer that is gone falls silent, and the sessions' 5 s silence limit
// (net/session_common.h) tells that first; ENet's own limit is for a link
// that only ever loses its reliable packets.
constexpr uint32_t kEnetTimeoutMinimumMs = 30000;
constexpr uint32_t kEnetTimeoutMaximumMs = 30000;

bool g_enetStarted = false;

// ENet's intercept callback is given the host alone: the listening links,
// by their hosts.
std::vector<std::pair<const ENetHost*, EnetLink*>> g_listeningLinks;

int ENET_CALLBACK interceptRaw(ENetHost* host, ENetEvent*) {
    for (const auto& [h, link] : g_listeningLinks)
        if (h == host)
            return link->interceptDatagram(host->receivedData, host->receivedDataLength,
                                           host->receivedAddress.host, host->receivedAddress.port)
                       ? 1
                       : 0;
    return 0;
}

PeerId idOf(const ENetPeer* peer) { return PeerId(reinterpret_cast<intptr_t>(peer->data)); }

bool pollLink(void* self, LinkEvent& out) { return static_cast<EnetLink*>(self)->poll(out); }
void sendLink(void* self, const Outgoing& packet) { static_cast<EnetLink*>(self)->send(packet); }
void disconnectLink(void* self, PeerId peer) { static_cast<EnetLink*>(self)->disconnect(peer); }
void flushLink(void* self) { static_cast<EnetLink*>(self)->flush(); }

static_assert(kEnetPeerLimit >= (kMaxHumans - 1) + kMaxPendingPeers + 16,
              "every client, every connection without a hello and some on their way out");

// A match's packets are unreliable and carry their own repeats. ENet's
// throttle would drop a share of them before they leave whenever a round
// trip grew, and with no reliable packet left to measure one it would never
// let go: it stays open.
void keepThrottleOpen(ENetPeer* peer) {
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
    peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
}

// No packet of ours is larger, in either direction; ENet would otherwise put
// together a packet of up to 32 MB from a peer's fragments.
void limitPackets(ENetHost* host) { host->maximumPacketSize = kMaxPacketBytes; }

}  // namespace

// A failed start leaves the flag unset, so the next call tries again; the shutdown is registered
// once, after the first success.
bool startEnet() {
    if (g_enetStarted) return true;
    if (enet_initialize() != 0) return false;
    std::atexit(enet_deinitialize);
    g_enetStarted = true;
    return true;
}

// Splits at the last colon; without one the whole text is the address. "HOST:7000" gives "HOST"
// and 7000, while "HOST:", "HOST:0" and ":7000" fail. The outputs are written before the checks,
// so ignore them on false.
bool splitAddress(const std::string& text, std::string& address, uint16_t& port) {
    port = kDefaultPort;
    const size_t colon = text.rfind(':');
    address = text.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5) return false;
        long value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return false;
        port = uint16_t(value);
    }
    return !address.empty();
}

EnetLink::~EnetLink() { close(); }

bool EnetLink::listen(uint16_t port, bool loopbackOnly) {
    close();
    if (!startEnet()) {
        error_ = "THE NETWORK CANNOT START";
        return false;
    }
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (loopbackOnly) enet_address_set_host_ip(&address, "127.0.0.1");
    host_ = enet_host_create(&address, kEnetPeerLimit, kEnetChannels, 0, 0);
    if (!host_) {
        error_ = "PORT " + std::to_string(port) + " IS IN USE";
        return false;
    }
    limitPackets(host_);
    // Port 0 lets the system choose a free port; the socket says which.
    ENetAddress bound;
    boundPort_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : port;
    listening_ = true;
    g_listeningLinks.emplace_back(host_, this);
    host_->intercept = interceptRaw;
    return true;
}

void EnetLink::handleRawDatagrams(RawDatagramHandler handler, void* context) {
    rawHandler_ = handler;
    rawContext_ = context;
}

bool EnetLink::interceptDatagram(const uint8_t* bytes, size_t size, uint32_t fromHost,
                                 uint16_t fromPort) {
    if (!rawHandler_ || !host_) return false;
    char dotted[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = fromHost;  // ENet keeps it in network order, as inet_ntop takes it
    if (!inet_ntop(AF_INET, &a, dotted, sizeof dotted)) return false;
    std::vector<uint8_t> reply;
    if (!rawHandler_(rawContext_, bytes, size, dotted, fromPort, reply)) return false;
    if (!reply.empty()) {
        ENetAddress to;
        to.host = fromHost;
        to.port = fromPort;
        ENetBuffer buffer;
        buffer.data = reply.data();
        buffer.dataLength = reply.size();
        enet_socket_send(host_->socket, &to, &buffer, 1);
    }
    return true;
}

bool EnetLink::connect(const std::string& text, uint16_t port) {
    close();
    if (!startEnet()) {
        error_ = "THE NETWORK CANNOT START";
        return false;
    }
    ENetAddress address;
    if (enet_address_set_host(&address, text.c_str()) != 0) {
        error_ = "UNKNOWN ADDRESS " + text;
        return false;
    }
    address.port = port;
    host_ = enet_host_create(nullptr, 1, kEnetChannels, 0, 0);
    if (!host_) {
        error_ = "THE NETWORK CANNOT START";
        return false;
    }
    limitPackets(host_);
    ENetPeer* peer = enet_host_connect(host_, &address, kEnetChannels, 0);
    if (!peer) {
        close();
        error_ = "THE NETWORK CANNOT START";
        return false;
    }
    // The only peer of a client is its host, number 0.
    // ENet keeps a pointer of user data per peer: it holds the number.
    peer->data = reinterpret_cast<void*>(intptr_t(0));  // NOLINT(performance-no-int-to-ptr)
    enet_peer_timeout(peer, 0, kEnetTimeoutMinimumMs, kEnetTimeoutMaximumMs);
    return true;
}

void EnetLink::close() {
    if (!host_) return;
    g_listeningLinks.erase(std::remove_if(g_listeningLinks.begin(), g_listeningLinks.end(),
                                          [this](const std::pair<const ENetHost*, EnetLink*>& l) {
                                              return l.second == this;
                                          }),
                           g_listeningLinks.end());
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (peer->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(peer, 0);
    }
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
    listening_ = false;
    boundPort_ = 0;
}

int EnetLink::roundTripMs(PeerId id) const {
    const ENetPeer* peer = find(id);
    return peer ? int(peer->roundTripTime) : -1;
}

int EnetLink::socketHandle() const { return host_ ? int(host_->socket) : -1; }

uint16_t EnetLink::port() const { return host_ ? boundPort_ : 0; }

bool EnetLink::poll(LinkEvent& out) {
    if (!host_) return false;
    ENetEvent event;
    while (enet_host_service(host_, &event, 0) > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                // A listening host numbers its peers; a client's one peer is 0.
                if (listening_ && event.peer->data == nullptr) {
                    // The peer's number in its user data, as in connect.
                    // NOLINTNEXTLINE(performance-no-int-to-ptr)
                    event.peer->data = reinterpret_cast<void*>(intptr_t(nextPeer_++));
                    enet_peer_timeout(event.peer, 0, kEnetTimeoutMinimumMs, kEnetTimeoutMaximumMs);
                }
                keepThrottleOpen(event.peer);
                out.kind = LinkEvent::Kind::Connected;
                out.peer = idOf(event.peer);
                out.bytes.clear();
                return true;
            case ENET_EVENT_TYPE_RECEIVE:
                out.kind = LinkEvent::Kind::Received;
                out.peer = idOf(event.peer);
                out.bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
                return true;
            case ENET_EVENT_TYPE_DISCONNECT:
                out.kind = LinkEvent::Kind::Disconnected;
                out.peer = idOf(event.peer);
                out.bytes.clear();
                event.peer->data = nullptr;
                return true;
            default: break;
        }
    }
    return false;
}

// Finds connected peers only. One that is already being disconnected counts as absent, so a `send`
// to it is dropped and a second `disconnect` does nothing.
ENetPeer* EnetLink::find(PeerId id) const {
    if (!host_) return nullptr;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (peer->state == ENET_PEER_STATE_CONNECTED && idOf(peer) == id) return peer;
    }
    return nullptr;
}

void EnetLink::send(const Outgoing& packet) {
    ENetPeer* peer = find(packet.peer);
    if (!peer) return;
    ENetPacket* p = enet_packet_create(packet.bytes.data(), packet.bytes.size(),
                                       packet.reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!p) return;
    // A successful send hands the packet over to ENet; after a failure it is still ours to
    // destroy.
    if (enet_peer_send(peer, packet.reliable ? kReliableChannel : kUnreliableChannel, p) != 0)
        enet_packet_destroy(p);
}

void EnetLink::disconnect(PeerId id) {
    // Packets queued before this call, such as a refusal, still go out before the connection ends.
    if (ENetPeer* peer = find(id)) enet_peer_disconnect_later(peer, 0);
}

void EnetLink::flush() {
    if (host_) enet_host_flush(host_);
}

uint64_t EnetLink::bytesSent() const { return host_ ? host_->totalSentData : 0; }
uint64_t EnetLink::bytesReceived() const { return host_ ? host_->totalReceivedData : 0; }
uint64_t EnetLink::datagramsSent() const { return host_ ? host_->totalSentPackets : 0; }
uint64_t EnetLink::datagramsReceived() const { return host_ ? host_->totalReceivedPackets : 0; }

Transport EnetLink::transport() {
    return Transport{this, pollLink, sendLink, disconnectLink, flushLink};
}

}  // namespace net
