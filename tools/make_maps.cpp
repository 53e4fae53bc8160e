// Writes the maps that ship in Data/Maps/, through the game's own map writer.
//
// Run from the repository root: build/make_maps [folder]  (default Data/Maps).
//
// Movement figures the layouts rely on: a jump rises at most 90 pixels and
// covers about 100 pixels of run at its own height, so a step of 70 pixels up
// with a gap of up to 50 pixels is a jump; steps of 110 pixels or more need the
// jetpack. Every map has a floor across its whole width, so nobody falls out
// of it without cause.
#include <cstdio>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/map_files.h"
#include "game/game.h"

namespace {

struct Box {
    int x1, y1, x2, y2;
};

struct ItemPlace {
    float x, y;
    int type;
};

struct MapSpec {
    std::string name;  // the file name without extension, as the list shows it
    int width, height;
    int maxClients;
    int ctf;
    int fragsPerCapture;
    int fragLimit;
    std::vector<Box> platforms;
    std::vector<SpawnPoint> spawns;
    std::vector<ItemPlace> items;
    FloatPoint flag{620, 350};
    FloatPoint capture{300, 400};
};

constexpr int kFloorDepth = 40;
constexpr int kLedge = 16;    // thickness of an ordinary ledge
constexpr float kAbove = 20;  // spawn points and items this far above a top
// A soldier standing on a ledge has its centre 7 pixels above the top; the
// flag is taken within 12 pixels and a capture counts within 10, so flags
// and capture points stand 12 pixels above a top.

void addFloor(MapSpec& m) { m.platforms.push_back({0, m.height - kFloorDepth, m.width, m.height}); }

void ledge(MapSpec& m, int x1, int top, int x2) {
    m.platforms.push_back({x1, top, x2, top + kLedge});
}

// A spawn point above the middle of a ledge top.
void spawnAt(MapSpec& m, float x, int top) { m.spawns.push_back({x, float(top) - kAbove}); }

void itemAt(MapSpec& m, float x, int top, int type) {
    m.items.push_back({x, float(top) - kAbove, type});
}

// Adds the mirror image (about the map's vertical centre line) of everything
// added since the given counts.
void mirrorSince(MapSpec& m, size_t platforms, size_t spawns, size_t items) {
    const int w = m.width;
    for (size_t i = platforms, n = m.platforms.size(); i < n; ++i) {
        Box b = m.platforms[i];
        m.platforms.push_back({w - b.x2, b.y1, w - b.x1, b.y2});
    }
    for (size_t i = spawns, n = m.spawns.size(); i < n; ++i)
        m.spawns.push_back({float(w) - m.spawns[i].x, m.spawns[i].y});
    for (size_t i = items, n = m.items.size(); i < n; ++i)
        m.items.push_back({float(w) - m.items[i].x, m.items[i].y, m.items[i].type});
}

MapSpec arena() {
    MapSpec m{"ARENA", 800, 600, 4, 0, 2, 10, {}, {}, {}};
    addFloor(m);
    const int floorTop = 560;
    size_t p = m.platforms.size(), s = m.spawns.size(), it = m.items.size();
    ledge(m, 40, 490, 250);
    ledge(m, 80, 350, 250);
    spawnAt(m, 110, floorTop);
    spawnAt(m, 145, 490);
    itemAt(m, 165, 350, kItemARifle);
    mirrorSince(m, p, s, it);
    ledge(m, 300, 420, 500);
    ledge(m, 330, 260, 470);  // the sniper's roost: jetpack only
    spawnAt(m, 400, floorTop);
    spawnAt(m, 400, 420);
    itemAt(m, 400, floorTop, kItemJetpack);
    itemAt(m, 400, 260, kItemRifle);
    itemAt(m, 330, 420, kItemHelmet);
    itemAt(m, 470, 420, kItemArmour);
    return m;
}

MapSpec twinTowers() {
    MapSpec m{"TWIN TOWERS", 1600, 1200, 8, 1, 2, 12, {}, {}, {}};
    addFloor(m);
    const int floorTop = 1160;
    size_t p = m.platforms.size(), s = m.spawns.size(), it = m.items.size();
    // A staircase of ledges alternating between two columns, 70 pixels a step.
    for (int i = 0, top = 1090; top >= 600; ++i, top -= 70) {
        if (i % 2 == 0)
            ledge(m, 60, top, 300);
        else
            ledge(m, 340, top, 560);
    }
    ledge(m, 60, 530, 300);  // tower top
    spawnAt(m, 150, floorTop);
    spawnAt(m, 450, floorTop);
    spawnAt(m, 180, 1090);
    spawnAt(m, 450, 880);
    itemAt(m, 450, 1020, kItemARifle);
    itemAt(m, 180, 810, kItemHelmet);
    itemAt(m, 180, 530, kItemRifle);
    mirrorSince(m, p, s, it);
    // The centre: a bridge reached from the third steps, a high deck by jetpack.
    ledge(m, 620, 950, 980);
    ledge(m, 650, 600, 950);
    itemAt(m, 800, floorTop, kItemJetpack);
    itemAt(m, 700, 950, kItemArmour);
    itemAt(m, 900, 950, kItemUzi);
    itemAt(m, 800, 600, kItemBarrage);
    spawnAt(m, 800, floorTop);
    spawnAt(m, 800, 950);
    m.flag = {180, 518};
    m.capture = {1420, 518};
    return m;
}

MapSpec longHaul() {
    MapSpec m{"LONG HAUL", 3200, 1200, 12, 0, 2, 20, {}, {}, {}};
    addFloor(m);
    const int floorTop = 1160;
    // Rolling ground: low hills on the floor, ledges between them one step
    // higher, and every other span a jetpack nest above.
    for (int i = 0; i < 11; ++i) {
        const int x = 120 + i * 280;
        m.platforms.push_back({x, 1090, x + 180, floorTop});
        spawnAt(m, float(x + 90), 1090);
        if (i < 10) {
            ledge(m, x + 220, 1020, x + 320);
            if (i % 2 == 1) ledge(m, x + 160, 880, x + 380);
        }
    }
    const int types[] = {kItemARifle,  kItemUzi,     kItemHelmet,  kItemRifle, kItemArmour,
                         kItemGLaunch, kItemJetpack, kItemBarrage, kItemUzi,   kItemARifle};
    for (int i = 0; i < 10; ++i) {
        const int x = 120 + i * 280;
        if (i % 2 == 1)
            itemAt(m, float(x + 270), 880, types[i]);
        else
            itemAt(m, float(x + 270), 1020, types[i]);
    }
    return m;
}

MapSpec theShaft() {
    MapSpec m{"THE SHAFT", 1000, 1600, 8, 0, 2, 12, {}, {}, {}};
    addFloor(m);
    const int floorTop = 1560;
    spawnAt(m, 500, floorTop);
    // Zig-zag up the shaft: left ledge, middle step, right ledge, middle step...
    // The 40-pixel gaps between them let the soldiers see up and down the
    // shaft, so that fights start across levels.
    int top = floorTop - 70;
    for (int i = 0; top > 160; ++i, top -= 70) {
        switch (i % 4) {
            case 0: ledge(m, 40, top, 340); break;
            case 1: ledge(m, 380, top, 620); break;
            case 2: ledge(m, 660, top, 960); break;
            case 3: ledge(m, 380, top, 620); break;
        }
        if (i % 8 == 0) spawnAt(m, 190, top);
        if (i % 8 == 6) spawnAt(m, 810, top);
    }
    const int types[] = {kItemHelmet, kItemUzi,     kItemJetpack, kItemARifle,
                         kItemArmour, kItemGLaunch, kItemRifle,   kItemBarrage};
    int k = 0;
    for (const Box& b : m.platforms) {
        if (b.x2 - b.x1 < 300 || b.y1 == floorTop) continue;
        if ((b.y1 / 70) % 3 == 0) itemAt(m, float((b.x1 + b.x2) / 2), b.y1, types[k++ % 8]);
    }
    return m;
}

MapSpec captureCanyon() {
    MapSpec m{"CAPTURE CANYON", 2400, 1000, 10, 1, 2, 12, {}, {}, {}};
    const int plateauTop = 700;
    const int canyonTop = 940;
    m.platforms.push_back({900, canyonTop, 1500, 1000});  // the canyon's floor
    size_t p = m.platforms.size(), s = m.spawns.size(), it = m.items.size();
    m.platforms.push_back({0, plateauTop, 900, 1000});  // the left plateau
    // Steps out of the canyon against its left wall.
    ledge(m, 900, 870, 980);
    ledge(m, 1010, 800, 1090);
    ledge(m, 900, 730, 980);
    // On the plateau: a climb to the lookout.
    ledge(m, 500, 630, 700);
    ledge(m, 280, 560, 480);
    spawnAt(m, 150, plateauTop);
    spawnAt(m, 600, plateauTop);
    spawnAt(m, 380, 560);
    itemAt(m, 380, 560, kItemRifle);
    itemAt(m, 800, plateauTop, kItemHelmet);
    itemAt(m, 940, 870, kItemGLaunch);
    mirrorSince(m, p, s, it);
    ledge(m, 1000, 560, 1400);  // the high bridge: jetpack only
    itemAt(m, 1200, canyonTop, kItemJetpack);
    itemAt(m, 1100, 560, kItemArmour);
    itemAt(m, 1300, 560, kItemBarrage);
    spawnAt(m, 1200, canyonTop);
    m.flag = {380, 548};
    m.capture = {2020, 548};
    return m;
}

MapSpec bunker() {
    MapSpec m{"BUNKER", 1200, 800, 6, 0, 2, 15, {}, {}, {}};
    addFloor(m);
    const int floorTop = 760;
    // The bunker: a roofed room in the middle with two open doors.
    m.platforms.push_back({420, 560, 780, 600});  // roof
    m.platforms.push_back({420, 600, 440, 700});  // left wall, open below
    m.platforms.push_back({760, 600, 780, 700});  // right wall, open below
    size_t p = m.platforms.size(), s = m.spawns.size(), it = m.items.size();
    ledge(m, 300, 690, 400);
    ledge(m, 160, 620, 280);
    ledge(m, 40, 480, 220);  // jetpack perch
    spawnAt(m, 80, floorTop);
    spawnAt(m, 220, 620);
    itemAt(m, 350, 690, kItemUzi);
    itemAt(m, 130, 480, kItemRifle);
    mirrorSince(m, p, s, it);
    spawnAt(m, 600, floorTop);
    spawnAt(m, 600, 560);
    // The roof and the perches are out of a jump's reach: the jetpack lies
    // inside the bunker, where everyone can walk to it.
    itemAt(m, 600, floorTop, kItemJetpack);
    itemAt(m, 520, 560, kItemGLaunch);
    itemAt(m, 680, 560, kItemArmour);
    itemAt(m, 600, 560, kItemHelmet);
    return m;
}

// The start screen's entry for the editor: the file is never read, only its
// name is listed; it holds an empty map all the same.
MapSpec newMapEntry() { return MapSpec{"NEW MAP (800X600)", 800, 600, 1, 0, 2, 12, {}, {}, {}}; }

bool writeMap(const MapSpec& m, const std::string& folder) {
    Game game(1, false);
    game.setMapSize(m.width, m.height);
    for (const Box& b : m.platforms) game.addPlatform(b.x1, b.y1, b.x2, b.y2, 1);
    game.spawnPoints = m.spawns;
    for (const ItemPlace& i : m.items) {
        ItemSpawner spawner;
        spawner.x = i.x;
        spawner.y = i.y;
        spawner.itemType = i.type;
        spawner.period = kItemPeriodMs;
        game.itemSpawners.push_back(spawner);
    }
    game.flagPos = game.flagHome = m.flag;
    game.capturePoint = m.capture;
    game.core.settings.values[kSettingMaxClients] = m.maxClients;
    game.core.settings.values[kSettingFragsPerCapture] = m.fragsPerCapture;
    game.core.settings.values[kSettingFragLimit] = m.fragLimit;
    game.core.settings.values[kSettingCtf] = m.ctf;
    const std::string path = folder + "/" + m.name + ".MAP";
    const bool ok = saveMapFile(game, path);
    std::printf("%s %s: %dx%d, %zu platforms, %zu spawn points, %zu items\n",
                ok ? "wrote" : "FAILED", path.c_str(), m.width, m.height, m.platforms.size(),
                m.spawns.size(), m.items.size());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "Data/Maps";
    const MapSpec maps[] = {newMapEntry(), arena(),         twinTowers(), longHaul(),
                            theShaft(),    captureCanyon(), bunker()};
    bool ok = true;
    for (const MapSpec& m : maps) ok = writeMap(m, folder) && ok;
    return ok ? 0 : 1;
}
