#include "base/exact_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace exact {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A value held as the unevaluated sum hi + lo, |lo| far below an ulp of hi.
struct Pair {
    double hi;
    double lo;
};

// pi/2 as three 33-bit parts and a tail: a multiple n * part with
// |n| <= 2^20 is exact, which makes the reduction below exact but for the
// tail's product.
constexpr double kPiHalf1 = 0x1.921fb544p+0;
constexpr double kPiHalf2 = 0x1.0b4611a6p-34;
constexpr double kPiHalf3 = 0x1.3198a2ep-69;
constexpr double kPiHalf3Tail = 0x1.b839a252049c1p-104;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
// The exact double twice kPiHalf1, for folding huge arguments into range.
constexpr double kFoldPeriod = 2 * kPiHalf1;

constexpr Pair kZero{0, 0};
constexpr Pair kPiHalf{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr Pair kPi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr double kThreeQuarterPi = 0x1.2d97c7f3321d2p+1;

// atan(i / 8) for i = 0..8, each to about 106 bits.
constexpr Pair kAtanEighths[9] = {
    {0, 0},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// a + b exactly, whatever their sizes (Knuth's two-sum).
Pair twoSum(double a, double b) {
    const double s = a + b;
    const double bPart = s - a;
    const double aPart = s - bPart;
    return {s, (a - aPart) + (b - bPart)};
}

// a * b exactly, by Dekker's splitting into 26-bit halves (no fused
// multiply-add). Needs |a|, |b| below 2^995 and a product far from the
// subnormals.
Pair split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}
Pair twoProduct(double a, double b) {
    const double p = a * b;
    const Pair x = split(a);
    const Pair y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// Double-double sums and products, to about 100 bits.
Pair add(Pair a, Pair b) {
    const Pair s = twoSum(a.hi, b.hi);
    const double hi = s.hi + (s.lo + (a.lo + b.lo));
    return {hi, (s.lo + (a.lo + b.lo)) - (hi - s.hi)};
}
Pair multiply(Pair a, Pair b) {
    const Pair p = twoProduct(a.hi, b.hi);
    const double lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
    const double hi = p.hi + lo;
    return {hi, lo - (hi - p.hi)};
}

// --- sine and cosine

// The Taylor series' coefficients, 1/n! with alternating signs: over
// |r| <= pi/4 the first term left out is below 2^-64 of the result. The
// two largest terms after the first are taken in double-double arithmetic,
// so that the result is rounded once, almost always correctly; the small
// rest in double.
constexpr Pair kMinusSixth{-0x1.5555555555555p-3, -0x1.5555555555555p-57};
constexpr Pair kOne120th{0x1.1111111111111p-7, 0x1.1111111111111p-63};
constexpr Pair kMinusHalf{-0.5, 0};
constexpr Pair kOne24th{0x1.5555555555555p-5, 0x1.5555555555555p-59};

// sin(r) = r + r z (-1/6 + z (1/120 + z sinSeries(z))), z = r^2.
double sinSeries(double z) {
    return -1.0 / 5040 +
           z * (1.0 / 362880 +
                z * (-1.0 / 39916800 +
                     z * (1.0 / 6227020800 +
                          z * (-1.0 / 1307674368000 +
                               z * (1.0 / 355687428096000 + z * (-1.0 / 121645100408832000.0))))));
}
// cos(r) = 1 + z (-1/2 + z (1/24 + z cosSeries(z))), z = r^2.
double cosSeries(double z) {
    return -1.0 / 720 +
           z * (1.0 / 40320 +
                z * (-1.0 / 3628800 +
                     z * (1.0 / 479001600 +
                          z * (-1.0 / 87178291200 +
                               z * (1.0 / 20922789888000 + z * (-1.0 / 6402373705728000.0))))));
}

// sin(r + rr) for |r| <= pi/4 (and a hair), rr a correction far below r.
double sinKernel(double r, double rr) {
    const Pair z = twoProduct(r, r);
    Pair terms = add(multiply({sinSeries(z.hi), 0}, z), kOne120th);
    terms = add(multiply(terms, z), kMinusSixth);
    const Pair beyond = multiply(multiply(terms, z), {r, 0});
    const Pair sum = twoSum(r, beyond.hi);
    // rr cos(r) to within 2^-11 of it, and rr is below 2^-53 of r.
    const double shift = rr * (1 - z.hi * (0.5 - z.hi / 24));
    return sum.hi + (sum.lo + (beyond.lo + shift));
}

// cos(r + rr), likewise.
double cosKernel(double r, double rr) {
    const Pair z = twoProduct(r, r);
    Pair terms = add(multiply({cosSeries(z.hi), 0}, z), kOne24th);
    terms = add(multiply(terms, z), kMinusHalf);
    const Pair beyond = multiply(terms, z);
    const Pair sum = twoSum(1, beyond.hi);
    // rr sin(r) to within 2^-8 of it, and rr is below 2^-53 of r.
    const double shift = r * rr * (1 - z.hi / 6);
    return sum.hi + (sum.lo + (beyond.lo - shift));
}

// x = n * pi/2 + (r.hi + r.lo), |r| <= pi/4; the quadrant is n mod 4.
struct Reduced {
    int quadrant;
    Pair r;
};

Reduced reduce(double x) {
    if (std::fabs(x) <= kQuarterPi) return {0, {x, 0}};
    if (!(std::fabs(x) < kExactRange)) x = std::fmod(x, kFoldPeriod);
    const int64_t n = int64_t(x * kTwoOverPi + (x < 0 ? -0.5 : 0.5));
    const double fn = double(n);
    // Each part's product is exact, and so is the first difference
    // (its operands are within a factor of two); two-sums keep the rest.
    const Pair a = twoSum(x - fn * kPiHalf1, -(fn * kPiHalf2));
    const Pair b = twoSum(a.hi, -(fn * kPiHalf3));
    const double lo = (a.lo + b.lo) - fn * kPiHalf3Tail;
    const double hi = b.hi + lo;
    return {int(n & 3), {hi, lo - (hi - b.hi)}};
}

// Below these, x is the correctly rounded sine and 1 the cosine.
constexpr double kSinIsX = 0x1p-26;
constexpr double kCosIsOne = 0x1p-27;

}  // namespace

double sin(double x) {
    if (std::fabs(x) < kSinIsX) return x;  // keeps -0
    if (!(std::fabs(x) < kInfinity)) return x - x;
    const Reduced d = reduce(x);
    switch (d.quadrant) {
        case 0: return sinKernel(d.r.hi, d.r.lo);
        case 1: return cosKernel(d.r.hi, d.r.lo);
        case 2: return -sinKernel(d.r.hi, d.r.lo);
        default: return -cosKernel(d.r.hi, d.r.lo);
    }
}

double cos(double x) {
    if (std::fabs(x) < kCosIsOne) return 1;
    if (!(std::fabs(x) < kInfinity)) return x - x;
    const Reduced d = reduce(x);
    switch (d.quadrant) {
        case 0: return cosKernel(d.r.hi, d.r.lo);
        case 1: return -sinKernel(d.r.hi, d.r.lo);
        case 2: return -cosKernel(d.r.hi, d.r.lo);
        default: return sinKernel(d.r.hi, d.r.lo);
    }
}

// --- arc tangent

namespace {

// n / d as hi + lo, 0 < n <= d finite. The remainder is exact where the
// splitting allows; elsewhere lo is 0 and hi alone is the quotient.
Pair quotient(double n, double d) {
    const double q = n / d;
    if (!(d < 0x1p990 && n > 0x1p-900)) return {q, 0};
    const Pair p = twoProduct(q, d);
    return {q, ((n - p.hi) - p.lo) / d};
}

// atan(u) - u over |u| <= 1/16: the series -u^3/3 + u^5/5 - ..., its first
// left-out term below 2^-64 of u.
double atanSeriesTail(double u) {
    const double z = u * u;
    return u * z *
           (-1.0 / 3 +
            z * (1.0 / 5 +
                 z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13 - z / 15))))));
}

// The angle of (d, n) for 0 < n <= d, or of (n, d) when swapped, mirrored to
// the left half when the point's x is negative; all positive, 0..pi.
double firstQuadrantAngle(double n, double d, bool swapped, bool mirrored) {
    const Pair t = quotient(n, d);
    // atan(t) = atan(c) + atan(u), u = (t - c) / (1 + t c), c = i/8 the
    // nearest eighth: |u| <= 1/16. Rounded by hand on purpose: which eighth
    // is chosen is part of the world's bits, and lround would be the maths
    // library's.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const int i = int(t.hi * 8 + 0.5);
    const double c = i * 0.125;
    const Pair tc = twoProduct(t.hi, c);
    Pair den = twoSum(1, tc.hi);
    den.lo += tc.lo + t.lo * c;
    const double num = t.hi - c;  // exact: t and c are within a factor of two
    const double uHi = num / den.hi;
    const Pair back = twoProduct(uHi, den.hi);
    const double uLo = (((num - back.hi) - back.lo) + t.lo - uHi * den.lo) / den.hi;

    // The angle is base + sign * atan(t): atan(t) itself, pi/2 - atan(x/y),
    // pi - atan(y/x) or pi/2 + atan(x/y).
    const Pair base = swapped ? kPiHalf : (mirrored ? kPi : kZero);
    const double sign = swapped != mirrored ? -1 : 1;
    const Pair& a = kAtanEighths[i];
    const Pair head = twoSum(base.hi, sign * a.hi);
    const Pair sum = twoSum(head.hi, sign * uHi);
    return sum.hi + (sum.lo + head.lo + base.lo + sign * (a.lo + (uLo + atanSeriesTail(uHi))));
}

}  // namespace

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const bool left = std::signbit(x);
    double angle;
    if (ay == 0) {
        angle = left ? kPi.hi : 0;
    } else if (ax == kInfinity) {
        angle = ay == kInfinity ? (left ? kThreeQuarterPi : kQuarterPi) : (left ? kPi.hi : 0);
    } else if (ay == kInfinity || ax == 0) {
        angle = kPiHalf.hi;
    } else if (ay <= ax) {
        angle = firstQuadrantAngle(ay, ax, false, left);
    } else {
        angle = firstQuadrantAngle(ax, ay, true, left);
    }
    return std::signbit(y) ? -angle : angle;
}

}  // namespace exact
