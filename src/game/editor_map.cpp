// The map as a whole while editing: its size changed with MAPSIZE, and the
// warnings about records placed where they cannot work.
#include <algorithm>
#include <string>
#include <vector>

#include "game/edit_history.h"
#include "game/editor_select.h"
#include "game/game.h"
#include "game/platform.h"

namespace {

constexpr int32_t kMinPlatformSide = 16;
// A soldier standing on a platform touches what lies less than this far
// above its top: its centre 7 above, a jump's rise of 0.3^2 / (2 x 0.0005)
// = 90, and 10 of reach, as the capture point's warning counts it.
constexpr float kReachAboveGround = 7 + 90 + 10;

// The far edges are outside: on a map 1000 wide, x = 999.5 is on it and x = 1000 is not.
bool onMap(const Game& g, float x, float y) {
    return x >= 0 && y >= 0 && x < float(g.mapWidth()) && y < float(g.mapHeight());
}

bool insidePlatform(const Game& g, FloatPoint p) {
    return g.isSolidAt(int32_t(p.x), int32_t(p.y), nullptr);
}

// No platform top straight below within reach.
bool inMidAir(const Game& g, FloatPoint p) {
    // The platform's sides count as over it, and so does a top level with the point. The reach
    // itself does not: with 107 in all, a top 106 below is near enough and one 107 below is not.
    for (const Platform* q : g.platforms())
        if (p.x >= q->left && p.x <= q->right && q->top >= p.y && q->top - p.y < kReachAboveGround)
            return false;
    return true;
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Appends to what `warnings` already holds. Each loop only sets a flag, so ten spawn points inside
// platforms still give one warning.
void Game::addPlacementWarnings(std::vector<std::string>& warnings) const {
    bool spawnInside = false;
    for (const SpawnPoint& s : spawnPoints)
        if (insidePlatform(*this, FloatPoint{s.x, s.y})) spawnInside = true;
    if (spawnInside) warnings.push_back("A SPAWN POINT INSIDE A PLATFORM");
    if (setting(kSettingCtf) != 0) {
        // The capture point has its own warning (captureReachable).
        if (insidePlatform(*this, flagHome))
            warnings.push_back("CTF: FLAG INSIDE A PLATFORM");
        else if (!onMap(*this, flagHome.x, flagHome.y) || inMidAir(*this, flagHome))
            warnings.push_back("CTF: FLAG IN MID-AIR");
    }
    bool itemOff = false;
    for (const ItemSpawner& s : itemSpawners)
        if (!onMap(*this, s.x, s.y)) itemOff = true;
    if (itemOff) warnings.push_back("ITEMS OFF THE MAP");
    bool platformOut = false;
    for (const Platform* p : platforms())
        if (p->left < 0 || p->top < 0 || p->right > float(mapWidth_) ||
            p->bottom > float(mapHeight_))
            platformOut = true;
    if (platformOut) warnings.push_back("PLATFORMS OUTSIDE THE MAP");
}

// On a refusal `why` is set and nothing has changed, since both tests come before the first edit.
// On success `why` is left alone.
bool Game::resizeMap(int32_t width, int32_t height, std::string& why) {
    if (width < kMinEditedMapWidth || height < kMinEditedMapHeight) {
        why = "WIDTH MUST BE GREATER THAN 800 AND HEIGHT MUST BE GREATER THAN 600.";
        return false;
    }
    // Widened before the multiplication, so that the area of a large map cannot overflow 32 bits.
    if (width > kMaxMapSide || height > kMaxMapSide || int64_t(width) * height > kMaxMapPixels) {
        why = "A MAP CAN BE AT MOST " + std::to_string(kMaxMapSide) + " BY " +
              std::to_string(kMaxMapSide) + " PIXELS, " + std::to_string(kMaxMapPixels) +
              " IN ALL.";
        return false;
    }
    // Selection and drag are dropped first, because the edits below take out or replace records
    // they may refer to.
    selection->forget();
    dragging = false;
    const float w = float(width), h = float(height);
    size_t cut = 0, removed = 0, points = 0, spawners = 0;
    edits->begin("MAP SIZE");
    // A platform is cut to the map; one left thinner than the editor forms
    // goes.
    const std::vector<Platform*> all(platforms().begin(), platforms().end());
    // Walks a copy of the list, as both edits below change the real one.
    for (Platform* p : all) {
        if (p->right <= w && p->bottom <= h) continue;
        const float right = std::min(p->right, w), bottom = std::min(p->bottom, h);
        // With a new width of 1000, a platform from 990 to 1100 keeps 10 and goes, while one from
        // 900 to 1100 keeps 100 and is cut. One that starts beyond the edge gets a negative size
        // and goes too.
        const int32_t keptWidth = int32_t(right - p->left), keptHeight = int32_t(bottom - p->top);
        if (keptWidth < kMinPlatformSide || keptHeight < kMinPlatformSide) {
            edits->removePlatform(p);
            ++removed;
        } else {
            edits->replacePlatform(p, p->left, p->top, keptWidth, keptHeight);
            ++cut;
        }
    }
    // Backwards, so that a removal shifts only points already looked at. The test before the
    // decrement ends the loop at 0 without wrapping the unsigned index, also for an empty list.
    for (size_t i = spawnPoints.size(); i-- > 0;) {
        if (spawnPoints[i].x < w && spawnPoints[i].y < h) continue;
        edits->removeSpawnPoint(i);
        ++points;
    }
    for (auto it = itemSpawners.begin(); it != itemSpawners.end();) {
        // Taken before the removal, which invalidates `it`.
        auto next = std::next(it);
        if (it->x >= w || it->y >= h) {
            edits->removeItemSpawner(it);
            ++spawners;
        }
        it = next;
    }
    // Recorded last, so undo restores the old size first and then puts the cut and removed records
    // back.
    edits->setMapSize(width, height);
    edits->commit();
    report("MAP SIZE %dX%d", int(width), int(height));
    if (cut + removed + points + spawners > 0)
        report("OUTSIDE THE MAP: %s CUT, %s, %s, %s REMOVED",
               plural(cut, "PLATFORM", "PLATFORMS").c_str(),
               plural(removed, "PLATFORM", "PLATFORMS").c_str(),
               plural(points, "SPAWN POINT", "SPAWN POINTS").c_str(),
               plural(spawners, "ITEM SPAWNER", "ITEM SPAWNERS").c_str());
    // The flag and the capture point are only reported; the resize leaves them where they are.
    if (!onMap(*this, flagHome.x, flagHome.y) || !onMap(*this, capturePoint.x, capturePoint.y))
        report("THE FLAG OR THE CAPTURE POINT LIES OUTSIDE: PLACE IT AGAIN (F, H)");
    return true;
}

// Writes the value straight away and keeps no undo record of its own. EditHistory::setSetting is
// the way that can be undone; its apply calls this for the edit, the undo and the redo, so the
// callback, if one is set, runs each time.
void Game::setMapSetting(MatchSetting which, int32_t value) {
    core.settings.values[which] = value;
    if (mapSettingsEdited) mapSettingsEdited(*this);
}
