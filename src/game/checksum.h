// The world checksum: one 32-bit number over everything a match is made of,
// so that two runs of one record can be shown equal (a demo's saved checksum
// against its replay, two online peers against each other).
#pragma once

#include <cstdint>
#include <string>

class Game;

// FNV-1a over the soldiers (alive and waiting to respawn), the projectiles
// (bullets, particles and items alike), the item spawners, the flag, the
// scores, the round's state, the human slots, the message, the settings the
// Game holds and the random generator's state. Pointers count as the index of
// what they name, never as addresses, so the value is the same in every
// process that plays the same match.
uint32_t worldChecksum(const Game& game);

// Eight upper-case hex digits.
std::string checksumText(uint32_t checksum);
