// The main loop of a program whose window shows nothing (SDL's dummy video
// driver): nothing waits for the screen's retrace there, so between passes
// the program sleeps on its online match's socket and the clock instead of
// turning a core round.
#pragma once

#include <cstdint>

// The longest sleep between two passes while online: a match's timers and a
// signal's Quit message are looked at at least this often.
constexpr uint32_t kWindowlessLongestWaitMs = 50;

// How long the program may sleep after a pass: until the online match's next
// frame is due (at most kWindowlessLongestWaitMs); 0 with a message waiting or
// with no online match (an offline match or a demo plays as it always has).
uint32_t windowlessWaitMs();

// Passes until the quit flag is set, each followed by that sleep, which data
// on the match's socket ends early.
void runWindowlessLoop();
