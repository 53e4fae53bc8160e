// Figures of online play, measured on this machine; talks only to 127.0.0.1.
//
// 1. Traffic: a host and 1 client (2 humans), then a host and 11 clients
//    (12 humans), over real ENet links on
//    127.0.0.1, one process, 60 frames a second of wall time for 10 s, every
//    client changing its keys every few frames and sending a key message now
//    and then. Per client: bytes a second each way as ENet counts them (its
//    own headers included) and with 28 bytes of IP and UDP header per
//    datagram, and packets a second each way; the input delay and round trip
//    the clients settled on. The host sends its frames together as the game
//    does and the clients tag their inputs as a predicting client does.
// 2. The host's frame: the whole program on the headless backend, the same
//    map (TWIN TOWERS, MAXCLIENTS 12) played 2000 frames of 16 ms after 60 s
//    of warm-up, once as a local match (Game::frame, bots) and once as an
//    online host with 11 loopback clients (the host's session, the frame
//    decided, stepped and drawn, checksums, the frames sent); the clients'
//    own work is not timed. Median and 99th percentile in milliseconds.
//
// Usage: build/measure_net [PORT]   (default 24760; PORT..PORT+0 is used)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/bot_match.h"
#include "app/console_settings.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/online_match.h"
#include "base/random.h"
#include "console/console.h"
#include "game/game.h"
#include "net/client_session.h"
#include "net/enet_link.h"
#include "net/host_session.h"
#include "net/loopback.h"
#include "platform/headless/headless.h"
#include "record/match_record.h"

using namespace net;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 11;
constexpr int kTrafficSeconds = 10;
constexpr auto kFrameInterval = std::chrono::microseconds(16667);
constexpr uint32_t kFrameMs = 16;
constexpr int kWarmUpFrames = 60000 / 16;
constexpr int kTimedFrames = 2000;
constexpr size_t kIpUdpHeaderBytes = 28;
const char* const kMap = "Data\\Maps\\TWIN TOWERS.MAP";

uint32_t g_seed = 7;
uint32_t nextRandom() {
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 16;
}

uint32_t wallMs() {
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count());
}

// A player's keys: new buttons every few frames, a weapon key now and then.
PlayerInput playerKeys(int frame, int who) {
    PlayerInput in;
    in.buttons =
        uint8_t(((frame / (3 + who % 5)) * 2654435761u + uint32_t(who) * 40503u) >> 24) & 0x7F;
    if ((frame + who) % 97 == 0) in.addEvent(uint8_t(kEventWeapon1 + (frame % 6)));
    return in;
}

void measureTraffic(uint16_t port, int kClients) {
    EnetLink hostLink;
    if (!hostLink.listen(port, true)) {
        std::printf("traffic: %s\n", hostLink.error().c_str());
        return;
    }
    MatchStart start;
    start.mapBytes.assign(2000, 1);  // a map-sized welcome
    start.humanSlots = 1;
    HostSession host(start, "HOST", wallMs());
    host.setFrameInterval(kFrameSendIntervalMs);  // as the game's host sends
    std::vector<std::unique_ptr<EnetLink>> links;
    std::vector<std::unique_ptr<ClientSession>> clients;
    for (int i = 0; i < kClients; ++i) {
        links.push_back(std::make_unique<EnetLink>());
        links.back()->connect("127.0.0.1", port);
        clients.push_back(std::make_unique<ClientSession>("P" + std::to_string(i), wallMs()));
    }
    const Transport h = hostLink.transport();
    // Everyone joins first; the traffic is counted from the first played frame.
    for (int i = 0; i < 200; ++i) {
        pumpHost(host, h, wallMs());
        for (int c = 0; c < kClients; ++c) pumpClient(*clients[c], links[c]->transport(), wallMs());
        if (host.humans() == kClients + 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<uint64_t> sent0(kClients), received0(kClients), datagrams0(kClients),
        datagramsIn0(kClients);
    for (int c = 0; c < kClients; ++c) {
        sent0[c] = links[c]->bytesSent();
        received0[c] = links[c]->bytesReceived();
        datagrams0[c] = links[c]->datagramsSent();
        datagramsIn0[c] = links[c]->datagramsReceived();
    }
    const int frames = kTrafficSeconds * 60;
    Clock::time_point next = Clock::now();
    for (int f = 0; f < frames; ++f) {
        const uint32_t now = wallMs();
        pumpHost(host, h, now);
        host.decideFrame(kFrameMs, playerKeys(f, 0), nullptr, now);
        if (f % kChecksumEveryFrames == 0) host.setChecksum(host.frameCount() - 1, nextRandom());
        host.flush(now);
        pumpHost(host, h, now);
        for (int c = 0; c < kClients; ++c) {
            const Transport t = links[c]->transport();
            pumpClient(*clients[c], t, now);
            // Tagged as a predicting client tags them: for the host's frame
            // now and the lead.
            clients[c]->submitInputFor(playerKeys(f, c + 1), clients[c]->inputFrame(now), now);
            FrameEntry e;
            while (clients[c]->nextFrame(e)) {}
            pumpClient(*clients[c], t, now);
        }
        next += kFrameInterval;
        std::this_thread::sleep_until(next);
    }
    double up = 0, down = 0, upWire = 0, downWire = 0, packetsUp = 0, packetsDown = 0;
    int delayMin = 99, delayMax = 0;
    uint32_t rttMax = 0;
    for (int c = 0; c < kClients; ++c) {
        const double s = kTrafficSeconds;
        const double u = double(links[c]->bytesSent() - sent0[c]);
        const double d = double(links[c]->bytesReceived() - received0[c]);
        up += u / s;
        down += d / s;
        upWire += (u + double(links[c]->datagramsSent() - datagrams0[c]) * kIpUdpHeaderBytes) / s;
        downWire +=
            (d + double(links[c]->datagramsReceived() - datagramsIn0[c]) * kIpUdpHeaderBytes) / s;
        packetsUp += double(links[c]->datagramsSent() - datagrams0[c]) / s;
        packetsDown += double(links[c]->datagramsReceived() - datagramsIn0[c]) / s;
        delayMin = std::min(delayMin, clients[c]->inputDelay());
        delayMax = std::max(delayMax, clients[c]->inputDelay());
        rttMax = std::max(rttMax, clients[c]->roundTripMs());
    }
    std::printf("traffic, %d humans, 60 frames/s, %d s, per client (mean of %d):\n", kClients + 1,
                kTrafficSeconds, kClients);
    std::printf("  client to host: %.0f B/s (ENet), %.0f B/s with IP+UDP headers\n", up / kClients,
                upWire / kClients);
    std::printf("  host to client: %.0f B/s (ENet), %.0f B/s with IP+UDP headers\n",
                down / kClients, downWire / kClients);
    std::printf(
        "  client to host: %.1f packets/s, %.2f KB/s; host to client: %.1f packets/s, "
        "%.2f KB/s (ENet)\n",
        packetsUp / kClients, up / kClients / 1024, packetsDown / kClients, down / kClients / 1024);
    std::printf("  host sends in all: %.0f B/s (ENet)\n", down);
    std::printf("  input delay on 127.0.0.1: %d..%d frames, round trip up to %u ms\n", delayMin,
                delayMax, rttMax);
    uint32_t late = 0, received = 0;
    for (const HostSession::InputTiming& t : host.inputTimings()) {
        late += t.late;
        received += t.received;
    }
    std::printf("  inputs in time: %u of %u\n", received - late, received);
}

struct Timing {
    double median = 0, p99 = 0;
};

Timing summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    Timing t;
    t.median = ms[ms.size() / 2];
    t.p99 = ms[ms.size() * 99 / 100];
    return t;
}

bool startQuietly() {
    resetToHeadless();
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    const bool ok = startHeadless(0, 2026);
    std::fflush(stdout);
    if (saved >= 0) dup2(saved, STDOUT_FILENO);
    if (devNull >= 0) close(devNull);
    return ok;
}

Timing localMatch() {
    startQuietly();
    theApp().loadMap(kMap, false);
    theApp().console()->execute("SET MAXCLIENTS 12");
    theApp().console()->execute("SET FRAGLIMIT 999");
    std::vector<double> ms;
    for (int i = 0; i < kWarmUpFrames + kTimedFrames && theApp().game(); ++i) {
        headless::advanceClock(kFrameMs);
        const auto t0 = Clock::now();
        runPass();
        if (i >= kWarmUpFrames)
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    shutdownProgram();
    return summarise(ms);
}

Timing onlineHost() {
    startQuietly();
    Application& app = theApp();
    // The start as HOST makes it: the map's settings, then 12 soldiers.
    app.loadMap(kMap, false);
    app.console()->execute("SET MAXCLIENTS 12");
    app.console()->execute("SET FRAGLIMIT 999");
    MatchStart start = recordingOf(*app.game()).start;
    start.settings = consoleSettings();
    start.randomState = randomState();
    start.humanSlots = 1;
    app.endGame();
    std::string why;
    Game* game = newMatchFromStart(start, why);
    app.adoptGame(game);

    LoopbackHub hub;
    HostSession host(start, "HOST", headless::clock());
    std::vector<LoopbackEnd*> ends;
    std::vector<std::unique_ptr<ClientSession>> clients;
    for (int c = 0; c < kClients; ++c) {
        ends.push_back(&hub.connect());
        clients.push_back(
            std::make_unique<ClientSession>("P" + std::to_string(c), headless::clock()));
    }
    const Transport h = hub.host().transport();
    std::vector<double> ms, sessionMs;
    for (int i = 0; i < kWarmUpFrames + kTimedFrames; ++i) {
        headless::advanceClock(kFrameMs);
        const uint32_t now = headless::clock();
        hub.advance(now);
        const auto t0 = Clock::now();
        pumpHost(host, h, now);
        const FrameEntry f = host.decideFrame(kFrameMs, playerKeys(i, 0), nullptr, now);
        const FrameRecord record = recordOf(f);
        const auto t1 = Clock::now();
        app.releaseGame();
        game->stepFrame(record, true);
        app.adoptGame(game);
        if (f.frame % kChecksumEveryFrames == 0) host.setChecksum(f.frame, game->checksum());
        const auto t2 = Clock::now();
        host.flush(now);
        pumpHost(host, h, now);
        const auto t3 = Clock::now();
        if (i >= kWarmUpFrames) {
            ms.push_back(std::chrono::duration<double, std::milli>(t3 - t0).count());
            sessionMs.push_back(
                std::chrono::duration<double, std::milli>((t1 - t0) + (t3 - t2)).count());
        }
        for (int c = 0; c < kClients; ++c) {
            const Transport t = ends[c]->transport();
            pumpClient(*clients[c], t, now);
            clients[c]->submitInput(playerKeys(i, c + 1), now);
            FrameEntry e;
            while (clients[c]->nextFrame(e)) {}
            pumpClient(*clients[c], t, now);
        }
    }
    const Timing session = summarise(sessionMs);
    std::printf(
        "online host: %zu soldiers, %d humans at the end; the session's own part (inputs in,\n"
        "  frame decided, frames out): median %.3f ms, p99 %.3f ms\n",
        game->soldiers.size(), host.humans(), session.median, session.p99);
    shutdownProgram();
    return summarise(ms);
}

}  // namespace

int main(int argc, char** argv) {
    const long port = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 24760;
    if (port < 1 || port > 65535) return 2;
    measureTraffic(uint16_t(port), 1);
    measureTraffic(uint16_t(port), kClients);
    const Timing local = localMatch();
    const Timing online = onlineHost();
    std::printf("host frame, TWIN TOWERS, 12 soldiers, 2000 frames after 60 s:\n");
    std::printf("  local match:             median %.3f ms, p99 %.3f ms\n", local.median,
                local.p99);
    std::printf("  online host, 11 clients: median %.3f ms, p99 %.3f ms\n", online.median,
                online.p99);
    return 0;
}
