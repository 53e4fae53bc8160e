// Finding a match on the local network, as bytes: the query a player sends
// to the ports where matches are hosted, and the hosted match's answer. No
// socket here: the program's glue sends and receives the datagrams.
//
// A query is kDiscoveryQueryBytes long, most of it padding, so that no
// answer (at most kMaxDiscoveryAnswerBytes) is more than twice its size: a
// forged query cannot make a host send much more than it was sent. A host
// answers at most kDiscoveryBurst queries at once and kDiscoveryAnswersPerSecond
// after that, whoever asks. An answer carries the query's nonce back, so a
// stray or forged answer that was not asked for is dropped; one that was can
// at most add a line to the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/match_record.h"

namespace net {

constexpr size_t kDiscoveryQueryBytes = 32;
constexpr size_t kDiscoveryHeaderBytes = 14;  // magic, version, nonce, port, counts, name length
constexpr size_t kMaxDiscoveryMapName = 40;
constexpr size_t kMaxDiscoveryAnswerBytes = kDiscoveryHeaderBytes + kMaxDiscoveryMapName;
constexpr size_t kDiscoveryAmplification = 2;
static_assert(kMaxDiscoveryAnswerBytes <= kDiscoveryQueryBytes * kDiscoveryAmplification,
              "an answer is at most twice its query");
// The default port and the 15 after it are asked.
constexpr int kDiscoveryPorts = 16;
constexpr uint32_t kDiscoveryWaitMs = 1000;
constexpr uint32_t kDiscoveryBurst = 8;
constexpr uint32_t kDiscoveryAnswersPerSecond = 8;
// Answers kept from one search; the others are dropped.
constexpr size_t kMaxDiscoveredMatches = 16;
// Places a map may have (MAXCLIENTS in a map file).
constexpr int kMaxDiscoveryPlaces = 64;

// What a hosted match says of itself.
struct MatchSummary {
    uint16_t port = 0;
    uint8_t players = 0;  // humans in the match, at most kMaxHumans
    uint8_t places = 0;   // its MAXCLIENTS
    std::string map;      // printable ASCII, 1 to kMaxDiscoveryMapName characters
};

std::vector<uint8_t> encodeDiscoveryQuery(uint32_t nonce);
// True when the bytes begin as a query does (of any size): the datagram is
// discovery's, never ENet's, whether or not it is a query that is answered.
bool looksLikeDiscoveryQuery(const uint8_t* bytes, size_t size);
// True, with its nonce, for a query of exactly the query's size and form.
bool decodeDiscoveryQuery(const uint8_t* bytes, size_t size, uint32_t& nonce);

// The answer to the query with `nonce`. The map's name is cut to its longest
// and its characters that are not printable become '?'; an empty name is "?".
std::vector<uint8_t> encodeDiscoveryAnswer(uint32_t nonce, const MatchSummary& match);
// True for a well-formed answer to the query with `nonce`; otherwise false,
// with `why` saying what was wrong.
bool decodeDiscoveryAnswer(const uint8_t* bytes, size_t size, uint32_t nonce, MatchSummary& out,
                           std::string& why);

// "MATCH AT ADDR:PORT: MAP, H OF M PLAYERS".
std::string discoveredMatchLine(const std::string& address, const MatchSummary& match);

// The host's side: which queries it answers. Its allowance refills by
// kDiscoveryAnswersPerSecond up to kDiscoveryBurst.
class DiscoveryResponder {
public:
    // The answer to `query` received at `nowMs`; empty when it is not a
    // query or the allowance is spent.
    std::vector<uint8_t> answer(const uint8_t* query, size_t size, uint32_t nowMs,
                                const MatchSummary& match);

private:
    uint32_t allowance_ = kDiscoveryBurst;
    uint32_t lastRefillMs_ = 0;
    bool started_ = false;
};

// The player's side of one search: the answers taken, each match once.
class DiscoverySearch {
public:
    explicit DiscoverySearch(uint32_t nonce) : nonce_(nonce) {}
    uint32_t nonce() const { return nonce_; }
    // A datagram from `address` (dotted) and `fromPort`: kept when it is an
    // answer to this search from the port it names, not heard before and
    // within the bound. False when it was not kept.
    bool take(const uint8_t* bytes, size_t size, const std::string& address, uint16_t fromPort);
    struct Found {
        std::string address;
        MatchSummary match;
    };
    const std::vector<Found>& found() const { return found_; }

private:
    uint32_t nonce_;
    std::vector<Found> found_;
};

}  // namespace net
