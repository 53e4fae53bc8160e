// The world's own sine, cosine and arc tangent beside the C library's, over
// the arguments the world gives them: aim angles of 0..360 degrees in
// radians, and screen-sized offsets for atan2. A shot, a bot's aim and a
// mouse aim each make one or two calls; this shows what they cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/exact_math.h"

namespace {

constexpr int kPoints = 4096;
constexpr double kRadiansPerDegree = 0.017453292519444445;

std::vector<double> angles() {
    std::vector<double> v;
    for (int i = 0; i < kPoints; ++i) v.push_back((i * 360.0 / kPoints) * kRadiansPerDegree);
    return v;
}

std::vector<double> offsets() {
    std::vector<double> v;
    for (int i = 0; i < kPoints; ++i) v.push_back(((i * 7919) % 1601) - 800.0);
    return v;
}

template <double (*F)(double)>
void sweepOne(benchmark::State& state) {
    const std::vector<double> xs = angles();
    for (auto _ : state) {
        double sum = 0;
        for (double x : xs) sum += F(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

template <double (*F)(double, double)>
void sweepTwo(benchmark::State& state) {
    const std::vector<double> ys = offsets();
    const std::vector<double> xs = angles();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kPoints; ++i) sum += F(ys[i], ys[(i * 31) % kPoints] + xs[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

double librarySin(double x) { return std::sin(x); }
double libraryCos(double x) { return std::cos(x); }
double libraryAtan2(double y, double x) { return std::atan2(y, x); }

BENCHMARK(sweepOne<exact::sin>)->Name("exact::sin");
BENCHMARK(sweepOne<librarySin>)->Name("std::sin");
BENCHMARK(sweepOne<exact::cos>)->Name("exact::cos");
BENCHMARK(sweepOne<libraryCos>)->Name("std::cos");
BENCHMARK(sweepTwo<exact::atan2>)->Name("exact::atan2");
BENCHMARK(sweepTwo<libraryAtan2>)->Name("std::atan2");

}  // namespace
