#pragma once
// The drawing context on Windows. It draws into premultiplied ARGB pixels in memory:
// rectangles, bitmaps and texts (from coverage masks GDI+ draws once per font, text and
// sub-pixel position) are composited exactly by this class itself, with the rounding
// the Linux back end uses; GDI+ draws lines, and texts too large for a mask.

#include "StackedDrawContext.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumigui {

// Pixels a context draws into, owned by the caller: rows `stride` words apart.
struct PixelTarget {
    uint32_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

class GdiplusDrawContext : public StackedDrawContext {
  public:
    // Draws into `target` at `scale` device pixels per unit: callers work in units,
    // rectangles land on whole pixels, text is laid out at the scaled size and bitmaps
    // come from their double-density twins where they have one.
    explicit GdiplusDrawContext(const PixelTarget& target, double scale = 1.0);
    ~GdiplusDrawContext() override;

    // A group's state goes only with the group.
    void restore() override;
    void fillRect(const CRect& rect, const CColor& color) override;
    void frameRect(const CRect& rect, const CColor& color) override;
    void drawLine(const CPoint& from, const CPoint& to, const CColor& color, double width) override;
    void drawBitmap(const CBitmap& bitmap, const CRect& dest,
                    const CPoint& sourceOffset = {}) override;
    void drawText(const CFontDesc& font, std::string_view utf8, const CPoint& baseline,
                  const CColor& color) override;
    void beginAlphaGroup() override;
    void endAlphaGroup(float alpha) override;

  private:
    // The clip's pieces are whole device pixels that do not overlap, so no pixel is
    // drawn twice by one call; the group mark is on the state an alpha group pushed.
    // An alpha group's own pixels, composited onto the target below when it ends.
    struct Layer {
        std::vector<uint32_t> pixels;
        PixelTarget target;
        CRect drawn; // what was drawn into it, in device pixels
    };

    const PixelTarget& target() const;
    // Marks `device` as drawn in the open group, if there is one.
    void touched(const CRect& device);
    // Calls `paint(x0, y0, x1, y1)` for each piece of `device` (whole pixels) inside the
    // clip and the target.
    template <typename Paint> void forEachPiece(const CRect& device, Paint paint);
    void fillDevice(const CRect& device, uint32_t premultiplied);
    void copyPixels(const uint32_t* source, int sourceWidth, int sourceHeight, const CRect& device,
                    int originX, int originY);
    void resamplePixels(const uint32_t* source, int sourceWidth, int sourceHeight,
                        const CRect& device, const CPoint& origin, double ratio);
    // Draws with GDI+ on the current target, cut to the clip.
    template <typename Draw> void drawWithGdiplus(const CRect& bounds, Draw draw);
    // `color` at the current alpha as a premultiplied pixel.
    uint32_t premultiplied(const CColor& color) const;

    PixelTarget base;
    std::vector<std::unique_ptr<Layer>> layers;
};

} // namespace lumigui
