// What the benchmarks that step a headless Game share: the program started
// once, from the game's folder, and a file read whole.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "platform/paths.h"

// The headless program at 16 bits with seed 1, started at the first call.
inline void startHeadlessOnce() {
    static bool started = [] {
        char exe[PATH_MAX] = {};
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) enterGameFolder(exe);
        return startHeadless(2, 1);
    }();
    if (!started) std::abort();
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}
