// A copy of a Game's world, to put back later: a peer predicting ahead keeps
// the last confirmed world this way, and a demo seeks with it. What a match
// changes is copied; the platforms and their index are one shared value
// (PlatformSet) that the copy holds with the Game, so that a copy costs the
// same on any map. An edit gives the Game a set of its own and leaves the
// copy's as it was; putting the copy back puts its set back too. The spawn
// points and the weapons are not in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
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
    // the platforms this world stands on (its soldiers name them).
    const Game* source = nullptr;
    std::shared_ptr<const PlatformSet> platforms;

    WorldState() = default;
    // A copy points into its own soldiers and spawners, never into the
    // source's.
    WorldState(const WorldState& other);
    WorldState& operator=(const WorldState& other);
};

// The Game's world as it stands now.
WorldState saveWorld(const Game& game);
// Puts a copy back, its platforms included: afterwards the Game steps on
// exactly as it did from the moment the copy was taken. False (and the Game
// untouched) for a copy of another Game, or for one whose platforms were laid
// over another map size than the Game has now.
bool restoreWorld(Game& game, const WorldState& state);

// The memory a copy holds: its own size and the blocks its lists, queues and
// texts took from the heap, reckoned as the standard library lays them out
// (a list node per element, a queue's whole blocks and its block map).
size_t worldStateBytes(const WorldState& state);
