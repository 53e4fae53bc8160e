// Datagrams of any bytes on both sides of a search: given to a hosted
// match's responder as a query, and to a player's search as an answer. The
// input is a series of datagrams, each a length byte and that many bytes.
// Whatever arrives, the host answers only a well-formed query, never with
// more than twice its bytes nor more often than its allowance, and each answer
// decodes to the match it describes; the search keeps only answers to its own
// nonce, each match once, whose lines are printable and bounded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/discovery.h"

using namespace net;

namespace {

constexpr uint32_t kNonce = 0x51D0C0DE;

bool printableLine(const std::string& s) {
    for (char c : s)
        if (c < 32 || c > 126) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DiscoveryResponder responder;
    DiscoverySearch search(kNonce);
    MatchSummary match;
    match.port = 24726;
    match.players = 3;
    match.places = 8;
    match.map = "TWIN TOWERS";
    uint32_t answered = 0;
    size_t at = 0;
    while (at < size) {
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        const uint8_t* bytes = data + at + 1;
        at += 1 + n;

        const std::vector<uint8_t> reply = responder.answer(bytes, n, 0, match);
        uint32_t nonce = 0;
        const bool isQuery = decodeDiscoveryQuery(bytes, n, nonce);
        if (!reply.empty()) {
            if (!isQuery || reply.size() > n * kDiscoveryAmplification) __builtin_trap();
            MatchSummary back;
            std::string why;
            if (!decodeDiscoveryAnswer(reply.data(), reply.size(), nonce, back, why) ||
                back.map != match.map || back.port != match.port)
                __builtin_trap();
            // The clock stands still: the burst, and no more.
            if (++answered > kDiscoveryBurst) __builtin_trap();
        }

        const size_t before = search.found().size();
        // From the port the answer names (where there is one), as a real host's is.
        const uint16_t fromPort = n > 10 ? uint16_t(bytes[9] | bytes[10] << 8) : 0;
        const bool kept = n > 0 && search.take(bytes, n, "127.0.0.7", fromPort);
        if (kept != (search.found().size() == before + 1)) __builtin_trap();
        if (search.found().size() > kMaxDiscoveredMatches) __builtin_trap();
        for (const DiscoverySearch::Found& f : search.found()) {
            const std::string line = discoveredMatchLine(f.address, f.match);
            if (!printableLine(line) || f.match.map.empty() ||
                f.match.map.size() > kMaxDiscoveryMapName || f.match.players > kMaxHumans)
                __builtin_trap();
        }
    }
    return 0;
}
