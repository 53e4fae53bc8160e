#include "presentation/platform_layer.h"

#include <SDL.h>

#include <algorithm>

#include "game/game.h"
#include "game/platform.h"
#include "gfx/pixels.h"
#include "gfx/sprite.h"

PlatformLayer::PlatformLayer() = default;
PlatformLayer::~PlatformLayer() = default;

// A picture of the canvas's size, none of its blocks drawn. Large pictures
// get memory that is taken only where it is written, so a layer costs what
// the view has reached of it.
void PlatformLayer::startAgain(const Game& game) {
    const Sprite* canvas = game.canvas();
    version_ = game.platformVersion();
    const bool sameSize = picture_ && canvas && picture_->width() == canvas->width() &&
                          picture_->height() == canvas->height() &&
                          format_ == canvas->surface()->format->format;
    if (!sameSize) {
        picture_.reset(canvas ? new Sprite(canvas->display(), canvas->width(), canvas->height())
                              : nullptr);
        format_ = canvas && canvas->surface() ? canvas->surface()->format->format : 0;
        columns_ = canvas ? (canvas->width() + kBlockSize - 1) / kBlockSize : 0;
        rows_ = canvas ? (canvas->height() + kBlockSize - 1) / kBlockSize : 0;
    }
    drawn_.assign(size_t(columns_) * size_t(rows_), 0);
}

// The block as the frame's steps would leave it: white, then every platform
// that may show there copied in list order, each cut to the block.
void PlatformLayer::drawBlock(const Game& game, int column, int row) {
    const ViewRect block{column * kBlockSize, row * kBlockSize,
                         std::min((column + 1) * kBlockSize, picture_->width()),
                         std::min((row + 1) * kBlockSize, picture_->height())};
    picture_->fillWholly(Rect{block.left, block.top, block.right, block.bottom}, kWhite);
    game.platformsThatMayShow(block, platforms_);
    for (const Platform* p : platforms_) p->drawInto(picture_.get(), block);
}

void PlatformLayer::copyInto(const Game& game, const Rect& rect) {
    Sprite* canvas = game.canvas();
    if (!canvas || canvas->empty()) return;
    if (!picture_ || version_ != game.platformVersion() || picture_->width() != canvas->width() ||
        picture_->height() != canvas->height() || format_ != canvas->surface()->format->format)
        startAgain(game);
    if (!picture_ || picture_->empty()) return;
    if (!pixels::rectInside(rect, canvas->width(), canvas->height()) || rect.left >= rect.right ||
        rect.top >= rect.bottom)
        return;
    for (int r = rect.top / kBlockSize; r <= (rect.bottom - 1) / kBlockSize; ++r)
        for (int c = rect.left / kBlockSize; c <= (rect.right - 1) / kBlockSize; ++c) {
            uint8_t& drawn = drawn_[size_t(r) * size_t(columns_) + size_t(c)];
            if (!drawn) {
                drawBlock(game, c, r);
                drawn = 1;
            }
        }
    canvas->draw(picture_.get(), rect.left, rect.top, false, &rect);
}
