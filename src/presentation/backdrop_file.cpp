/*
 * Turns the bytes of a small text file into an index in kBackdropNames, or into an upper-case
 * reason. readBackdropFile builds the path with backdropFileFor, loads the bytes and hands them to
 * parseBackdropFile, which writes the index only on success.
 */
#include "presentation/backdrop_file.h"

#include <cctype>
#include <vector>

#include "media/small_file.h"

namespace look {

const char* const kBackdropNames[kBackdropSchemes] = {"DUSK", "NIGHT", "AMBER"};

namespace {

bool isBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool parseBackdropFile(const uint8_t* bytes, size_t size, int& backdrop, std::string& why) {
    if (size > kMaxBackdropFileBytes) {
        why = "LARGER THAN " + std::to_string(kMaxBackdropFileBytes) + " BYTES";
        return false;
    }
    // The blanks are cut by narrowing [begin, end), so a file of blanks alone ends with both
    // equal.
    size_t begin = 0, end = size;
    while (begin < end && isBlank(bytes[begin])) ++begin;
    while (end > begin && isBlank(bytes[end - 1])) --end;
    if (begin == end) {
        why = "NAMES NO BACKDROP";
        return false;
    }
    std::string name;
    for (size_t i = begin; i < end; ++i) {
        if (bytes[i] < 0x20 || bytes[i] > 0x7E) {
            why = "HOLDS A CHARACTER THAT IS NOT TEXT";
            return false;
        }
        // Only 0x20 to 0x7E gets here, which keeps the toupper argument in its valid range.
        name += char(std::toupper(bytes[i]));
    }
    for (int i = 0; i < kBackdropSchemes; ++i) {
        if (name == kBackdropNames[i]) {
            backdrop = i;
            return true;
        }
    }
    why = "NO BACKDROP IS CALLED " + name + " (DUSK, NIGHT OR AMBER)";
    return false;
}

std::string backdropFileFor(const std::string& mapName) {
    const size_t slash = mapName.find_last_of("\\/");
    const size_t dot = mapName.find_last_of('.');
    // A dot counts only after the last slash: "ARENA.MAP" gives "ARENA.BKD", but "MAPS.V2/ARENA"
    // gives "MAPS.V2/ARENA.BKD".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? mapName.substr(0, dot) : mapName) + ".BKD";
}

bool readBackdropFile(const std::string& mapName, bool& found, int& backdrop, std::string& why) {
    found = false;
    if (mapName.empty()) return false;
    std::vector<uint8_t> bytes;
    switch (readSmallFile(backdropFileFor(mapName), kMaxBackdropFileBytes, bytes)) {
        case SmallFile::Missing: return false;
        case SmallFile::Unreadable:
            found = true;
            why = "CANNOT BE READ";
            return false;
        // An oversized file goes to the parser too, whose size check words the reason; this relies
        // on bytes then holding more than the limit.
        case SmallFile::TooLarge:
        case SmallFile::Read: break;
    }
    found = true;
    return parseBackdropFile(bytes.data(), bytes.size(), backdrop, why);
}

}  // namespace look
