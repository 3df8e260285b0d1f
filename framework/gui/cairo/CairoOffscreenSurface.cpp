#include "CairoDrawContext.h"
#include "OffscreenSurface.h"

#include <algorithm>
#include <cairo.h>

namespace lumigui {
namespace {

// The context owns its cairo_t; closing it leaves the image complete for readers.
class SurfaceContext : public CairoDrawContext {
  public:
    SurfaceContext(cairo_surface_t* s, cairo_t* c, double scale)
        : CairoDrawContext(c, scale), surface(s), cr(c) {}
    ~SurfaceContext() override {
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }

  private:
    cairo_surface_t* surface;
    cairo_t* cr;
};

class CairoOffscreenSurface : public OffscreenSurface {
  public:
    // Takes `s`, whose size it reports (a surface Cairo could not make has none).
    CairoOffscreenSurface(cairo_surface_t* s, double scale)
        : OffscreenSurface(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                           scale),
          surface(s) {}
    ~CairoOffscreenSurface() override { cairo_surface_destroy(surface); }

    const uint32_t* row(int y) const override {
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                 y * cairo_image_surface_get_stride(surface));
    }
    uint32_t* row(int y) override {
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                           y * cairo_image_surface_get_stride(surface));
    }
    int stride() const override { return cairo_image_surface_get_stride(surface) / 4; }

    std::unique_ptr<CDrawContext> drawingContext() override {
        // Pixels may have been written through row() since the last context.
        cairo_surface_mark_dirty(surface);
        return std::make_unique<SurfaceContext>(surface, cairo_create(surface), scale());
    }

    bool savePng(const std::string& path) const override {
        return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    }

  private:
    cairo_surface_t* surface;
};

} // namespace

std::unique_ptr<OffscreenSurface> createOffscreenSurface(int width, int height, double scale) {
    return std::make_unique<CairoOffscreenSurface>(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 0), std::max(height, 0)),
        scale);
}

} // namespace lumigui
