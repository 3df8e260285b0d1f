#pragma once
// The drawing context on Cairo, used on Linux and for off-screen rendering.

#include "StackedDrawContext.h"

#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef union pixman_image pixman_image_t;

namespace lumigui {

class CairoDrawContext : public StackedDrawContext {
  public:
    // Draws into `cr`, which stays owned by the caller, at `scale` device pixels per unit:
    // callers work in units, rectangles land on whole pixels, text is laid out at the
    // scaled size and bitmaps come from their double-density twins where they have one.
    explicit CairoDrawContext(cairo_t* cr, double scale = 1.0);
    ~CairoDrawContext() override;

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
    // The clip is kept as a list of device rectangles, not in Cairo's state: a rectangle
    // fill or bitmap is cut to it by filling only its pieces inside, which costs far less
    // than Cairo's clip on every call of a redraw. Bitmaps and texts are copied piece by
    // piece without Cairo while the clip is pixel-exact; the group mark says that Cairo's
    // state was saved (with the clip applied) to open an alpha group.

    void setSource(const CColor& color);
    // Draws `bitmap` at a scale factor other than 1.
    void drawScaledBitmap(const CBitmap& bitmap, const CRect& device, const CPoint& origin);
    // Adds the pieces of `device` inside the clip to Cairo's path; false when none is left.
    bool addClippedRectangle(const CRect& device);
    // Fills `device` with the current source, cut to the clip.
    void fillClipped(const CRect& device);
    // Gives Cairo the current clip for calls that are not plain rectangles.
    void applyCairoClip();
    // The target's pixels for pixman, when the target is an image surface drawn 1:1.
    pixman_image_t* targetImage();
    // Runs `composite` for each piece of `drawn` inside the current clip, on a
    // flushed target that is marked dirty afterwards.
    template <typename Composite> void compositeInClip(const CRect& drawn, Composite composite);
    // Draws `device` from `source` (whose top-left corner lies at `origin`) with pixman,
    // cut to the clip; false when this cannot be done exactly and Cairo must draw.
    bool copyPixels(pixman_image_t* source, const CRect& device, const CPoint& origin);
    // Draws text from a cached mask with pixman; false when Cairo must draw it.
    bool drawTextMask(const CFontDesc& font, std::string_view utf8, const CPoint& baseline,
                      const CColor& color);
    // A pixman source of `color` at the current alpha, with the very pixel value Cairo
    // would composite for it.
    pixman_image_t* solidSource(const CColor& color);
    cairo_t* cr;
    // The last solid source and what it was made for.
    pixman_image_t* solid = nullptr;
    CColor solidColor{};
    float solidAlpha = -1;
    // Alpha groups draw into a surface of Cairo's own, which pixman cannot reach.
    int openGroups = 0;
    bool targetChecked = false;
    pixman_image_t* target = nullptr;
};

// The Cairo surface behind a bitmap, for back ends that need it.
cairo_surface_t* cairoSurfaceOf(const CBitmap& bitmap);

} // namespace lumigui
