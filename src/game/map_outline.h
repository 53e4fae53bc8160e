// What a small picture of a map needs: its size, MAXCLIENTS, the platforms'
// rectangles, the spawn points and the flag, read from a map file's bytes
// with the loader's own checks and without building a Game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OutlineRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

struct MapOutline {
    int32_t width = 0, height = 0;
    int32_t maxClients = 0;
    float flagX = 0, flagY = 0;
    std::vector<OutlineRect> platforms;
    std::vector<OutlineRect> spawns;  // points: left == right, top == bottom
};

// False, with the loader's reason in `why`, when the bytes are not a map the
// game would load.
bool readMapOutline(const uint8_t* bytes, size_t size, MapOutline& outline, std::string& why);
