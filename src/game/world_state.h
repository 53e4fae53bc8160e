// A copy of everything a match changes in a Game's world, to put back later:
// a peer predicting ahead keeps the last confirmed world this way, and a demo
// seeks with it. What a match does not change (the platforms, their index and
// pictures, the spawn points, the weapons) is not in it: the copy and the
// Game share those, and a copy only goes back into a Game whose platforms are
// still the version it was taken from (an edit in the editor makes a new
// version).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <string>

#include "game/game.h"

struct WorldState {
    WorldCore core;
    std::list<Soldier> soldiers;
    std::deque<Soldier> respawnQueue;
    std::deque<Projectile> projectiles;
    std::list<ItemSpawner> itemSpawners;
    HumanSlot humans[kMaxHumans];
    Soldier* flagCarrier = nullptr;
    Soldier* roundWinner = nullptr;
    FloatPoint flagPos;
    FloatPoint flagHome;
    FloatPoint capturePoint;
    int32_t teamScores[3] = {0, 0, 0};
    uint32_t roundEndTime = 0;
    uint32_t lastSpawnTime = 0;
    int32_t nextSoldierNumber = 1;
    ViewRect view;
    std::string messageText;
    uint32_t messageEndTime = 0;
    bool messageIsPlayer1s = false;
    std::deque<KillNote> killFeed;
    bool over = false;
    // The Game it was taken from (its soldiers and projectiles name it) and
    // the platform set this world stands on (Game::platformVersion).
    const Game* source = nullptr;
    uint64_t platformVersion = 0;

    WorldState() = default;
    // A copy points into its own soldiers and spawners, never into the
    // source's.
    WorldState(const WorldState& other);
    WorldState& operator=(const WorldState& other);
};

// The Game's world as it stands now.
WorldState saveWorld(const Game& game);
// Puts a copy back: afterwards the Game steps on exactly as it did from the
// moment the copy was taken. False (and the Game untouched) for a copy of
// another Game, or when the platforms have changed since.
bool restoreWorld(Game& game, const WorldState& state);

// The memory a copy holds: its own size and the blocks its lists, queues and
// texts took from the heap, reckoned as the standard library lays them out
// (a list node per element, a queue's whole blocks and its block map).
size_t worldStateBytes(const WorldState& state);
