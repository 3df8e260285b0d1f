/*
 * A Cairo-backed draw context keeps its own stack of states, each holding a transform, an alpha
 * and a clip made of rectangles. When a state maps units straight onto whole device pixels and no
 * alpha group is open, text masks and bitmaps are composited directly into the target's pixels
 * with pixman, one clip piece at a time, and the surface is then marked dirty for Cairo. Otherwise
 * the same drawing goes through Cairo paths: fills are cut to the clip pieces inside the path,
 * while strokes and text get a Cairo clip between a save and a restore. Alpha groups draw into a
 * Cairo group, which is then painted back at the group's alpha.
 */
#include "CairoDrawContext.h"

#include "Bitmap.h"
#include "CairoResources.h"
#include "FontDesc.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <string>

namespace lumigui {

CairoDrawContext::CairoDrawContext(cairo_t* c, double s)
    : StackedDrawContext(s, DrawStateStack::ClipPieces::AsGiven), cr(c) {}

CairoDrawContext::~CairoDrawContext() {
    if (solid)
        pixman_image_unref(solid);
    if (target)
        pixman_image_unref(target);
}

pixman_image_t* CairoDrawContext::solidSource(const CColor& color) {
    const float alpha = states.top().alpha;
    // The alpha is built into the fill, so the cached fill is reused only when both the colour and
    // the current alpha match.
    if (solid && solidColor == color && solidAlpha == alpha)
        return solid;
    // Cairo turns the colour into a pixel value by its own rounding; let it paint one
    // pixel and take that, so that both ways composite the same value.
    cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* paint = cairo_create(pixel);
    cairo_set_source_rgba(paint, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                          (color.alpha / 255.0) * alpha);
    cairo_set_operator(paint, CAIRO_OPERATOR_SOURCE);
    cairo_paint(paint);
    cairo_destroy(paint);
    cairo_surface_flush(pixel);
    // A 1×1 ARGB32 surface holds a single native-endian 32-bit pixel: alpha in the top byte, then
    // red, green and blue, already premultiplied.
    const uint32_t value = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(pixel));
    cairo_surface_destroy(pixel);
    // Each 8-bit channel is widened to a 16-bit value by multiplying by 257, so 0xFF becomes
    // 0xFFFF and 0x80 becomes 0x8080.
    auto widen = [](uint32_t channel) { return static_cast<uint16_t>((channel & 0xFF) * 257); };
    const pixman_color_t premultiplied{widen(value >> 16), widen(value >> 8), widen(value),
                                       widen(value >> 24)};
    if (solid)
        pixman_image_unref(solid);
    solid = pixman_image_create_solid_fill(&premultiplied);
    solidColor = color;
    solidAlpha = alpha;
    return solid;
}

template <typename Composite>
void CairoDrawContext::compositeInClip(const CRect& drawn, Composite composite) {
    const State& state = states.top();
    // The surface is flushed so Cairo's pending drawing lands before pixman writes to it.
    // Afterwards the whole drawn rectangle is marked dirty, so Cairo drops anything it keeps of
    // that area.
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_surface_flush(surface);
    if (!state.clipped) {
        composite(drawn);
    } else {
        // The clip's pieces do not overlap, so no pixel is drawn twice.
        for (const CRect& clip : states.clip()) {
            CRect piece = drawn;
            piece.bound(clip);
            if (!piece.isEmpty())
                composite(piece);
        }
    }
    cairo_surface_mark_dirty_rectangle(
        surface, static_cast<int>(drawn.left), static_cast<int>(drawn.top),
        static_cast<int>(drawn.getWidth()), static_cast<int>(drawn.getHeight()));
}

bool CairoDrawContext::drawTextMask(const CFontDesc& font, std::string_view utf8,
                                    const CPoint& baseline, const CColor& color) {
    const State& state = states.top();
    // Inside an alpha group Cairo draws into a group surface rather than the target, and without a
    // pixel-exact state units do not land on whole pixels. In either case false sends the caller
    // to Cairo's own text path.
    if (openGroups > 0 || !state.pixelExact)
        return false;
    const CPoint device = states.toDevice(baseline);
    const double x = device.x;
    const double y = device.y;
    // The negated test also turns away NaN, which fails every comparison.
    if (!(std::abs(x) < 1e8 && std::abs(y) < 1e8))
        return false;
    pixman_image_t* destination = targetImage();
    if (!destination)
        return false;
    // The baseline is split into a whole pixel and a fraction, and the mask is made for the
    // fraction so the glyphs keep their subpixel position: x = 12.25 gives a mask for 0.25 placed
    // from pixel 12. A scaled context multiplies the font size by the scale.
    const double wholeX = std::floor(x);
    const double wholeY = std::floor(y);
    const auto mask =
        scaled ? textMask(CFontDesc(font.getName(), font.getSize() * scale, font.getStyle()), utf8,
                          x - wholeX, y - wholeY)
               : textMask(font, utf8, x - wholeX, y - wholeY);
    if (!mask)
        return false;
    // When nothing visible would appear, the call still counts as drawn, so Cairo is not asked to
    // try.
    if (!mask->image || color.alpha == 0 || state.alpha <= 0.0f)
        return true;
    const double left = wholeX + mask->left;
    const double top = wholeY + mask->top;
    // Cairo's own ways of placing glyphs round half pixels differently left of and above
    // the target's origin; there Cairo draws, so that its text looks the same everywhere.
    if (left < 0 || top < 0)
        return false;
    CRect drawn(left, top, left + pixman_image_get_width(mask->image),
                top + pixman_image_get_height(mask->image));
    // The area is cut to the target's pixels, and clipTouches then skips the work when no clip
    // piece meets what is left.
    drawn.bound(
        CRect(0, 0, pixman_image_get_width(destination), pixman_image_get_height(destination)));
    if (drawn.isEmpty() || !states.clipTouches(drawn))
        return true;
    pixman_image_t* source = solidSource(color);
    if (!source)
        return false;
    compositeInClip(drawn, [&](const CRect& piece) {
        const int px = static_cast<int>(piece.left);
        const int py = static_cast<int>(piece.top);
        // The mask offsets are the piece's distance from the mask's own top-left; the solid source
        // needs none.
        pixman_image_composite32(PIXMAN_OP_OVER, source, mask->image, destination, 0, 0,
                                 px - static_cast<int>(left), py - static_cast<int>(top), px, py,
                                 static_cast<int>(piece.getWidth()),
                                 static_cast<int>(piece.getHeight()));
    });
    return true;
}

pixman_image_t* CairoDrawContext::targetImage() {
    // The answer, null included, is worked out once per context, and every later call returns that
    // first answer.
    if (targetChecked)
        return target;
    targetChecked = true;
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
    cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    // Only an untransformed context on a surface with no device offset and no device scale maps
    // device coordinates one to one onto the surface's pixels; in any other case target stays
    // null.
    const bool identity = matrix.xx == 1 && matrix.yy == 1 && matrix.xy == 0 && matrix.yx == 0 &&
                          matrix.x0 == 0 && matrix.y0 == 0;
    if (identity && offsetX == 0 && offsetY == 0 && scaleX == 1 && scaleY == 1 &&
        cairo_status(cr) == CAIRO_STATUS_SUCCESS)
        target = pixmanImageOf(surface);
    return target;
}

bool CairoDrawContext::copyPixels(pixman_image_t* source, const CRect& device,
                                  const CPoint& origin) {
    const State& state = states.top();
    // Pixman works in whole pixels, so the destination rectangle and the origin must both lie on
    // whole pixels.
    if (openGroups > 0 || !state.pixelExact || !isWholePixel(device) || !isWholePixel(origin.x) ||
        !isWholePixel(origin.y) || !source)
        return false;
    pixman_image_t* destination = targetImage();
    if (!destination)
        return false;
    // Outside the bitmap there is nothing to draw, and outside the target nowhere to.
    CRect drawn = device;
    // For example, a device rectangle of (0,0,100,100) with a 40×30 bitmap at origin (10,10) gives
    // a drawn area of (10,10,50,40).
    drawn.bound(CRect(origin.x, origin.y, origin.x + pixman_image_get_width(source),
                      origin.y + pixman_image_get_height(source)));
    drawn.bound(
        CRect(0, 0, pixman_image_get_width(destination), pixman_image_get_height(destination)));
    if (drawn.isEmpty())
        return true;
    compositeInClip(drawn, [&](const CRect& piece) {
        const int x = static_cast<int>(piece.left);
        const int y = static_cast<int>(piece.top);
        // Source offsets are measured from the bitmap's origin, and OVER with no mask blends by
        // the source's own alpha.
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, destination,
                                 x - static_cast<int>(origin.x), y - static_cast<int>(origin.y), 0,
                                 0, x, y, static_cast<int>(piece.getWidth()),
                                 static_cast<int>(piece.getHeight()));
    });
    return true;
}

bool CairoDrawContext::addClippedRectangle(const CRect& device) {
    const State& state = states.top();
    if (!state.clipped) {
        // Without a clip the rectangle goes into the path whole.
        cairo_rectangle(cr, device.left, device.top, device.getWidth(), device.getHeight());
        return true;
    }
    // Overlapping pieces (from overlapping areas) are filled once: the rectangles all
    // turn the same way, so the non-zero rule covers their union.
    bool any = false;
    for (const CRect& clip : states.clip()) {
        CRect piece = device;
        piece.bound(clip);
        if (piece.isEmpty())
            continue;
        cairo_rectangle(cr, piece.left, piece.top, piece.getWidth(), piece.getHeight());
        any = true;
    }
    // False means the rectangle misses every clip piece, so fillClipped does no fill.
    return any;
}

void CairoDrawContext::fillClipped(const CRect& device) {
    if (addClippedRectangle(device))
        cairo_fill(cr);
}

void CairoDrawContext::applyCairoClip() {
    const State& state = states.top();
    if (!state.clipped)
        return;
    // The clip is the union of the pieces under the non-zero rule, as in addClippedRectangle.
    for (const CRect& r : states.clip()) {
        cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    }
    // With no rectangles the empty path clips everything away, as it should.
    cairo_clip(cr);
}

void CairoDrawContext::setSource(const CColor& c) {
    // The state's alpha multiplies the colour's own alpha: a colour alpha of 128 at a state alpha
    // of 0.5 gives about 0.25.
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                          (c.alpha / 255.0) * states.top().alpha);
}

void CairoDrawContext::fillRect(const CRect& r, const CColor& color) {
    if (r.isEmpty() || color.alpha == 0 || !needsDrawing(r))
        return;
    setSource(color);
    fillClipped(states.toDevice(r));
}

void CairoDrawContext::frameRect(const CRect& r, const CColor& color) {
    if (r.isEmpty() || color.alpha == 0 || !needsDrawing(r))
        return;
    // A stroke cannot be cut piece by piece the way a fill is, so a Cairo clip is put in place
    // between a save and a restore.
    cairo_save(cr);
    applyCairoClip();
    setSource(color);
    // A line of one unit, on whole pixels: inset by half its width.
    const double width = scaled ? std::max(1.0, std::round(scale)) : 1.0;
    cairo_set_line_width(cr, width);
    const CRect outer = states.toDevice(r);
    const CRect line(outer.left + width / 2, outer.top + width / 2, outer.right - width / 2,
                     outer.bottom - width / 2);
    cairo_rectangle(cr, line.left, line.top, line.getWidth(), line.getHeight());
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CairoDrawContext::drawLine(const CPoint& from, const CPoint& to, const CColor& color,
                                double width) {
    if (states.clipIsEmpty())
        return;
    cairo_save(cr);
    applyCairoClip();
    setSource(color);
    // The width is given in units, so it is multiplied by the scale to get device pixels.
    cairo_set_line_width(cr, width * scale);
    const CPoint start = states.toDevice(from);
    const CPoint end = states.toDevice(to);
    cairo_move_to(cr, start.x, start.y);
    cairo_line_to(cr, end.x, end.y);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CairoDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest,
                                  const CPoint& sourceOffset) {
    const PlatformBitmap* pixels = bitmap.platformBitmap();
    const float alpha = states.top().alpha;
    if (!pixels || dest.isEmpty() || alpha <= 0.0f || !needsDrawing(dest))
        return;
    const CRect device = states.toDevice(dest);
    if (scaled) {
        drawScaledBitmap(
            bitmap, device,
            states.toDevice(dest.getTopLeft().offset(-sourceOffset.x, -sourceOffset.y)));
        return;
    }
    // This is the bitmap's top-left in device pixels: the destination corner moved back by
    // sourceOffset.
    const CPoint origin(device.left - sourceOffset.x, device.top - sourceOffset.y);
    // The pixman path is tried first, with a faded copy when alpha is below one; if it declines,
    // Cairo paints the same pixels.
    if (copyPixels(pixels->pixmanImage(alpha), device, origin))
        return;
    cairo_surface_t* surface = alpha >= 1.0f ? pixels->surface : pixels->faded(alpha);
    // Filling the destination rectangle cuts the bitmap off at its edges without a clip.
    cairo_set_source_surface(cr, surface, device.left - sourceOffset.x,
                             device.top - sourceOffset.y);
    fillClipped(device);
}

void CairoDrawContext::drawScaledBitmap(const CBitmap& bitmap, const CRect& device,
                                        const CPoint& origin) {
    double pixelsPerUnit = 1;
    const PlatformBitmap* pixels = bitmap.platformBitmap(scale, pixelsPerUnit);
    const float alpha = states.top().alpha;
    if (!pixels)
        return;
    // At the bitmap's own density it is copied pixel for pixel.
    if (pixelsPerUnit == scale &&
        copyPixels(pixels->pixmanImage(alpha), device, CPoint(origin.x, origin.y)))
        return;
    cairo_surface_t* surface = alpha >= 1.0f ? pixels->surface : pixels->faded(alpha);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // Device pixel p shows bitmap pixel (p - origin) * pixelsPerUnit / scale.
    cairo_matrix_t matrix;
    // For a bitmap with 2 pixels per unit at scale 1.5 the ratio is 4/3, so the device pixel 3
    // past the origin shows bitmap pixel 4.
    const double ratio = pixelsPerUnit / scale;
    cairo_matrix_init_scale(&matrix, ratio, ratio);
    cairo_matrix_translate(&matrix, -origin.x, -origin.y);
    cairo_pattern_set_matrix(pattern, &matrix);
    // Shrinking, where the ratio is above 1, uses the higher-quality filter.
    cairo_pattern_set_filter(pattern, ratio > 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
    // The edge pixels repeat outward, so that views do not fade out at their borders.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the source pattern, so the local one can be released
    // here.
    cairo_pattern_destroy(pattern);
    fillClipped(device);
}

void CairoDrawContext::drawText(const CFontDesc& font, std::string_view utf8,
                                const CPoint& baseline, const CColor& color) {
    // Empty text and an empty clip draw nothing, and a successful mask path also ends the call
    // here.
    if (utf8.empty() || states.clipIsEmpty() || drawTextMask(font, utf8, baseline, color))
        return;
    // cairo_show_text needs a NUL-terminated string, which a string_view does not guarantee.
    const std::string text(utf8);
    cairo_save(cr);
    applyCairoClip();
    if (scaled)
        applyFont(cr, CFontDesc(font.getName(), font.getSize() * scale, font.getStyle()));
    else
        applyFont(cr, font);
    setSource(color);
    const CPoint device = states.toDevice(baseline);
    cairo_move_to(cr, device.x, device.y);
    cairo_show_text(cr, text.c_str());
    // Any path the text left behind is cleared, so it cannot join the next path drawn.
    cairo_new_path(cr);
    cairo_restore(cr);
}

void CairoDrawContext::beginAlphaGroup() {
    // The group takes the size of Cairo's clip, so Cairo gets the clip here.
    const bool clipped = states.top().clipped;
    if (clipped) {
        cairo_save(cr);
        applyCairoClip();
    }
    cairo_push_group(cr);
    ++openGroups;
    save();
    // Whether a Cairo save was made is stored on the state pushed for the group, so endAlphaGroup
    // knows to undo it.
    states.top().groupMark = clipped;
}

void CairoDrawContext::endAlphaGroup(float alpha) {
    // With only the base state left there is no open group to end.
    if (states.depth() <= 1)
        return;
    const bool clipSaved = states.top().groupMark;
    // The state is restored first, and the group is then painted back at the clamped alpha. The
    // Cairo clip from beginAlphaGroup is removed last, so the paint itself is still clipped.
    restore();
    if (openGroups > 0)
        --openGroups;
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0f, 1.0f));
    if (clipSaved)
        cairo_restore(cr);
}

} // namespace lumigui
