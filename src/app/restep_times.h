// How long a client's putting back and stepping again took, one sample per
// displayed frame: the confirmed world restored, the host's new frames
// stepped, the copy taken and the guesses still ahead stepped again. The
// caller measures the work (platform::preciseNs) and gives the figure here.
//
// Two views of the samples: the last second's (at most kMaxSamples of
// them, for NETGRAPH), and the whole match's, in a histogram of fixed size
// (kBinMicros wide bins up to kTopMicros, the rest in one last bin) with the
// exact worst beside it, for the line a client prints at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The sample at `percent` (1..100) of `samples` by nearest rank: the
// smallest one that at least `percent` per cent of them do not exceed; 0 for
// none.
uint32_t percentileOf(std::vector<uint32_t> samples, int percent);

class RestepTimes {
public:
    static constexpr size_t kMaxSamples = 512;  // more than a second of frames at 500 a second
    static constexpr uint32_t kWindowMs = 1000;
    static constexpr uint32_t kBinMicros = 10;
    static constexpr uint32_t kTopMicros = 100000;

    // A frame displayed at `atMs` (the program's clock) whose work took
    // `micros`.
    void add(uint32_t atMs, uint32_t micros);
    // The samples of the kWindowMs up to `nowMs`, the newest kMaxSamples at
    // most.
    std::vector<uint32_t> lastSecond(uint32_t nowMs) const;

    // The whole match.
    uint64_t frames() const { return frames_; }
    uint32_t worstMicros() const { return worst_; }
    // As percentileOf, to the upper edge of a bin (never above the worst).
    uint32_t matchPercentile(int percent) const;
    // "RESTEP PER FRAME: MEDIAN 0.21 MS, P99 0.80 MS, WORST 2.10 MS OVER 3750 FRAMES"
    std::string matchLine() const;

private:
    struct Sample {
        uint32_t atMs = 0;
        uint32_t micros = 0;
    };
    static constexpr size_t kBins = kTopMicros / kBinMicros + 1;

    std::array<Sample, kMaxSamples> ring_{};
    size_t next_ = 0;  // where the next sample goes
    size_t held_ = 0;  // samples in the ring
    std::vector<uint32_t> bins_ = std::vector<uint32_t>(kBins, 0);
    uint64_t frames_ = 0;
    uint32_t worst_ = 0;
};

// Milliseconds with two decimals, as NETGRAPH and the end line show them.
std::string millisecondsText(uint32_t micros);
