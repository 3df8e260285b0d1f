#pragma once
// Cairo objects behind bitmaps and fonts, shared by the Cairo back end only.

#include <cairo.h>
#include <cstddef>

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

  private:
    struct Faded {
        float alpha;
        cairo_surface_t* surface;
    };
    static constexpr size_t kFadedCopies = 4;
    mutable Faded fadedCopies[kFadedCopies] = {};
    mutable size_t nextCopy = 0;
};

// Selects the face and pixel size of `font` on `cr`.
void applyFont(cairo_t* cr, const CFontDesc& font);

} // namespace lumigui
