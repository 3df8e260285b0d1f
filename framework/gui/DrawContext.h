#pragma once
// The drawing interface views draw through; one implementation per graphics back end.

#include "GuiTypes.h"

#include <string_view>
#include <vector>

namespace lumigui {

class CBitmap;
class CFontDesc;

// Every call is in the current coordinates (after translate) and is limited to the
// current clip. The current alpha multiplies into every call; save/restore keep
// translation, clip and alpha together.
class CDrawContext {
  public:
    virtual ~CDrawContext() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void clipRect(const CRect& rect) = 0;
    // Limits all drawing to the union of `rects` (current coordinates) until restore.
    virtual void clipToAreas(const std::vector<CRect>& rects) = 0;
    // Whether `rect` (current coordinates) touches the current clip (the areas given to
    // clipToAreas, narrowed by clipRect); views that do not are skipped.
    virtual bool needsDrawing(const CRect& rect) const = 0;
    virtual void multiplyAlpha(float alpha) = 0;
    virtual float getAlpha() const = 0;

    virtual void fillRect(const CRect& rect, const CColor& color) = 0;
    virtual void frameRect(const CRect& rect, const CColor& color) = 0;
    virtual void drawLine(const CPoint& from, const CPoint& to, const CColor& color,
                          double width) = 0;
    // Draws the part of `bitmap` that starts at `sourceOffset` into `dest`, pixel for
    // pixel: never scaled, cut off at the edges of `dest`.
    virtual void drawBitmap(const CBitmap& bitmap, const CRect& dest,
                            const CPoint& sourceOffset = {}) = 0;
    virtual void drawText(const CFontDesc& font, std::string_view utf8, const CPoint& baseline,
                          const CColor& color) = 0;

    // An isolated group composited with `alpha` when it ends.
    virtual void beginAlphaGroup() = 0;
    virtual void endAlphaGroup(float alpha) = 0;
};

// Saves the context's state for one scope.
class ContextStateGuard {
  public:
    explicit ContextStateGuard(CDrawContext& c) : context(c) { context.save(); }
    ~ContextStateGuard() { context.restore(); }
    ContextStateGuard(const ContextStateGuard&) = delete;
    ContextStateGuard& operator=(const ContextStateGuard&) = delete;

  private:
    CDrawContext& context;
};

} // namespace lumigui
