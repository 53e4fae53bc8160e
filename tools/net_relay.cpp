// A UDP relay on 127.0.0.1 for tests of online matches over a bad link: every
// datagram between the clients and the host is held for a delay (give or
// take a jitter) and a share of them is dropped. It talks only to 127.0.0.1
// and stops by itself.
//
// Usage: net_relay LISTEN_PORT HOST_PORT [--delay MS] [--jitter MS] [--reorder]
//                  [--loss PERCENT] [--seconds S] [--seed N]
// Clients connect to LISTEN_PORT (0: any free port, which the READY line
// names); the host listens on HOST_PORT. Each client
// gets its own socket towards the host, so the host sees one address per
// client. Prints "RELAY READY" once listening.
//
// With --jitter each datagram is held for the delay plus a uniform share of
// -MS..+MS (never less than nothing). A datagram does not overtake an earlier
// one of its client and direction, as on one real path: it waits for it.
// --reorder lets each go at its own time instead.
//
// At the end (after --seconds, or at SIGTERM or SIGINT) it prints how many
// datagrams went each way and how many were dropped, then per client the
// datagrams and bytes of UDP payload each way, and their rates over the time
// from the client's first datagram to its last:
//   CLIENT 1 127.0.0.1:PORT: UP 812 PACKETS 40112 BYTES (81.2/S, 3.92 KB/S),
//   DOWN 790 PACKETS 51230 BYTES (79.0/S, 5.00 KB/S), 10.0 S
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxDatagram = 4096;
constexpr size_t kMaxClients = 16;
constexpr uint32_t kMaxSeconds = 1800;
constexpr uint32_t kMaxDelayMs = 10000;

struct Held {
    ENetAddress to;
    size_t client = 0;
    bool up = false;
    std::vector<uint8_t> bytes;
};

struct Flow {
    unsigned long packets = 0;
    unsigned long long bytes = 0;
    uint64_t lastDue = 0;  // when its newest held datagram goes
};

struct Client {
    ENetAddress address;  // the client's own address
    ENetSocket upstream;  // the relay's socket towards the host
    Flow up, down;
    uint64_t firstMs = 0, lastMs = 0;
};

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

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

void printFlow(const char* way, const Flow& f, double seconds) {
    std::printf("%s %lu PACKETS %llu BYTES (%.1f/S, %.2f KB/S)", way, f.packets, f.bytes,
                double(f.packets) / seconds, double(f.bytes) / 1024.0 / seconds);
}

void printClients(const std::vector<Client>& clients) {
    for (size_t i = 0; i < clients.size(); ++i) {
        const Client& c = clients[i];
        const double seconds = std::max(0.001, double(c.lastMs - c.firstMs) / 1000.0);
        char ip[64] = "?";
        enet_address_get_host_ip(&c.address, ip, sizeof ip);
        std::printf("CLIENT %zu %s:%u: ", i + 1, ip, unsigned(c.address.port));
        printFlow("UP", c.up, seconds);
        std::printf(", ");
        printFlow("DOWN", c.down, seconds);
        std::printf(", %.1f S\n", seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: net_relay LISTEN_PORT HOST_PORT [--delay MS] [--jitter MS] "
                     "[--reorder] [--loss PERCENT] [--seconds S] [--seed N]\n");
        return 2;
    }
    uint16_t listenPort = 0, hostPort = 0;
    if (!parsePort(argv[1], listenPort, 0) || !parsePort(argv[2], hostPort, 1)) {
        std::fprintf(stderr, "net_relay: LISTEN_PORT is 0..65535, HOST_PORT 1..65535\n");
        return 2;
    }
    uint32_t delayMs = 80, jitterMs = 0, lossPercent = 5, seconds = 30, seed = 1;
    bool reorder = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reorder")) {
            reorder = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "net_relay: %s needs a value\n", argv[i]);
            return 2;
        }
        const uint32_t v = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
        if (!std::strcmp(argv[i], "--delay")) {
            delayMs = v;
        } else if (!std::strcmp(argv[i], "--jitter")) {
            jitterMs = v;
        } else if (!std::strcmp(argv[i], "--loss")) {
            lossPercent = v;
        } else if (!std::strcmp(argv[i], "--seconds")) {
            seconds = v;
        } else if (!std::strcmp(argv[i], "--seed")) {
            seed = v;
        } else {
            std::fprintf(stderr, "net_relay: unknown option %s\n", argv[i]);
            return 2;
        }
        ++i;
    }
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    delayMs = std::min(delayMs, kMaxDelayMs);
    jitterMs = std::min(jitterMs, delayMs);
    if (enet_initialize() != 0) return 1;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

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
    // Held datagrams by the time they go; equal times keep their arrival order.
    std::multimap<uint64_t, Held> held;
    unsigned long toHost = 0, toClients = 0, dropped = 0;
    auto random = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    auto lose = [&] { return random() % 100 < lossPercent; };
    auto heldFor = [&] {
        if (jitterMs == 0) return uint64_t(delayMs);
        const uint32_t spread = 2 * jitterMs + 1;
        return uint64_t(delayMs - jitterMs + random() % spread);
    };
    auto hold = [&](size_t client, bool up, const ENetAddress& to, const uint8_t* bytes, size_t n) {
        if (lose()) {
            ++dropped;
            return;
        }
        Client& c = clients[client];
        Flow& flow = up ? c.up : c.down;
        uint64_t due = nowMs() + heldFor();
        if (!reorder) due = std::max(due, flow.lastDue);
        flow.lastDue = due;
        held.emplace(due, Held{to, client, up, std::vector<uint8_t>(bytes, bytes + n)});
    };

    std::printf("RELAY READY %u -> %u, %u ms, %u%%, JITTER %u ms%s\n", unsigned(listenPort),
                unsigned(hostPort), unsigned(delayMs), unsigned(lossPercent), unsigned(jitterMs),
                reorder ? ", REORDERED" : "");
    std::fflush(stdout);
    const uint64_t stop = nowMs() + uint64_t(seconds) * 1000;
    uint8_t buffer[kMaxDatagram];
    while (nowMs() < stop && !g_stop) {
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
            size_t c = clients.size();
            for (size_t k = 0; k < clients.size(); ++k)
                if (sameAddress(clients[k].address, from)) c = k;
            if (c == clients.size() && clients.size() < kMaxClients) {
                const ENetSocket up = loopbackSocket(0);
                if (up != ENET_SOCKET_NULL) clients.push_back(Client{from, up, {}, {}, 0, 0});
            }
            if (c < clients.size()) hold(c, true, host, buffer, size_t(n));
        }
        for (size_t k = 0; k < clients.size(); ++k)
            while ((n = enet_socket_receive(clients[k].upstream, &from, &b, 1)) > 0)
                if (sameAddress(from, host)) hold(k, false, clients[k].address, buffer, size_t(n));

        const uint64_t now = nowMs();
        while (!held.empty() && held.begin()->first <= now) {
            Held& h = held.begin()->second;
            Client& c = clients[h.client];
            ENetBuffer out;
            out.data = h.bytes.data();
            out.dataLength = h.bytes.size();
            enet_socket_send(h.up ? c.upstream : front, &h.to, &out, 1);
            Flow& flow = h.up ? c.up : c.down;
            ++flow.packets;
            flow.bytes += h.bytes.size();
            if (c.firstMs == 0) c.firstMs = now;
            c.lastMs = now;
            if (h.up)
                ++toHost;
            else
                ++toClients;
            held.erase(held.begin());
        }
    }
    std::printf("RELAY DONE: %lu to the host, %lu to the clients, %lu dropped\n", toHost, toClients,
                dropped);
    printClients(clients);
    for (Client& c : clients) enet_socket_destroy(c.upstream);
    enet_socket_destroy(front);
    enet_deinitialize();
    return 0;
}
