// Sends hostile traffic at a match's host on 127.0.0.1, for tests: random
// datagrams at its port (ENet must drop them), then a real ENet connection
// that sends random packets, oversized ones and well-formed messages a client
// may never send. Bounded in count and time; talks only to 127.0.0.1.
//
// Usage: net_garbage PORT [--datagrams N] [--packets N] [--seed S]
// Prints what it sent and whether the host cut the hostile peer off.
#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "net/protocol.h"

namespace {

constexpr int kMaxCount = 100000;
// Generous: a host on a busy machine (the tests run beside each other) may
// take seconds to get through the datagrams before it answers; each wait
// ends as soon as what it waits for comes.
constexpr uint32_t kConnectWaitMs = 20000;
constexpr uint32_t kAfterWaitMs = 10000;

uint32_t g_seed = 1;
uint8_t nextByte() {
    g_seed = g_seed * 1103515245u + 12345u;
    return uint8_t(g_seed >> 16);
}

std::vector<uint8_t> junk(size_t n) {
    std::vector<uint8_t> b(n);
    for (uint8_t& x : b) x = nextByte();
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: net_garbage PORT [--datagrams N] [--packets N] [--seed S]\n");
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10);
    if (port < 1 || port > 65535) return 2;
    int datagrams = 2000, packets = 300;
    for (int i = 2; i + 1 < argc; i += 2) {
        const int v = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--datagrams"))
            datagrams = v;
        else if (!std::strcmp(argv[i], "--packets"))
            packets = v;
        else if (!std::strcmp(argv[i], "--seed"))
            g_seed = uint32_t(v);
    }
    if (datagrams > kMaxCount) datagrams = kMaxCount;
    if (packets > kMaxCount) packets = kMaxCount;
    if (enet_initialize() != 0) return 1;

    ENetAddress host;
    enet_address_set_host_ip(&host, "127.0.0.1");
    host.port = uint16_t(port);

    // Raw datagrams: random bytes of random sizes at the host's port.
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress local;
    enet_address_set_host_ip(&local, "127.0.0.1");
    local.port = 0;
    enet_socket_bind(s, &local);
    for (int i = 0; i < datagrams; ++i) {
        std::vector<uint8_t> b = junk(size_t(nextByte()) * 4 + 1);
        ENetBuffer buf;
        buf.data = b.data();
        buf.dataLength = b.size();
        enet_socket_send(s, &host, &buf, 1);
        if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    enet_socket_destroy(s);
    std::printf("SENT %d DATAGRAMS\n", datagrams);

    // A connected peer that sends hostile packets.
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetPeer* peer = client ? enet_host_connect(client, &host, 2, 0) : nullptr;
    ENetEvent e;
    bool connected = false, cut = false;
    if (peer && enet_host_service(client, &e, kConnectWaitMs) > 0 &&
        e.type == ENET_EVENT_TYPE_CONNECT)
        connected = true;
    int sent = 0;
    for (int i = 0; connected && !cut && i < packets; ++i) {
        std::vector<uint8_t> b;
        switch (i % 4) {
            case 0: b = junk(size_t(nextByte()) + 1); break;
            case 1: b = junk(4096); break;
            case 2: b = net::encode(net::Frames{{net::FrameEntry{}}}); break;
            default: {
                b = net::encode(net::Input{0, {net::InputAt{0xFFFFFFFFu, PlayerInput{}}}});
                b[4] = nextByte();
            }
        }
        ENetPacket* p = enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peer, 0, p);
        ++sent;
        while (enet_host_service(client, &e, 0) > 0)
            if (e.type == ENET_EVENT_TYPE_DISCONNECT)
                cut = true;
            else if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        if (i % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAfterWaitMs);
    while (connected && !cut && std::chrono::steady_clock::now() < until)
        while (enet_host_service(client, &e, 10) > 0)
            if (e.type == ENET_EVENT_TYPE_DISCONNECT)
                cut = true;
            else if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
    std::printf("SENT %d PACKETS AS A PEER (%s), %s\n", sent,
                connected ? "connected" : "not connected",
                cut ? "CUT OFF BY THE HOST" : "NOT CUT OFF");
    if (client) enet_host_destroy(client);
    enet_deinitialize();
    return 0;
}
