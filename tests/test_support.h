// Shared helpers of the tests: a fresh program on the headless backend, and
// small BMP and WAVE images made in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Brings the whole program back to its start state on the headless backend:
// headless state, program globals, the Application, the shared assets and
// the random seed (1).
void freshProgram();

// freshProgram, then the program's whole start-up on the headless backend
// (window, sounds, display, console with GAME.CFG, EXIT button, pictures),
// from the repository's Data/ folder, then the random seed 1 again. The tests
// run with the repository root as working folder.
void startHeadlessProgram();

class Game;

// Sets the platform clock and the Game's match clock together, for tests that
// call the world's code between frames (the main loop moves the match clock
// by the frame delta only when it runs a pass). Without a Game yet, only the
// platform clock, which a Game's match clock starts at.
void setWorldClock(Game* game, uint32_t ms);
void advanceWorldClock(Game* game, uint32_t ms);

// A temporary folder, removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    // Writes a file below the folder (creating folders) and returns its path.
    std::string write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    std::string write(const std::string& relative, const std::string& text) const;

private:
    std::string path_;
};

// A 24-bit BMP image of width x height; pixel(x, y) gives 0x00RRGGBB.
std::vector<uint8_t> makeBmp(int width, int height, uint32_t (*pixel)(int x, int y));

class Platform;
class Sprite;

// The platform's picture as it draws it, in a Sprite of its size in the
// display's format (an empty one without a display or for a size of 0).
std::unique_ptr<Sprite> pictureOf(const Platform& platform);
