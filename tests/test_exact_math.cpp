// The world's sine, cosine and arc tangent: the correctly rounded values of a
// table of hard cases (worked out to 300 bits), agreement with the C library
// over sweeps that reach every branch and bound of the code, the symmetries
// bit for bit, and the special values of the C standard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/exact_math.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 0x1.921fb54442d18p+1;

// Doubles as integers in the order of their values, so that a difference is
// a distance in units in the last place (-0 and +0 are one apart).
int64_t ordered(double d) {
    int64_t i;
    std::memcpy(&i, &d, sizeof i);
    return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
}
uint64_t ulpsApart(double a, double b) {
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? uint64_t(-d) : uint64_t(d);
}
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A fixed stream of 64-bit draws (splitmix64), so that every run sweeps the
// same points.
class Draws {
public:
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double uniform(double low, double high) {
        return low + (high - low) * (double(next() >> 11) * 0x1p-53);
    }

private:
    uint64_t state_ = 20270104;
};

// How far a function strays from the library over many points.
struct Agreement {
    uint64_t worst = 0;
    double worstAt = 0;
    size_t differ = 0;
    size_t count = 0;
    void add(double at, double ours, double library) {
        const uint64_t u = ulpsApart(ours, library);
        ++count;
        if (u != 0) ++differ;
        if (u > worst) {
            worst = u;
            worstAt = at;
        }
    }
};

// The library is within about half an ulp and so are we: a point may differ
// by one ulp where the true value lies near a rounding boundary, which is
// rare (here 0.14% of the points for sin and cos, 0.34% for atan2, where
// ours is the closer one more often). A sloppier step, such as a correction
// term taken to lower order, doubles that share.
void expectClose(const Agreement& a, const char* what, double share) {
    SCOPED_TRACE(what);
    ASSERT_GT(a.count, 0u);
    EXPECT_LE(a.worst, 1u) << "at " << std::hexfloat << a.worstAt;
    EXPECT_LT(double(a.differ), share * double(a.count)) << a.differ << " of " << a.count;
}

std::vector<double> sinCosSweep() {
    std::vector<double> xs;
    // Densely over a few turns, both signs.
    for (int i = -400000; i <= 400000; ++i) xs.push_back(i * 0.0001);
    // At and around multiples of pi/2 as doubles, where the reduction
    // cancels most of the argument, up to the end of the accurate range.
    for (double k = 1; k * 0x1.921fb54442d18p+0 < exact::kExactRange;
         k = std::floor(k * 1.01) + 1) {
        const double m = k * 0x1.921fb54442d18p+0;
        for (double x : {m, std::nextafter(m, 0.0), std::nextafter(m, kInf)}) {
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    // Powers of two from far below the shortcuts of small arguments to the
    // top of the range, and their neighbours.
    for (int e = -60; e <= 19; ++e) {
        const double p = std::ldexp(1.0, e);
        for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, kInf), 1.5 * p}) {
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    // The end of the range, and either side of the end of the first quadrant.
    const double last = std::nextafter(exact::kExactRange, 0.0);
    for (double x : {last, std::nextafter(last, 0.0), -last}) xs.push_back(x);
    for (double x : {0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1, 0x1.921fb54442d17p-1}) {
        xs.push_back(x);
        xs.push_back(-x);
    }
    // Anywhere in the range.
    Draws draws;
    for (int i = 0; i < 200000; ++i) xs.push_back(draws.uniform(-1, 1) * exact::kExactRange);
    return xs;
}

TEST(ExactMath, SinAndCosAreCorrectlyRoundedOnHardCases) {
    constexpr double kRadiansPerDegreeOfTheWorld = 0.017453292519444445;
    struct Case {
        double x, sin, cos;
    };
    const Case cases[] = {
        {0x1p-1, 0x1.eaee8744b05f0p-2, 0x1.c1528065b7d50p-1},
        {0x1p+0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
        {0x1p+1, 0x1.d18f6ead1b446p-1, -0x1.aa22657537205p-2},
        {0x1.8p+1, 0x1.210386db6d55bp-3, -0x1.fae04be85e5d2p-1},
        {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1p+0},  // pi
        {0x1.921fb54442d18p+0, 0x1p+0, 0x1.1a62633145c07p-54},   // pi/2
        {0x1.4p+3, -0x1.1689ef5f34f52p-1, -0x1.ad9ac890c6b1fp-1},
        {0x1.9p+6, -0x1.03425b78c4db8p-1, 0x1.b981dbf665fdfp-1},
        {0x1.86ap+16, 0x1.24daa9c527e96p-5, -0x1.ffac3841b3da7p-1},
        {0x1.921fap+19, -0x1.3bc41ec71c06dp-1, 0x1.930880dddf826p-1},
        {0x1.921fb54411744p-1, 0x1.6a09e667d0d4ep-1, 0x1.6a09e66816a4bp-1},
        {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},  // pi/4
        {0x1.921fb54442d19p-1, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
        {0x1p-26, 0x1p-26, 0x1.fffffffffffffp-1},
        {0x1.fffffffffffffp-27, 0x1.fffffffffffffp-27, 0x1.fffffffffffffp-1},
        {-0x1.6p+2, 0x1.693c94e0ab057p-1, 0x1.6ad6c3c07d448p-1},
        {0x1.81cd6c8b43958p+13, -0x1.687d5890974a5p-1, 0x1.6b94c3bbe24b8p-1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.x);
        EXPECT_TRUE(sameBits(exact::sin(c.x), c.sin)) << std::hexfloat << exact::sin(c.x);
        EXPECT_TRUE(sameBits(exact::cos(c.x), c.cos)) << std::hexfloat << exact::cos(c.x);
    }
    // Aim angles as the world turns degrees into radians: 45, 90, 180, 270
    // and 359.5 degrees.
    const Case angles[] = {
        {45, 0x1.6a09e667d0d4ep-1, 0x1.6a09e66816a4bp-1},
        {90, 0x1p+0, 0x1.8aea234c4c663p-35},
        {180, 0x1.8aea234c4c663p-34, -0x1p+0},
        {270, -0x1p+0, -0x1.282f9a79394cap-33},
        {359.5, -0x1.1df37cabeb415p-7, 0x1.fffb0259992bdp-1},
    };
    for (const Case& c : angles) {
        SCOPED_TRACE(testing::Message() << c.x << " degrees");
        const double radians = float(c.x) * kRadiansPerDegreeOfTheWorld;
        EXPECT_TRUE(sameBits(exact::sin(radians), c.sin)) << std::hexfloat << exact::sin(radians);
        EXPECT_TRUE(sameBits(exact::cos(radians), c.cos)) << std::hexfloat << exact::cos(radians);
    }
}

TEST(ExactMath, SinAndCosAgreeWithTheLibraryOverTheRange) {
    Agreement sine, cosine;
    for (double x : sinCosSweep()) {
        sine.add(x, exact::sin(x), std::sin(x));
        cosine.add(x, exact::cos(x), std::cos(x));
    }
    expectClose(sine, "sin", 0.0025);
    expectClose(cosine, "cos", 0.0025);
}

TEST(ExactMath, SinIsOddAndCosEvenBitForBit) {
    for (double x : sinCosSweep()) {
        ASSERT_TRUE(sameBits(exact::sin(-x), -exact::sin(x))) << std::hexfloat << x;
        ASSERT_TRUE(sameBits(exact::cos(-x), exact::cos(x))) << std::hexfloat << x;
    }
}

TEST(ExactMath, BeyondTheRangeSinAndCosStayOnTheUnitCircle) {
    const double big[] = {exact::kExactRange,
                          std::nextafter(exact::kExactRange, kInf),
                          1e7,
                          1e15,
                          0x1p+63,
                          0x1p+64,
                          1e300,
                          std::numeric_limits<double>::max()};
    for (double b : big) {
        for (double x : {b, -b}) {
            SCOPED_TRACE(testing::Message() << std::hexfloat << x);
            const double s = exact::sin(x);
            const double c = exact::cos(x);
            ASSERT_TRUE(std::isfinite(s) && std::isfinite(c));
            EXPECT_LE(std::fabs(s), 1.0);
            EXPECT_LE(std::fabs(c), 1.0);
            EXPECT_NEAR(s * s + c * c, 1.0, 1e-15);
        }
    }
}

TEST(ExactMath, SinAndCosOfSpecialValues) {
    EXPECT_TRUE(sameBits(exact::sin(0.0), 0.0));
    EXPECT_TRUE(sameBits(exact::sin(-0.0), -0.0));
    EXPECT_TRUE(sameBits(exact::cos(0.0), 1.0));
    EXPECT_TRUE(sameBits(exact::cos(-0.0), 1.0));
    const double tiny = std::numeric_limits<double>::denorm_min();
    EXPECT_TRUE(sameBits(exact::sin(tiny), tiny));
    EXPECT_TRUE(sameBits(exact::sin(-tiny), -tiny));
    EXPECT_TRUE(sameBits(exact::cos(tiny), 1.0));
    for (double x : {kInf, -kInf, kNaN}) {
        EXPECT_TRUE(std::isnan(exact::sin(x))) << x;
        EXPECT_TRUE(std::isnan(exact::cos(x))) << x;
    }
}

TEST(ExactMath, Atan2IsCorrectlyRoundedOnHardCases) {
    struct Case {
        double y, x, angle;
    };
    const Case cases[] = {
        {1, 2, 0x1.dac670561bb4fp-2},
        {2, 1, 0x1.1b6e192ebbe44p+0},
        {-1, -3, -0x1.68f095fdf593cp+1},
        {0x1.4f8b588e368f1p-17, -1, 0x1.921f61616cae0p+1},
        {3, -0x1.0624dd2f1a9fcp-10, 0x1.92358dabf92b6p+0},
        // The ends of the table's first two eighths.
        {0x1p-4, 1, 0x1.ff55bb72cfdeap-5},
        {0x1.0000000000001p-4, 1, 0x1.ff55bb72cfdecp-5},
        {0x1.8p-3, 1, 0x1.7b97b4bce5b02p-3},
        {1, 0x1.56e1fc2f8f359p-997, 0x1.921fb54442d18p+0},
        {0x1.56e1fc2f8f359p-997, 0x1.7e43c8800759cp+996, 0},
        {-7, 0.5, -0x1.7fde80870c2a0p+0},
        {5, -12, 0x1.5f97315254857p+1},
        {0x1.3333333333333p-2, 0x1.999999999999ap-2, 0x1.4978fa3269ee1p-1},
        {1, 1, 0x1.921fb54442d18p-1},
        {1, -1, 0x1.2d97c7f3321d2p+1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.y << ", " << c.x);
        EXPECT_TRUE(sameBits(exact::atan2(c.y, c.x), c.angle))
            << std::hexfloat << exact::atan2(c.y, c.x);
    }
}

TEST(ExactMath, Atan2AgreesWithTheLibraryAllRound) {
    Agreement angle;
    auto check = [&](double y, double x) {
        angle.add(y, exact::atan2(y, x), std::atan2(y, x));
        angle.add(-y, exact::atan2(-y, x), std::atan2(-y, x));
        angle.add(y, exact::atan2(y, -x), std::atan2(y, -x));
        angle.add(-y, exact::atan2(-y, -x), std::atan2(-y, -x));
        ASSERT_TRUE(sameBits(exact::atan2(-y, x), -exact::atan2(y, x)));
    };
    // Every direction, at radii from tiny to huge.
    for (int e = -1000; e <= 1000; e += 50) {
        const double r = std::ldexp(1.0, e);
        for (int i = 0; i < 2000; ++i) {
            const double a = i * (kPi / 4000);
            check(r * std::sin(a), r * std::cos(a));
        }
    }
    // Either side of the eighths the reduction steps between, in both
    // halves of the quadrant.
    for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0;
        for (double v : {t, std::nextafter(t, 0.0), std::nextafter(t, 2.0)}) {
            check(v, 1);
            check(1, v);
            check(3 * v, 3);
        }
    }
    // Far-apart coordinates, past where the quotient's remainder is kept.
    Draws draws;
    for (int i = 0; i < 100000; ++i) {
        const double y = std::ldexp(draws.uniform(1, 2), int(draws.uniform(-1070, 1020)));
        const double x = std::ldexp(draws.uniform(1, 2), int(draws.uniform(-1070, 1020)));
        check(y, x);
    }
    // Ordinary screen-sized offsets, as the soldiers aim.
    for (int i = 0; i < 100000; ++i) check(draws.uniform(-600, 600), draws.uniform(-800, 800));
    expectClose(angle, "atan2", 0.005);
}

TEST(ExactMath, Atan2OfSpecialValues) {
    struct Case {
        double y, x, angle;
    };
    const double third = 0x1.2d97c7f3321d2p+1;  // 3 pi / 4
    const Case cases[] = {
        {0.0, 0.0, 0.0},        {-0.0, 0.0, -0.0},       {0.0, -0.0, kPi},
        {-0.0, -0.0, -kPi},     {0.0, 5, 0.0},           {-0.0, 5, -0.0},
        {0.0, -5, kPi},         {-0.0, -5, -kPi},        {5, 0.0, kPi / 2},
        {5, -0.0, kPi / 2},     {-5, 0.0, -kPi / 2},     {-5, -0.0, -kPi / 2},
        {5, kInf, 0.0},         {-5, kInf, -0.0},        {5, -kInf, kPi},
        {-5, -kInf, -kPi},      {kInf, 5, kPi / 2},      {-kInf, -5, -kPi / 2},
        {kInf, kInf, kPi / 4},  {-kInf, kInf, -kPi / 4}, {kInf, -kInf, third},
        {-kInf, -kInf, -third},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << ", " << c.x);
        EXPECT_TRUE(sameBits(exact::atan2(c.y, c.x), c.angle)) << exact::atan2(c.y, c.x);
        EXPECT_TRUE(sameBits(exact::atan2(c.y, c.x), std::atan2(c.y, c.x)));
    }
    for (double v : {0.0, 1.0, kInf}) {
        EXPECT_TRUE(std::isnan(exact::atan2(kNaN, v)));
        EXPECT_TRUE(std::isnan(exact::atan2(v, kNaN)));
    }
}

}  // namespace
