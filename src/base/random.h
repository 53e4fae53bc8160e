// The one random generator of the program, and the shared numeric helpers.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kRandMax = 32767;

// Next draw: an integer from 0 to 32767 inclusive, the range the game's
// arithmetic assumes. Deterministic for a given seed.
int gameRand();
void seedRandom(uint32_t seed);
// The generator's whole state, for match records and checksums: restoring a
// state read earlier repeats the draws that followed it.
uint64_t randomState();
void setRandomState(uint64_t state);

// low + (r / 32767) * (high - low), r the next draw; both bounds can come out.
// The difference is taken in single precision first.
float randomRange(float low, float high);

// Euclidean distance of two points, in single precision. Inline: the
// segment casts ask it for every hit.
inline float distance(float x1, float y1, float x2, float y2) {
    const float dx = x1 > x2 ? x1 - x2 : x2 - x1;
    const float dy = y1 > y2 ? y1 - y2 : y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}
