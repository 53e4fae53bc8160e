// A demo made into a video: played as PLAYDEMO plays it, at 60 frames a
// second of a clock of its own (as fast as the machine draws), each
// presented picture and the sounds the game played in that frame handed
// to the VideoEncoder. The game's drawing stays on this thread; the
// encoders run on theirs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RenderRequest {
    std::string demoPath;   // a file-system path
    std::string demoShown;  // as messages name it
    std::string outPath;    // a file-system path
    std::string outShown;
    // The part to render, in ms from the demo's start (none: all of it).
    bool part = false;
    uint64_t fromMs = 0;
    uint64_t toMs = 0;
    int follow = 0;         // the soldier the view follows; 0: player 1
    bool progress = false;  // a progress line on standard error
    // The console's RENDER: the progress shows in the program's window, and
    // a last line names the file written.
    bool window = false;
};

// Renders the demo on the started program (no Game may be running) and
// prints "RENDERED OUT: N FRAMES, M:SS, CHECKSUM X". A damaged demo, an
// unknown extension or a file that can't be written print one line and
// leave no file. The program's sounds and platform are as before after it.
bool renderDemo(const RenderRequest& request);

// The command line's "/render DEMO OUT [FROM TO] [FOLLOW N]" read from the
// words after /render; false (and `why`) when they do not make a request.
bool readRenderWords(const std::vector<std::string>& words, RenderRequest& request,
                     std::string& why);

// RENDER DEMO OUT: a demo of the demo folder into a video beside it.
class Console;
void registerRenderCommand(Console* console);
