// Team-coloured uniforms: the soldier pictures' olive cloth recoloured blue
// or red once, at load, as the fonts are recoloured. A uniform pixel is one
// whose green is above both its red and its blue (the cloth's olive shades
// and the dark outline); skin, leather, flame and the colour key are not.
#pragma once

#include "gfx/rect.h"

class Sprite;

// The colour a pixel takes for team 1 (blue) or 2 (red); any other colour,
// and any other team, is returned unchanged.
ColourRef uniformColour(ColourRef colour, int team);

// Recolours every uniform pixel of the picture for the team.
void recolourUniform(Sprite& sprite, int team);

// The armour, which covers most of the uniform, is tinted whole: each pixel
// but the colour key takes the team's colour at the pixel's own brightness
// (its strongest channel), so the plate keeps its shading and reads as the
// team's. Any other team is returned unchanged.
ColourRef armourColour(ColourRef colour, int team);
void recolourArmour(Sprite& sprite, int team);
