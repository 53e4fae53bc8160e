// Feeds arbitrary bytes to the packet decoder and to both sessions. The input
// is a series of packets, each a one-byte length and that many bytes. Every
// packet is decoded (an accepted one must encode back to the same bytes), then
// received by a host from a joined client and from a stranger, and by a
// client that has its welcome. After each packet the host decides a frame: it
// must hold the host's slot and every joined slot once, in order, whatever
// arrived, and the client must never hand out a frame out of order. From the
// fifth packet on the match has ended: the acknowledgements of its end are
// taken, and once every peer has the end, it stays so. No input, whatever
// frame it names, changes a frame the host decided; the client also tags
// inputs by the host's clock as its Pongs tell it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/client_session.h"
#include "net/host_session.h"
#include "net/protocol.h"

using namespace net;

namespace {

void checkFrame(const FrameEntry& f, const HostSession& host, uint32_t expected) {
    if (f.frame != expected) __builtin_trap();
    int previous = -1;
    int count = 0;
    for (const SlotInput& s : f.inputs) {
        if (int(s.slot) <= previous || s.slot >= kMaxHumans) __builtin_trap();
        if (s.input.eventCount > kMaxActions) __builtin_trap();
        previous = s.slot;
        ++count;
    }
    if (f.inputs.empty() || f.inputs[0].slot != 0) __builtin_trap();
    if (count > host.humans() + 1) __builtin_trap();
}

bool sameInputs(const FrameEntry& a, const FrameEntry& b) {
    if (a.inputs.size() != b.inputs.size()) return false;
    for (size_t i = 0; i < a.inputs.size(); ++i)
        if (a.inputs[i].slot != b.inputs[i].slot || a.inputs[i].input != b.inputs[i].input)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t now = 1000;
    MatchStart start;
    start.mapBytes = {1, 2, 3};
    start.humanSlots = 1;
    HostSession host(start, "HOST", now);
    host.peerConnected(1, now);
    host.peerConnected(2, now);
    const std::vector<uint8_t> hello = encode(Hello{"ANNA"});
    host.received(1, hello.data(), hello.size(), now);

    ClientSession client("BOB", now);
    client.connected(now);
    Welcome w;
    w.slot = 1;
    const std::vector<uint8_t> welcome = encode(w);
    client.received(welcome.data(), welcome.size(), now);

    uint32_t frames = 0;
    uint32_t clientFrames = 0;
    FrameEntry lastDecided;
    bool settled = false;
    size_t at = 0;
    while (at < size) {
        const size_t n = data[at++];
        const size_t take = n < size - at ? n : size - at;
        const uint8_t* packet = data + at;
        at += take;
        now += 16;

        const Decoded d = decode(packet, take);
        if (d.status == DecodeStatus::Ok) {
            const std::vector<uint8_t> again = encode(d.message);
            if (again.size() != take || !std::equal(again.begin(), again.end(), packet))
                __builtin_trap();
        }

        host.received(1, packet, take, now);
        host.received(2, packet, take, now);
        client.received(packet, take, now);

        // What the host decided stays decided, whatever frame an input names.
        if (host.frameCount() > 0 && !sameInputs(host.record().back(), lastDecided))
            __builtin_trap();
        const FrameEntry& f = host.decideFrame(16, PlayerInput{}, nullptr, now);
        lastDecided = f;
        checkFrame(f, host, frames++);
        if (frames == 4) host.endMatch(EndReason::HostEnded, frames);
        host.flush(now);
        if (settled && !host.endSettled()) __builtin_trap();
        settled = host.endSettled();
        host.outbox().clear();
        host.takeDisconnects();

        FrameEntry e;
        while (client.nextFrame(e))
            if (e.frame != clientFrames++) __builtin_trap();
        client.submitInput(PlayerInput{}, now);
        client.submitInputFor(PlayerInput{}, client.inputFrame(now), now);
        client.update(now);
        client.outbox().clear();
    }
    return 0;
}
