// Finding matches on the local network, over sockets: the search SERVERS and
// the start screen's FIND make, and a hosted match's answers to searches on
// its own port (ENet hands the link's other datagrams over, so a host needs
// no second socket and a sleeping server wakes for a query as for a packet).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/discovery.h"

namespace net {

class EnetLink;

// One search at a time: the query goes to the default port and the 15 after
// it, on the local network's broadcast address (127.0.0.1 alone with
// HOSTLOCAL 1), and the answers are taken for kDiscoveryWaitMs as the passes
// poll, so that the window never waits for them.
class MatchFinder {
public:
    MatchFinder() = default;
    ~MatchFinder();
    MatchFinder(const MatchFinder&) = delete;
    MatchFinder& operator=(const MatchFinder&) = delete;

    // Starts a search (a search under way starts again); false, with the
    // reason reported, when there is no socket for it.
    bool start(bool loopbackOnly, uint32_t nowMs);
    // Takes the answers that arrived. At the end of the wait the search
    // reports one line per match found, or NO MATCHES FOUND, and closes its
    // socket: true then, once.
    bool poll(uint32_t nowMs);
    bool searching() const { return socket_ >= 0; }
    // The matches of the last search, in the order they answered.
    const std::vector<DiscoverySearch::Found>& found() const;
    void reset();

private:
    void closeSocket();

    int socket_ = -1;
    uint32_t endsAt_ = 0;
    bool loopbackOnly_ = false;
    std::unique_ptr<DiscoverySearch> search_;
};

// The hosted match's side: the link answers queries on its port with what
// `summary` says of the match (nothing when it returns false), as
// `responder` allows. The answerer outlives the link's use of it.
struct MatchAnswerer {
    DiscoveryResponder responder;
    bool (*summary)(const void* match, MatchSummary& out) = nullptr;
    const void* match = nullptr;
    bool loopbackOnly = false;
};
void answerSearches(EnetLink& link, MatchAnswerer& answerer);

}  // namespace net
