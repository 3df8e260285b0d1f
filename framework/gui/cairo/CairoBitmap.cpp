/*
 * A platform bitmap wraps a Cairo image surface decoded from PNG. For the pixman fast path it
 * lazily builds two kinds of view onto it: a pixman image that shares the surface's pixels, and a
 * small ring of copies faded to a given alpha. The destructor releases all of them, and each
 * pixman image is released before the surface whose memory it points into.
 */
#include "CairoDrawContext.h"
#include "CairoResources.h"
#include "PlatformBitmap.h"

#include "Bitmap.h"

namespace lumigui {

std::shared_ptr<const PlatformBitmap> decodePngFile(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // On failure Cairo hands back a surface in an error state; that surface is destroyed and the
    // failure is reported as null.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_shared<const PlatformBitmap>(surface);
}

int bitmapPixelWidth(const PlatformBitmap& bitmap) {
    return cairo_image_surface_get_width(bitmap.surface);
}

int bitmapPixelHeight(const PlatformBitmap& bitmap) {
    return cairo_image_surface_get_height(bitmap.surface);
}

PlatformBitmap::~PlatformBitmap() {
    for (const Faded& copy : fadedCopies) {
        if (copy.image)
            pixman_image_unref(copy.image);
        if (copy.surface)
            cairo_surface_destroy(copy.surface);
    }
    if (image)
        pixman_image_unref(image);
    cairo_surface_destroy(surface);
}

const PlatformBitmap::Faded* PlatformBitmap::fadedCopy(float alpha) const {
    // Copies are matched by exact alpha value.
    for (const Faded& copy : fadedCopies)
        if (copy.surface && copy.alpha == alpha)
            return &copy;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint_with_alpha(cr, alpha);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    // Slots are reused in turn, so once every slot is taken, each new alpha replaces the oldest
    // copy.
    Faded& slot = fadedCopies[nextCopy];
    nextCopy = (nextCopy + 1) % kFadedCopies;
    if (slot.image)
        pixman_image_unref(slot.image);
    if (slot.surface)
        cairo_surface_destroy(slot.surface);
    slot = {alpha, copy, pixmanImageOf(copy)};
    return &slot;
}

cairo_surface_t* PlatformBitmap::faded(float alpha) const {
    return fadedCopy(alpha)->surface;
}

pixman_image_t* PlatformBitmap::pixmanImage(float alpha) const {
    // Below full alpha the faded copy is used; at full alpha the pixman view of the original is
    // made once and then kept.
    if (alpha < 1.0f)
        return fadedCopy(alpha)->image;
    if (!image)
        image = pixmanImageOf(surface);
    return image;
}

pixman_image_t* pixmanImageOf(cairo_surface_t* surface) {
    // Only in-memory image surfaces in the three formats below can be wrapped; anything else gives
    // null, and callers then fall back to Cairo.
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    pixman_format_code_t format;
    switch (cairo_image_surface_get_format(surface)) {
    case CAIRO_FORMAT_ARGB32:
        format = PIXMAN_a8r8g8b8;
        break;
    case CAIRO_FORMAT_RGB24:
        format = PIXMAN_x8r8g8b8;
        break;
    case CAIRO_FORMAT_A8:
        format = PIXMAN_a8;
        break;
    default:
        return nullptr;
    }
    // Flushing makes Cairo finish any pending drawing into the pixel memory before pixman reads
    // it.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data)
        return nullptr;
    // The pixman image points into the surface's memory without copying it, so it must not outlive
    // the surface.
    return pixman_image_create_bits(
        format, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
        reinterpret_cast<uint32_t*>(data), cairo_image_surface_get_stride(surface));
}

cairo_surface_t* cairoSurfaceOf(const CBitmap& bitmap) {
    const PlatformBitmap* p = bitmap.platformBitmap();
    return p ? p->surface : nullptr;
}

} // namespace lumigui
