#pragma once
// The half of the drawing interface both back ends share: translation, alpha and clip,
// kept on a DrawStateStack. The back ends add the drawing, cut to states.clip().

#include "DrawContext.h"
#include "DrawState.h"

#include <cmath>
#include <vector>

namespace lumigui {

class StackedDrawContext : public CDrawContext {
  public:
    StackedDrawContext(const StackedDrawContext&) = delete;
    StackedDrawContext& operator=(const StackedDrawContext&) = delete;

    void save() override { states.save(); }
    void restore() override { states.restore(); }
    void translate(double dx, double dy) override { states.translate(dx, dy); }
    void clipRect(const CRect& rect) override { states.clipRect(rect); }
    void clipToAreas(const std::vector<CRect>& rects) override { states.clipToAreas(rects); }
    bool needsDrawing(const CRect& rect) const override { return states.needsDrawing(rect); }
    void multiplyAlpha(float alpha) override { states.multiplyAlpha(alpha); }
    float getAlpha() const override { return states.alpha(); }

  protected:
    using State = DrawStateStack::State;

    // `pixelsPerUnit` device pixels per unit; anything but a positive number means 1.
    StackedDrawContext(double pixelsPerUnit, DrawStateStack::ClipPieces pieces)
        : scale(pixelsPerUnit > 0 && std::isfinite(pixelsPerUnit) ? pixelsPerUnit : 1.0),
          scaled(scale != 1.0), states(scale, pieces) {}

    const double scale;
    const bool scaled;
    DrawStateStack states;
};

} // namespace lumigui
