#include "base/random.h"

namespace {

// A 64-bit linear congruential generator (Knuth's MMIX multiplier); the
// draws are its top 15 bits, which are the well-mixed ones.
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;
constexpr int kDrawShift = 49;  // 64 - 15

}  // namespace

void Random::seed(uint32_t seed) {
    state_ = seed;
    // One step so that nearby seeds do not start with nearby first draws.
    state_ = state_ * kMultiplier + kIncrement;
}

int Random::next() {
    state_ = state_ * kMultiplier + kIncrement;
    return int(state_ >> kDrawShift);
}

float Random::range(float low, float high) {
    const float span = high - low;
    const float r = float(next());
    return low + (r / float(kRandMax)) * span;
}
