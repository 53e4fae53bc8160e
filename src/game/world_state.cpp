#include "game/world_state.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Where each soldier and spawner of one world is in a copy of it. A pointer
// that names nothing of the world (a soldier waiting to respawn may still
// name one that has left) is kept as it is: it names nothing in the copy
// either.
struct Remap {
    std::unordered_map<const Soldier*, Soldier*> soldiers;
    std::unordered_map<const ItemSpawner*, ItemSpawner*> spawners;

    Remap(const std::list<Soldier>& from, std::list<Soldier>& to,
          const std::list<ItemSpawner>& fromSpawners, std::list<ItemSpawner>& toSpawners) {
        soldiers.reserve(from.size());
        auto t = to.begin();
        for (const Soldier& s : from) soldiers.emplace(&s, &*t++);
        spawners.reserve(fromSpawners.size());
        auto u = toSpawners.begin();
        for (const ItemSpawner& s : fromSpawners) spawners.emplace(&s, &*u++);
    }
    Soldier* operator()(Soldier* s) const {
        if (!s) return nullptr;
        const auto it = soldiers.find(s);
        return it == soldiers.end() ? s : it->second;
    }
    ItemSpawner* operator()(ItemSpawner* s) const {
        if (!s) return nullptr;
        const auto it = spawners.find(s);
        return it == spawners.end() ? s : it->second;
    }
};

// The world's pointers, each moved from one copy's objects to another's.
// The heap's share of one block of `n` bytes: glibc keeps a size word
// before each and rounds up to 16 bytes, 32 at least.
constexpr size_t heapBlock(size_t n) {
    constexpr size_t kAlign = 16;
    constexpr size_t kSmallest = 32;
    return std::max(kSmallest, (n + sizeof(size_t) + kAlign - 1) / kAlign * kAlign);
}

// A list's heap: one node per element, the element after two links.
template <typename T>
size_t listBytes(const std::list<T>& list) {
    return list.size() * heapBlock(sizeof(T) + 2 * sizeof(void*));
}

// A queue's heap as libstdc++ lays it out: blocks of 512 bytes (one element
// when larger), one spare at the end, and the map of block pointers (at
// least 8 of them).
template <typename T>
size_t dequeBytes(const std::deque<T>& queue) {
    constexpr size_t kBlockBytes = 512;
    constexpr size_t kMinMapEntries = 8;
    constexpr size_t perBlock = sizeof(T) < kBlockBytes ? kBlockBytes / sizeof(T) : 1;
    const size_t blocks = queue.size() / perBlock + 1;
    const size_t mapEntries = std::max(kMinMapEntries, blocks + 2);
    return blocks * heapBlock(perBlock * sizeof(T)) + heapBlock(mapEntries * sizeof(void*));
}

// What a text took beyond the room inside it.
size_t textBytes(const std::string& text) {
    const size_t inside = std::string().capacity();
    return text.capacity() > inside ? heapBlock(text.capacity() + 1) : 0;
}

template <typename World>
void remapPointers(World& w, const Remap& remap) {
    for (Soldier& s : w.soldiers) {
        s.botTarget = remap(s.botTarget);
        s.killer = remap(s.killer);
    }
    for (Soldier& s : w.respawnQueue) {
        s.botTarget = remap(s.botTarget);
        s.killer = remap(s.killer);
    }
    for (Projectile& p : w.projectiles) {
        p.owner = remap(p.owner);
        p.spawner = remap(p.spawner);
    }
    for (HumanSlot& h : w.humans) h.soldier = remap(h.soldier);
    w.flagCarrier = remap(w.flagCarrier);
    w.roundWinner = remap(w.roundWinner);
}

// Every field of the world from one holder to the other: a Game and a
// WorldState name them alike.
template <typename To, typename From>
void copyFields(To& to, const From& from) {
    to.core = from.core;
    to.soldiers = from.soldiers;
    to.respawnQueue = from.respawnQueue;
    to.projectiles = from.projectiles;
    to.itemSpawners = from.itemSpawners;
    for (int i = 0; i < kMaxHumans; ++i) to.humans[i] = from.humans[i];
    to.flagCarrier = from.flagCarrier;
    to.roundWinner = from.roundWinner;
    to.flagPos = from.flagPos;
    to.flagHome = from.flagHome;
    to.capturePoint = from.capturePoint;
    for (int i = 0; i < 3; ++i) to.teamScores[i] = from.teamScores[i];
    to.roundEndTime = from.roundEndTime;
    to.lastSpawnTime = from.lastSpawnTime;
    to.nextSoldierNumber = from.nextSoldierNumber;
    to.view = from.view;
    to.messageText = from.messageText;
    to.messageEndTime = from.messageEndTime;
    to.messageIsPlayer1s = from.messageIsPlayer1s;
    to.killFeed = from.killFeed;
    to.over = from.over;
}

template <typename To, typename From>
void copyWorld(To& to, const From& from) {
    copyFields(to, from);
    remapPointers(to, Remap(from.soldiers, to.soldiers, from.itemSpawners, to.itemSpawners));
}

}  // namespace

WorldState::WorldState(const WorldState& other) { *this = other; }

WorldState& WorldState::operator=(const WorldState& other) {
    if (this == &other) return *this;
    copyWorld(*this, other);
    source = other.source;
    platforms = other.platforms;
    return *this;
}

WorldState saveWorld(const Game& game) {
    WorldState w;
    copyWorld(w, game);
    w.source = &game;
    w.platforms = game.platformSet();
    return w;
}

bool restoreWorld(Game& game, const WorldState& state) {
    if (state.source != &game || !state.platforms || state.platforms->mapWidth != game.mapWidth() ||
        state.platforms->mapHeight != game.mapHeight())
        return false;
    game.adoptPlatformSet(state.platforms);
    copyWorld(game, state);
    return true;
}

size_t worldStateBytes(const WorldState& w) {
    size_t bytes = sizeof(WorldState) + listBytes(w.soldiers) + dequeBytes(w.respawnQueue) +
                   dequeBytes(w.projectiles) + listBytes(w.itemSpawners) + dequeBytes(w.killFeed) +
                   textBytes(w.messageText);
    for (const KillNote& k : w.killFeed)
        bytes += textBytes(k.killer) + textBytes(k.weapon) + textBytes(k.victim);
    return bytes;
}
