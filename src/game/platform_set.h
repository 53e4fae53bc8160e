// The platforms of a map and their index, as one value: what a match does
// not change. A Game holds its set through a pointer to const that world
// copies share (a copy costs one count, however many platforms there are);
// a change of the platforms (an edit, a load) is made on a set its Game
// alone holds, and a Game whose set is shared first makes its own copy of
// it, so that a copy never sees the change.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "game/platform_index.h"

class Platform;

struct PlatformSet {
    PlatformSet() = default;
    ~PlatformSet();
    PlatformSet(const PlatformSet&) = delete;
    PlatformSet& operator=(const PlatformSet&) = delete;

    std::list<Platform*> list;            // owned; drawing and query order
    PlatformIndex index;                  // of `list`, laid over the map's size
    int32_t mapWidth = 0, mapHeight = 0;  // the size the index is laid over
};
