/*
 * Paints a frame in two stages: the world's backdrop and platforms go onto the Game's canvas in
 * world coordinates, and the HUD goes straight onto the display in screen coordinates. The scene
 * pass first eases the camera, then settles the backdrop number, fetches the matching pictures,
 * and paints from back to front: sky, far city, near city, platform shadows, platforms. Sky and
 * city pictures are built from a fixed seed and kept in one global entry until the backdrop, pixel
 * format or display changes. A second global remembers which backdrop the current map uses, so its
 * file isn't read every frame. Clearing both, along with the camera stage and the text, is one
 * call.
 */
#include "presentation/modern_look.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "console/console.h"
#include "game/game.h"
#include "game/platform.h"
#include "gfx/display.h"
#include "gfx/pixels.h"
#include "gfx/sprite.h"
#include "presentation/backdrop_file.h"
#include "presentation/map_scene.h"
#include "presentation/modern_effects.h"
#include "presentation/modern_text.h"
#include "presentation/picture_options.h"
#include "presentation/soldier_draw.h"
#include "presentation/view_hud.h"
#include "soldier/soldier.h"
#include "weapons/weapon.h"

namespace look {
namespace {

// The size of the sky picture. A view that needs more than this gets one flat shade instead,
// because the sky does not repeat as the city layers do.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// The city layers repeat after this many columns.
constexpr int kLayerPeriod = 2048;
// Must leave room for the tallest building and its mast: far buildings reach 279 rows and a mast
// adds 14, so 293 of 300 are used.
constexpr int kFarHeight = 300;
// Near buildings reach 209 rows, 223 with a mast.
constexpr int kNearHeight = 240;
constexpr int kStars = 140;

// How far each layer moves per pixel the camera moves, in 256ths.
constexpr int kFarPanX = 51;    // a fifth
// The near layer must move faster than the far one for the depth to read: a camera step of 256
// pixels shifts the far city by 51 and the near one by 115.
constexpr int kNearPanX = 115;  // nearly a half
constexpr int kFarPanY = 26;
constexpr int kNearPanY = 64;

// The table below fills this by position, so a field added or moved here shifts the colours of
// each entry.
struct Palette {
    ColourRef skyTop, skyMiddle, horizon;
    ColourRef sun;
    ColourRef farCity, farWindow;
    ColourRef nearCity, nearWindow;
};

// Indexed by backdrop number. The order matters: a map's name hash picks an entry by its position,
// so reordering gives maps other skies.
const Palette kPalettes[kBackdropCount] = {
    // Violet dusk with an orange horizon.
    {makeColour(14, 16, 44), makeColour(78, 44, 96), makeColour(236, 128, 72),
     makeColour(252, 206, 128), makeColour(96, 74, 118), makeColour(176, 128, 130),
     makeColour(50, 42, 70), makeColour(236, 196, 112)},
    // Deep blue night over a rose glow.
    {makeColour(8, 12, 34), makeColour(40, 48, 104), makeColour(210, 110, 130),
     makeColour(246, 220, 180), makeColour(78, 80, 124), makeColour(150, 150, 186),
     makeColour(40, 44, 74), makeColour(200, 220, 240)},
    // Smoky amber, as after a long fight.
    {makeColour(22, 14, 26), makeColour(92, 50, 50), makeColour(240, 160, 60),
     makeColour(255, 224, 150), makeColour(112, 76, 70), makeColour(196, 140, 100),
     makeColour(60, 40, 44), makeColour(250, 200, 90)},
};

// A small deterministic generator (xorshift) for the pictures' layout.
struct Dice {
    // Must start nonzero: shifts and xors of zero give zero, and every roll would then be the
    // same.
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to n - 1, so n must be above zero. The remainder is taken unsigned, since a state
    // with its top bit set would otherwise turn negative.
    int below(int n) { return int(next() % uint32_t(n)); }
};

// The shifts 0, 8 and 16 correspond to makeColour's first, second and third arguments; mix relies
// on that order.
uint8_t channel(ColourRef c, int shift) { return uint8_t((c >> shift) & 0xFF); }

// Goes num/den of the way from a to b, channel by channel, in signed arithmetic so that a channel
// may also fall. From 14 to 78 at 150 of 300 it gives 14 + 64 * 150 / 300 = 46. den must not be
// zero.
ColourRef mix(ColourRef a, ColourRef b, int num, int den) {
    auto one = [&](int shift) {
        const int x = channel(a, shift), y = channel(b, shift);
        return uint8_t(x + (y - x) * num / den);
    };
    return makeColour(one(0), one(8), one(16));
}

uint32_t nameHash(const std::string& mapName) {
    // The file name alone, without folders and the extension, in capitals.
    size_t start = mapName.find_last_of("\\/");
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = mapName.find_last_of('.');
    // A last dot that lies before the file name belongs to a folder: in "a.b/ARENA" the dot is at
    // 1 and the name starts at 4, so the name runs to the end of the string.
    if (end == std::string::npos || end < start) end = mapName.size();
    uint32_t h = 2166136261u;
    for (size_t i = start; i < end; ++i) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which plain char can hold for letters beyond ASCII. Capitals make the hash ignore case.
        h ^= uint8_t(std::toupper(static_cast<unsigned char>(mapName[i])));
        h *= 16777619u;
    }
    return h;
}

// One layer of buildings over the key colour, their feet on the bottom row.
void drawCity(Sprite& layer, Dice& dice, int minHeight, int maxHeight, ColourRef body,
              ColourRef window, int litPercent) {
    // Whatever keeps the key colour counts as a gap when the runs are collected, so the sky or the
    // far city shows through there.
    layer.fill(kColourKey);
    const int h = layer.height();
    int x = 0;
    while (x < kLayerPeriod) {
        const int width = 28 + dice.below(70);
        const int height = minHeight + dice.below(maxHeight - minHeight);
        // The last building is cut at the period, so none straddles the seam where the layer
        // wraps. At x = 2040 a width of 60 becomes 8.
        const int w = std::min(width, kLayerPeriod - x);
        layer.fillRect(x, h - height, w, height, body);
        // A roof detail now and then: a mast or a step.
        if (dice.below(3) == 0) layer.fillRect(x + w / 2, h - height - 14, 2, 14, body);
        if (dice.below(4) == 0) layer.fillRect(x + 4, h - height - 6, w / 2, 6, body);
        // One roll is made per window place, lit or not. Altering the spacing or the margins
        // therefore changes the rolls left for the buildings after it, and for the layer drawn
        // next with the same dice.
        for (int wy = h - height + 8; wy + 4 < h - 4; wy += 9)
            for (int wx = x + 4; wx + 3 < x + w - 3; wx += 7)
                if (dice.below(100) < litPercent) layer.fillRect(wx, wy, 3, 4, window);
        x += w + dice.below(6);
    }
}

// A layer's opaque runs, row by row: rowStart[r] up to rowStart[r + 1] are
// the runs of row r, left to right.
struct LayerRuns {
    std::vector<pixels::OpaqueRun> runs;
    // One entry more than there are rows, so that the last row also has an end.
    std::vector<size_t> rowStart;
};

LayerRuns runsOf(const Sprite& layer) {
    LayerRuns out;
    pixels::opaqueRuns(layer.surface(), Rect{0, 0, layer.width(), layer.height()}, out.runs);
    // Every row starts out pointing past the last run, which is the right end for the final entry
    // and a neutral value for rows without runs.
    out.rowStart.assign(size_t(layer.height()) + 1, out.runs.size());
    // Going backwards lets the first run of a row write last and so win. This needs the runs in
    // row order.
    for (size_t i = out.runs.size(); i-- > 0;) out.rowStart[out.runs[i].row] = i;
    // An empty row takes the start of the row after it, which makes its range empty. With two runs
    // on row 0, none on row 1 and one on row 2, the entries go from 0, 3, 2, 3 to 0, 2, 2, 3.
    for (size_t r = size_t(layer.height()); r-- > 0;)
        out.rowStart[r] = std::min(out.rowStart[r], out.rowStart[r + 1]);
    return out;
}

// The pictures of one backdrop in one display format.
struct Scenery {
    int backdrop = -1;
    uint32_t format = 0;
    const Display* display = nullptr;
    std::unique_ptr<Sprite> sky, farCity, nearCity;
    LayerRuns farRuns, nearRuns;
};

// Holds one backdrop at a time; asking for another replaces its pictures.
Scenery g_scenery;

// Returns the kept pictures when backdrop, format and display all match, and otherwise rebuilds
// everything. The reference stays good only until the next rebuild or reset. The backdrop indexes
// the palettes unclamped, so it must be from 0 to kBackdropCount - 1.
const Scenery& sceneryFor(Display* display, int backdrop, uint32_t format) {
    if (g_scenery.sky && g_scenery.backdrop == backdrop && g_scenery.format == format &&
        g_scenery.display == display)
        return g_scenery;
    const Palette& p = kPalettes[backdrop];
    // The seed depends on the backdrop alone, so a rebuild gives the same picture. Stars, far city
    // and near city share these dice in that order: one more roll in an early step changes all
    // later ones.
    Dice dice{0x9E3779B9u ^ uint32_t(backdrop * 7919 + 1)};
    g_scenery.backdrop = backdrop;
    g_scenery.format = format;
    g_scenery.display = display;
    g_scenery.sky = std::make_unique<Sprite>(display, kScreenWidth, kScreenHeight);
    Sprite& sky = *g_scenery.sky;
    for (int row = 0; row < kScreenHeight; ++row)
        sky.fillRect(0, row, kScreenWidth, 1, skyColour(backdrop, row));
    for (int i = 0; i < kStars; ++i) {
        // Stars keep to the top 330 rows, clear of the sun.
        const int x = dice.below(kScreenWidth), y = dice.below(kScreenHeight * 11 / 20);
        // Three to seven eighths of the way to white from the sky behind, so stars differ in
        // brightness but keep the sky's tint.
        const ColourRef c = mix(skyColour(backdrop, y), kWhite, 3 + dice.below(5), 8);
        sky.fillRect(x, y, 1 + (i % 9 == 0), 1 + (i % 9 == 0), c);
    }
    // The sun low over the horizon, a disc with a ring of glow.
    const int sunX = 180 + backdrop * 190, sunY = 410, radius = 34;
    // The glow, radius 44, is painted first and the disc, radius 34, over its middle; the other
    // order would hide the sun.
    for (int ring = 0; ring < 2; ++ring) {
        const int r = radius + (ring == 0 ? 10 : 0);
        for (int dy = -r; dy <= r; ++dy) {
            // Finds the widest dx still inside the circle on this row, so each row is a single
            // fill of 2 * dx + 1 pixels: 69 across the disc's middle, one at its top and bottom.
            int dx = 0;
            while ((dx + 1) * (dx + 1) + dy * dy <= r * r) ++dx;
            const ColourRef c =
                ring == 0 ? mix(skyColour(backdrop, sunY + dy), p.sun, 1, 2) : p.sun;
            sky.fillRect(sunX - dx, sunY + dy, 2 * dx + 1, 1, c);
        }
    }
    g_scenery.farCity = std::make_unique<Sprite>(display, kLayerPeriod, kFarHeight);
    drawCity(*g_scenery.farCity, dice, 90, kFarHeight - 20, p.farCity, p.farWindow, 10);
    g_scenery.nearCity = std::make_unique<Sprite>(display, kLayerPeriod, kNearHeight);
    drawCity(*g_scenery.nearCity, dice, 40, kNearHeight - 30, p.nearCity, p.nearWindow, 24);
    // The runs describe finished pixels, so they can only be collected after the buildings are
    // drawn.
    g_scenery.farRuns = runsOf(*g_scenery.farCity);
    g_scenery.nearRuns = runsOf(*g_scenery.nearCity);
    return g_scenery;
}

// Copies a repeating layer so that its column `offset` lands on the area's
// left edge and its bottom row on `bottom`, cut to the area: only its
// buildings' pixels, run by run.
void drawLayer(Sprite& canvas, const Sprite& layer, const LayerRuns& runs, const Rect& area,
               int offset, int bottom) {
    SDL_Surface* target = canvas.surface();
    SDL_Surface* source = layer.surface();
    // Pixels are copied as raw bytes below, which is only right when both surfaces share a format.
    // With any other pairing the layer is left out.
    if (!target || !source || target->format->format != source->format->format) return;
    const int top = bottom - layer.height();
    const int y0 = std::max(top, area.top), y1 = std::min(bottom, area.bottom);
    if (y0 >= y1) return;
    pixels::SurfaceLock targetLock(target), sourceLock(source);
    if (!targetLock.ok() || !sourceLock.ok()) return;
    const int bytes = target->format->BytesPerPixel;
    // C++ keeps the sign of a remainder, so a negative offset is lifted into range: -51 becomes
    // column 1997.
    const int first = ((offset % kLayerPeriod) + kLayerPeriod) % kLayerPeriod;
    for (int y = y0; y < y1; ++y) {
        const int row = y - top;
        const uint8_t* from =
            static_cast<const uint8_t*>(source->pixels) + size_t(row) * size_t(source->pitch);
        // The row and columns are not checked against the target here; the caller must pass an
        // area that lies inside the canvas.
        uint8_t* to = static_cast<uint8_t*>(target->pixels) + size_t(y) * size_t(target->pitch);
        // The area's columns are the layer's from `first`, wrapping once or more.
        int x = area.left, column = first;
        while (x < area.right) {
            // Stops at the area's right edge or the layer's end, whichever is nearer. For 800
            // columns starting at 1800, the first span takes 248 and the second, from column 0,
            // the other 552.
            const int span = std::min(area.right - x, kLayerPeriod - column);
            for (size_t i = runs.rowStart[size_t(row)]; i < runs.rowStart[size_t(row) + 1]; ++i) {
                // Cuts the run to the columns of this span; a run wholly outside ends up with a >=
                // b and is skipped.
                const int a = std::max(int(runs.runs[i].start), column);
                const int b = std::min(int(runs.runs[i].end), column + span);
                if (a < b)
                    std::memcpy(to + size_t(x + a - column) * size_t(bytes),
                                from + size_t(a) * size_t(bytes), size_t(b - a) * size_t(bytes));
            }
            x += span;
            column = 0;
        }
    }
}

// Darkens the pixels of a rectangle (already inside the surface) by
// 2^-shift of their brightness: the soft shadow below a platform.
void darken(SDL_Surface* surface, const Rect& r, int shift) {
    pixels::SurfaceLock lock(surface);
    if (!lock.ok()) return;
    const int bytes = surface->format->BytesPerPixel;
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* row = static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
        // Each channel loses its own value shifted right, so 200 becomes 100, 150 or 175 for
        // shifts 1, 2 and 3. The mask removes bits that the shift carried in from the neighbouring
        // channel; here it is laid out for 5-6-5 pixels.
        if (bytes == 2) {
            auto* px = reinterpret_cast<uint16_t*>(row);
            const uint16_t mask =
                uint16_t(((0x1F >> shift) << 11) | ((0x3F >> shift) << 5) | (0x1F >> shift));
            for (int x = r.left; x < r.right; ++x)
                px[x] = uint16_t(px[x] - ((px[x] >> shift) & mask));
        } else if (bytes == 4) {
            // The same with eight bits a channel. The mask covers the low three bytes, so the top
            // byte stays as it was. Pixels of other sizes are not darkened.
            auto* px = reinterpret_cast<uint32_t*>(row);
            const uint32_t mask = (0xFFu >> shift) * 0x010101u;
            for (int x = r.left; x < r.right; ++x) px[x] = px[x] - ((px[x] >> shift) & mask);
        }
    }
}

// Rectangles that don't meet give a result with its edges crossed, so test it with nonEmpty before
// drawing or measuring.
Rect cut(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool nonEmpty(const Rect& r) { return r.left < r.right && r.top < r.bottom; }

}  // namespace

int backdropFor(const std::string& mapName) { return int(nameHash(mapName) % kBackdropCount); }

namespace {

static_assert(kBackdropCount == kBackdropSchemes, "a name for every backdrop");

// The backdrop chosen for the map last drawn, its file read once.
struct BackdropChoice {
    // Only compared, not followed. The map name is checked too, because the same Game can move on
    // to another map.
    const Game* game = nullptr;
    std::string mapName;
    int backdrop = 0;
};
BackdropChoice g_choice;

}  // namespace

int backdropOf(const Game& game) {
    if (g_choice.game == &game && g_choice.mapName == game.mapName) return g_choice.backdrop;
    // The key is stored before the file is read, so a file that fails is not tried again, or
    // reported again, on the next frame.
    g_choice.game = &game;
    g_choice.mapName = game.mapName;
    bool found = false;
    int named = 0;
    std::string why;
    if (readBackdropFile(game.mapName, found, named, why)) {
        g_choice.backdrop = named;
    } else {
        // The name decides whenever the file gives no backdrop. Only a file that was found but
        // could not be used is reported; a missing one passes silently.
        g_choice.backdrop = backdropFor(game.mapName);
        if (found && game.console())
            game.console()->print("BACKDROP FILE %s IS NOT USED: %s",
                                  backdropFileFor(game.mapName).c_str(), why.c_str());
    }
    return g_choice.backdrop;
}

// Two straight blends that meet at row 300. Out-of-range backdrops and rows are clamped. The last
// row, 599, is 299/300 of the way to the horizon colour, so it comes just short of it.
ColourRef skyColour(int backdrop, int row) {
    const Palette& p = kPalettes[std::clamp(backdrop, 0, kBackdropCount - 1)];
    row = std::clamp(row, 0, kScreenHeight - 1);
    constexpr int kMiddle = 300;
    if (row < kMiddle) return mix(p.skyTop, p.skyMiddle, row, kMiddle);
    return mix(p.skyMiddle, p.horizon, row - kMiddle, kScreenHeight - kMiddle);
}

void reset() {
    g_scenery = Scenery{};
    g_choice = BackdropChoice{};
    resetStage();
    resetText();
}

}  // namespace look

void look::drawScene(const Game& game, const ViewRect& target) {
    // The camera eases after the view the frame ends with.
    const ViewRect area = look::easeCamera(look::stageFor(game), game, target);
    // Checked only after the camera has been eased, so the camera's memory advances even when
    // there is nothing to paint on.
    Sprite* canvas = game.canvas();
    if (!canvas || canvas->empty()) return;
    // The part of the view that lies on the canvas. All later drawing is cut to it, and the layer
    // copy and the darkening depend on that since they write to pixels directly.
    const Rect painted = look::cut(Rect{area.left, area.top, area.right, area.bottom},
                                   Rect{0, 0, canvas->width(), canvas->height()});
    if (!look::nonEmpty(painted)) return;
    const int backdrop = look::backdropOf(game);
    const look::Scenery& scenery =
        look::sceneryFor(canvas->display(), backdrop,
                         canvas->surface() ? canvas->surface()->format->format : 0);

    // The sky stands still: the screen's own rows, wherever the camera is.
    const Rect skyPart{painted.left - area.left, painted.top - area.top, painted.right - area.left,
                       painted.bottom - area.top};
    // Everything below writes only where the sky was drawn: an area larger
    // than the screen gets one shade of it instead.
    if (pixels::rectInside(skyPart, look::kScreenWidth, look::kScreenHeight))
        canvas->draw(scenery.sky.get(), painted.left, painted.top, false, &skyPart);
    else
        canvas->fillRect(painted.left, painted.top, painted.right - painted.left,
                         painted.bottom - painted.top, look::skyColour(backdrop, 300));

    // The city layers: the lower the camera, the higher the skyline stands,
    // and the bottom of the map shows them at their full height.
    const int lowest = std::max(game.mapHeight() - look::kScreenHeight, 0);
    // How far the camera is above its lowest position. On a map 1200 high with the view's top at
    // 200, it is 400: the far city's feet drop 40 rows on the screen and the near city's 100, so
    // the skyline sinks as the camera climbs.
    const int rise = lowest - area.top;
    const int screenBottom = area.top + look::kScreenHeight;
    look::drawLayer(*canvas, *scenery.farCity, scenery.farRuns, painted,
                    area.left * look::kFarPanX / 256,
                    screenBottom - 110 + rise * look::kFarPanY / 256);
    // Drawn after the far city so that it covers it. The added 700 columns start this layer at
    // another place than the far one.
    look::drawLayer(*canvas, *scenery.nearCity, scenery.nearRuns, painted,
                    area.left * look::kNearPanX / 256 + 700,
                    screenBottom + rise * look::kNearPanY / 256);

    std::vector<Platform*>& toDraw = scenePictureOf(game).toDraw;
    game.platformsThatMayShow(area, toDraw);
    // Shadows first, so that a platform below one is not darkened by it.
    if (SDL_Surface* surface = canvas->surface()) {
        for (const Platform* p : toDraw) {
            const int x = int(p->left), y = int(p->top) + p->height;
            // The shadow lies two pixels to the right and fades downwards: rows 0 to 2 lose half
            // their brightness, 3 to 5 a quarter, 6 and 7 an eighth.
            for (int i = 0; i < look::kShadowRows; ++i) {
                const Rect row =
                    look::cut(Rect{x + 2, y + i, x + p->width + 2, y + i + 1}, painted);
                if (look::nonEmpty(row)) look::darken(surface, row, i < 3 ? 1 : i < 6 ? 2 : 3);
            }
        }
    }
    for (const Platform* p : toDraw) {
        const int x = int(p->left), y = int(p->top);
        const Rect box{x, y, x + p->width, y + p->height};
        const Rect shown = look::cut(box, painted);
        if (!look::nonEmpty(shown)) continue;
        // Cuts each detail to the visible part of this platform, so the steps below may run past
        // its edges freely.
        auto fill = [&](const Rect& r, ColourRef c) {
            const Rect part = look::cut(r, shown);
            if (look::nonEmpty(part))
                canvas->fillRect(part.left, part.top, part.right - part.left,
                                 part.bottom - part.top, c);
        };
        fill(box, look::kMetal);
        // Plates: a seam every 16 rows, joints staggered from band to band,
        // and a lighter grain line inside each band.
        for (int band = 0; y + band * 16 < box.bottom; ++band) {
            // A platform 40 high has bands at 0, 16 and 32, the last one cut to 8 rows.
            const int by = y + band * 16;
            if (band > 0) fill(Rect{x, by, box.right, by + 1}, look::kMetalSeam);
            fill(Rect{x, by + 6, box.right, by + 7}, look::kMetalGrain);
            // Joints are counted from the platform's own left edge, at 40, 104 and so on in even
            // bands and 8, 72 and so on in odd ones, so they stay put on the platform as the
            // camera moves.
            for (int jx = x + (band % 2 == 0 ? 40 : 8); jx < box.right; jx += 64)
                fill(Rect{jx, by + 1, jx + 1, by + 16}, look::kMetalSeam);
        }
        // The borders come after the plates so that no seam crosses them, and the lit top comes
        // after the sides so that it runs the full width.
        fill(Rect{x, box.bottom - 1, box.right, box.bottom}, look::kMetalBottom);
        fill(Rect{x, y, x + 1, box.bottom}, look::kEdgeBelowLit);
        fill(Rect{box.right - 1, y, box.right, box.bottom}, look::kMetalSeam);
        fill(Rect{x, y, box.right, y + look::kLitRows}, look::kLitEdge);
        fill(Rect{x, y + look::kLitRows, box.right, y + look::kLitRows + 1}, look::kEdgeBelowLit);
    }
}

namespace look {
namespace {

// The values at which the gauges are full. Anything higher draws as a full gauge.
constexpr int kFullHealth = 20;
constexpr int kFullArmour = 40;
constexpr int kFullHelmet = 15;
constexpr int kFullJetFuel = 999;

constexpr ColourRef kPanel = makeColour(18, 20, 28);
constexpr ColourRef kPanelEdge = makeColour(84, 96, 120);
constexpr ColourRef kBarBack = makeColour(44, 46, 56);

// Fills the whole box with the edge colour, then all but a one-pixel rim with the fill.
void box(Display* d, int x, int y, int w, int h, ColourRef fill, ColourRef edge) {
    d->fillRect(Rect{x, y, x + w, y + h}, edge);
    d->fillRect(Rect{x + 1, y + 1, x + w - 1, y + h - 1}, fill);
}

// A bar of `value` out of `full`, its length cut to the bar.
void bar(Display* d, int x, int y, int value, int full, ColourRef colour) {
    d->fillRect(Rect{x, y, x + kBarWidth, y + kBarHeight}, kBarBack);
    // 7 of 20 gives 42 of 120 pixels. The clamp keeps negative or excess values inside the bar,
    // and the division rounds down, so a jetpack fuel of 8 out of 999 shows no length at all.
    const int length = std::clamp(value, 0, full) * kBarWidth / std::max(full, 1);
    if (length > 0) d->fillRect(Rect{x, y, x + length, y + kBarHeight}, colour);
    // Painted last, so the top row is a highlight across the whole bar and the value's colour
    // shows only from the second row down.
    d->fillRect(Rect{x, y, x + kBarWidth, y + 1}, mix(kBarBack, kWhite, 1, 4));
}

// Compares by multiplying to avoid rounding: with 20 as full, 11 and up is high, 6 to 10 is
// middle, and 5 or less is low.
ColourRef healthColour(int health) {
    if (health * 2 > kFullHealth) return kHealthHigh;
    if (health * 4 > kFullHealth) return kHealthMid;
    return kHealthLow;
}

// Icons, 10x10, drawn from rectangles.
void crossIcon(Display* d, int x, int y) {
    d->fillRect(Rect{x + 3, y, x + 7, y + 10}, makeColour(220, 50, 40));
    d->fillRect(Rect{x, y + 3, x + 10, y + 7}, makeColour(220, 50, 40));
}
void shieldIcon(Display* d, int x, int y, bool worn) {
    const ColourRef c = worn ? makeColour(120, 170, 230) : makeColour(60, 66, 80);
    d->fillRect(Rect{x, y, x + 10, y + 6}, c);
    d->fillRect(Rect{x + 2, y + 6, x + 8, y + 8}, c);
    d->fillRect(Rect{x + 4, y + 8, x + 6, y + 10}, c);
}
void helmetIcon(Display* d, int x, int y, bool worn) {
    const ColourRef c = worn ? makeColour(150, 160, 110) : makeColour(60, 66, 80);
    d->fillRect(Rect{x + 3, y + 1, x + 7, y + 2}, c);
    d->fillRect(Rect{x + 1, y + 2, x + 9, y + 6}, c);
    d->fillRect(Rect{x, y + 6, x + 10, y + 8}, c);
}
void flameIcon(Display* d, int x, int y) {
    d->fillRect(Rect{x + 3, y, x + 7, y + 10}, makeColour(250, 150, 40));
    d->fillRect(Rect{x + 4, y + 4, x + 6, y + 10}, makeColour(255, 230, 120));
}

// Without a font the text is dropped, and the panels and bars still appear.
void text(Display* d, const BitmapFont* font, int x, int y, const char* s) {
    if (font) font->drawTextOnDisplay(s, d, x, y);
}

// The soldier's panel: health, armour and helmet, and the jetpack's fuel
// when one is worn; `weaponLine` adds the weapon and its rounds.
void soldierPanel(Display* d, const BitmapFont* font, const Soldier& s, int x, int y,
                  bool weaponLine) {
    const int rows = weaponLine ? 4 : 3;
    box(d, x, y, 200, 10 + rows * 16, kPanel, kPanelEdge);
    char line[48];
    // Measured from the panel's own top, which puts the health bar on row kHealthBarY when y is
    // kPanelTop.
    int ry = y + kHealthBarY - kPanelTop;
    crossIcon(d, x + 8, ry - 1);
    bar(d, x + 24, ry, s.health, kFullHealth, healthColour(s.health));
    std::snprintf(line, sizeof line, "%d", s.health * 100 / kFullHealth);
    text(d, font, x + 150, ry, line);
    ry += kRowGap;
    shieldIcon(d, x + 8, ry - 1, s.hasArmour);
    bar(d, x + 24, ry, s.hasArmour ? s.armourPoints : 0, kFullArmour, kArmourBar);
    helmetIcon(d, x + 150, ry - 1, s.hasHelmet);
    // The extra pixel keeps a one-pixel stub visible with no helmet or no points left; 7 of 15
    // points give 13 + 1 pixels and a full helmet 29.
    d->fillRect(
        Rect{x + 164, ry + 2,
             x + 164 +
                 (s.hasHelmet ? std::clamp(s.helmetPoints, 0, kFullHelmet) * 28 / kFullHelmet : 0) +
                 1,
             ry + 6},
        makeColour(150, 160, 110));
    ry += kRowGap;
    flameIcon(d, x + 8, ry - 1);
    bar(d, x + 24, ry, s.hasJetpack ? int(s.jetFuel) : 0, kFullJetFuel, makeColour(250, 150, 40));
    if (!s.hasJetpack) text(d, font, x + 150, ry, "--");
    if (!weaponLine) return;
    ry += kRowGap;
    const int kind = s.currentWeapon;
    const char* name = kind >= 0 && kind < 6 ? kWeaponNames[kind] : "";
    const Weapon* w = s.weapon();
    // A weapon with unlimited ammunition shows its name without a count.
    if (w && w->hasUnlimitedAmmo())
        std::snprintf(line, sizeof line, "%s", name);
    else
        std::snprintf(line, sizeof line, "%s  %d", name, s.slots[kind].ammo);
    text(d, font, x + 8, ry, line);
}

}  // namespace
}  // namespace look

void look::drawHud(const Game& game) {
    Display* d = game.display();
    if (!d) return;
    Console* c = game.console();
    const BitmapFont* font = c ? &c->font() : nullptr;
    if (game.showFps && font) {
        char fps[24];
        std::snprintf(fps, sizeof fps, "FPS: %d", d->fps());
        font->drawTextOnDisplay(fps, d, 700, 10);
    }
    // The scores as two team-coloured panels.
    const ColourRef edges[3] = {0, makeColour(100, 140, 240), makeColour(240, 110, 100)};
    const char* names[3] = {"", "BLUE", "RED"};
    for (int team = 1; team <= 2; ++team) {
        const int y = look::kScorePanelTop + (team - 1) * look::kScorePanelGap;
        look::box(d, look::kScorePanelLeft, y, look::kScorePanelWidth, look::kScorePanelHeight,
                  look::kScorePanel[team], edges[team]);
        char line[40];
        std::snprintf(line, sizeof line, "%-5s %d/%d", names[team], game.teamScores[team],
                      game.fragLimit());
        look::text(d, font, look::kScorePanelLeft + 7, y + 5, line);
    }
    // The editor keeps the frame rate and the scores but has no bracket or soldier panels.
    if (game.isEditing()) return;
    // The soldier this view follows stands on a green bracket, so that it
    // reads at a glance among the others.
    if (const Soldier* s = game.viewedSoldier()) {
        const ViewRect v = presentedView(game);
        // Subtracting the view's top left turns the world position into a screen one; the extra
        // row puts the bracket just under the feet.
        const int x = int(s->x) - v.left, y = int(s->bottom()) - v.top + 1;
        const ColourRef own = makeColour(120, 255, 140);
        d->fillRect(Rect{x - 9, y, x + 9, y + 2}, own);
        d->fillRect(Rect{x - 9, y - 4, x - 7, y}, own);
        d->fillRect(Rect{x + 7, y - 4, x + 9, y}, own);
    }
    if (!game.twoPlayer()) {
        if (const Soldier* s = game.viewedSoldier())
            look::soldierPanel(d, font, *s, look::kPanelLeft, look::kPanelTop, true);
    } else {
        int x = look::kPanelLeft;
        for (const Soldier* s : {game.player1, game.player2}) {
            if (s) {
                drawFragIcons(*s);
                look::soldierPanel(d, font, *s, x, look::kPanelTop, true);
            }
            // Set outside the check, so the second player's panel stays on the right even when
            // there is no first player. 592 plus the panel's 200 leaves the same 8-pixel margin as
            // on the left.
            x = 592;
        }
    }
}
