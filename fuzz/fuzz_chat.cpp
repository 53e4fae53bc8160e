// Chat lines of any bytes, sent to a host by a joined player and by one that
// never said hello, said by the host itself, and sent to a client as if from
// its host. The input is a series of lines: a control byte (its low bits the
// seconds that pass first, its top bit: the host says the line itself), a
// length and that many bytes, which go out as a Chat packet of exactly those
// bytes. Whatever arrives, every line the host relays or shows, and every
// line the client takes, is a chat line anyone could type, and the host
// takes no more from the player than its rate allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/client_session.h"
#include "net/host_session.h"
#include "net/protocol.h"

using namespace net;

namespace {

// The Chat packet with the text as given, unchecked: what a hostile peer
// sends. Slot 1.
std::vector<uint8_t> rawChat(const uint8_t* text, size_t n) {
    std::vector<uint8_t> b = {kMagic0, kMagic1, kProtocolVersion, uint8_t(MessageType::Chat)};
    const uint32_t payload = uint32_t(n + 2);
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(payload >> (8 * i)));
    b.push_back(1);
    b.push_back(uint8_t(n));
    b.insert(b.end(), text, text + n);
    return b;
}

void checkLine(const Chat& c) {
    if (!chatTextValid(c.text) || c.text.size() > kMaxChatLength) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t now = 1000;
    HostSession host(MatchStart{}, "HOST", now);
    host.peerConnected(1, now);
    host.peerConnected(2, now);
    const std::vector<uint8_t> hello = encode(Hello{"ANNA"});
    host.received(1, hello.data(), hello.size(), now);

    ClientSession client("BOB", now);
    client.connected(now);
    Welcome w;
    w.slot = 2;
    const std::vector<uint8_t> welcome = encode(w);
    client.received(welcome.data(), welcome.size(), now);

    uint32_t fromPlayer = 0;
    uint32_t seconds = 0;
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t control = data[at];
        const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t* text = data + at + 2;
        at += 2 + n;
        const uint32_t passing = control & 0x7;
        seconds += passing;
        now += passing * 1000;
        if (control & 0x80) {
            const std::string line(reinterpret_cast<const char*>(text), n);
            if (host.say(line) != chatTextValid(line)) __builtin_trap();
        } else {
            const std::vector<uint8_t> packet = rawChat(text, n);
            host.received(1, packet.data(), packet.size(), now);
            host.received(2, packet.data(), packet.size(), now);
            client.received(packet.data(), packet.size(), now);
        }
        for (const Chat& c : host.takeChats()) {
            checkLine(c);
            if (c.slot == 1)
                ++fromPlayer;
            else if (c.slot != 0)
                __builtin_trap();  // the stranger says nothing
        }
        for (const Outgoing& o : host.outbox()) {
            const Decoded d = decode(o.bytes.data(), o.bytes.size());
            if (d.status != DecodeStatus::Ok) __builtin_trap();
            if (const Chat* c = std::get_if<Chat>(&d.message)) checkLine(*c);
        }
        host.outbox().clear();
        host.takeDisconnects();
        for (const Chat& c : client.takeChats()) checkLine(c);
        // The burst, then a line a second.
        if (fromPlayer > uint32_t(HostSession::kChatBurst) + seconds) __builtin_trap();
    }
    return 0;
}
