// Where a predicting client draws its soldiers while the world is corrected.
//
// A client's world is put back and stepped again when the host's frames
// differ from its guesses, and a soldier may stand a few pixels from where it
// was drawn a moment ago. The world keeps the corrected position; the picture
// keeps an offset per soldier (by its match number) that starts at the old
// drawn position minus the new one and shrinks to nothing over kGlideMs of
// display time. A correction larger than kJumpPx, or across a respawn, is
// drawn at once. Only a Game given to begin() is smoothed: any other draws
// where its world stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class Game;
class Soldier;

struct DrawOffset {
    float x = 0, y = 0;
    bool none() const { return x == 0 && y == 0; }
};

class DrawSmoothing {
public:
    static constexpr uint32_t kGlideMs = 100;
    static constexpr float kJumpPx = 48;

    // Smoothing for `game`'s soldiers, from no offsets; end() stops it when
    // it is still for that Game.
    void begin(const Game& game);
    void end(const Game& game);

    // The display's clock, in milliseconds, set before each pass of drawing.
    void setDisplayTime(uint32_t ms) { now_ = ms; }
    uint32_t displayTime() const { return now_; }

    // Before the world is put back: where each soldier stands and is drawn.
    // A capture already waiting is kept (it is what was last drawn).
    void capture(const Game& game);
    // A soldier as the world has it again at the captured world time (drawn
    // or not): its correction starts now. Once per soldier and capture.
    void correct(const Soldier& soldier);
    // After the world was stepped again: every soldier not corrected yet is,
    // if the world stands at the captured time; the capture is done.
    void finish(const Game& game);

    // Where the soldier is drawn, relative to its world position.
    DrawOffset offset(const Soldier& soldier) const;
    // The soldiers with an offset that has not run out.
    size_t gliding() const;

private:
    struct Captured {
        float x, y;     // the world's position
        DrawOffset at;  // the offset it was drawn with
        uint32_t spawnTime;
    };
    struct Glide {
        DrawOffset start;
        uint32_t sinceMs;
    };
    DrawOffset offsetOf(int number) const;

    const Game* game_ = nullptr;
    uint32_t now_ = 0;
    bool pending_ = false;
    uint32_t capturedClock_ = 0;
    std::unordered_map<int, Captured> captured_;
    std::unordered_map<int, Glide> glides_;
};

// The program's one table, which the Game's drawing reads.
DrawSmoothing& drawSmoothing();
