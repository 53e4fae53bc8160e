// Soldiers enter the map one at a time at the spawn points, dead ones
// re-enter with their identity, and the teams are shared out as they enter.
#include "game/game.h"
#include "soldier/soldier.h"

namespace {

// The team of a new soldier: the smaller one, or a random one on a tie.
int32_t chooseTeam(Random& random, int32_t blue, int32_t red) {
    if (blue < red) return 1;
    if (red < blue) return 2;
    return random.next() % 2 + 1;
}

// Slot 1 is player 2's in a two-player Game; in a one-player Game an online
// player may have it.
int firstOnlineSlot(const Game& game) { return game.twoPlayer() ? 2 : 1; }

// A new soldier that no local player takes goes to the first joined online
// slot that has no soldier, alive or waiting to respawn.
void seatOnlinePlayer(Game& game, Soldier& s) {
    for (int slot = firstOnlineSlot(game); slot < kMaxHumans; ++slot) {
        HumanSlot& h = game.humans[slot];
        if (!h.joined || h.soldier) continue;
        bool waiting = false;
        for (const Soldier& q : game.respawnQueue)
            if (q.humanSlot == slot) waiting = true;
        if (waiting) continue;
        h.soldier = &s;
        s.humanSlot = slot;
        return;
    }
}

}  // namespace

int32_t Game::countTeam(int32_t team) const {
    int32_t count = 0;
    for (const Soldier& s : soldiers)
        if (s.team == team) ++count;
    return count;
}

// Spawns while there are fewer soldiers than MAXCLIENTS, so that lowering it
// (or setting it below zero) stops the spawning instead of letting it run on.
void Game::spawnStep() {
    if (spawnPoints.empty()) return;
    if (int64_t(soldiers.size()) >= int64_t(maxClients())) return;
    const uint32_t now = core.clock;
    if (now < lastSpawnTime + kSpawnIntervalMs) return;
    lastSpawnTime = now;

    // The draws are made in this order: team tie, spawn point, player role.
    const int32_t team = chooseTeam(random(), countTeam(1), countTeam(2));
    const SpawnPoint& point = spawnPoints[size_t(random().next()) % spawnPoints.size()];

    Soldier fresh(this);
    fresh.x = point.x;
    fresh.y = point.y;
    fresh.team = team;
    fresh.spawnTime = now;

    if (!respawnQueue.empty()) {
        const Soldier& returning = respawnQueue.front();
        fresh.frags = returning.frags;
        fresh.number = returning.number;
        fresh.deaths = returning.deaths;
        fresh.isPlayer1 = returning.isPlayer1;
        if (twoPlayer_) fresh.isPlayer2 = returning.isPlayer2;
        fresh.humanSlot = returning.humanSlot;
        fresh.formerHumanSlot = returning.formerHumanSlot;
        fresh.leftAt = returning.leftAt;
        fresh.team = returning.team;
        soldiers.push_front(fresh);
        respawnQueue.pop_front();
        Soldier* s = &soldiers.front();
        if (s->isPlayer1) player1 = s;
        if (s->isPlayer2) player2 = s;
        if (s->humanSlot >= firstOnlineSlot(*this) && s->humanSlot < kMaxHumans)
            humans[s->humanSlot].soldier = s;
        return;
    }

    fresh.number = nextSoldierNumber++;
    soldiers.push_front(fresh);
    Soldier* s = &soldiers.front();
    if (!twoPlayer_) {
        // Slot 0 is player 1's unless no one plays it (a dedicated server's
        // match): then every soldier is a bot or an online player's.
        if (!player1 && humans[0].joined) {
            player1 = s;
            s->isPlayer1 = true;
        } else {
            seatOnlinePlayer(*this, *s);
        }
        return;
    }
    auto becomePlayer1 = [&] {
        player1 = s;
        s->isPlayer1 = true;
    };
    auto becomePlayer2 = [&] {
        player2 = s;
        s->isPlayer2 = true;
    };
    if (random().next() % 2 == 1) {
        if (!player1)
            becomePlayer1();
        else if (!player2)
            becomePlayer2();
    } else {
        if (!player2)
            becomePlayer2();
        else if (!player1)
            becomePlayer1();
    }
}
