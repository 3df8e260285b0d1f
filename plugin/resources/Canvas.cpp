/*
 * Owns a Cairo image surface and the drawing context made on it, destroying the context before the
 * surface. Every reader first passes through ok(). pixel() turns Cairo's premultiplied words into
 * straight 8-bit channels. writePng copies the image through pixel() into an RGBA buffer that
 * libpng writes, while readPng wraps Cairo's own PNG loader. setColour, fillRect and roundedRect
 * are the shared drawing helpers of the painters.
 */
#include "Canvas.h"

#include <png.h>

#include <utility>
#include <vector>

namespace lumipane::bitmaps {

Canvas::Canvas(int width, int height)
    : Canvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {}

// A surface in an error state gets no context but is still owned and destroyed, so ok() stays
// false without a leak.
Canvas::Canvas(cairo_surface_t* surface) : surface_(surface) {
    if (surface_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS) {
        cr_ = cairo_create(surface_);
    }
}

Canvas::~Canvas() {
    if (cr_)
        cairo_destroy(cr_);
    if (surface_)
        cairo_surface_destroy(surface_);
}

// The source is left holding nulls, so its destructor releases nothing twice; move assignment is
// deleted, so no owned pair is ever overwritten.
Canvas::Canvas(Canvas&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), cr_(std::exchange(other.cr_, nullptr)) {}

// The size and data accessors used below are image-surface functions, hence the type check.
bool Canvas::ok() const {
    return surface_ && cr_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
           cairo_status(cr_) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE;
}

int Canvas::width() const {
    return ok() ? cairo_image_surface_get_width(surface_) : 0;
}

int Canvas::height() const {
    return ok() ? cairo_image_surface_get_height(surface_) : 0;
}

Canvas::Pixel Canvas::pixel(int x, int y) const {
    if (!ok() || x < 0 || y < 0 || x >= width() || y >= height())
        return {0, 0, 0, 0};
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    // Rows are addressed by stride, which can exceed width times 4. Cairo stores ARGB32 as native
    // 32-bit words, so alpha is the top byte on any byte order.
    uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    // An image without alpha (RGB24) leaves the top byte undefined: it is opaque.
    const bool hasAlpha = cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_ARGB32;
    uint8_t alpha = hasAlpha ? uint8_t(argb >> 24) : uint8_t(255);
    // Cairo stores premultiplied channels; undo that so callers see the drawn colour.
    auto straight = [alpha](uint32_t premultiplied) {
        // The division is rounded to nearest. For alpha 128 and a premultiplied channel of 64: (64
        // * 255 + 64) / 128 = 128. Alpha 0 gives black.
        return alpha == 0 ? uint8_t(0) : uint8_t((premultiplied * 255 + alpha / 2) / alpha);
    };
    return {straight((argb >> 16) & 0xFF), straight((argb >> 8) & 0xFF), straight(argb & 0xFF),
            alpha};
}

bool Canvas::writePng(const std::filesystem::path& file, std::string& error) const {
    if (!ok()) {
        error = "cannot draw " + file.string() + ": image could not be created";
        return false;
    }
    // Written with libpng rather than Cairo: Cairo drops the alpha channel of
    // an image that happens to be opaque, and every bitmap must carry one.
    std::vector<uint8_t> rgba(size_t(width()) * height() * 4);
    for (int y = 0; y < height(); ++y) {
        for (int x = 0; x < width(); ++x) {
            Pixel p = pixel(x, y);
            uint8_t* out = &rgba[(size_t(y) * width() + x) * 4];
            out[0] = p.red;
            out[1] = p.green;
            out[2] = p.blue;
            out[3] = p.alpha;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width());
    image.height = png_uint_32(height());
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng derive it from the width and RGBA format; on failure the
    // image's message is copied before png_image_free releases it.
    if (!png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr)) {
        error = "cannot write " + file.string() + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

Canvas Canvas::readPng(const std::filesystem::path& file) {
    // A missing or unreadable file yields Cairo's error surface rather than null; the constructor
    // then makes no context and ok() reports false.
    return Canvas(cairo_image_surface_create_from_png(file.c_str()));
}

void setColour(cairo_t* cr, Rgba colour) {
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
}

void fillRect(cairo_t* cr, double x, double y, double width, double height, Rgba colour) {
    // Save and restore keep the caller's source, so painting a fill does not change the colour of
    // later strokes.
    cairo_save(cr);
    setColour(cr, colour);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Traces the corners clockwise from the top right; new_sub_path keeps a line from the current
// point off the path. The radius should not exceed half of w or h.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -1.5707963, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, 1.5707963);
    cairo_arc(cr, x + r, y + h - r, r, 1.5707963, 3.1415927);
    cairo_arc(cr, x + r, y + r, r, 3.1415927, 4.712389);
    cairo_close_path(cr);
}

} // namespace lumipane::bitmaps
