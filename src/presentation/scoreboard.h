// The scoreboard (F2 held, and through the end of a won round) and the kill
// feed, drawn over the HUD from the Game as it stands.
#pragma once

class Game;
class Sprite;

// Each kill of the last 4 s of match time, the newest at the top right.
void drawKillFeed(const Game& game);
// Every soldier by team and score in a bordered panel below the centre;
// online with each human's ping.
void drawScoreboard(const Game& game);
// The panel the scoreboard was last drawn on for the Game; none before the
// first drawing.
const Sprite* scoreboardPanelOf(const Game& game);
// Lets go of what the scoreboard keeps for a Game that ends.
void forgetScoreboard(const Game& game);
