// The start screen's small picture of a map: its platforms, spawn points and
// flag scaled into a fixed grid of cells, with its size and MAXCLIENTS. Each
// is kept in a cache file beside its map (NAME.PVW), keyed by the map file's
// length and checksum; a cache that is damaged, of another version or of an
// older map is made again from the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/map_outline.h"

class BitmapFont;
class Display;

constexpr int kPreviewWidth = 160;
constexpr int kPreviewHeight = 120;

enum PreviewCell : uint8_t {
    kCellOutside = 0,  // beyond the map's rectangle
    kCellGround = 1,
    kCellPlatform = 2,
    kCellSpawn = 3,
    kCellFlag = 4,
};
constexpr uint8_t kLastCell = kCellFlag;

struct MapPreview {
    int32_t width = 0, height = 0, maxClients = 0;
    std::vector<uint8_t> cells;  // kPreviewWidth * kPreviewHeight, row by row
};

// The cells of a map: the whole map fitted into the grid, its shape kept.
MapPreview previewOf(const MapOutline& outline);

uint32_t previewChecksum(const uint8_t* bytes, size_t size);
std::vector<uint8_t> encodePreview(const MapPreview& preview, uint32_t mapBytes, uint32_t mapSum);
// False when the bytes are not a whole cache of this version for a map of
// that length and checksum.
bool decodePreview(const uint8_t* bytes, size_t size, uint32_t mapBytes, uint32_t mapSum,
                   MapPreview& preview);

// "Data\\Maps\\NAME.MAP" -> "Data\\Maps\\NAME.PVW".
std::string previewCachePath(const std::string& mapPath);

enum class PreviewSource { kCache, kMade, kNoMap };
// The preview of the map at that game path, from its cache or made (and the
// cache written) when the cache is missing, damaged or stale. kNoMap: the map
// cannot be read or would not load; there is no preview.
PreviewSource loadPreview(const std::string& mapPath, MapPreview& preview);

// The previews of the start screen's list, read with the list.
class MapPreviews {
public:
    // `entries`: the list's names; each is "Data\\Maps\\" + name + ".MAP".
    // `skip` is left out (the new-map entry, which has no file).
    void read(const std::vector<std::string>& entries, const std::string& skip);
    void clear() { names_.clear(), previews_.clear(); }
    const MapPreview* find(const std::string& entry) const;
    size_t size() const { return names_.size(); }

private:
    std::vector<std::string> names_;  // sorted, beside previews_
    std::vector<MapPreview> previews_;
};

// The framed picture with "W X H" and "MAXCLIENTS N" below it, its top left
// at (x, y).
void drawMapPreview(Display* display, const BitmapFont* font, const MapPreview& preview, int x,
                    int y);
