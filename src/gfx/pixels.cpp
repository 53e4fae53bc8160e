#include "gfx/pixels.h"

#include <SDL.h>

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>

namespace pixels {

namespace {

uint8_t* pixelAddress(const SDL_Surface* surface, int x, int y) {
    return static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch) +
           size_t(x) * surface->format->BytesPerPixel;
}

// Row-by-row copy between surfaces of one pixel format: every pixel,
// key or not. The rectangles have been checked to fit.
void copyRows(SDL_Surface* source, const Rect& rect, SDL_Surface* target, int x, int y) {
    SurfaceLock sourceLock(source);
    SurfaceLock targetLock(target);
    if (!sourceLock.ok() || !targetLock.ok()) return;
    const size_t rowBytes = size_t(rect.right - rect.left) * source->format->BytesPerPixel;
    const int rows = rect.bottom - rect.top;
    const uint8_t* from = pixelAddress(source, rect.left, rect.top);
    uint8_t* to = pixelAddress(target, x, y);
    if (source == target) {
        // Overlapping rows of one picture: copy in the direction that reads
        // each row before it is overwritten.
        if (to > from) {
            for (int row = rows - 1; row >= 0; --row)
                std::memmove(to + size_t(row) * size_t(target->pitch),
                             from + size_t(row) * size_t(source->pitch), rowBytes);
        } else {
            for (int row = 0; row < rows; ++row)
                std::memmove(to + size_t(row) * size_t(target->pitch),
                             from + size_t(row) * size_t(source->pitch), rowBytes);
        }
        return;
    }
    if (source->pitch == target->pitch && size_t(source->pitch) == rowBytes) {
        std::memcpy(to, from, rowBytes * size_t(rows));
        return;
    }
    // Rows of a wide picture lie apart, each where no prefetcher looks
    // ahead: the source rows a few ahead are asked for while this one is
    // copied.
    constexpr int kRowsAhead = 4;
    const bool farApart = source->pitch > 4096 && rowBytes >= 256 && rows > kRowsAhead;
    for (int row = 0; row < rows; ++row) {
        if (farApart && row + kRowsAhead < rows) {
            const uint8_t* ahead = from + size_t(kRowsAhead) * size_t(source->pitch);
            for (size_t b = 0; b < rowBytes; b += 64) __builtin_prefetch(ahead + b);
        }
        std::memcpy(to, from, rowBytes);
        from += source->pitch;
        to += target->pitch;
    }
}

// Keyed copy between surfaces of one pixel format, 2 or 4 bytes a pixel:
// every source pixel but those equal to the key, whole values compared and
// copied, as SDL's keyed blits of one format do. Done here because most keyed
// copies are small sprites, for which SDL's per-call blit set-up costs more
// than the copy. The rectangles have been checked to fit.
// One row of a keyed copy: the source pixel where it is not the key, the
// target's own elsewhere. Eight or four pixels at a time where SSE2 is there;
// the part of a row that is no whole number of those is done by one more
// step that ends at the row's end, over pixels already done. That step reads
// the target before the others write it (a read of what was just written,
// at another offset, would wait for the write), and doing a pixel twice
// from the target as it was gives it the same value: the key test reads the
// source alone.
#ifdef __SSE2__
template <typename Pixel>
__m128i keyedBlend(__m128i s, __m128i d, __m128i k) {
    const __m128i isKey = sizeof(Pixel) == 2 ? _mm_cmpeq_epi16(s, k) : _mm_cmpeq_epi32(s, k);
    return _mm_or_si128(_mm_and_si128(isKey, d), _mm_andnot_si128(isKey, s));
}
#endif

template <typename Pixel>
void keyedRow(const Pixel* from, Pixel* to, int width, Pixel key) {
#ifdef __SSE2__
    constexpr int kLanes = int(16 / sizeof(Pixel));
    constexpr int kHalfLanes = kLanes / 2;
    const __m128i k =
        sizeof(Pixel) == 2 ? _mm_set1_epi16(int16_t(key)) : _mm_set1_epi32(int32_t(key));
    auto whole = [&](int i) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        return keyedBlend<Pixel>(s, d, k);
    };
    auto half = [&](int i) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(to + i));
        return keyedBlend<Pixel>(s, d, k);
    };
    if (width >= kLanes) {
        const int last = width - kLanes;
        const __m128i end = whole(last);
        for (int i = 0; i < last; i += kLanes)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), whole(i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + last), end);
        return;
    }
    if (width >= kHalfLanes) {
        const int last = width - kHalfLanes;
        const __m128i start = half(0), end = half(last);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), start);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + last), end);
        return;
    }
#endif
    for (int i = 0; i < width; ++i)
        if (from[i] != key) to[i] = from[i];
}

template <typename Pixel>
void copyKeyedRows(SDL_Surface* source, const Rect& rect, SDL_Surface* target, int x, int y,
                   uint32_t key) {
    SurfaceLock sourceLock(source);
    SurfaceLock targetLock(target);
    if (!sourceLock.ok() || !targetLock.ok()) return;
    const int width = rect.right - rect.left;
    const uint8_t* fromRow = pixelAddress(source, rect.left, rect.top);
    uint8_t* toRow = pixelAddress(target, x, y);
    for (int row = rect.top; row < rect.bottom; ++row) {
        keyedRow(reinterpret_cast<const Pixel*>(fromRow), reinterpret_cast<Pixel*>(toRow), width,
                 Pixel(key));
        fromRow += source->pitch;
        toRow += target->pitch;
    }
}

// Unkeyed copy between different pixel formats: SDL converts, with the
// source's key switched off for the one copy.
void convertingCopy(SDL_Surface* source, SDL_Rect& from, SDL_Surface* target, SDL_Rect& to) {
    Uint32 key = 0;
    const bool hadKey = SDL_GetColorKey(source, &key) == 0;
    if (hadKey) SDL_SetColorKey(source, SDL_FALSE, 0);
    SDL_BlitSurface(source, &from, target, &to);
    if (hadKey) SDL_SetColorKey(source, SDL_TRUE, key);
}

}  // namespace

void copyRect(SDL_Surface* source, const Rect* rect, SDL_Surface* target, int x, int y,
              bool keyed) {
    if (!source || !target) return;
    const Rect whole{0, 0, source->w, source->h};
    const Rect& r = rect ? *rect : whole;
    if (!rectInside(r, source->w, source->h)) return;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Written as subtractions so that no sum can overflow.
    if (x < 0 || y < 0 || x > target->w - width || y > target->h - height) return;

    const bool sameFormat = source->format->format == target->format->format;
    if (!keyed && sameFormat) {
        copyRows(source, r, target, x, y);
        return;
    }
    Uint32 key = 0;
    const int bytesPerPixel = source->format->BytesPerPixel;
    // The display's formats have no alpha channel, so SDL would not blend
    // either: its keyed blit of one format is exactly this copy.
    if (keyed && sameFormat && source != target &&
        !SDL_ISPIXELFORMAT_ALPHA(source->format->format) &&
        (bytesPerPixel == 2 || bytesPerPixel == 4)) {
        if (SDL_GetColorKey(source, &key) != 0)
            copyRows(source, r, target, x, y);
        else if (bytesPerPixel == 2)
            copyKeyedRows<uint16_t>(source, r, target, x, y, key);
        else
            copyKeyedRows<uint32_t>(source, r, target, x, y, key);
        return;
    }
    SDL_Rect from{r.left, r.top, width, height};
    SDL_Rect to{x, y, width, height};
    // Both rectangles are known to fit, so SDL's clipping pass is skipped.
    if (keyed)
        SDL_LowerBlit(source, &from, target, &to);
    else
        convertingCopy(source, from, target, to);
}

void opaqueRuns(SDL_Surface* surface, const Rect& rect, std::vector<OpaqueRun>& out) {
    if (!surface || !rectInside(rect, surface->w, surface->h)) return;
    Uint32 key = 0;
    const bool keyed = SDL_GetColorKey(surface, &key) == 0;
    SurfaceLock lock(surface);
    if (!lock.ok()) return;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right;) {
            if (keyed && readValue(surface, x, y) == key) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < rect.right && !(keyed && readValue(surface, x, y) == key)) ++x;
            out.push_back(
                {uint16_t(y - rect.top), uint16_t(start - rect.left), uint16_t(x - rect.left)});
        }
}

void copyRuns(SDL_Surface* source, const Rect& rect, SDL_Surface* target, int x, int y,
              const OpaqueRun* runs, size_t count) {
    if (!source || !target) return;
    if (!rectInside(rect, source->w, source->h)) return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (x < 0 || y < 0 || x > target->w - width || y > target->h - height) return;
    if (source->format->format != target->format->format || source == target ||
        SDL_MUSTLOCK(source) || SDL_MUSTLOCK(target)) {
        copyRect(source, &rect, target, x, y, true);
        return;
    }
    const size_t bytes = source->format->BytesPerPixel;
    const uint8_t* from = pixelAddress(source, rect.left, rect.top);
    uint8_t* to = pixelAddress(target, x, y);
    for (size_t i = 0; i < count; ++i) {
        const OpaqueRun& r = runs[i];
        const uint8_t* s = from + size_t(r.row) * size_t(source->pitch) + r.start * bytes;
        uint8_t* d = to + size_t(r.row) * size_t(target->pitch) + r.start * bytes;
        const size_t n = size_t(r.end - r.start) * bytes;
        // Short runs (most of a glyph's) as two copies of a fixed size, the
        // second ending at the run's end, both from the source.
        if (n > 16) {
            std::memcpy(d, s, n);
        } else if (n >= 8) {
            std::memcpy(d, s, 8);
            std::memcpy(d + n - 8, s + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(d, s, 4);
            std::memcpy(d + n - 4, s + n - 4, 4);
        } else {
            for (size_t b = 0; b < n; b += 2) std::memcpy(d + b, s + b, 2);
        }
    }
}

namespace {

// Rows this narrow (a platform's side, a pen's column) are written pixel by
// pixel: a library call per row would cost more than the row.
constexpr size_t kNarrowRowBytes = 16;

template <typename Pixel>
void fillRows(uint8_t* row, int pitch, int rows, size_t count, Pixel v) {
    if (count * sizeof(Pixel) <= kNarrowRowBytes) {
        for (int y = 0; y < rows; ++y, row += pitch) {
            Pixel* p = reinterpret_cast<Pixel*>(row);
            for (size_t i = 0; i < count; ++i) p[i] = v;
        }
        return;
    }
    // A value of one repeated byte (black, white at 16 bits) is a memset.
    const bool bytes = sizeof(Pixel) == 2 ? (v & 0xFF) == (v >> 8) : false;
    for (int y = 0; y < rows; ++y, row += pitch) {
        if (bytes) {
            std::memset(row, int(v & 0xFF), count * sizeof(Pixel));
        } else {
            Pixel* p = reinterpret_cast<Pixel*>(row);
            std::fill(p, p + count, v);
        }
    }
}

}  // namespace

void fillRect(SDL_Surface* surface, const Rect& rect, uint32_t value) {
    SurfaceLock lock(surface);
    if (!lock.ok()) return;
    const int bytesPerPixel = surface->format->BytesPerPixel;
    const size_t count = size_t(rect.right - rect.left);
    const int rows = rect.bottom - rect.top;
    uint8_t* row = pixelAddress(surface, rect.left, rect.top);
    if (bytesPerPixel == 2) {
        fillRows<uint16_t>(row, surface->pitch, rows, count, uint16_t(value));
    } else if (bytesPerPixel == 4) {
        fillRows<uint32_t>(row, surface->pitch, rows, count, value);
    } else {
        for (int y = rect.top; y < rect.bottom; ++y) {
            SDL_Rect area{rect.left, y, int(count), 1};
            SDL_FillRect(surface, &area, value);
        }
    }
}

uint32_t mapColour(const SDL_Surface* surface, ColourRef colour) {
    return SDL_MapRGB(surface->format, uint8_t(colour), uint8_t(colour >> 8),
                      uint8_t(colour >> 16));
}

ColourRef unmapColour(const SDL_Surface* surface, uint32_t value) {
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return makeColour(r, g, b);
}

uint32_t readValue(const SDL_Surface* surface, int x, int y) {
    const uint8_t* p = pixelAddress(surface, x, y);
    switch (surface->format->BytesPerPixel) {
        case 1: return *p;
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case 3:
            return SDL_BYTEORDER == SDL_LIL_ENDIAN
                       ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                       : uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
        default: {
            uint32_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
    }
}

void writeValue(SDL_Surface* surface, int x, int y, uint32_t value) {
    uint8_t* p = pixelAddress(surface, x, y);
    switch (surface->format->BytesPerPixel) {
        case 1: *p = uint8_t(value); break;
        case 2: {
            const uint16_t v = uint16_t(value);
            std::memcpy(p, &v, sizeof v);
            break;
        }
        case 3:
            if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
                p[0] = uint8_t(value);
                p[1] = uint8_t(value >> 8);
                p[2] = uint8_t(value >> 16);
            } else {
                p[2] = uint8_t(value);
                p[1] = uint8_t(value >> 8);
                p[0] = uint8_t(value >> 16);
            }
            break;
        default: std::memcpy(p, &value, sizeof value); break;
    }
}

SurfaceLock::SurfaceLock(SDL_Surface* surface) : surface_(surface) {
    if (!surface_) return;
    if (SDL_MUSTLOCK(surface_)) {
        locked_ = SDL_LockSurface(surface_) == 0;
        ok_ = locked_;
    } else {
        ok_ = surface_->pixels != nullptr;
    }
}

SurfaceLock::~SurfaceLock() {
    if (locked_) SDL_UnlockSurface(surface_);
}

}  // namespace pixels
