// The platform layer: a picture of the map's size holding what the platforms
// drawn over white give, filled in blocks as the view first reaches them, so
// that a view crowded with platforms costs one copy however many there are.
// The layer keeps the Game's platform version it was drawn for and starts
// again when that changes (the list or a picture changed).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/rect.h"

class Game;
class Platform;
class Sprite;

class PlatformLayer {
public:
    PlatformLayer();
    ~PlatformLayer();
    PlatformLayer(const PlatformLayer&) = delete;
    PlatformLayer& operator=(const PlatformLayer&) = delete;

    static constexpr int kBlockSize = 64;

    // Copies the rectangle (wholly inside the Game's canvas) from the layer
    // into the canvas, drawing the layer's blocks it needs first; the
    // canvas's tiles there count as changed.
    void copyInto(const Game& game, const Rect& rect);

private:
    void startAgain(const Game& game);
    void drawBlock(const Game& game, int column, int row);

    std::unique_ptr<Sprite> picture_;
    uint64_t version_ = 0;
    uint32_t format_ = 0;
    int columns_ = 0, rows_ = 0;
    std::vector<uint8_t> drawn_;  // per block
    std::vector<Platform*> platforms_;
};
