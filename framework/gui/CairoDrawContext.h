#pragma once
// The drawing context on Cairo, used on Linux and for off-screen rendering.

#include "DrawContext.h"

#include <deque>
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
    void clipToAreas(const std::vector<CRect>& rects) override;
    bool needsDrawing(const CRect& rect) const override;
    void multiplyAlpha(float alpha) override;
    float getAlpha() const override { return states.back().alpha; }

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
    // Translation and alpha are kept here; Cairo's own state is saved only for clips,
    // which keeps the many small save/restore pairs of a redraw cheap.
    struct State {
        float alpha = 1.0f;
        double dx = 0;
        double dy = 0;
        bool cairoSaved = false;
        // Areas in device coordinates; empty means everything may be drawn.
        const std::vector<CRect>* areas = nullptr;
    };
    void setSource(const CColor& color);
    void rectangle(const CRect& r);
    cairo_t* cr;
    std::vector<State> states{State{}};
    std::deque<std::vector<CRect>> areaLists;
};

// The Cairo surface behind a bitmap, for back ends that need it.
cairo_surface_t* cairoSurfaceOf(const CBitmap& bitmap);

} // namespace lumigui
