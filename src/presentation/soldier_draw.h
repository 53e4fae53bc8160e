// Drawing a soldier onto the map canvas (the figure in the look LOOK asks
// for, the aimer or the sniper's laser of a human's soldier, the labels over
// the head) and the frag icons of the HUD. Both read the soldier and its Game
// and change nothing of them.
#pragma once

#include "presentation/draw_smoothing.h"

class Soldier;

// The soldier as its frame's update left it, drawn `offset` off its world
// position (a soldier gliding after a correction; none otherwise).
void drawSoldier(const Soldier& s, DrawOffset offset = DrawOffset{});
// Player 1's (or player 2's) frags as icons in a row at the top left of the
// display, up to the frag limit.
void drawFragIcons(const Soldier& s);
