// A client's session fed by a hostile host. After its welcome, the input is a
// series of operations, each an operation byte and its arguments: frames
// (their first number near the frames received, a count, whether they carry
// every slot's join and input), an End (near the frames received, or any
// number), a packet of raw bytes, or time passing. Whatever arrives, the
// client hands out each frame once and in order, never more than a match
// may hold, keeps what waits within its bound, answers only an End it has
// every frame for, acknowledges exactly the frames it has, and once it leaves
// takes nothing more. Frames may carry a Pong: the round trip it gives never
// exceeds the minute past which a sample is not taken.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/client_session.h"
#include "net/protocol.h"

using namespace net;

namespace {

struct Bytes {
    const uint8_t* at;
    size_t left;
    uint8_t u8() {
        if (left == 0) return 0;
        --left;
        return *at++;
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
        return v;
    }
};

std::vector<uint8_t> frames(uint32_t first, uint32_t count, bool heavy, bool withPong,
                            uint32_t pongTime) {
    Frames m;
    m.hasPong = withPong;
    m.pong = Pong{pongTime, first, int16_t(pongTime), uint16_t(pongTime >> 16)};
    for (uint32_t i = 0; i < count; ++i) {
        FrameEntry f;
        f.frame = first + i;
        f.delta = 16;
        f.hasChecksum = (i % 3) == 0;
        if (heavy)
            for (uint8_t s = 0; s < kMaxHumans; ++s) {
                f.events.push_back({SlotEventKind::Join, s, "ABCDEFGHIJKLMNO"});
                PlayerInput in;
                in.buttons = uint8_t(i);
                in.addEvent(kEventDropJetpack);
                f.inputs.push_back({s, in});
            }
        m.frames.push_back(f);
    }
    return encode(m);
}

bool answersEnd(ClientSession& client) {
    bool any = false;
    for (const Outgoing& o : client.outbox()) {
        const Decoded d = decode(o.bytes.data(), o.bytes.size());
        if (d.status != DecodeStatus::Ok) __builtin_trap();
        // An acknowledgement names only frames there are.
        if (const Input* input = std::get_if<Input>(&d.message))
            if (input->received != client.framesReceived()) __builtin_trap();
        if (const EndAck* ack = std::get_if<EndAck>(&d.message)) {
            if (ack->frames > client.framesReceived() || ack->frames != client.endFrames())
                __builtin_trap();
            any = true;
        }
    }
    client.outbox().clear();
    return any;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t now = 1000;
    ClientSession client("ANNA", now);
    client.connected(now);
    Welcome w;
    w.slot = 1;
    const std::vector<uint8_t> welcome = encode(w);
    client.received(welcome.data(), welcome.size(), now);
    client.outbox().clear();

    Bytes in{data, size};
    uint32_t simulated = 0;
    bool left = false;
    while (in.left > 0) {
        const uint8_t op = in.u8();
        std::vector<uint8_t> packet;
        switch (op % 5) {
            case 0:
            case 1: {
                const int8_t offset = int8_t(in.u8());
                const uint32_t count = 1 + in.u8() % kMaxFramesPerMessage;
                const bool withPong = op & 0x40;
                packet = frames(client.framesReceived() + uint32_t(int32_t(offset)), count,
                                op & 0x80, withPong, withPong ? now - in.u32() : 0);
                break;
            }
            case 2: {
                const uint8_t how = in.u8();
                const uint32_t at =
                    how & 1 ? in.u32() : client.framesReceived() + uint32_t(int8_t(in.u8()));
                packet = encode(End{how & 2 ? EndReason::RoundOver : EndReason::HostEnded, at});
                break;
            }
            case 3: {
                const size_t n = in.u8();
                for (size_t i = 0; i < n && in.left > 0; ++i) packet.push_back(in.u8());
                break;
            }
            default: now += 16u * in.u8(); break;
        }
        const uint32_t receivedBefore = client.framesReceived();
        if (!packet.empty()) client.received(packet.data(), packet.size(), now);
        client.update(now);
        if (left && client.framesReceived() != receivedBefore) __builtin_trap();
        if (client.framesReceived() > ClientSession::kMaxMatchFrames) __builtin_trap();
        if (client.waitingBytes() > ClientSession::kMaxWaitingBytes) __builtin_trap();
        answersEnd(client);
        FrameEntry f;
        while (client.nextFrame(f)) {
            if (f.frame != simulated++) __builtin_trap();
            client.checkFrame(f, 0);
            if (client.outcome() == ClientOutcome::OutOfSync) break;
        }
        if (client.framesSimulated() != simulated) __builtin_trap();
        if (client.roundTripMs() > 60000) __builtin_trap();
        if (client.finished()) left = true;
        client.outbox().clear();
    }
    return 0;
}
