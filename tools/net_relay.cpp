// A UDP relay on 127.0.0.1 for tests of online matches over a bad link: every
// datagram between the clients and the host is held for a delay and a share
// of them is dropped. It talks only to 127.0.0.1 and stops by itself.
//
// Usage: net_relay LISTEN_PORT HOST_PORT [--delay MS] [--loss PERCENT]
//                  [--seconds S] [--seed N]
// Clients connect to LISTEN_PORT (0: any free port, which the READY line
// names); the host listens on HOST_PORT. Each client
// gets its own socket towards the host, so the host sees one address per
// client. Prints "RELAY READY" once listening, and at the end how many
// datagrams went each way and how many were dropped.
#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxDatagram = 4096;
constexpr size_t kMaxClients = 16;
constexpr uint32_t kMaxSeconds = 600;

struct Held {
    uint64_t due = 0;
    ENetSocket from;
    ENetAddress to;
    std::vector<uint8_t> bytes;
};

struct Client {
    ENetAddress address;  // the client's own address
    ENetSocket upstream;  // the relay's socket towards the host
};

uint64_t nowMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ENetSocket loopbackSocket(uint16_t port) {
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL) return s;
    ENetAddress a;
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = port;
    if (enet_socket_bind(s, &a) != 0) {
        enet_socket_destroy(s);
        return ENET_SOCKET_NULL;
    }
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    return s;
}

bool sameAddress(const ENetAddress& a, const ENetAddress& b) {
    return a.host == b.host && a.port == b.port;
}

bool parsePort(const char* text, uint16_t& port, long lowest) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < lowest || v > 65535) return false;
    port = uint16_t(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: net_relay LISTEN_PORT HOST_PORT [--delay MS] [--loss PERCENT] "
                     "[--seconds S] [--seed N]\n");
        return 2;
    }
    uint16_t listenPort = 0, hostPort = 0;
    if (!parsePort(argv[1], listenPort, 0) || !parsePort(argv[2], hostPort, 1)) {
        std::fprintf(stderr, "net_relay: LISTEN_PORT is 0..65535, HOST_PORT 1..65535\n");
        return 2;
    }
    uint32_t delayMs = 80, lossPercent = 5, seconds = 30, seed = 1;
    for (int i = 3; i + 1 < argc; i += 2) {
        const uint32_t v = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
        if (!std::strcmp(argv[i], "--delay"))
            delayMs = v;
        else if (!std::strcmp(argv[i], "--loss"))
            lossPercent = v;
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = v;
        else if (!std::strcmp(argv[i], "--seed"))
            seed = v;
    }
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    if (enet_initialize() != 0) return 1;

    ENetSocket front = loopbackSocket(listenPort);
    if (front == ENET_SOCKET_NULL) {
        std::fprintf(stderr, "net_relay: cannot listen on 127.0.0.1:%u\n", unsigned(listenPort));
        return 1;
    }
    ENetAddress bound;
    if (enet_socket_get_address(front, &bound) == 0) listenPort = bound.port;
    ENetAddress host;
    enet_address_set_host_ip(&host, "127.0.0.1");
    host.port = hostPort;

    std::vector<Client> clients;
    std::deque<Held> held;
    unsigned long toHost = 0, toClients = 0, dropped = 0;
    auto lose = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % 100 < lossPercent;
    };
    auto hold = [&](ENetSocket from, const ENetAddress& to, const uint8_t* bytes, size_t n) {
        if (lose()) {
            ++dropped;
            return;
        }
        held.push_back(Held{nowMs() + delayMs, from, to, std::vector<uint8_t>(bytes, bytes + n)});
    };

    std::printf("RELAY READY %u -> %u, %u ms, %u%%\n", unsigned(listenPort), unsigned(hostPort),
                unsigned(delayMs), unsigned(lossPercent));
    std::fflush(stdout);
    const uint64_t stop = nowMs() + uint64_t(seconds) * 1000;
    uint8_t buffer[kMaxDatagram];
    while (nowMs() < stop) {
        ENetSocketSet set;
        ENET_SOCKETSET_EMPTY(set);
        ENET_SOCKETSET_ADD(set, front);
        ENetSocket highest = front;
        for (const Client& c : clients) {
            ENET_SOCKETSET_ADD(set, c.upstream);
            if (c.upstream > highest) highest = c.upstream;
        }
        enet_socketset_select(highest, &set, nullptr, 2);

        ENetBuffer b;
        b.data = buffer;
        b.dataLength = sizeof buffer;
        ENetAddress from;
        int n;
        while ((n = enet_socket_receive(front, &from, &b, 1)) > 0) {
            Client* c = nullptr;
            for (Client& k : clients)
                if (sameAddress(k.address, from)) c = &k;
            if (!c && clients.size() < kMaxClients) {
                const ENetSocket up = loopbackSocket(0);
                if (up != ENET_SOCKET_NULL) {
                    clients.push_back(Client{from, up});
                    c = &clients.back();
                }
            }
            if (c) hold(c->upstream, host, buffer, size_t(n));
        }
        for (Client& c : clients)
            while ((n = enet_socket_receive(c.upstream, &from, &b, 1)) > 0)
                if (sameAddress(from, host)) hold(front, c.address, buffer, size_t(n));

        const uint64_t now = nowMs();
        while (!held.empty() && held.front().due <= now) {
            Held& h = held.front();
            ENetBuffer out;
            out.data = h.bytes.data();
            out.dataLength = h.bytes.size();
            enet_socket_send(h.from, &h.to, &out, 1);
            if (h.from == front)
                ++toClients;
            else
                ++toHost;
            held.pop_front();
        }
    }
    std::printf("RELAY DONE: %lu to the host, %lu to the clients, %lu dropped\n", toHost, toClients,
                dropped);
    for (Client& c : clients) enet_socket_destroy(c.upstream);
    enet_socket_destroy(front);
    enet_deinitialize();
    return 0;
}
