// The MODERN look: the same world drawn as a dusk scene. A sky with stars
// and a sun, two layers of city silhouettes that move slower than the camera,
// platforms as dark-metal ground with a lit top edge and a shadow below, and
// a HUD of bars, icons and team-coloured score panels. Everything is drawn
// by this code from fixed numbers and the map's name, so the same map always
// looks the same; nothing here touches the world.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/rect.h"

namespace look {

// The backdrop a map gets, chosen from its file name (path and case aside).
// Always one of kBackdropCount.
constexpr int kBackdropCount = 3;
int backdropFor(const std::string& mapName);

// The sky's colour on a row of the screen (0 at the top, 599 at the bottom)
// for a backdrop: the colour the backdrop is drawn with there, before any
// star, sun or building.
ColourRef skyColour(int backdrop, int row);

// The shades of a platform's dark-metal fill, its lit top edge and its
// darkest seam, as drawn.
constexpr ColourRef kMetal = makeColour(54, 58, 70);
constexpr ColourRef kMetalSeam = makeColour(36, 39, 48);
constexpr ColourRef kMetalGrain = makeColour(60, 65, 78);
constexpr ColourRef kLitEdge = makeColour(178, 198, 218);
constexpr ColourRef kEdgeBelowLit = makeColour(112, 126, 144);
constexpr ColourRef kMetalBottom = makeColour(24, 26, 32);
constexpr int kLitRows = 2;
constexpr int kShadowRows = 8;

// Forgets the pictures made for the last map and display format.
void reset();

}  // namespace look
