// The computer-controlled soldiers.
#pragma once

class Soldier;

namespace Bot {
// Once per frame for every soldier that is neither player's, while AI != 0.
void think(Soldier& self);
// The aim line passes within 20 pixels of the target; also steps the aim.
bool aimAt(Soldier& self, const Soldier& target);
}  // namespace Bot
