// One player of an online match with no window and no sound, its keys held
// and released by a script: a peer of tools/soak_online.sh.
//
// Usage: net_peer [--exec FILE] [--host MAPFILE[:PORT] | --connect ADDRESS[:PORT]]
//                 [--input SEED] [--keys SET] [--seconds S]
//
// The whole program on the headless backend, in the working folder's Data
// (each peer runs in a folder of its own, so that each records its own
// demos), with the clock following the wall clock. FILE runs as /exec runs it,
// then HOST or CONNECT as /host and /connect do; the console's log goes to
// standard output, so MATCH OVER and OUT OF SYNC lines show there. With
// --input the player's keys change every 150 to 900 ms, drawn from a
// generator seeded with SEED: running left or right or standing, with jumps,
// the jetpack and fire now and then, as a restless player would. --keys
// narrows the script to some of its keys (to find which of them a fault
// needs): R runs, J jumps, T thrusts the jetpack, F fires, A aims; the
// default is all of them, RJTFA. The peer
// ends once its online match is over and its link closed (exit code 0), at
// SIGINT or SIGTERM (0), or after S seconds (default 1200; exit code 3).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/application.h"
#include "app/game_commands.h"
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/online_match.h"
#include "console/console.h"
#include "platform/headless/headless.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/server/server_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kLongestWaitMs = 16;
constexpr uint32_t kShortestHoldMs = 150;
constexpr uint32_t kLongestHoldMs = 900;
constexpr long kMaxSeconds = 7200;
constexpr int kOverTimeExitCode = 3;

volatile std::sig_atomic_t g_signalled = 0;
void onSignal(int) { g_signalled = 1; }

// The keys of a restless player, drawn from a generator of its own so that
// the world's random generator is never touched.
class ScriptedKeys {
public:
    ScriptedKeys(uint32_t seed, const std::string& set) : seed_(seed), set_(set) {}

    // Every draw is made whichever keys are in the set, so that a narrowed
    // script holds its keys exactly when the whole one would.
    void update(uint32_t now) {
        if (int32_t(now - nextChange_) < 0) return;
        nextChange_ = now + kShortestHoldMs + next() % (kLongestHoldMs - kShortestHoldMs);
        const uint32_t run = next() % 5;  // mostly running, now and then standing
        set('R', platform::VK_LEFT, run == 0 || run == 1);
        set('R', platform::VK_RIGHT, run == 2 || run == 3);
        set('J', platform::VK_MENU, next() % 3 == 0);
        set('T', platform::VK_CONTROL, next() % 4 == 0);
        set('F', platform::VK_SPACE, next() % 3 == 0);
        set('A', platform::VK_UP, next() % 6 == 0);
        set('A', platform::VK_DOWN, next() % 8 == 0);
    }

private:
    uint32_t next() {
        seed_ = seed_ * 1103515245u + 12345u;
        return seed_ >> 16;
    }
    void set(char group, uint32_t vk, bool down) const {
        if (set_.find(group) == std::string::npos) return;
        if (down)
            headless::holdKey(vk);
        else
            headless::releaseKey(vk);
    }

    uint32_t seed_;
    std::string set_;
    uint32_t nextChange_ = 0;
};

struct PeerOptions {
    std::string execFile, host, connect;
    bool input = false;
    uint32_t inputSeed = 1;
    std::string keys = "RJTFA";
    long seconds = 1200;
};

bool readOptions(int argc, char** argv, PeerOptions& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const char* v = argv[i + 1];
        if (a == "--exec") {
            o.execFile = v;
        } else if (a == "--host") {
            o.host = v;
        } else if (a == "--connect") {
            o.connect = v;
        } else if (a == "--input") {
            o.input = true;
            o.inputSeed = uint32_t(std::strtoul(v, nullptr, 10));
        } else if (a == "--keys") {
            o.keys = v;
        } else if (a == "--seconds") {
            o.seconds = std::strtol(v, nullptr, 10);
            if (o.seconds <= 0 || o.seconds > kMaxSeconds) return false;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && (o.host.empty() || o.connect.empty());
}

uint32_t wallMs(Clock::time_point start) {
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv) {
    PeerOptions o;
    if (!readOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: net_peer [--exec FILE] [--host MAPFILE[:PORT] | --connect "
                     "ADDRESS[:PORT]] [--input SEED] [--keys SET] [--seconds S]\n");
        return 2;
    }
    enterGameFolder(argv[0]);
    if (!startHeadless(2, o.inputSeed)) return 1;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    Console* console = theApp().console();
    if (!console) return 1;
    if (!o.execFile.empty()) runScript(console, o.execFile);
    if (!o.host.empty()) console->execute(hostLine(o.host));
    if (!o.connect.empty()) console->execute("CONNECT " + o.connect);

    ScriptedKeys keys(o.inputSeed, o.keys);
    const Clock::time_point start = Clock::now();
    const uint32_t clockAtStart = headless::clock();
    bool wasOnline = false;
    int rc = kOverTimeExitCode;
    while (!g_quit) {
        const uint32_t now = wallMs(start);
        headless::setClock(clockAtStart + now);
        if (g_signalled) headless::queueQuit();
        if (o.input && theApp().game()) keys.update(now);
        runPass();
        net::OnlineMatch* match = theApp().online();
        wasOnline = wasOnline || match;
        if ((wasOnline && !match) || g_signalled) {
            rc = 0;
            break;
        }
        if (long(now / 1000) >= o.seconds) break;
        const uint32_t ms = match ? match->idleMs(kLongestWaitMs) : kLongestWaitMs;
        if (ms > 0 && match) {
            const int socket = match->link().socketHandle();
            server::waitForInput(&socket, 1, ms);
        } else if (ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }
    shutdownProgram();
    return rc;
}
