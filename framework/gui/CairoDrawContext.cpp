#include "CairoDrawContext.h"

#include "Bitmap.h"
#include "CairoResources.h"
#include "FontDesc.h"

#include <cairo.h>
#include <string>

namespace lumigui {

CairoDrawContext::CairoDrawContext(cairo_t* c) : cr(c) {}

void CairoDrawContext::save() {
    cairo_save(cr);
    alphas.push_back(alphas.back());
}

void CairoDrawContext::restore() {
    // An unbalanced restore would leave Cairo in an error state for good.
    if (alphas.size() <= 1)
        return;
    cairo_restore(cr);
    alphas.pop_back();
}

void CairoDrawContext::translate(double dx, double dy) {
    cairo_translate(cr, dx, dy);
}

void CairoDrawContext::clipRect(const CRect& r) {
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_clip(cr);
}

void CairoDrawContext::multiplyAlpha(float alpha) {
    alphas.back() *= std::clamp(alpha, 0.0f, 1.0f);
}

void CairoDrawContext::setSource(const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                          (c.alpha / 255.0) * alphas.back());
}

void CairoDrawContext::fillRect(const CRect& r, const CColor& color) {
    if (r.isEmpty())
        return;
    setSource(color);
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_fill(cr);
}

void CairoDrawContext::frameRect(const CRect& r, const CColor& color) {
    if (r.isEmpty())
        return;
    setSource(color);
    cairo_set_line_width(cr, 1.0);
    // Half-pixel inset keeps a one-pixel line on whole pixels.
    cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.getWidth() - 1, r.getHeight() - 1);
    cairo_stroke(cr);
}

void CairoDrawContext::drawLine(const CPoint& from, const CPoint& to, const CColor& color,
                                double width) {
    setSource(color);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, from.x, from.y);
    cairo_line_to(cr, to.x, to.y);
    cairo_stroke(cr);
}

void CairoDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest,
                                  const CPoint& sourceOffset) {
    cairo_surface_t* surface = cairoSurfaceOf(bitmap);
    if (!surface || dest.isEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(cr);
    cairo_set_source_surface(cr, surface, dest.left - sourceOffset.x, dest.top - sourceOffset.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, alphas.back());
    cairo_restore(cr);
}

void CairoDrawContext::drawText(const CFontDesc& font, std::string_view utf8,
                                const CPoint& baseline, const CColor& color) {
    if (utf8.empty())
        return;
    const std::string text(utf8);
    applyFont(cr, font);
    setSource(color);
    cairo_move_to(cr, baseline.x, baseline.y);
    cairo_show_text(cr, text.c_str());
    cairo_new_path(cr);
}

void CairoDrawContext::beginAlphaGroup() {
    cairo_push_group(cr);
    alphas.push_back(alphas.back());
}

void CairoDrawContext::endAlphaGroup(float alpha) {
    if (alphas.size() <= 1)
        return;
    alphas.pop_back();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0f, 1.0f));
}

} // namespace lumigui
