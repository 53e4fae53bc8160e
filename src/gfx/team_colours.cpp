/*
 * Recolours a picture in place, pixel by pixel, for one of two teams. Both entry points run the
 * same loop over the sprite's surface and differ only in the rule they pass to it: one picks
 * pixels by hue and takes their green as brightness, the other takes the strongest channel of each
 * pixel but the colour key. The rules share one shading function, which turns that brightness into
 * the new colour.
 */
#include "gfx/team_colours.h"

#include <SDL.h>

#include <algorithm>

#include "gfx/pixels.h"
#include "gfx/sprite.h"

namespace {

constexpr int kBlueTeam = 1;
constexpr int kRedTeam = 2;

// The cloth's brightness is carried by its green; the team colour takes it
// to its own channel, a little brighter, and dims the other two.
constexpr int kLeadPercent = 135;
constexpr int kMiddlePercent = 55;
constexpr int kDimPercent = 35;

// The division rounds down, and the cap keeps a bright lead channel from wrapping in eight bits:
// 200 at 135 percent is 270, stored as 255.
uint8_t scaled(int value, int percent) { return uint8_t(std::min(255, value * percent / 100)); }

// The team's colour at the brightness `value`; `colour` for no team.
ColourRef teamShade(int value, int team, ColourRef colour) {
    if (team == kBlueTeam)
        return makeColour(scaled(value, kDimPercent), scaled(value, kMiddlePercent),
                          scaled(value, kLeadPercent));
    if (team == kRedTeam)
        return makeColour(scaled(value, kLeadPercent), scaled(value, kDimPercent),
                          scaled(value, kDimPercent));
    return colour;
}

void recolour(Sprite& sprite, int team, ColourRef (*rule)(ColourRef, int)) {
    SDL_Surface* surface = sprite.surface();
    if (!surface) return;
    pixels::SurfaceLock lock(surface);
    if (!lock.ok()) return;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            const ColourRef before = pixels::unmapColour(surface, pixels::readValue(surface, x, y));
            const ColourRef after = rule(before, team);
            // An unchanged pixel keeps its stored value and skips the mapping.
            if (after != before)
                pixels::writeValue(surface, x, y, pixels::mapColour(surface, after));
        }
    }
}

}  // namespace

ColourRef uniformColour(ColourRef colour, int team) {
    const int r = int(colour & 0xFF);
    const int g = int((colour >> 8) & 0xFF);
    const int b = int((colour >> 16) & 0xFF);
    // A tie does not count as green: (90, 90, 40) stays, while (90, 100, 40) has brightness 100
    // and becomes (35, 55, 135) for team 1.
    if (colour == kColourKey || g <= r || g <= b) return colour;
    return teamShade(g, team, colour);
}

void recolourUniform(Sprite& sprite, int team) { recolour(sprite, team, uniformColour); }

ColourRef armourColour(ColourRef colour, int team) {
    if (colour == kColourKey) return colour;
    const int r = int(colour & 0xFF);
    const int g = int((colour >> 8) & 0xFF);
    const int b = int((colour >> 16) & 0xFF);
    return teamShade(std::max({r, g, b}), team, colour);
}

void recolourArmour(Sprite& sprite, int team) { recolour(sprite, team, armourColour); }
