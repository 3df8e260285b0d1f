#pragma once
// Cairo objects behind bitmaps and fonts, shared by the Cairo back end only.

#include <cairo.h>

namespace lumigui {

class CFontDesc;

struct PlatformBitmap {
    cairo_surface_t* surface = nullptr;
    explicit PlatformBitmap(cairo_surface_t* s) : surface(s) {}
    ~PlatformBitmap() { cairo_surface_destroy(surface); }
    PlatformBitmap(const PlatformBitmap&) = delete;
    PlatformBitmap& operator=(const PlatformBitmap&) = delete;
};

// Selects the face and pixel size of `font` on `cr`.
void applyFont(cairo_t* cr, const CFontDesc& font);

} // namespace lumigui
