/*
 * Moves a Game's map between memory and disk. Saving takes the bytes from the Game, writes them,
 * and tells it the new path only after the write has succeeded. Loading collects the file chunk by
 * chunk and hands the bytes over, or sets `loadError` here when they cannot be read or are too
 * many.
 */
#include "app/map_files.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace {

// The whole file, or false when it cannot be read. tooLarge: it is longer
// than any map the program accepts.
bool readWhole(const std::string& file, std::vector<uint8_t>& bytes, bool& tooLarge) {
    tooLarge = false;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before the chunk is added, so the buffer never passes kMaxMapFileBytes. Such a
        // file does not count as unreadable: `tooLarge` is what makes the caller answer Refused.
        if (bytes.size() + got > size_t(kMaxMapFileBytes)) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

bool saveMapFile(Game& game, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!game.mapFileBytes(bytes)) return false;
    if (!writeFileAtomically(resolveWritePath(path), bytes.data(), bytes.size())) return false;
    game.savedAs(path);
    return true;
}

MapLoadResult loadMapFile(Game& game, const std::string& path) {
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    if (!readWhole(resolvePath(path), bytes, tooLarge)) {
        game.loadError = "MAP FILE " + path + " CAN'T BE READ.";
        return MapLoadResult::CannotOpen;
    }
    if (tooLarge) {
        game.loadError = "MAP FILE " + path + " IS DAMAGED: FILE TOO LARGE";
        return MapLoadResult::Refused;
    }
    return game.loadMapBytes(std::move(bytes), path);
}
