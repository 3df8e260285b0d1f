#pragma once
// Cairo objects behind bitmaps and fonts, shared by the Cairo back end only.

#include <cairo.h>
#include <cstddef>
#include <pixman.h>

namespace lumigui {

class CFontDesc;

struct PlatformBitmap {
    cairo_surface_t* surface = nullptr;
    explicit PlatformBitmap(cairo_surface_t* s) : surface(s) {}
    ~PlatformBitmap();
    PlatformBitmap(const PlatformBitmap&) = delete;
    PlatformBitmap& operator=(const PlatformBitmap&) = delete;

    // The image faded to `alpha`. Views keep their alpha for a long time (the LCD
    // contrast), and drawing a faded copy is much cheaper than fading on every draw.
    cairo_surface_t* faded(float alpha) const;
    // The same pixels (faded to `alpha`) for drawing with pixman directly, or null when
    // their format has no pixman twin.
    pixman_image_t* pixmanImage(float alpha) const;

  private:
    struct Faded {
        float alpha;
        cairo_surface_t* surface;
        pixman_image_t* image;
    };
    static constexpr size_t kFadedCopies = 4;
    mutable Faded fadedCopies[kFadedCopies] = {};
    mutable size_t nextCopy = 0;
    mutable pixman_image_t* image = nullptr;
    const Faded* fadedCopy(float alpha) const;
};

// A pixman image over the pixels of an image surface (which must outlive it), or null
// for surfaces of other kinds or formats.
pixman_image_t* pixmanImageOf(cairo_surface_t* surface);

// Selects the face and pixel size of `font` on `cr`.
void applyFont(cairo_t* cr, const CFontDesc& font);

} // namespace lumigui
