// The map file: little-endian, no signature. The header (size, view, flag,
// capture point, MAXCLIENTS), the counted spawn points, item spawners and
// platforms, then three optional settings (CTF, FPC, FRAGLIMIT).
//
// Saving writes a fresh temporary file beside the old one and renames it over
// (writeFileAtomically), so a failed save never damages the map that was
// there. Loading reads the whole file and checks all of it before the Game is
// touched.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/le_bytes.h"
#include "game/edit_history.h"
#include "game/game.h"
#include "game/map_outline.h"
#include "game/platform.h"
#include "game/platform_index.h"

namespace {

constexpr size_t kHeaderBytes = 44;  // map size, view, flag, capture point, MAXCLIENTS
constexpr size_t kSpawnPointBytes = 8;
constexpr size_t kItemSpawnerBytes = 24;
constexpr size_t kPlatformBytes = 24;
constexpr size_t kCountBytes = 4;

// A map of any size from one pixel up plays: a view larger than the map
// shows it at its top left (see Game::setMapSize).
constexpr int32_t kMinMapSide = 1;
// Well inside the int range, so positions can be truncated to int and moved
// about without overflowing.
constexpr float kMaxCoordinate = 1.0e9f;
// A platform's size, from 0 (nothing to draw, nothing strictly inside) up to
// where its truncated left or top plus its size still fits an int32.
constexpr int32_t kMaxPlatformSide = int32_t(1) << 30;

constexpr int32_t kDefaultCtf = 0;
constexpr int32_t kDefaultFragsPerCapture = 2;
constexpr int32_t kDefaultFragLimit = 12;

// A map file checked and taken apart, not yet applied to a Game.
struct MapImage {
    int32_t width = 0, height = 0;
    ViewRect view;
    FloatPoint flag, capture;
    int32_t maxClients = 1;
    std::vector<SpawnPoint> spawnPoints;
    std::vector<ItemSpawner> itemSpawners;
    std::vector<const uint8_t*> platformRecords;  // into the file's bytes
    int32_t ctf = kDefaultCtf;
    int32_t fragsPerCapture = kDefaultFragsPerCapture;
    int32_t fragLimit = kDefaultFragLimit;
};

using le::ByteReader;

bool usableCoordinate(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

std::string numbered(const char* what, size_t index, const char* why) {
    return std::string(what) + " " + std::to_string(index) + " " + why;
}

bool checkHeader(const uint8_t* h, MapImage& map, std::string& why) {
    map.width = le::getI32(h + 0);
    map.height = le::getI32(h + 4);
    if (map.width < kMinMapSide || map.height < kMinMapSide) {
        why = "MAP TOO SMALL";
        return false;
    }
    if (map.width > kMaxMapSide || map.height > kMaxMapSide ||
        int64_t(map.width) * map.height > kMaxMapPixels) {
        why = "MAP TOO LARGE";
        return false;
    }
    // Any view is taken as stored; what shows it goes through usableView
    // until something centres it.
    map.view.left = le::getI32(h + 8);
    map.view.top = le::getI32(h + 12);
    map.view.right = le::getI32(h + 16);
    map.view.bottom = le::getI32(h + 20);
    map.flag = FloatPoint{le::getF32(h + 24), le::getF32(h + 28)};
    map.capture = FloatPoint{le::getF32(h + 32), le::getF32(h + 36)};
    if (!usableCoordinate(map.flag.x) || !usableCoordinate(map.flag.y)) {
        why = "FLAG POSITION OUT OF RANGE";
        return false;
    }
    if (!usableCoordinate(map.capture.x) || !usableCoordinate(map.capture.y)) {
        why = "CAPTURE POINT OUT OF RANGE";
        return false;
    }
    map.maxClients = le::getI32(h + 40);
    if (map.maxClients > kMaxSoldiers) {
        why = "TOO MANY SOLDIERS";
        return false;
    }
    return true;
}

bool readSpawnPoints(ByteReader& in, MapImage& map, std::string& why) {
    const uint8_t* c = in.take(kCountBytes);
    if (!c) {
        why = "ENDS BEFORE THE SPAWN POINTS";
        return false;
    }
    const uint32_t n = le::getU32(c);
    if (uint64_t(n) * kSpawnPointBytes > in.remaining()) {
        why = "TOO MANY SPAWN POINTS FOR ITS SIZE";
        return false;
    }
    if (n > kMaxSpawnPoints) {
        why = "TOO MANY SPAWN POINTS";
        return false;
    }
    map.spawnPoints.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = in.take(kSpawnPointBytes);
        SpawnPoint& s = map.spawnPoints[i];
        s.x = le::getF32(r);
        s.y = le::getF32(r + 4);
        if (!usableCoordinate(s.x) || !usableCoordinate(s.y)) {
            why = numbered("SPAWN POINT", i, "OUT OF RANGE");
            return false;
        }
    }
    return true;
}

// Item types are kept whatever they are: an unknown type draws nothing and
// gives nothing. Last time and active are the writer's state, reset here.
bool readItemSpawners(ByteReader& in, MapImage& map, std::string& why) {
    const uint8_t* c = in.take(kCountBytes);
    if (!c) {
        why = "ENDS BEFORE THE ITEM SPAWNERS";
        return false;
    }
    const uint32_t m = le::getU32(c);
    if (uint64_t(m) * kItemSpawnerBytes > in.remaining()) {
        why = "TOO MANY ITEM SPAWNERS FOR ITS SIZE";
        return false;
    }
    if (m > kMaxItemSpawners) {
        why = "TOO MANY ITEM SPAWNERS";
        return false;
    }
    map.itemSpawners.resize(m);
    for (uint32_t i = 0; i < m; ++i) {
        const uint8_t* r = in.take(kItemSpawnerBytes);
        ItemSpawner& s = map.itemSpawners[i];
        s.x = le::getF32(r);
        s.y = le::getF32(r + 4);
        s.itemType = le::getI32(r + 8);
        s.period = le::getI32(r + 12);
        s.lastTime = 0;
        s.active = true;
        if (!usableCoordinate(s.x) || !usableCoordinate(s.y)) {
            why = numbered("ITEM SPAWNER", i, "OUT OF RANGE");
            return false;
        }
    }
    return true;
}

// Stored bounds are taken as stored; only what would break the program is
// refused: negative or unbounded sizes and unusable coordinates. However
// large or crowded the platforms are, they cost memory by their count (a
// picture is drawn from its size, the index holds a few cells per platform).
bool readPlatforms(ByteReader& in, MapImage& map, std::string& why) {
    const uint8_t* c = in.take(kCountBytes);
    if (!c) {
        why = "ENDS BEFORE THE PLATFORMS";
        return false;
    }
    // A signed count: a negative one means no platforms, and the settings
    // follow it.
    const int32_t p = std::max(le::getI32(c), int32_t(0));
    if (uint64_t(p) * kPlatformBytes > in.remaining()) {
        why = "TOO MANY PLATFORMS FOR ITS SIZE";
        return false;
    }
    if (p > kMaxPlatforms) {
        why = "TOO MANY PLATFORMS";
        return false;
    }
    map.platformRecords.reserve(size_t(p));
    for (int32_t i = 0; i < p; ++i) {
        const uint8_t* r = in.take(kPlatformBytes);
        const int32_t w = le::getI32(r), h = le::getI32(r + 4);
        if (w < 0 || h < 0 || w > kMaxPlatformSide || h > kMaxPlatformSide) {
            why = numbered("PLATFORM", size_t(i), "HAS A BAD SIZE");
            return false;
        }
        for (int k = 0; k < 4; ++k) {
            if (!usableCoordinate(le::getF32(r + 8 + 4 * k))) {
                why = numbered("PLATFORM", size_t(i), "OUT OF RANGE");
                return false;
            }
        }
        map.platformRecords.push_back(r);
    }
    return true;
}

// Each setting is there or not; a file that stops inside one is damaged.
bool readSettings(ByteReader& in, MapImage& map, std::string& why) {
    int32_t* settings[] = {&map.ctf, &map.fragsPerCapture, &map.fragLimit};
    for (int32_t* setting : settings) {
        if (in.remaining() == 0) return true;
        const uint8_t* r = in.take(kCountBytes);
        if (!r) {
            why = "ENDS INSIDE A SETTING";
            return false;
        }
        *setting = le::getI32(r);
    }
    return true;
}

bool parseMap(const uint8_t* bytes, size_t size, MapImage& map, std::string& why) {
    ByteReader in(bytes, size);
    const uint8_t* header = in.take(kHeaderBytes);
    if (!header) {
        why = "ENDS INSIDE THE HEADER";
        return false;
    }
    return checkHeader(header, map, why) && readSpawnPoints(in, map, why) &&
           readItemSpawners(in, map, why) && readPlatforms(in, map, why) &&
           readSettings(in, map, why);
}

// Between two questions to Game::stopLoading: at most this many platforms.
constexpr int32_t kPlatformsBetweenStopChecks = 256;

// False when Game::stopLoading stopped it half-way.
bool applyMap(Game& game, const MapImage& map) {
    game.view = map.view;
    game.flagPos = map.flag;
    game.capturePoint = map.capture;
    game.core.settings.values[kSettingMaxClients] = map.maxClients;
    game.spawnPoints = map.spawnPoints;
    game.itemSpawners.assign(map.itemSpawners.begin(), map.itemSpawners.end());
    game.flagHome = game.flagPos;
    game.setMapSize(map.width, map.height);
    // Each platform whitens its border inside the ones read before it.
    int32_t platformsSinceCheck = 0;
    for (const uint8_t* record : map.platformRecords) {
        if (game.stopLoading && platformsSinceCheck >= kPlatformsBetweenStopChecks) {
            platformsSinceCheck = 0;
            if (game.stopLoading()) return false;
        }
        Platform* p = new Platform(&game);
        p->read(record);
        p->eraseCoveredEdges();
        game.appendPlatform(p);
        ++platformsSinceCheck;
    }
    game.core.settings.values[kSettingCtf] = map.ctf;
    game.core.settings.values[kSettingFragsPerCapture] = map.fragsPerCapture;
    game.core.settings.values[kSettingFragLimit] = map.fragLimit;
    return true;
}

MapLoadResult loadImage(Game& game, const uint8_t* bytes, size_t size, const std::string& name) {
    MapImage map;
    std::string why;
    if (!parseMap(bytes, size, map, why)) {
        game.loadError =
            "MAP FILE " + (name.empty() ? std::string() : name + " ") + "IS DAMAGED: " + why;
        return MapLoadResult::Refused;
    }
    game.loadError.clear();
    if (!applyMap(game, map)) {
        game.loadError = "LOADING STOPPED.";
        return MapLoadResult::Stopped;
    }
    game.mapName = name;
    if (game.edits) game.edits->clear();
    return MapLoadResult::Loaded;
}

std::vector<uint8_t> serialise(const Game& game) {
    std::vector<uint8_t> out(kHeaderBytes);
    uint8_t* h = out.data();
    le::putI32(h + 0, game.mapWidth());
    le::putI32(h + 4, game.mapHeight());
    le::putI32(h + 8, game.view.left);
    le::putI32(h + 12, game.view.top);
    le::putI32(h + 16, game.view.right);
    le::putI32(h + 20, game.view.bottom);
    le::putF32(h + 24, game.flagPos.x);
    le::putF32(h + 28, game.flagPos.y);
    le::putF32(h + 32, game.capturePoint.x);
    le::putF32(h + 36, game.capturePoint.y);
    le::putI32(h + 40, game.maxClients());

    auto append = [&out](size_t n) {
        out.resize(out.size() + n);
        return out.data() + out.size() - n;
    };
    le::putU32(append(kCountBytes), uint32_t(game.spawnPoints.size()));
    for (const SpawnPoint& s : game.spawnPoints) {
        uint8_t* r = append(kSpawnPointBytes);
        le::putF32(r, s.x);
        le::putF32(r + 4, s.y);
    }
    le::putU32(append(kCountBytes), uint32_t(game.itemSpawners.size()));
    for (const ItemSpawner& s : game.itemSpawners) {
        uint8_t* r = append(kItemSpawnerBytes);  // the padding stays 0
        le::putF32(r, s.x);
        le::putF32(r + 4, s.y);
        le::putI32(r + 8, s.itemType);
        le::putI32(r + 12, s.period);
        le::putU32(r + 16, s.lastTime);
        r[20] = s.active ? 1 : 0;
    }
    le::putI32(append(kCountBytes), int32_t(game.platforms().size()));
    for (const Platform* p : game.platforms()) p->write(append(kPlatformBytes));
    le::putI32(append(kCountBytes), game.setting(kSettingCtf));
    le::putI32(append(kCountBytes), game.fragsPerCapture());
    le::putI32(append(kCountBytes), game.fragLimit());
    return out;
}

}  // namespace

bool checkMapBytes(const uint8_t* bytes, size_t size, std::string& why) {
    MapImage map;
    return parseMap(bytes, size, map, why);
}

// A map the game writes must load again: MAXCLIENTS travels in it and is
// limited there.
bool Game::mapFileBytes(std::vector<uint8_t>& bytes) {
    if (maxClients() > kMaxSoldiers) {
        report("MAXCLIENTS IS AT MOST %d IN A MAP.", int(kMaxSoldiers));
        return false;
    }
    bytes = serialise(*this);
    return true;
}

void Game::savedAs(const std::string& path) {
    mapName = path;
    if (edits) edits->markSaved();
}

MapLoadResult Game::loadMapBytes(std::vector<uint8_t> bytes, const std::string& path) {
    const MapLoadResult result = loadImage(*this, bytes.data(), bytes.size(), path);
    if (result == MapLoadResult::Loaded) mapBytes = std::move(bytes);
    return result;
}

MapLoadResult Game::loadMapFromMemory(const uint8_t* bytes, size_t size) {
    const MapLoadResult result = loadImage(*this, bytes, size, std::string());
    if (result == MapLoadResult::Loaded) mapBytes.assign(bytes, bytes + size);
    return result;
}

bool readMapOutline(const uint8_t* bytes, size_t size, MapOutline& outline, std::string& why) {
    MapImage map;
    if (!parseMap(bytes, size, map, why)) return false;
    outline = MapOutline{};
    outline.width = map.width;
    outline.height = map.height;
    outline.maxClients = map.maxClients;
    outline.flagX = map.flag.x;
    outline.flagY = map.flag.y;
    outline.platforms.reserve(map.platformRecords.size());
    for (const uint8_t* r : map.platformRecords)
        outline.platforms.push_back(
            {le::getF32(r + 8), le::getF32(r + 12), le::getF32(r + 16), le::getF32(r + 20)});
    for (const SpawnPoint& s : map.spawnPoints) outline.spawns.push_back({s.x, s.y, s.x, s.y});
    return true;
}
