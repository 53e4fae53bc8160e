#include "base/random.h"

#include <cmath>

namespace {

// A 64-bit linear congruential generator (Knuth's MMIX multiplier); the
// draws are its top 15 bits, which are the well-mixed ones.
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;
constexpr int kDrawShift = 49;  // 64 - 15

uint64_t g_randomState = 1;

}  // namespace

void seedRandom(uint32_t seed) {
    g_randomState = seed;
    // One step so that nearby seeds do not start with nearby first draws.
    g_randomState = g_randomState * kMultiplier + kIncrement;
}

uint64_t randomState() { return g_randomState; }

void setRandomState(uint64_t state) { g_randomState = state; }

int gameRand() {
    g_randomState = g_randomState * kMultiplier + kIncrement;
    return int(g_randomState >> kDrawShift);
}

float randomRange(float low, float high) {
    const float span = high - low;
    const float r = float(gameRand());
    return low + (r / float(kRandMax)) * span;
}
