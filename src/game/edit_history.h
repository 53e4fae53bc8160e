// The editor's edits, made through one place so that each can be undone and
// redone. A step is what one edit changed: a platform, spawn point or item
// spawner put into or taken out of its list at its place, or the flag or the
// capture point moved. Undoing a step puts every record back where it was, in
// its list order, and the very Platform object (with its prepared picture)
// returns; a Platform out of the map meanwhile belongs to the history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/game.h"

class Platform;

class EditHistory {
public:
    // Steps kept for undoing; the oldest goes when one more is made.
    static constexpr size_t kMaxSteps = 200;

    explicit EditHistory(Game& game) : game_(game) {}
    ~EditHistory() { clear(); }
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // The edits. Each is a step of its own, except inside begin/commit,
    // which gathers what a single action changes (a right click's deletions).
    Platform* addPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void removePlatform(Platform* platform);
    void addSpawnPoint(const SpawnPoint& point);
    void removeSpawnPoint(size_t index);
    void addItemSpawner(const ItemSpawner& spawner);
    void removeItemSpawner(std::list<ItemSpawner>::iterator spawner);
    // A platform of another rectangle, or a mark at another place, in the
    // place of the old one in its list; the platform is a new object.
    Platform* replacePlatform(Platform* old, float left, float top, int32_t width, int32_t height);
    void moveSpawnPoint(size_t index, SpawnPoint to);
    ItemSpawner* moveItemSpawner(ItemSpawner* spawner, float x, float y);
    // The map's size (a new canvas; the records stay as they are).
    void setMapSize(int32_t width, int32_t height);
    // MAXCLIENTS, FRAGLIMIT, FPC or CTF of the map; nothing when it has the
    // value already.
    void setSetting(MatchSetting which, int32_t value);
    void placeFlag(FloatPoint at);
    void placeCapturePoint(FloatPoint at);
    void begin(const char* label);
    void commit();

    // What was undone or redone ("PLATFORM", "DELETION" ...), or nullptr
    // when there was nothing to undo or redo.
    const char* undo();
    const char* redo();
    size_t undoSteps() const { return done_.size(); }
    size_t redoSteps() const { return undone_.size(); }

    // Forgets every step (a map loaded or new); the present state is the
    // saved one.
    void clear();
    // The Game's platforms were copied into a set of its own (`copies`
    // gives each one's copy): the steps name the copies from now on.
    void platformsCopied(const std::unordered_map<const Platform*, Platform*>& copies);
    // The present state counts as saved; any later step, undo or redo that
    // leads elsewhere makes the map unsaved again.
    void markSaved() { savedState_ = state(); }
    bool unsaved() const { return state() != savedState_; }

private:
    enum class Target { Platform, SpawnPoint, ItemSpawner, Flag, CapturePoint, MapSize, Setting };
    struct Change {
        Target target = Target::Platform;
        bool insertion = false;  // put in when made; taken out when undone
        size_t index = 0;        // the place in its list
        Platform* platform = nullptr;
        SpawnPoint spawnPoint;
        ItemSpawner spawner;
        // The flag's position and home, the capture point, or the map's size.
        FloatPoint before[2];
        FloatPoint after[2];
        // A setting's values; `index` says which MatchSetting.
        int32_t valueBefore = 0;
        int32_t valueAfter = 0;
    };
    struct Step {
        std::string label;
        uint64_t id = 0;
        std::vector<Change> changes;
    };

    void record(Change change, const char* label);
    void apply(Change& change, bool forward);
    // Deletes the Platforms a dropped step held: those out of the map.
    static void release(Step& step, bool applied);
    uint64_t state() const { return done_.empty() ? baseState_ : done_.back().id; }

    Game& game_;
    std::deque<Step> done_;
    std::vector<Step> undone_;
    Step open_;
    int openDepth_ = 0;
    uint64_t nextId_ = 1;
    uint64_t baseState_ = 0;  // the state before the oldest step kept
    uint64_t savedState_ = 0;
};
