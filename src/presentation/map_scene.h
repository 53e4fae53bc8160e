// The map's picture in the canvas, drawn first in a frame for the view the
// frame may reach, from the Game as it stands: the CLASSIC clear and
// platforms (the editor's always), or the MODERN look's scene.
#pragma once

#include <vector>

#include "gfx/rect.h"
#include "presentation/platform_layer.h"

class Game;
class Platform;
struct ViewRect;

// What the map scene keeps for a Game between frames; no part of the world.
struct ScenePicture {
    PlatformLayer layer;
    std::vector<Platform*> toDraw;  // the platforms of the area being drawn
    // For tests and benchmarks: 1 uses the platform layer in every frame, -1
    // never, 0 where it costs less.
    int layerUse = 0;
};
// The Game's scene, made when first asked for.
ScenePicture& scenePictureOf(const Game& game);
// Lets go of the Game's scene (the Game ends).
void forgetScenePicture(const Game& game);

// The map's picture over the area in the look LOOK asks for: the MODERN
// scene while playing, else the white clear and the platforms (the editor
// keeps the outlines, which show a map maker the exact boxes).
void drawMapScene(const Game& game, const ViewRect& area, bool playing);
// What clearView makes white: the shown view.
Rect clearedRect(const Game& game);
void clearView(const Game& game);
// Every platform's picture into the canvas, in list order, as far as it
// lies inside the area. Only the last of identical platforms is drawn: it
// covers the others wholly, so the pixels are those of drawing them all.
void drawPlatforms(const Game& game, const ViewRect& area);
// clearView, then drawPlatforms(area), with the pixels of the two; where the
// platforms are many or large, most of it is copied from the platform layer
// instead (see PlatformLayer).
void clearAndDrawPlatforms(const Game& game, const ViewRect& area);
