/*
 * Draws through Cairo while keeping its own stack of states for translation, alpha and clip areas,
 * so Cairo's save and restore run only for states that clip. Each drawing call adds the top
 * state's dx and dy itself, and setSource folds the top state's alpha into the colour. Area lists
 * sit in a deque, so the pointers that states keep to them stay valid as more lists are added.
 */
#include "CairoDrawContext.h"

#include "Bitmap.h"
#include "CairoResources.h"
#include "FontDesc.h"

#include <cairo.h>
#include <string>

namespace lumigui {

CairoDrawContext::CairoDrawContext(cairo_t* c) : cr(c) {}

void CairoDrawContext::save() {
    // The copy inherits offset, alpha and areas; cairoSaved is cleared so the first clip in the
    // new state saves Cairo once, and its restore undoes just that clip.
    State next = states.back();
    next.cairoSaved = false;
    states.push_back(next);
}

void CairoDrawContext::restore() {
    // An unbalanced restore would leave Cairo in an error state for good.
    if (states.size() <= 1)
        return;
    if (states.back().cairoSaved)
        cairo_restore(cr);
    const std::vector<CRect>* areas = states.back().areas;
    states.pop_back();
    // A state that called clipToAreas points at a list of its own, unlike its parent; that list is
    // the last one in areaLists, so it is dropped with the state.
    if (areas && areas != states.back().areas)
        areaLists.pop_back();
}

void CairoDrawContext::translate(double dx, double dy) {
    states.back().dx += dx;
    states.back().dy += dy;
}

void CairoDrawContext::rectangle(const CRect& r) {
    cairo_rectangle(cr, r.left + states.back().dx, r.top + states.back().dy, r.getWidth(),
                    r.getHeight());
}

void CairoDrawContext::clipRect(const CRect& r) {
    if (!states.back().cairoSaved) {
        cairo_save(cr);
        states.back().cairoSaved = true;
    }
    rectangle(r);
    cairo_clip(cr);
}

void CairoDrawContext::clipToAreas(const std::vector<CRect>& rects) {
    if (!states.back().cairoSaved) {
        cairo_save(cr);
        states.back().cairoSaved = true;
    }
    std::vector<CRect> device;
    for (const CRect& r : rects) {
        // Stored in device coordinates so needsDrawing can compare them whatever translation is in
        // force when it is asked; area (0,0,10,10) under dx 5 is kept as (5,0,15,10).
        device.push_back(CRect(r).offset(states.back().dx, states.back().dy));
        rectangle(r);
    }
    cairo_clip(cr);
    // The list lives until the state that set it is restored.
    areaLists.push_back(std::move(device));
    states.back().areas = &areaLists.back();
}

bool CairoDrawContext::needsDrawing(const CRect& rect) const {
    const State& state = states.back();
    if (!state.areas)
        return true;
    const CRect device = CRect(rect).offset(state.dx, state.dy);
    for (const CRect& area : *state.areas)
        if (area.rectOverlap(device))
            return true;
    return false;
}

void CairoDrawContext::multiplyAlpha(float alpha) {
    // Alphas compound, so 0.5 twice gives 0.25, and restore brings back the earlier value.
    states.back().alpha *= std::clamp(alpha, 0.0f, 1.0f);
}

void CairoDrawContext::setSource(const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                          (c.alpha / 255.0) * states.back().alpha);
}

void CairoDrawContext::fillRect(const CRect& r, const CColor& color) {
    if (r.isEmpty() || color.alpha == 0)
        return;
    setSource(color);
    rectangle(r);
    cairo_fill(cr);
}

void CairoDrawContext::frameRect(const CRect& r, const CColor& color) {
    if (r.isEmpty() || color.alpha == 0)
        return;
    setSource(color);
    cairo_set_line_width(cr, 1.0);
    // Half-pixel inset keeps a one-pixel line on whole pixels.
    rectangle(CRect(r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5));
    cairo_stroke(cr);
}

void CairoDrawContext::drawLine(const CPoint& from, const CPoint& to, const CColor& color,
                                double width) {
    setSource(color);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, from.x + states.back().dx, from.y + states.back().dy);
    cairo_line_to(cr, to.x + states.back().dx, to.y + states.back().dy);
    cairo_stroke(cr);
}

void CairoDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest,
                                  const CPoint& sourceOffset) {
    const PlatformBitmap* pixels = bitmap.platformBitmap();
    const float alpha = states.back().alpha;
    if (!pixels || dest.isEmpty() || alpha <= 0.0f)
        return;
    cairo_surface_t* surface = alpha >= 1.0f ? pixels->surface : pixels->faded(alpha);
    // Filling the destination rectangle cuts the bitmap off at its edges without a clip.
    cairo_set_source_surface(cr, surface, dest.left + states.back().dx - sourceOffset.x,
                             dest.top + states.back().dy - sourceOffset.y);
    // The source was placed so that sourceOffset lands at dest's corner: with dest.left 10, dx 5
    // and sourceOffset.x 20, the surface starts at device x -5, so its pixel 20 lands at x 15.
    rectangle(dest);
    cairo_fill(cr);
}

void CairoDrawContext::drawText(const CFontDesc& font, std::string_view utf8,
                                const CPoint& baseline, const CColor& color) {
    if (utf8.empty())
        return;
    // Copied because cairo_show_text takes a NUL-terminated string, which a string_view does not
    // promise.
    const std::string text(utf8);
    applyFont(cr, font);
    setSource(color);
    cairo_move_to(cr, baseline.x + states.back().dx, baseline.y + states.back().dy);
    cairo_show_text(cr, text.c_str());
    // Clears the path and current point that show_text leaves behind, so the next path does not
    // begin at the end of the text.
    cairo_new_path(cr);
}

void CairoDrawContext::beginAlphaGroup() {
    cairo_push_group(cr);
    save();
}

void CairoDrawContext::endAlphaGroup(float alpha) {
    if (states.size() <= 1)
        return;
    // Restores first, so any Cairo save made inside the group is undone before the group is popped
    // and the two stay balanced.
    restore();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0f, 1.0f));
}

} // namespace lumigui
