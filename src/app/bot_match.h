// Matches played by bots alone on the headless backend: what the soak test,
// the measuring tools and the frame benchmark share.
#pragma once

#include <string>
#include <vector>

class Game;

// The names the start screen lists for the shipped maps, without the editor's
// entry, in list order.
std::vector<std::string> shippedMapNames();

// Every soldier becomes a bot: the players' soldiers are handed to the AI.
// Called before each frame, since the spawn step makes a new player 1.
void handPlayersToBots(Game& game);

// Resident memory of this process now, and its peak so far, in kilobytes.
long residentKb();
long peakResidentKb();
