#pragma once
// Pixels in memory that the drawing back end draws into: the off-screen driver's image,
// and a window's back buffer that the platform presents. Each pixel is one 32-bit word
// of premultiplied ARGB (alpha in the top byte), rows `stride()` words apart.

#include "DrawContext.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lumigui {

class OffscreenSurface {
  public:
    virtual ~OffscreenSurface() = default;

    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }
    // Device pixels per view unit that drawing contexts on this surface map to.
    double scale() const { return pixelScale; }

    // Row `y` (0 <= y < height()); rows lie `stride()` words apart. Valid while no
    // drawing context is open; written pixels are seen by the next context.
    virtual const uint32_t* row(int y) const = 0;
    virtual uint32_t* row(int y) = 0;
    virtual int stride() const = 0;

    // A context that draws on the surface in view units at scale(). The pixels are
    // complete once it is destroyed; one context at a time.
    virtual std::unique_ptr<CDrawContext> drawingContext() = 0;

    // Writes the pixels as a PNG file (a UTF-8 path); false when that fails.
    virtual bool savePng(const std::string& path) const = 0;

  protected:
    OffscreenSurface(int width, int height, double scale)
        : pixelWidth(width), pixelHeight(height), pixelScale(scale) {}

  private:
    int pixelWidth;
    int pixelHeight;
    double pixelScale;
};

// A transparent surface of `width` x `height` device pixels (negative sizes give an
// empty one) drawn at `scale`. Implemented by the drawing back end.
std::unique_ptr<OffscreenSurface> createOffscreenSurface(int width, int height, double scale = 1.0);

} // namespace lumigui
