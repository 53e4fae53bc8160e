// The start screen's map pictures for a list of 1000 maps (copies of ARENA
// in a folder of their own): all read from their caches, beside all made
// again from the maps (every cache removed first, as on the first start).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/map_preview.h"

namespace {

constexpr int kMaps = 1000;

struct MapFolder {
    std::string root;
    std::string saved;
    std::vector<std::string> names;

    MapFolder() {
        saved = std::filesystem::current_path().string();
        std::ifstream in("Data/Maps/ARENA.MAP", std::ios::binary);
        const std::vector<char> map((std::istreambuf_iterator<char>(in)), {});
        char pattern[] = "/tmp/qf_bench_previews_XXXXXX";
        root = mkdtemp(pattern) ? pattern : "";
        std::filesystem::create_directories(root + "/Data/Maps");
        for (int i = 0; i < kMaps; ++i) {
            names.push_back("MAP " + std::to_string(i));
            std::ofstream out(root + "/Data/Maps/" + names.back() + ".MAP", std::ios::binary);
            out.write(map.data(), std::streamsize(map.size()));
        }
        std::filesystem::current_path(root);
    }
    ~MapFolder() {
        std::filesystem::current_path(saved);
        std::filesystem::remove_all(root);
    }
    void removeCaches() {
        for (const std::string& n : names) std::remove(("Data/Maps/" + n + ".PVW").c_str());
    }
};

MapFolder& folder() {
    static MapFolder f;
    return f;
}

void BM_PreviewsFromCache(benchmark::State& state) {
    MapFolder& f = folder();
    MapPreviews previews;
    previews.read(f.names, "");  // the caches made once
    for (auto _ : state) {
        previews.read(f.names, "");
        benchmark::DoNotOptimize(previews.size());
    }
    if (previews.size() != size_t(kMaps)) state.SkipWithError("maps missing from the list");
}
BENCHMARK(BM_PreviewsFromCache)->Unit(benchmark::kMillisecond);

void BM_PreviewsMade(benchmark::State& state) {
    MapFolder& f = folder();
    MapPreviews previews;
    for (auto _ : state) {
        state.PauseTiming();
        f.removeCaches();
        state.ResumeTiming();
        previews.read(f.names, "");
        benchmark::DoNotOptimize(previews.size());
    }
    if (previews.size() != size_t(kMaps)) state.SkipWithError("maps missing from the list");
}
BENCHMARK(BM_PreviewsMade)->Unit(benchmark::kMillisecond);

}  // namespace
