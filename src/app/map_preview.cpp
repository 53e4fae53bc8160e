/*
 * Turns a map's outline into a small grid of cells, keeps that grid in a cache file and draws it.
 * loadPreviewFiles reads the whole map first, because its length and checksum decide whether a
 * cache is current; a cache that decodes spares only the parsing and painting. MapPreviews does
 * this for a list of names and keeps the results in sorted order for lookup. encodePreview and
 * decodePreview share one fixed byte layout, so a change to either must be made in both, with a
 * new kVersion to turn old caches away.
 */
#include "app/map_preview.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/le_bytes.h"
#include "gfx/bitmap_font.h"
#include "gfx/display.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

const char* const kCacheExtension = ".PVW";
// A name that stands for any file of a folder when the folder is resolved.
const std::string kFolderProbe = "_";

std::string upperCase(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const char kMagic[4] = {'Q', 'F', 'P', 'V'};
constexpr uint32_t kVersion = 1;
constexpr size_t kCells = size_t(kPreviewWidth) * kPreviewHeight;
// magic, version, map length, map checksum, width, height, MAXCLIENTS,
// grid width and height
constexpr size_t kHeaderBytes = 4 + 4 * 6 + 2 + 2;
// 32 header bytes, 160 * 120 = 19200 cells and a 4-byte checksum at the end: a cache is 19236
// bytes long, whatever the map.
constexpr size_t kCacheBytes = kHeaderBytes + kCells + 4;
// As the loader's bound: a longer file is no map.
constexpr size_t kMaxMapBytes = 16u * 1024 * 1024;

// 0x00BBGGRR
constexpr ColourRef kFrameColour = 0x00302020;
// Indexed by PreviewCell, so the order here must follow the enum.
constexpr ColourRef kCellColours[kLastCell + 1] = {0x00201818, 0x00604848, 0x00D0E0E8, 0x0060D060,
                                                   0x002040F0};
constexpr int kFrame = 2;
constexpr int kTextGap = 4;
constexpr int kLineHeight = 12;

// Lowest byte first on every machine, so a cache can move between them; getU32 is the inverse.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The whole file, at most `limit` bytes; false when it cannot be read or is
// longer.
bool readBounded(const std::string& file, size_t limit, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t got;
    bool fits = true;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (bytes.size() + got > limit) {
            fits = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool ok = fits && !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The cell of a map coordinate, clamped into the grid; `scale` map pixels a cell.
int cellOf(float v, double scale, int cells) {
    const double c = std::floor(double(v) / scale);
    // The negated test sends NaN to cell 0 along with negative values. The upper bound is compared
    // as a double before the cast, because converting a value too big for int is undefined.
    if (!(c >= 0)) return 0;
    return c >= cells - 1 ? cells - 1 : int(c);
}

void mark(MapPreview& p, int cx, int cy, uint8_t cell) {
    // A row is kPreviewWidth cells long even when the map uses fewer. Nothing is checked here:
    // callers pass cells already clamped into the grid.
    p.cells[size_t(cy) * kPreviewWidth + size_t(cx)] = cell;
}

// A point shows as a 3 by 3 mark about its cell, cut at the map's edges.
void markPoint(MapPreview& p, int cx, int cy, int usedW, int usedH, uint8_t cell) {
    for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, usedH - 1); ++y)
        for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, usedW - 1); ++x)
            mark(p, x, y, cell);
}

}  // namespace

// Paints in layers: ground, platforms, spawns, then the flag, each covering what lies below it.
// The order matters, since a spawn mark painted before the platforms could vanish under one.
MapPreview previewOf(const MapOutline& outline) {
    MapPreview p;
    p.width = outline.width;
    p.height = outline.height;
    p.maxClients = outline.maxClients;
    p.cells.assign(kCells, kCellOutside);
    if (outline.width <= 0 || outline.height <= 0) return p;
    // Map pixels a cell: the whole map fits, its shape kept.
    const double scale =
        std::max(double(outline.width) / kPreviewWidth, double(outline.height) / kPreviewHeight);
    // A map of 3200 by 1200 has the scale max(20, 10) = 20 and uses 160 by 60 cells; the 60 rows
    // below stay kCellOutside. The clamp keeps a quotient rounded to just above 160 from adding a
    // column past the grid.
    const int usedW = std::clamp(int(std::ceil(outline.width / scale)), 1, kPreviewWidth);
    const int usedH = std::clamp(int(std::ceil(outline.height / scale)), 1, kPreviewHeight);
    for (int y = 0; y < usedH; ++y)
        for (int x = 0; x < usedW; ++x) mark(p, x, y, kCellGround);
    for (const OutlineRect& r : outline.platforms) {
        // Platforms wholly off the map must be dropped here, as cellOf would otherwise pull them
        // onto the border. One that is partly outside is cut to the edge.
        if (!(r.right > 0 && r.bottom > 0 && r.left < outline.width && r.top < outline.height))
            continue;
        // Both end cells are painted, so a platform thinner than a cell still shows. At scale 20,
        // one from 45 to 130 covers cells 2 to 6.
        const int x0 = cellOf(r.left, scale, usedW), x1 = cellOf(r.right, scale, usedW);
        const int y0 = cellOf(r.top, scale, usedH), y1 = cellOf(r.bottom, scale, usedH);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) mark(p, x, y, kCellPlatform);
    }
    for (const OutlineRect& s : outline.spawns) {
        // Only the left top corner of a spawn counts. One outside the map is left out, not moved
        // to the edge.
        if (!(s.left >= 0 && s.top >= 0 && s.left < outline.width && s.top < outline.height))
            continue;
        markPoint(p, cellOf(s.left, scale, usedW), cellOf(s.top, scale, usedH), usedW, usedH,
                  kCellSpawn);
    }
    if (outline.flagX >= 0 && outline.flagY >= 0 && outline.flagX < outline.width &&
        outline.flagY < outline.height)
        markPoint(p, cellOf(outline.flagX, scale, usedW), cellOf(outline.flagY, scale, usedH),
                  usedW, usedH, kCellFlag);
    return p;
}

uint32_t previewChecksum(const uint8_t* bytes, size_t size) {
    // The 32-bit FNV-1a hash, which relies on unsigned overflow wrapping. It serves both as the
    // map's key and as the cache's own check.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

std::vector<uint8_t> encodePreview(const MapPreview& preview, uint32_t mapBytes, uint32_t mapSum) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    out.reserve(kCacheBytes);
    putU32(out, kVersion);
    putU32(out, mapBytes);
    putU32(out, mapSum);
    putU32(out, uint32_t(preview.width));
    putU32(out, uint32_t(preview.height));
    putU32(out, uint32_t(preview.maxClients));
    out.push_back(uint8_t(kPreviewWidth & 0xFF));
    out.push_back(uint8_t(kPreviewWidth >> 8));
    out.push_back(uint8_t(kPreviewHeight & 0xFF));
    out.push_back(uint8_t(kPreviewHeight >> 8));
    out.insert(out.end(), preview.cells.begin(), preview.cells.end());
    // Cuts or fills the cells to exactly kCells, so the result has the one size decodePreview
    // accepts even if the preview's grid was of another length.
    out.resize(kHeaderBytes + kCells, kCellOutside);
    // The sum covers everything before it, header included. It is computed before putU32 appends
    // its own four bytes.
    putU32(out, previewChecksum(out.data(), out.size()));
    return out;
}

bool decodePreview(const uint8_t* bytes, size_t size, uint32_t mapBytes, uint32_t mapSum,
                   MapPreview& preview) {
    // The size must be tested first: the reads below use fixed offsets and do no checks of their
    // own.
    if (size != kCacheBytes || !std::equal(kMagic, kMagic + 4, bytes)) return false;
    if (getU32(bytes + size - 4) != previewChecksum(bytes, size - 4)) return false;
    // A sound cache still fails here when the map has changed since, because its length and sum
    // are those of the map it was made from.
    if (getU32(bytes + 4) != kVersion || getU32(bytes + 8) != mapBytes ||
        getU32(bytes + 12) != mapSum)
        return false;
    const int gridW = bytes[28] | bytes[29] << 8, gridH = bytes[30] | bytes[31] << 8;
    if (gridW != kPreviewWidth || gridH != kPreviewHeight) return false;
    const uint8_t* cells = bytes + kHeaderBytes;
    // One unknown cell value refuses the whole cache.
    if (std::any_of(cells, cells + kCells, [](uint8_t c) { return c > kLastCell; })) return false;
    MapPreview p;
    p.width = int32_t(getU32(bytes + 16));
    p.height = int32_t(getU32(bytes + 20));
    p.maxClients = int32_t(getU32(bytes + 24));
    if (p.width <= 0 || p.height <= 0) return false;
    p.cells.assign(cells, cells + kCells);
    // `preview` is assigned only after every test has passed, so a refused cache leaves the
    // caller's preview as it was.
    preview = std::move(p);
    return true;
}

std::string previewCachePath(const std::string& mapPath) {
    const size_t dot = mapPath.rfind('.');
    const size_t slash = mapPath.find_last_of("\\/");
    // A dot counts only after the last slash. "Data.old\Maps\ARENA" has its dot in a folder name,
    // so nothing is cut and the extension is simply appended.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? mapPath.substr(0, dot) : mapPath) + kCacheExtension;
}

// `cacheFile` is the cache to read, empty for none; `cacheTarget` is where a new one goes. They
// may differ, as the cache found can lie in another folder than the one written.
PreviewSource loadPreviewFiles(const std::string& mapFile, const std::string& cacheFile,
                               const std::string& cacheTarget, MapPreview& preview) {
    std::vector<uint8_t> map;
    if (!readBounded(mapFile, kMaxMapBytes, map)) return PreviewSource::kNoMap;
    // The cast loses nothing, as kMaxMapBytes is far below the range of 32 bits.
    const uint32_t length = uint32_t(map.size());
    const uint32_t sum = previewChecksum(map.data(), map.size());
    std::vector<uint8_t> cache;
    if (!cacheFile.empty() && readBounded(cacheFile, kCacheBytes, cache) &&
        decodePreview(cache.data(), cache.size(), length, sum, preview))
        return PreviewSource::kCache;
    MapOutline outline;
    std::string why;
    if (!readMapOutline(map.data(), map.size(), outline, why)) return PreviewSource::kNoMap;
    preview = previewOf(outline);
    const std::vector<uint8_t> bytes = encodePreview(preview, length, sum);
    // A folder that cannot be written keeps no cache; the preview is made
    // again next time.
    if (ensureParentFolder(cacheTarget))
        writeFileAtomically(cacheTarget, bytes.data(), bytes.size());
    return PreviewSource::kMade;
}

PreviewSource loadPreview(const std::string& mapPath, MapPreview& preview) {
    const std::string cachePath = previewCachePath(mapPath);
    return loadPreviewFiles(resolvePath(mapPath), resolvePath(cachePath),
                            resolveWritePath(cachePath), preview);
}

void MapPreviews::read(const std::vector<std::string>& entries, const std::string& skip) {
    // A read replaces the old list, so pointers that find gave out earlier are no longer valid.
    clear();
    std::vector<std::string> names;
    for (const std::string& e : entries)
        if (e != skip) names.push_back(e);
    // find searches by halves, so the order set here must hold for names_. Comparison is by exact
    // case, unlike the file lookup below.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // The folders are listed once: finding each name by its case alone
    // would list the folder once a name.
    const std::string probe = "Data\\Maps\\" + kFolderProbe;
    const std::string writable = fs::path(resolveWritePath(probe)).parent_path().string();
    const std::string shipped = fs::path(resolveInGameFolder(probe)).parent_path().string();
    std::map<std::string, std::string> files;  // upper-case name -> path
    // The writable folder comes first and emplace keeps the first entry of a name, so a file there
    // hides a shipped one whose name differs at most in case.
    for (const std::string& folder : {writable, shipped}) {
        std::error_code ec;
        // A folder that is missing or fails midway ends its own loop through `ec`; the names
        // gathered so far are kept.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            files.emplace(upperCase(name), (fs::path(folder) / name).string());
        }
    }
    for (const std::string& name : names) {
        const auto map = files.find(upperCase(name + ".MAP"));
        if (map == files.end()) continue;
        // Map and cache may come from different folders. That does no harm, as the length and
        // checksum in the cache tell whether it fits this map.
        const auto cache = files.find(upperCase(name + kCacheExtension));
        const std::string cacheFile = cache == files.end() ? std::string() : cache->second;
        // Beside the map, or over the cache found, when that folder is the one written.
        std::string target = (fs::path(writable) / (name + kCacheExtension)).string();
        // Reuses the spelling on disk: with "arena.pvw" found for ARENA, a new cache replaces that
        // file, where the name built above would make a second one on a file system that tells
        // case apart.
        if (cache != files.end() && fs::path(cacheFile).parent_path() == fs::path(writable))
            target = cacheFile;
        MapPreview p;
        if (loadPreviewFiles(map->second, cacheFile, target, p) == PreviewSource::kNoMap) continue;
        // Both vectors grow together, so one index serves both. A map without a preview is in
        // neither, and find returns null for it.
        names_.push_back(name);
        previews_.push_back(std::move(p));
    }
}

const MapPreview* MapPreviews::find(const std::string& entry) const {
    const auto at = std::lower_bound(names_.begin(), names_.end(), entry);
    if (at == names_.end() || *at != entry) return nullptr;
    return &previews_[size_t(at - names_.begin())];
}

void drawMapPreview(Display* display, const BitmapFont* font, const MapPreview& preview, int x,
                    int y) {
    // A preview that was never filled has no cells, and the rows read below need the full grid.
    if (!display || preview.cells.size() != kCells) return;
    display->fillRect(Rect{x, y, x + kPreviewWidth + 2 * kFrame, y + kPreviewHeight + 2 * kFrame},
                      kFrameColour);
    // Runs of one kind of cell along each row.
    for (int cy = 0; cy < kPreviewHeight; ++cy) {
        const uint8_t* row = preview.cells.data() + size_t(cy) * kPreviewWidth;
        for (int cx = 0; cx < kPreviewWidth;) {
            // `end` stops one past the last equal cell, so a row all of ground is one rectangle
            // 160 wide and not 160 fills.
            int end = cx + 1;
            while (end < kPreviewWidth && row[end] == row[cx]) ++end;
            const int left = x + kFrame + cx, top = y + kFrame + cy;
            // The cells may come from any caller, so an unknown value takes colour 0 and does not
            // index past the table.
            display->fillRect(Rect{left, top, left + (end - cx), top + 1},
                              kCellColours[row[cx] <= kLastCell ? row[cx] : 0]);
            cx = end;
        }
    }
    if (!font) return;
    const int textY = y + kPreviewHeight + 2 * kFrame + kTextGap;
    char line[64];
    std::snprintf(line, sizeof line, "%d X %d", int(preview.width), int(preview.height));
    font->drawTextOnDisplay(line, display, x, textY);
    std::snprintf(line, sizeof line, "MAXCLIENTS %d", int(preview.maxClients));
    font->drawTextOnDisplay(line, display, x, textY + kLineHeight);
}
