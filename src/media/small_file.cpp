#include "media/small_file.h"

#include <cstdio>

#include "platform/paths.h"

SmallFile readSmallFile(const std::string& gamePath, size_t limit, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!isRegularFile(gamePath)) return SmallFile::Missing;
    std::FILE* f = std::fopen(resolvePath(gamePath).c_str(), "rb");
    if (!f) return SmallFile::Unreadable;
    // One byte beyond the bound tells a file that is too large.
    bytes.resize(limit + 1);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(size);
    return size > limit ? SmallFile::TooLarge : SmallFile::Read;
}
