// Drawing a soldier. Soldier::draw (defined beside these) is the world's call
// in its frame: it draws the soldier onto the map canvas and finishes the
// soldier's frame as Soldier::finishFrame does.
#pragma once

class Soldier;

// Player 1's (or player 2's) frags as icons in a row at the top left of the
// display, up to the frag limit.
void drawFragIcons(const Soldier& s);
