/*
 * Collects a frame's drawing in one of two swapped surfaces, or directly in a rectangle of a
 * picture shown through showView, and hands it to the platform in present. Three flags steer this:
 * shown_ picks the surface drawn into, behind_ marks a back buffer that holds an outdated picture,
 * and presentedView_ tells catchUp where the current one lies. Drawing into a shown view saves the
 * covered pixels first, and present or takeBackView restores them. setMode has to succeed before
 * anything can be drawn.
 */
#include "gfx/display.h"

#include <SDL.h>

#include <cstring>
#include <utility>

#include "gfx/pixels.h"
#include "gfx/sprite.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kFpsWindowMs = 1000;

// The SDL pixel format of a colour depth; 0 for a depth the game does not use.
uint32_t formatForDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 16: return SDL_PIXELFORMAT_RGB565;
        case 32: return SDL_PIXELFORMAT_XRGB8888;
        default: return 0;
    }
}

}  // namespace

Display::Display(bool windowReady) : ready_(windowReady) {
    if (ready_) fpsWindowStart_ = platform::clockMs();
}

Display::~Display() {
    if (backBuffer_) SDL_FreeSurface(backBuffer_);
    if (presented_) SDL_FreeSurface(presented_);
    // view_ only wraps the owner's pixels; SDL does not free such memory with the surface, so the
    // picture is unharmed.
    if (view_) SDL_FreeSurface(view_);
}

bool Display::setMode(int width, int height, int bitsPerPixel, uint32_t flags) {
    if (!ready_) return false;
    const uint32_t format = formatForDepth(bitsPerPixel);
    SDL_Surface* buffer = nullptr;
    SDL_Surface* second = nullptr;
    // A depth other than 16 or 32 gives format 0, so both pointers stay null and the call fails
    // below. The old surfaces are replaced only once both new ones exist.
    if (format != 0 && width > 0 && height > 0) {
        buffer = SDL_CreateRGBSurfaceWithFormat(0, width, height, bitsPerPixel, format);
        second = SDL_CreateRGBSurfaceWithFormat(0, width, height, bitsPerPixel, format);
    }
    if (!buffer || !second) {
        if (buffer) SDL_FreeSurface(buffer);
        if (second) SDL_FreeSurface(second);
        ready_ = false;
        return false;
    }
    // Covered pixels go back into the picture before the Display forgets its owner; afterwards
    // nothing could restore them.
    if (viewOwner_) takeBackView(viewOwner_, false);
    viewOwner_ = nullptr;
    presentedView_ = false;
    if (backBuffer_) SDL_FreeSurface(backBuffer_);
    if (presented_) SDL_FreeSurface(presented_);
    backBuffer_ = buffer;
    presented_ = second;
    behind_ = false;
    pixelFormat_ = format;
    bitsPerPixel_ = bitsPerPixel;
    return ready_;
}

// The surface returned is good for the current frame only: present either swaps the two buffers or
// ends the view, and later writes through the old pointer would miss the frame.
SDL_Surface* Display::backBuffer() {
    if (shown_) {
        // The caller may write anywhere.
        saveUnder(Rect{0, 0, view_->w, view_->h});
        return view_;
    }
    catchUp();
    return backBuffer_;
}

void Display::catchUp() {
    if (shown_ || !behind_) return;
    behind_ = false;
    if (presentedView_) {
        if (viewOwner_ && viewOwner_->surface()) {
            viewOwner_->settle(&viewRect_);
            pixels::copyRect(viewOwner_->surface(), &viewRect_, backBuffer_, 0, 0, false);
        }
        return;
    }
    // present has swapped the surfaces, so presented_ holds the latest picture; setMode gave both
    // the same size and format, so it fits exactly.
    const Rect whole{0, 0, presented_->w, presented_->h};
    pixels::copyRect(presented_, &whole, backBuffer_, 0, 0, false);
}

bool Display::showView(Sprite* picture, const Rect& rect) {
    if (!ready_ || !backBuffer_ || !picture || !picture->surface()) return false;
    SDL_Surface* from = picture->surface();
    // The view stands in for the back buffer and goes to the platform as it is, so size and format
    // have to agree exactly; fillRect also checks its bounds against backBuffer_ while a view is
    // shown.
    if (rect.right - rect.left != backBuffer_->w || rect.bottom - rect.top != backBuffer_->h ||
        !pixels::rectInside(rect, from->w, from->h) ||
        from->format->format != backBuffer_->format->format)
        return false;
    // This has to come before view_ is pointed elsewhere, since restoreUnder writes through its
    // pixel pointer and would otherwise put the old pixels in the wrong place.
    if (viewOwner_) takeBackView(viewOwner_, false);
    // The view is read as it stands: its tiles that are still fresh get the
    // background first.
    picture->settle(&rect);
    // Address of the rectangle's top-left pixel: with a pitch of 3200 bytes and 4 bytes per pixel,
    // left 5 and top 10 give 10 * 3200 + 5 * 4 = 32020. Rows of the view keep the picture's pitch,
    // not their own width.
    uint8_t* origin = static_cast<uint8_t*>(from->pixels) + size_t(rect.top) * size_t(from->pitch) +
                      size_t(rect.left) * from->format->BytesPerPixel;
    if (view_ && view_->pitch == from->pitch && view_->format->format == from->format->format) {
        view_->pixels = origin;
    } else {
        if (view_) SDL_FreeSurface(view_);
        view_ = SDL_CreateRGBSurfaceWithFormatFrom(origin, backBuffer_->w, backBuffer_->h,
                                                   bitsPerPixel_, from->pitch, pixelFormat_);
        if (!view_) return false;
    }
    viewOwner_ = picture;
    viewRect_ = rect;
    shown_ = true;
    return true;
}

void Display::takeBackView(const Sprite* picture, bool keepFrame) {
    if (!picture || picture != viewOwner_) return;
    // The copy is made before restoreUnder, so that it includes what the frame drew over the view.
    // If the view has already been presented, catchUp fetches the picture from its owner while
    // that can still be read.
    if (shown_ && keepFrame) {
        const Rect whole{0, 0, view_->w, view_->h};
        pixels::copyRect(view_, &whole, backBuffer_, 0, 0, false);
        behind_ = false;
    } else if (!shown_ && keepFrame && presentedView_ && behind_) {
        catchUp();
    }
    // With no view shown the saved lists are already empty, because both places that clear shown_
    // restore first; the call then changes nothing.
    restoreUnder();
    shown_ = false;
    if (keepFrame) {
        // The picture is going away: nothing may be read from it any more.
        viewOwner_ = nullptr;
        presentedView_ = false;
    }
}

void Display::saveUnder(const Rect& rect) {
    if (!shown_ || !pixels::rectInside(rect, view_->w, view_->h)) return;
    const size_t bpp = view_->format->BytesPerPixel;
    const size_t row = size_t(rect.right - rect.left) * bpp;
    // Rows are packed without padding at the end of saved_. An offset is kept rather than a
    // pointer, as a later resize may move the storage.
    const size_t offset = saved_.size();
    saved_.resize(offset + row * size_t(rect.bottom - rect.top));
    uint8_t* out = saved_.data() + offset;
    for (int y = rect.top; y < rect.bottom; ++y, out += row)
        std::memcpy(out,
                    static_cast<const uint8_t*>(view_->pixels) + size_t(y) * size_t(view_->pitch) +
                        size_t(rect.left) * bpp,
                    row);
    savedRects_.push_back(Saved{rect, offset});
}

void Display::restoreUnder() {
    if (view_) {
        const size_t bpp = view_->format->BytesPerPixel;
        // Order matters where rectangles overlap: the second save holds pixels already drawn over
        // by the first drawing, so the first save has to be written last to bring back the
        // original.
        for (auto it = savedRects_.rbegin(); it != savedRects_.rend(); ++it) {
            const Rect& r = it->rect;
            const size_t row = size_t(r.right - r.left) * bpp;
            const uint8_t* in = saved_.data() + it->offset;
            for (int y = r.top; y < r.bottom; ++y, in += row)
                std::memcpy(static_cast<uint8_t*>(view_->pixels) +
                                size_t(y) * size_t(view_->pitch) + size_t(r.left) * bpp,
                            in, row);
        }
    }
    savedRects_.clear();
    saved_.clear();
}

bool Display::draw(const Sprite* source, int x, int y, bool keyed, const Rect* rect) {
    if (!ready_) return false;
    if (!source || !source->surface() || !backBuffer_) return ready_;
    source->settle(rect);
    if (shown_) {
        SDL_Surface* from = source->surface();
        const Rect r = rect ? *rect : Rect{0, 0, from->w, from->h};
        // The source rectangle's size moved to (x, y): one from (10, 0) to (42, 16) drawn at (100,
        // 50) saves (100, 50) to (132, 66).
        saveUnder(Rect{x, y, x + (r.right - r.left), y + (r.bottom - r.top)});
        pixels::copyRect(from, rect, view_, x, y, keyed);
        return ready_;
    }
    if (behind_) {
        // An unkeyed copy that lands on the whole back buffer replaces every
        // pixel of it, so what it held before does not matter.
        SDL_Surface* from = source->surface();
        const Rect whole{0, 0, from->w, from->h};
        const Rect& r = rect ? *rect : whole;
        // behind_ may be dropped only if the copy is sure to replace everything: a keyed one
        // leaves gaps, and one that does not fit draws nothing, which would leave the outdated
        // picture in place.
        const bool coversAll = !keyed && x == 0 && y == 0 && r.right - r.left == backBuffer_->w &&
                               r.bottom - r.top == backBuffer_->h &&
                               pixels::rectInside(r, from->w, from->h) &&
                               from->format->format == backBuffer_->format->format;
        if (coversAll)
            behind_ = false;
        else
            catchUp();
    }
    pixels::copyRect(source->surface(), rect, backBuffer_, x, y, keyed);
    return ready_;
}

void Display::drawRuns(const Sprite* source, const Rect& rect, int x, int y,
                       const pixels::OpaqueRun* runs, size_t count) {
    if (!ready_ || !source || !source->surface() || !backBuffer_) return;
    source->settle(&rect);
    // A keyed copy keeps pixels of the back buffer, so it must hold them.
    catchUp();
    // One path serves both targets: catchUp does nothing while a view is shown, and saveUnder does
    // nothing while none is.
    saveUnder(Rect{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)});
    pixels::copyRuns(source->surface(), rect, target(), x, y, runs, count);
}

void Display::fillRect(const Rect& rect, ColourRef colour) {
    if (!ready_ || !backBuffer_) return;
    if (!pixels::rectInside(rect, backBuffer_->w, backBuffer_->h)) return;
    // A fill of part of the back buffer keeps the rest, so it must hold the
    // picture so far first; one of all of it replaces every pixel.
    const bool coversAll = rect.left == 0 && rect.top == 0 && rect.right == backBuffer_->w &&
                           rect.bottom == backBuffer_->h;
    if (coversAll)
        behind_ = false;
    else
        catchUp();
    saveUnder(rect);
    SDL_Surface* into = target();
    // SDL takes a width and height instead of right and bottom edges: (10, 20, 110, 50) becomes
    // 100 by 30 at (10, 20).
    SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    SDL_FillRect(into, &area, pixels::mapColour(into, colour));
}

bool Display::present() {
    if (!ready_) return false;
    // A present that closes a window is counted in neither window.
    if (platform::clockMs() > fpsWindowStart_ + kFpsWindowMs) {
        // The count stands for slightly more than a second: a window begun at 5000 closes at the
        // first present whose clock reads 6001 or later.
        fps_ = frameCounter_;
        frameCounter_ = 0;
        fpsWindowStart_ = platform::clockMs();
    } else {
        ++frameCounter_;
    }
    // Before setMode has made the surfaces, the frame is counted but nothing is handed over.
    if (!backBuffer_) return ready_;
    if (shown_) {
        platform::backend().present(view_);
        // The platform has taken its copy: the owner's picture is its own again.
        restoreUnder();
        shown_ = false;
        presentedView_ = true;
        behind_ = true;
        return ready_;
    }
    // A frame that drew nothing has not caught up yet; without this an older picture would be
    // shown again.
    catchUp();
    platform::backend().present(backBuffer_);
    std::swap(backBuffer_, presented_);
    presentedView_ = false;
    // After the swap the back buffer holds an older picture than the one just shown.
    behind_ = true;
    return ready_;
}
