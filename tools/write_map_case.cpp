// Writes one of the benchmarks' generated maps (bench/map_cases.h) to a file,
// so that the whole program can be measured on it (measure_memory takes a
// path).
//
// Usage: build/write_map_case NAME FILE, or build/write_map_case --list.
// Exit code 0, or 1 for an unknown name or a file that cannot be written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../bench/map_cases.h"

int main(int argc, char** argv) {
    const std::vector<bench_maps::Case> cases = bench_maps::hostileCases();
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const bench_maps::Case& c : cases) std::printf("%s\n", c.name.c_str());
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s NAME FILE | --list\n", argv[0]);
        return 1;
    }
    for (const bench_maps::Case& c : cases) {
        if (c.name != argv[1]) continue;
        const std::vector<uint8_t> bytes = bench_maps::encode(c.layout);
        FILE* f = std::fopen(argv[2], "wb");
        if (!f) {
            std::fprintf(stderr, "%s cannot be written\n", argv[2]);
            return 1;
        }
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok ? 0 : 1;
    }
    std::fprintf(stderr, "no map case named %s (--list names them)\n", argv[1]);
    return 1;
}
