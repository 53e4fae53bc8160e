// The figures of a client's putting back and stepping again: percentiles by
// nearest rank, the last second's samples within their window and cap, and
// the whole match's line. Samples are given, never timed.
#include "app/restep_times.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

std::vector<uint32_t> oneTo(uint32_t n) {
    std::vector<uint32_t> v(n);
    std::iota(v.begin(), v.end(), 1u);
    return v;
}

TEST(Percentile, ByNearestRankAtItsBounds) {
    struct Case {
        std::vector<uint32_t> samples;
        int percent;
        uint32_t want;
    };
    const uint32_t cap = uint32_t(RestepTimes::kMaxSamples);
    const Case cases[] = {
        {{}, 50, 0},
        {{}, 99, 0},
        {{7}, 1, 7},
        {{7}, 50, 7},
        {{7}, 99, 7},
        {{7}, 100, 7},
        {{9, 1}, 50, 1},
        {{9, 1}, 51, 9},
        {{30, 10, 20}, 50, 20},
        {oneTo(100), 50, 50},
        {oneTo(100), 99, 99},
        {oneTo(100), 100, 100},
        // A full second's samples: 512 * 0.99 = 506.88, rank 507.
        {oneTo(cap), 50, cap / 2},
        {oneTo(cap), 99, 507},
        {oneTo(cap), 100, cap},
        // Out of range percentages are held to 1..100.
        {oneTo(10), 0, 1},
        {oneTo(10), 250, 10},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> reversed(c.samples.rbegin(), c.samples.rend());
        EXPECT_EQ(percentileOf(c.samples, c.percent), c.want)
            << c.samples.size() << " samples at " << c.percent << "%";
        EXPECT_EQ(percentileOf(reversed, c.percent), c.want) << "in another order";
    }
}

TEST(RestepTimes, TheLastSecondIsTheWindowUpToNow) {
    RestepTimes t;
    EXPECT_TRUE(t.lastSecond(5000).empty());
    t.add(3999, 11);  // 1001 ms before 5000: out
    t.add(4000, 22);  // 1000 ms before: out
    t.add(4001, 33);  // 999 ms before: in
    t.add(5000, 44);
    EXPECT_EQ(t.lastSecond(5000), (std::vector<uint32_t>{44, 33}));
    EXPECT_EQ(t.lastSecond(5999), (std::vector<uint32_t>{44}));
    EXPECT_TRUE(t.lastSecond(6000).empty());
    // Across the clock's wrap.
    RestepTimes w;
    w.add(UINT32_MAX - 10, 5);
    w.add(20, 6);
    EXPECT_EQ(w.lastSecond(30), (std::vector<uint32_t>{6, 5}));
}

TEST(RestepTimes, TheLastSecondKeepsTheNewestSamplesUpToItsCap) {
    const size_t cap = RestepTimes::kMaxSamples;
    RestepTimes full;
    for (uint32_t i = 0; i < cap; ++i) full.add(100, i);
    std::vector<uint32_t> got = full.lastSecond(100);
    ASSERT_EQ(got.size(), cap);
    EXPECT_EQ(got.front(), cap - 1);
    EXPECT_EQ(got.back(), 0u);

    RestepTimes over;
    for (uint32_t i = 0; i <= cap; ++i) over.add(100, i);
    got = over.lastSecond(100);
    ASSERT_EQ(got.size(), cap);
    EXPECT_EQ(got.front(), cap);
    EXPECT_EQ(got.back(), 1u) << "the oldest sample went";
    // The match keeps every one.
    EXPECT_EQ(over.frames(), uint64_t(cap + 1));
}

TEST(RestepTimes, TheMatchsFiguresComeFromEveryFrame) {
    RestepTimes none;
    EXPECT_EQ(none.matchPercentile(50), 0u);
    EXPECT_EQ(none.matchLine(),
              "RESTEP PER FRAME: MEDIAN 0.00 MS, P99 0.00 MS, WORST 0.00 MS OVER 0 FRAMES");

    // 98 frames of 205 us, one of 795 us, one of 2107 us: the median is in
    // the bin 200..210, the 99th percentile in 790..800, the worst exact.
    RestepTimes t;
    for (int i = 0; i < 98; ++i) t.add(uint32_t(i * 16), 205);
    t.add(2000, 795);
    t.add(2016, 2107);
    EXPECT_EQ(t.frames(), 100u);
    EXPECT_EQ(t.worstMicros(), 2107u);
    EXPECT_EQ(t.matchPercentile(50), 210u);
    EXPECT_EQ(t.matchPercentile(98), 210u);
    EXPECT_EQ(t.matchPercentile(99), 800u);
    EXPECT_EQ(t.matchPercentile(100), 2107u);
    EXPECT_EQ(t.matchLine(),
              "RESTEP PER FRAME: MEDIAN 0.21 MS, P99 0.80 MS, WORST 2.10 MS OVER 100 FRAMES");

    // A bin's edge never goes past the worst; past the histogram's top the
    // worst is the figure.
    RestepTimes one;
    one.add(0, 3);
    EXPECT_EQ(one.matchPercentile(50), 3u);
    RestepTimes top;
    top.add(0, RestepTimes::kTopMicros - 1);
    top.add(0, RestepTimes::kTopMicros + 12345);
    EXPECT_EQ(top.matchPercentile(50), RestepTimes::kTopMicros);
    EXPECT_EQ(top.matchPercentile(99), RestepTimes::kTopMicros + 12345);
}

TEST(RestepTimes, MillisecondsShowTwoDecimals) {
    EXPECT_EQ(millisecondsText(0), "0.00");
    EXPECT_EQ(millisecondsText(9), "0.00");
    EXPECT_EQ(millisecondsText(10), "0.01");
    EXPECT_EQ(millisecondsText(999), "0.99");
    EXPECT_EQ(millisecondsText(1000), "1.00");
    EXPECT_EQ(millisecondsText(123456), "123.45");
}

}  // namespace
