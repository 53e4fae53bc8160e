/*
 * Searches the local network for matches over one UDP socket, and answers such searches for a
 * hosted match. start opens the socket and sends a query to each port in a range; poll feeds
 * arriving answers to `search_` until the wait is over, then closes the socket and reports. An
 * open socket is what marks a search as running, while `search_` stays after it closes so the
 * results can still be read.
 */
#include "app/match_finder.h"

#include <enet/enet.h>

#include <random>

#include "app/application.h"
#include "net/enet_link.h"
#include "net/protocol.h"
#include "platform/platform.h"

namespace net {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr size_t kReceiveBytes = kMaxDiscoveryAnswerBytes + 1;  // one more: too long is seen
// Bounds the work of one pass when datagrams keep coming; what remains is read by the next poll.
constexpr int kMaxDatagramsPerPoll = 64;

const std::vector<DiscoverySearch::Found> kNoneFound;

uint32_t freshNonce() {
    // Not the program's generator: a search must not move the next match's seed.
    std::random_device device;
    return uint32_t(device());
}

bool answerQuery(void* context, const uint8_t* bytes, size_t size, const std::string& from,
                 uint16_t, std::vector<uint8_t>& reply) {
    // False means only that the datagram is no query. A query that gets no answer still returns
    // true, with `reply` untouched.
    if (!looksLikeDiscoveryQuery(bytes, size)) return false;
    MatchAnswerer& a = *static_cast<MatchAnswerer*>(context);
    if (a.loopbackOnly && from != kLoopback) return true;
    MatchSummary summary;
    if (a.summary && a.summary(a.match, summary))
        reply = a.responder.answer(bytes, size, platform::clockMs(), summary);
    return true;
}

}  // namespace

MatchFinder::~MatchFinder() { closeSocket(); }

void MatchFinder::closeSocket() {
    if (socket_ >= 0) enet_socket_destroy(ENetSocket(socket_));
    socket_ = -1;
}

void MatchFinder::reset() {
    closeSocket();
    search_.reset();
}

const std::vector<DiscoverySearch::Found>& MatchFinder::found() const {
    return search_ ? search_->found() : kNoneFound;
}

bool MatchFinder::start(bool loopbackOnly, uint32_t nowMs) {
    reset();
    if (!startEnet()) {
        appReport("THE NETWORK CANNOT START");
        return false;
    }
    const ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL) {
        appReport("THE NETWORK CANNOT START");
        return false;
    }
    socket_ = int(s);
    // Without this, poll would block the program whenever no datagram is waiting.
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    ENetAddress local;
    local.host = ENET_HOST_ANY;
    // Port 0 lets the system pick a free one; the answers come back to it.
    local.port = 0;
    if (loopbackOnly)
        enet_address_set_host_ip(&local, kLoopback);
    else
        enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1);
    if (enet_socket_bind(s, &local) != 0) {
        // Closing also resets socket_ to -1, so searching() is false after a failed start.
        closeSocket();
        appReport("THE NETWORK CANNOT START");
        return false;
    }
    loopbackOnly_ = loopbackOnly;
    search_ = std::make_unique<DiscoverySearch>(freshNonce());
    std::vector<uint8_t> query = encodeDiscoveryQuery(search_->nonce());
    ENetAddress to;
    to.host = ENET_HOST_BROADCAST;
    if (loopbackOnly) enet_address_set_host_ip(&to, kLoopback);
    ENetBuffer buffer;
    buffer.data = query.data();
    buffer.dataLength = query.size();
    // A port nobody hosts on is no error: its query goes unanswered.
    for (int i = 0; i < kDiscoveryPorts; ++i) {
        to.port = uint16_t(kDefaultPort + i);
        enet_socket_send(s, &to, &buffer, 1);
    }
    endsAt_ = nowMs + kDiscoveryWaitMs;
    return true;
}

bool MatchFinder::poll(uint32_t nowMs) {
    if (socket_ < 0) return false;
    uint8_t bytes[kReceiveBytes];
    for (int i = 0; i < kMaxDatagramsPerPoll; ++i) {
        ENetAddress from;
        ENetBuffer buffer;
        buffer.data = bytes;
        buffer.dataLength = sizeof bytes;
        // 0: nothing more now; below 0: a datagram too long (or an error).
        const int got = enet_socket_receive(ENetSocket(socket_), &from, &buffer, 1);
        if (got == 0) break;
        // A failed receive still uses up one of the loop's turns, so a lasting error cannot hold
        // the loop.
        if (got < 0) continue;
        char dotted[32] = {};
        if (enet_address_get_host_ip(&from, dotted, sizeof dotted) != 0) continue;
        if (loopbackOnly_ && std::string(dotted) != kLoopback) continue;
        search_->take(bytes, size_t(got), dotted, from.port);
    }
    // The signed difference stays right when the clock wraps: with an end at 84 and a time 8 ms
    // before the wrap it is -92, so the search goes on. Waiting answers were taken above, even on
    // the last pass.
    if (int32_t(nowMs - endsAt_) < 0) return false;
    closeSocket();
    if (search_->found().empty()) appReport("NO MATCHES FOUND");
    for (const DiscoverySearch::Found& f : search_->found())
        appReport("%s", discoveredMatchLine(f.address, f.match).c_str());
    return true;
}

void answerSearches(EnetLink& link, MatchAnswerer& answerer) {
    link.handleRawDatagrams(answerQuery, &answerer);
}

}  // namespace net
