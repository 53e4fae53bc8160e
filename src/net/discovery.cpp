/*
 * Builds and checks the two datagrams by which a player finds matches on the local network, and
 * limits how often a host replies. Both share a head of magic, version and nonce, written by
 * putHead and checked by headIs; the nonce ties an answer to the search that asked. On the host,
 * DiscoveryResponder::answer decodes the query, spends one unit of its allowance and encodes the
 * match. For the player, DiscoverySearch::take decodes the answer against its own nonce and adds
 * the match to found_. Both decoders write their result after the last check has passed, so a
 * refused datagram leaves it untouched.
 */
#include "net/discovery.h"

#include <algorithm>

namespace net {

namespace {

constexpr uint8_t kQueryMagic[4] = {'Q', 'F', 'D', 'Q'};
constexpr uint8_t kAnswerMagic[4] = {'Q', 'F', 'D', 'A'};
constexpr uint8_t kDiscoveryVersion = 1;
constexpr size_t kMagicBytes = 4;
// Byte offsets after 4 bytes of magic and the version at 4: nonce 5 to 8, port 9 and 10, then one
// byte each for players, places and name length. putHead and encodeDiscoveryAnswer append the
// fields in this order without using the offsets, so a change here must be made there too.
constexpr size_t kNonceAt = 5;
constexpr size_t kPortAt = 9;
constexpr size_t kPlayersAt = 11;
constexpr size_t kPlacesAt = 12;
constexpr size_t kNameLengthAt = 13;
constexpr size_t kNameAt = kDiscoveryHeaderBytes;
constexpr uint32_t kMsPerSecond = 1000;

bool printable(uint8_t c) { return c >= 32 && c < 127; }

// Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01, and
// getU32 puts it together again.
void putU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putHead(std::vector<uint8_t>& b, const uint8_t (&magic)[4], uint32_t nonce) {
    b.insert(b.end(), magic, magic + kMagicBytes);
    b.push_back(kDiscoveryVersion);
    putU32(b, nonce);
}

// Reads five bytes without knowing the size, so the callers check the length first.
bool headIs(const uint8_t* bytes, const uint8_t (&magic)[4]) {
    return std::equal(magic, magic + kMagicBytes, bytes) && bytes[kMagicBytes] == kDiscoveryVersion;
}

}  // namespace

std::vector<uint8_t> encodeDiscoveryQuery(uint32_t nonce) {
    std::vector<uint8_t> b;
    b.reserve(kDiscoveryQueryBytes);
    putHead(b, kQueryMagic, nonce);
    // The head takes 9 bytes; 23 zeros fill the query up to 32.
    b.resize(kDiscoveryQueryBytes, 0);
    return b;
}

// Leaves out the version, so a query of another version still counts as discovery's although
// decodeDiscoveryQuery refuses it.
bool looksLikeDiscoveryQuery(const uint8_t* bytes, size_t size) {
    return size >= kMagicBytes && std::equal(kQueryMagic, kQueryMagic + kMagicBytes, bytes);
}

bool decodeDiscoveryQuery(const uint8_t* bytes, size_t size, uint32_t& nonce) {
    if (size != kDiscoveryQueryBytes || !headIs(bytes, kQueryMagic)) return false;
    // The padding is zeros: a query is exactly what a player sends.
    if (!std::all_of(bytes + kPortAt, bytes + size, [](uint8_t c) { return c == 0; })) return false;
    nonce = getU32(bytes + kNonceAt);
    return true;
}

std::vector<uint8_t> encodeDiscoveryAnswer(uint32_t nonce, const MatchSummary& match) {
    std::string name = match.map.substr(0, kMaxDiscoveryMapName);
    for (char& c : name)
        if (!printable(uint8_t(c))) c = '?';
    if (name.empty()) name = "?";
    std::vector<uint8_t> b;
    b.reserve(kDiscoveryHeaderBytes + name.size());
    putHead(b, kAnswerMagic, nonce);
    b.push_back(uint8_t(match.port));
    b.push_back(uint8_t(match.port >> 8));
    // The same limits decodeDiscoveryAnswer enforces: a larger count would get the whole answer
    // refused.
    b.push_back(uint8_t(std::min<int>(match.players, kMaxHumans)));
    b.push_back(uint8_t(std::min<int>(match.places, kMaxDiscoveryPlaces)));
    b.push_back(uint8_t(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

bool decodeDiscoveryAnswer(const uint8_t* bytes, size_t size, uint32_t nonce, MatchSummary& out,
                           std::string& why) {
    // From 15 bytes (the header and one character) to 54. Past this check the header's fields can
    // be read without another look at the size.
    if (size < kDiscoveryHeaderBytes + 1 || size > kMaxDiscoveryAnswerBytes) {
        why = "AN ANSWER OF " + std::to_string(size) + " BYTES";
        return false;
    }
    if (!headIs(bytes, kAnswerMagic)) {
        why = "NOT AN ANSWER";
        return false;
    }
    if (getU32(bytes + kNonceAt) != nonce) {
        why = "AN ANSWER TO ANOTHER QUERY";
        return false;
    }
    const size_t nameLength = bytes[kNameLengthAt];
    if (nameLength == 0 || kDiscoveryHeaderBytes + nameLength != size) {
        why = "AN ANSWER WHOSE MAP NAME DOES NOT FIT IT";
        return false;
    }
    const uint8_t* name = bytes + kNameAt;
    if (!std::all_of(name, name + nameLength, printable)) {
        why = "AN ANSWER WHOSE MAP NAME IS NOT PRINTABLE";
        return false;
    }
    MatchSummary m;
    m.port = uint16_t(bytes[kPortAt] | bytes[kPortAt + 1] << 8);
    m.players = bytes[kPlayersAt];
    m.places = bytes[kPlacesAt];
    if (m.port == 0 || m.players > kMaxHumans || m.places > kMaxDiscoveryPlaces) {
        why = "AN ANSWER WITH A PORT OR COUNT OUT OF RANGE";
        return false;
    }
    m.map.assign(reinterpret_cast<const char*>(name), nameLength);
    out = m;
    return true;
}

std::string discoveredMatchLine(const std::string& address, const MatchSummary& match) {
    return "MATCH AT " + address + ":" + std::to_string(match.port) + ": " + match.map + ", " +
           std::to_string(match.players) + " OF " + std::to_string(match.places) + " PLAYERS";
}

std::vector<uint8_t> DiscoveryResponder::answer(const uint8_t* query, size_t size, uint32_t nowMs,
                                                const MatchSummary& match) {
    uint32_t nonce = 0;
    if (!decodeDiscoveryQuery(query, size, nonce)) return {};
    if (!started_) {
        started_ = true;
        lastRefillMs_ = nowMs;
    }
    // Whole allowances only; the time of a part stays for the next one.
    const uint32_t elapsed = nowMs - lastRefillMs_;
    // At 8 answers a second, 300 ms earn 2 and move lastRefillMs_ on by 250, so the other 50 ms
    // count towards the next. The product is taken in 64 bits because a long pause would overflow
    // 32.
    const uint32_t earned = uint32_t(uint64_t(elapsed) * kDiscoveryAnswersPerSecond / kMsPerSecond);
    if (earned > 0) {
        // What was earned is capped before it is added, so the sum cannot overflow after a long
        // idle time.
        allowance_ = std::min(kDiscoveryBurst, allowance_ + std::min(earned, kDiscoveryBurst));
        lastRefillMs_ += uint32_t(uint64_t(earned) * kMsPerSecond / kDiscoveryAnswersPerSecond);
    }
    if (allowance_ == 0) return {};
    --allowance_;
    return encodeDiscoveryAnswer(nonce, match);
}

bool DiscoverySearch::take(const uint8_t* bytes, size_t size, const std::string& address,
                           uint16_t fromPort) {
    MatchSummary m;
    std::string why;
    if (!decodeDiscoveryAnswer(bytes, size, nonce_, m, why) || m.port != fromPort) return false;
    if (found_.size() >= kMaxDiscoveredMatches) return false;
    // Address and port together name a match: two on one machine are both kept, and a second
    // answer from either is dropped.
    for (const Found& f : found_)
        if (f.address == address && f.match.port == m.port) return false;
    found_.push_back(Found{address, m});
    return true;
}

}  // namespace net
