/*
 * Keeps frame work times twice over: add() writes each sample into a ring, for lastSecond(), and
 * counts it in a histogram, from which matchPercentile() reads ranks for matchLine(). The ring
 * forgets its oldest sample once full, while the histogram, frame count and worst time cover the
 * whole match.
 */
#include "app/restep_times.h"

#include <algorithm>
#include <cstdio>

uint32_t percentileOf(std::vector<uint32_t> samples, int percent) {
    if (samples.empty()) return 0;
    const uint64_t n = samples.size();
    const uint64_t p = uint64_t(std::clamp(percent, 1, 100));
    // Rank k of n (1-based) is the smallest with k >= n * p / 100.
    const uint64_t rank = std::max<uint64_t>(1, (n * p + 99) / 100);
    // Ranks count from 1, positions from 0: 10 samples at 99 per cent give (990 + 99) / 100 = rank
    // 10, position 9.
    const auto at = samples.begin() + std::ptrdiff_t(rank - 1);
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

void RestepTimes::add(uint32_t atMs, uint32_t micros) {
    ring_[next_] = Sample{atMs, micros};
    next_ = (next_ + 1) % kMaxSamples;
    held_ = std::min(held_ + 1, kMaxSamples);
    ++bins_[std::min<size_t>(micros / kBinMicros, kBins - 1)];
    ++frames_;
    worst_ = std::max(worst_, micros);
}

std::vector<uint32_t> RestepTimes::lastSecond(uint32_t nowMs) const {
    std::vector<uint32_t> out;
    out.reserve(held_);
    for (size_t i = 0; i < held_; ++i) {
        // Adding kMaxSamples first keeps the unsigned index from wrapping: next_ 0 and i 0 give
        // 511.
        const Sample& s = ring_[(next_ + kMaxSamples - 1 - i) % kMaxSamples];
        // Newest first: the first one older than the window ends the walk.
        if (nowMs - s.atMs >= kWindowMs) break;
        out.push_back(s.micros);
    }
    return out;
}

uint32_t RestepTimes::matchPercentile(int percent) const {
    if (frames_ == 0) return 0;
    const uint64_t p = uint64_t(std::clamp(percent, 1, 100));
    const uint64_t rank = std::max<uint64_t>(1, (frames_ * p + 99) / 100);
    uint64_t seen = 0;
    // The last bin is left out because it has no upper edge; a rank falling there gets worst_.
    for (size_t i = 0; i + 1 < kBins; ++i) {
        seen += bins_[i];
        if (seen >= rank) return std::min(uint32_t(i + 1) * kBinMicros, worst_);
    }
    return worst_;
}

std::string millisecondsText(uint32_t micros) {
    char text[24];
    std::snprintf(text, sizeof text, "%u.%02u", unsigned(micros / 1000),
                  unsigned(micros % 1000 / 10));
    return text;
}

std::string RestepTimes::matchLine() const {
    return "RESTEP PER FRAME: MEDIAN " + millisecondsText(matchPercentile(50)) + " MS, P99 " +
           millisecondsText(matchPercentile(99)) + " MS, WORST " + millisecondsText(worst_) +
           " MS OVER " + std::to_string(frames_) + " FRAMES";
}
