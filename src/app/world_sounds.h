// The program's ear for the world: plays what a Game's frames want heard.
#pragma once

class Game;

// Plays the effects the Game's last frame emitted, in order, and starts or
// stops the jetpack's loop as that frame left it; then forgets them. Called
// after each frame the program wants heard. Nothing when no frame ran since.
void playWorldSounds(Game& game);
// A Game goes: what its last frame wanted heard, then silence for its loop.
void silenceWorld(Game& game);
