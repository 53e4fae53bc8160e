// The editor's select tool (key V): the pointer picks platforms, spawn
// points, item spawners, the flag and the capture point; a drag moves what
// is picked, resizes a picked platform by its border, or picks everything
// inside a box; Delete, Ctrl+C, Ctrl+V, Ctrl+D and the arrows act on the
// selection. Every change of the map is one step of the Game's EditHistory.
//
// The selection names records of the map as they are now: any edit made
// elsewhere (undo, redo, a right-click deletion) drops it, so it never names
// a record that has gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/game.h"

class Platform;

// Where the select tool's outlines go: into the map canvas at 1:1, onto the
// screen when the editor is zoomed. Coordinates are the map's.
class OutlineTarget {
public:
    virtual ~OutlineTarget() = default;
    // A frame just outside the rectangle [left, right) x [top, bottom).
    virtual void frame(int32_t left, int32_t top, int32_t right, int32_t bottom) const = 0;
    // A frame around a mark (spawn point, item spawner, flag, capture point).
    virtual void mark(float x, float y) const = 0;
};

// Why the map cannot take one more platform, or none: the limits loading
// enforces, so that every map the editor saves loads again.
const char* platformRefusal(const Game& game);

class EditorSelect {
public:
    // Within this many pixels of a selected platform's border (either side)
    // a press grabs the border to resize.
    static constexpr int kBorderReach = 3;
    // A mark (spawn point, item spawner, flag, capture point) is under the
    // pointer closer than this, as for the right-click deletion.
    static constexpr float kMarkReach = 10;

    explicit EditorSelect(Game& game) : game_(game) {}

    bool active() const { return active_; }
    // V: on, or back to the tool chosen before. Leaving drops the selection.
    void toggle();
    // A click on the bar's tools leaves the select tool.
    void leave();
    // Forgets the selection and any drag (the map changed elsewhere).
    void forget();

    // The left button at a map point while the tool is active; shift adds to
    // or takes from the selection, ctrl snaps a move or resize to 16.
    void press(int32_t mx, int32_t my, bool shift);
    void release(int32_t mx, int32_t my, bool ctrl);
    bool dragging() const { return drag_ != Drag::None; }

    // The editor's keys of the tool; true when the key was taken.
    bool key(int32_t vk, bool ctrl, bool shift, int32_t mx, int32_t my);
    // While something is selected, the arrows nudge instead of scrolling.
    bool takesArrows() const { return active_ && !empty(); }

    // Outlines of the selection (where a drag would leave it) and the box,
    // given to the target; the pointer's map point is given.
    void outlines(int32_t mx, int32_t my, bool ctrl, const OutlineTarget& target) const;

    bool empty() const {
        return platforms_.empty() && spawnPoints_.empty() && spawners_.empty() && !flag_ &&
               !capture_;
    }
    const std::vector<Platform*>& platforms() const { return platforms_; }
    const std::vector<size_t>& spawnPoints() const { return spawnPoints_; }
    const std::vector<ItemSpawner*>& spawners() const { return spawners_; }
    bool flag() const { return flag_; }
    bool capturePoint() const { return capture_; }
    size_t count() const {
        return platforms_.size() + spawnPoints_.size() + spawners_.size() + (flag_ ? 1 : 0) +
               (capture_ ? 1 : 0);
    }

    // The border edges a resize moves.
    enum Edge : int { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

private:
    enum class Drag { None, Move, Resize, Box };
    enum class Kind { None, Platform, SpawnPoint, Spawner, Flag, CapturePoint };
    struct Hit {
        Kind kind = Kind::None;
        Platform* platform = nullptr;
        size_t spawnPoint = 0;
        ItemSpawner* spawner = nullptr;
    };
    struct Rectangle {
        float left = 0, top = 0;
        int32_t width = 0, height = 0;
    };
    // What Ctrl+C keeps: copies of the records, not the records.
    struct Clipboard {
        std::vector<Rectangle> platforms;
        std::vector<SpawnPoint> spawnPoints;
        std::vector<ItemSpawner> spawners;
        bool empty() const { return platforms.empty() && spawnPoints.empty() && spawners.empty(); }
    };

    Hit hitAt(int32_t mx, int32_t my) const;
    bool selected(const Hit& hit) const;
    void toggleHit(const Hit& hit);
    void selectOnly(const Hit& hit);
    int borderAt(const Platform& p, int32_t mx, int32_t my) const;
    void selectInside(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // The move a drag from the press to (mx, my) makes, snapped when ctrl.
    IntPoint moveDelta(int32_t mx, int32_t my, bool ctrl) const;
    Rectangle resized(int32_t mx, int32_t my, bool ctrl) const;
    void moveSelection(float dx, float dy, const char* label);
    void resizePlatform(const Rectangle& to);
    void deleteSelection();
    Clipboard copySelection() const;
    void paste(const Clipboard& clip, float dx, float dy, const char* label);
    bool bounds(const Clipboard& clip, float& left, float& top, float& right) const;

    Game& game_;
    bool active_ = false;
    std::vector<Platform*> platforms_;
    std::vector<size_t> spawnPoints_;
    std::vector<ItemSpawner*> spawners_;
    bool flag_ = false;
    bool capture_ = false;

    Drag drag_ = Drag::None;
    IntPoint pressAt_;
    FloatPoint anchor_;  // the grabbed record's top-left or point, for snapping
    Platform* resizing_ = nullptr;
    int edges_ = 0;
    bool boxAdds_ = false;
    Clipboard clipboard_;
};
