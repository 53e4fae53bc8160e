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

class Game;
struct ViewRect;

namespace look {

// The backdrop a map gets, chosen from its file name (path and case aside).
// Always one of kBackdropCount.
constexpr int kBackdropCount = 3;
int backdropFor(const std::string& mapName);
// The backdrop the Game's map is drawn with: the one its backdrop file beside
// it names (backdrop_file.h), else backdropFor its name. A file that cannot
// be used is said so on the console, once per map.
int backdropOf(const Game& game);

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

// The HUD: the viewed soldier's panel at the bottom left, its bars
// kBarWidth long, the health bar on row kHealthBarY and the armour bar
// kRowGap below, both starting at kBarLeft; a bar's colour fills
// value * kBarWidth / full of it. The score panels stand at the top left.
constexpr int kPanelLeft = 8;
constexpr int kPanelTop = 516;
constexpr int kBarLeft = kPanelLeft + 24;
constexpr int kBarWidth = 120;
constexpr int kBarHeight = 8;
constexpr int kRowGap = 16;
constexpr int kHealthBarY = kPanelTop + 7;
constexpr int kArmourBarY = kHealthBarY + kRowGap;
constexpr ColourRef kHealthHigh = makeColour(70, 200, 90);  // above half
constexpr ColourRef kHealthMid = makeColour(230, 190, 50);  // above a quarter
constexpr ColourRef kHealthLow = makeColour(220, 50, 40);
constexpr ColourRef kArmourBar = makeColour(120, 170, 230);
constexpr ColourRef kScorePanel[3] = {0, makeColour(28, 56, 150), makeColour(150, 34, 34)};
constexpr int kScorePanelLeft = 5, kScorePanelTop = 5, kScorePanelWidth = 130,
              kScorePanelHeight = 18, kScorePanelGap = 20;

// The look's scene in place of the white clear and the outlined platforms:
// the backdrop and the platforms as ground, over the camera's view eased
// after `target`.
void drawScene(const Game& game, const ViewRect& target);
// The look's HUD in place of the text lines: the score panels, the viewed
// soldier's bracket and its panel of bars.
void drawHud(const Game& game);

// Forgets the pictures made for the last map and display format.
void reset();

}  // namespace look
