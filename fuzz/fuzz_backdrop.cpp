// Feeds arbitrary bytes to the reader of the backdrop file beside a map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "presentation/backdrop_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int backdrop = -1;
    std::string why;
    if (look::parseBackdropFile(data, size, backdrop, why)) {
        if (backdrop < 0 || backdrop >= look::kBackdropSchemes || !why.empty()) std::abort();
        if (size > look::kMaxBackdropFileBytes) std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}
