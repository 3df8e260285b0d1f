#pragma once
// The drawing context on Cairo, used on Linux and for off-screen rendering.

#include "DrawContext.h"

#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace lumigui {

class CairoDrawContext : public CDrawContext {
  public:
    // Draws into `cr`, which stays owned by the caller.
    explicit CairoDrawContext(cairo_t* cr);

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void clipRect(const CRect& rect) override;
    void multiplyAlpha(float alpha) override;
    float getAlpha() const override { return alphas.back(); }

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
    void setSource(const CColor& color);
    cairo_t* cr;
    std::vector<float> alphas{1.0f};
};

// The Cairo surface behind a bitmap, for back ends that need it.
cairo_surface_t* cairoSurfaceOf(const CBitmap& bitmap);

} // namespace lumigui
