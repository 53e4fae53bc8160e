// The random generator, a value: copying one copies its whole future, and
// two with equal state draw the same numbers. Also the shared numeric helpers.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kRandMax = 32767;

class Random {
public:
    // Next draw: an integer from 0 to 32767 inclusive, the range the game's
    // arithmetic assumes. Deterministic for a given seed.
    int next();
    // low + (r / 32767) * (high - low), r the next draw; both bounds can come
    // out. The difference is taken in single precision first.
    float range(float low, float high);
    void seed(uint32_t seed);
    // The generator's whole state, for match records and checksums: a state
    // read earlier and set again repeats the draws that followed it.
    uint64_t state() const { return state_; }
    void setState(uint64_t state) { state_ = state; }
    bool operator==(const Random& o) const { return state_ == o.state_; }
    bool operator!=(const Random& o) const { return !(*this == o); }

private:
    uint64_t state_ = 1;
};

// Euclidean distance of two points, in single precision. Inline: the
// segment casts ask it for every hit.
inline float distance(float x1, float y1, float x2, float y2) {
    const float dx = x1 > x2 ? x1 - x2 : x2 - x1;
    const float dy = y1 > y2 ? y1 - y2 : y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}
