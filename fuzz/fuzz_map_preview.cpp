// Feeds arbitrary bytes to the map pictures' cache reader, as a cache file
// (keyed by its first eight bytes' length and checksum) and as a map whose
// picture is made, written to a cache and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/map_preview.h"
#include "game/map_outline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MapPreview preview;
    if (size >= 8) {
        const uint32_t length = uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        const uint32_t sum = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                             uint32_t(data[7]) << 24;
        if (decodePreview(data + 8, size - 8, length, sum, preview)) {
            if (preview.cells.size() != size_t(kPreviewWidth) * kPreviewHeight) std::abort();
            for (uint8_t c : preview.cells)
                if (c > kLastCell) std::abort();
            if (preview.width <= 0 || preview.height <= 0) std::abort();
        }
    }
    MapOutline outline;
    std::string why;
    if (!readMapOutline(data, size, outline, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    const MapPreview made = previewOf(outline);
    const uint32_t sum = previewChecksum(data, size);
    const std::vector<uint8_t> bytes = encodePreview(made, uint32_t(size), sum);
    MapPreview back;
    if (!decodePreview(bytes.data(), bytes.size(), uint32_t(size), sum, back)) std::abort();
    if (back.cells != made.cells || back.maxClients != made.maxClients) std::abort();
    return 0;
}
