/*
 * Draws each projectile in the chosen look and tells the MODERN one which projectiles are new.
 * drawProjectile compares the index with the count that projectilesDrawn stored after the previous
 * pass, so projectilesDrawn must come after the pass's last projectile.
 */
#include "presentation/projectile_draw.h"

#include "game/game.h"
#include "gfx/sprite.h"
#include "media/assets.h"
#include "presentation/modern_actors.h"
#include "presentation/modern_effects.h"
#include "presentation/picture_options.h"
#include "weapons/projectile.h"

void drawClassicProjectile(const Game& game, const Projectile& p) {
    Sprite* canvas = game.canvas();
    if (canvas == nullptr) return;
    if (p.sprite != nullptr) {
        canvas->draw(p.sprite, int(p.x - float(p.halfWidth())), int(p.y - float(p.halfHeight())),
                     true);
    }
    if (game.setting(kSettingTracers) != 0 && p.trailLength > 0 && assets::spark != nullptr) {
        const float stepX = p.vx * p.trailSpacing;
        const float stepY = p.vy * p.trailSpacing;
        float px = p.x;
        float py = p.y;
        for (int i = 0; i < p.trailLength; ++i) {
            // Stepping back before drawing puts the first spark one step behind the projectile:
            // with stepX = 2 and p.x = 100, the sparks are centred on 98, 96 and so on.
            px -= stepX;
            py -= stepY;
            canvas->draw(assets::spark, int(px - 1), int(py - 1), true);
        }
    }
}

void drawProjectile(const Game& game, const Projectile& p, size_t index) {
    if (!modernLook()) {
        drawClassicProjectile(game, p);
        return;
    }
    // With 3 known and 5 in the list, indices 3 and 4 are new.
    look::drawProjectile(game, p, index >= look::stageFor(game).knownProjectiles);
}

void projectilesDrawn(const Game& game) {
    if (modernLook()) look::stageFor(game).knownProjectiles = game.projectiles.size();
}
