/*
 * Draws into 32-bit premultiplied pixels for the Windows back end: fills, rectangles, bitmaps and
 * masked text are composited by hand, while lines and text too large for a mask are drawn by GDI+
 * straight into the same buffer. Every write goes through forEachPiece or drawWithGdiplus, which
 * bound it to the target and clip and report the area to touched. Alpha groups stack off-screen
 * layers: target() returns the top one, and each layer records what was drawn into it so only that
 * area is composited below when the group ends.
 */
#include "GdiplusDrawContext.h"

#include "Bitmap.h"
#include "FontDesc.h"
#include "Gdiplus.h"
#include "GdiplusResources.h"

#include <algorithm>
#include <cmath>

namespace lumigui {
namespace {

// A value in [0, 1] as the 8-bit factor a solid source of it composites with.
uint32_t factorOf(double v) {
    // Rounds to 16 bits, then keeps the top 8: 0.5 gives 32768 >> 8 = 128, 1.0 gives 65535 >> 8 =
    // 255.
    return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5) >> 8;
}

} // namespace

GdiplusDrawContext::GdiplusDrawContext(const PixelTarget& t, double s)
    : StackedDrawContext(s, DrawStateStack::ClipPieces::WholePixels), base(t) {}

GdiplusDrawContext::~GdiplusDrawContext() {
    // Groups left open are composited as they stand, so nothing drawn is lost.
    while (!layers.empty())
        endAlphaGroup(1.0f);
}

const PixelTarget& GdiplusDrawContext::target() const {
    // Drawing goes into the innermost open group's layer, or into the caller's pixels when no
    // group is open.
    return layers.empty() ? base : layers.back()->target;
}

void GdiplusDrawContext::touched(const CRect& device) {
    // Only layers record what was drawn, because endAlphaGroup composites just that area.
    if (layers.empty() || device.isEmpty())
        return;
    CRect& drawn = layers.back()->drawn;
    if (drawn.isEmpty())
        drawn = device;
    else
        drawn.unite(device);
}

uint32_t GdiplusDrawContext::premultiplied(const CColor& c) const {
    // Alpha is the colour's times the state's, and each channel is scaled by it before conversion:
    // red 255 at colour alpha 128 and state alpha 1 gives a = 0.502, so alpha and red both become
    // 128.
    const double a = (c.alpha / 255.0) * states.top().alpha;
    auto channel = [a](uint8_t v) { return factorOf(v / 255.0 * a); };
    return (factorOf(a) << 24) | (channel(c.red) << 16) | (channel(c.green) << 8) | channel(c.blue);
}

void GdiplusDrawContext::restore() {
    // The state that beginAlphaGroup marked stays until endAlphaGroup, so an unmatched restore
    // inside a group cannot pop out of it.
    if (states.top().groupMark)
        return;
    states.restore();
}

template <typename Paint> void GdiplusDrawContext::forEachPiece(const CRect& device, Paint paint) {
    const PixelTarget& t = target();
    // The area is snapped to whole pixels, dropped when withinPixelRange rejects it, and cut to
    // the target.
    CRect drawn = wholePixels(device);
    if (!withinPixelRange(drawn))
        return;
    drawn.bound(CRect(0, 0, t.width, t.height));
    if (drawn.isEmpty())
        return;
    const State& state = states.top();
    auto run = [&](const CRect& piece) {
        touched(piece);
        paint(static_cast<int>(piece.left), static_cast<int>(piece.top),
              static_cast<int>(piece.right), static_cast<int>(piece.bottom));
    };
    // Unclipped, the whole area is one piece; otherwise each clip rectangle yields its overlap,
    // empty ones skipped. Pieces are recorded by touched and painted as half-open bounds [x0, x1)
    // by [y0, y1).
    if (!state.clipped) {
        run(drawn);
        return;
    }
    for (const CRect& clip : states.clip()) {
        CRect piece = drawn;
        piece.bound(clip);
        if (!piece.isEmpty())
            run(piece);
    }
}

void GdiplusDrawContext::fillDevice(const CRect& device, uint32_t source) {
    // A fully transparent source changes nothing; an opaque one overwrites rows, any other is
    // composited pixel by pixel.
    if ((source >> 24) == 0)
        return;
    const PixelTarget& t = target();
    forEachPiece(device, [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = t.data + ptrdiff_t(y) * t.stride;
            if ((source >> 24) == 255)
                std::fill(row + x0, row + x1, source);
            else
                for (int x = x0; x < x1; ++x)
                    row[x] = over(source, row[x]);
        }
    });
}

void GdiplusDrawContext::fillRect(const CRect& r, const CColor& color) {
    if (r.isEmpty() || color.alpha == 0 || !needsDrawing(r))
        return;
    fillDevice(states.toDevice(r), premultiplied(color));
}

void GdiplusDrawContext::frameRect(const CRect& r, const CColor& color) {
    if (r.isEmpty() || color.alpha == 0 || !needsDrawing(r))
        return;
    // A line of one unit on whole pixels, inside the rectangle: four bands that meet
    // without overlapping, so translucent corners are not drawn twice.
    const double width = scaled ? std::max(1.0, std::round(scale)) : 1.0;
    // One unit at the drawing scale, rounded and at least one pixel: scale 1.5 gives 2, scale 1.25
    // gives 1.
    const CRect o = wholePixels(states.toDevice(r));
    const uint32_t source = premultiplied(color);
    // With a 1-pixel line, 2 by 5 pixels has no inside and is filled whole; 3 by 3 becomes four
    // bands around one untouched pixel.
    if (o.getWidth() <= 2 * width || o.getHeight() <= 2 * width) {
        fillDevice(o, source);
        return;
    }
    fillDevice(CRect(o.left, o.top, o.right, o.top + width), source);
    fillDevice(CRect(o.left, o.bottom - width, o.right, o.bottom), source);
    fillDevice(CRect(o.left, o.top + width, o.left + width, o.bottom - width), source);
    fillDevice(CRect(o.right - width, o.top + width, o.right, o.bottom - width), source);
}

template <typename Draw> void GdiplusDrawContext::drawWithGdiplus(const CRect& bounds, Draw draw) {
    const PixelTarget& t = target();
    if (!gdiplusReady() || t.width <= 0 || t.height <= 0 || states.clipIsEmpty())
        return;
    // The GDI+ bitmap wraps the target's own pixels, stride in bytes (four per word); PARGB
    // matches the premultiplied pixels written elsewhere here.
    Gdiplus::Bitmap pixels(t.width, t.height, t.stride * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(t.data));
    Gdiplus::Graphics g(&pixels);
    g.SetPageUnit(Gdiplus::UnitPixel);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Pixel (0, 0) covers [0, 1) in both directions, as it does for the Linux back end.
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const State& state = states.top();
    // The clip is the union of the state's clip rectangles, so GDI+ draws only where the
    // hand-written paths would.
    if (state.clipped) {
        Gdiplus::Region region;
        region.MakeEmpty();
        for (const CRect& c : states.clip()) {
            region.Union(Gdiplus::RectF(static_cast<Gdiplus::REAL>(c.left),
                                        static_cast<Gdiplus::REAL>(c.top),
                                        static_cast<Gdiplus::REAL>(c.getWidth()),
                                        static_cast<Gdiplus::REAL>(c.getHeight())));
        }
        g.SetClip(&region);
    }
    draw(g);
    // The synchronous flush completes the drawing in the pixels before the wrappers go out of
    // scope.
    g.Flush(Gdiplus::FlushIntentionSync);
    // GDI+ reports nothing of what it covered, so the caller's bounds, cut to the target and
    // widened to whole pixels, are recorded instead.
    CRect drawn = bounds;
    drawn.bound(CRect(0, 0, t.width, t.height));
    touched(wholePixels(CRect(std::floor(drawn.left), std::floor(drawn.top), std::ceil(drawn.right),
                              std::ceil(drawn.bottom))));
}

void GdiplusDrawContext::drawLine(const CPoint& from, const CPoint& to, const CColor& color,
                                  double width) {
    if (states.clipIsEmpty() || color.alpha == 0 || !(width > 0))
        return;
    const CPoint start = states.toDevice(from);
    const CPoint end = states.toDevice(to);
    // The width is in units, hence scaled; the bounds pad both ends by the pen width plus one
    // pixel for antialiased edges.
    const double w = width * scale;
    const CRect bounds(std::min(start.x, end.x) - w - 1, std::min(start.y, end.y) - w - 1,
                       std::max(start.x, end.x) + w + 1, std::max(start.y, end.y) + w + 1);
    if (!withinPixelRange(bounds))
        return;
    // GDI+ takes straight colour, so only the alpha combines the colour's and the state's.
    const uint32_t alpha = factorOf((color.alpha / 255.0) * states.top().alpha);
    drawWithGdiplus(bounds, [&](Gdiplus::Graphics& g) {
        Gdiplus::Pen pen(
            Gdiplus::Color(static_cast<BYTE>(alpha), color.red, color.green, color.blue),
            static_cast<Gdiplus::REAL>(w));
        g.DrawLine(&pen, static_cast<Gdiplus::REAL>(start.x), static_cast<Gdiplus::REAL>(start.y),
                   static_cast<Gdiplus::REAL>(end.x), static_cast<Gdiplus::REAL>(end.y));
    });
}

void GdiplusDrawContext::copyPixels(const uint32_t* source, int sourceWidth, int sourceHeight,
                                    const CRect& device, int originX, int originY) {
    // Cut to where the source lands from (originX, originY), so every read stays inside it; source
    // rows are sourceWidth words long.
    CRect drawn = wholePixels(device);
    drawn.bound(
        CRect(originX, originY, double(originX) + sourceWidth, double(originY) + sourceHeight));
    const PixelTarget& t = target();
    forEachPiece(drawn, [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            overRow(t.data + ptrdiff_t(y) * t.stride + x0,
                    source + ptrdiff_t(y - originY) * sourceWidth + (x0 - originX), x1 - x0);
    });
}

void GdiplusDrawContext::resamplePixels(const uint32_t* source, int sourceWidth, int sourceHeight,
                                        const CRect& device, const CPoint& origin, double ratio) {
    const PixelTarget& t = target();
    // Bilinear between the four nearest source pixels; the edge pixels repeat outward, so
    // that views do not fade out at their borders.
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, sourceWidth - 1);
        y = std::clamp(y, 0, sourceHeight - 1);
        return source[ptrdiff_t(y) * sourceWidth + x];
    };
    forEachPiece(device, [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = t.data + ptrdiff_t(y) * t.stride;
            // Each device pixel's centre maps into the source, shifted back half a pixel, so the
            // integer part picks the upper-left neighbour and the fraction, in 256ths, the
            // weights. With ratio 2 and origin 0, row 0 maps to v = 0.5: rows 0 and 1 weigh 128
            // each.
            const double v = (y + 0.5 - origin.y) * ratio - 0.5;
            const int sy = static_cast<int>(std::floor(v));
            const uint32_t fy = static_cast<uint32_t>((v - sy) * 256);
            for (int x = x0; x < x1; ++x) {
                const double u = (x + 0.5 - origin.x) * ratio - 0.5;
                const int sx = static_cast<int>(std::floor(u));
                const uint32_t fx = static_cast<uint32_t>((u - sx) * 256);
                const uint32_t p00 = at(sx, sy), p10 = at(sx + 1, sy);
                const uint32_t p01 = at(sx, sy + 1), p11 = at(sx + 1, sy + 1);
                uint32_t s = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    auto c = [shift](uint32_t p) { return (p >> shift) & 0xFF; };
                    const uint32_t top = c(p00) * (256 - fx) + c(p10) * fx;
                    const uint32_t bottom = c(p01) * (256 - fx) + c(p11) * fx;
                    // The weights total 256 * 256, so adding 1 << 15 and shifting by 16 rounds to
                    // 8 bits.
                    const uint32_t value = (top * (256 - fy) + bottom * fy + (1u << 15)) >> 16;
                    s |= std::min<uint32_t>(value, 255) << shift;
                }
                // An opaque result replaces the pixel, a fully transparent one leaves it, any
                // other is composited.
                if ((s >> 24) == 255)
                    row[x] = s;
                else if (s)
                    row[x] = over(s, row[x]);
            }
        }
    });
}

void GdiplusDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest,
                                    const CPoint& sourceOffset) {
    const float alpha = states.top().alpha;
    if (!bitmap.platformBitmap() || dest.isEmpty() || alpha <= 0.0f || !needsDrawing(dest))
        return;
    const CRect device = states.toDevice(dest);
    double pixelsPerUnit = 1;
    const PlatformBitmap* pixels =
        scaled ? bitmap.platformBitmap(scale, pixelsPerUnit) : bitmap.platformBitmap();
    if (!pixels || pixels->width <= 0 || pixels->height <= 0)
        return;
    const uint32_t* source = alpha >= 1.0f ? pixels->pixels.data() : pixels->faded(alpha);
    // Unscaled, device and bitmap pixels match one to one, offset by the rounded device position
    // minus sourceOffset.
    if (!scaled) {
        copyPixels(source, pixels->width, pixels->height, device,
                   static_cast<int>(std::round(device.left - sourceOffset.x)),
                   static_cast<int>(std::round(device.top - sourceOffset.y)));
        return;
    }
    // Device pixel p shows bitmap pixel (p - origin) * pixelsPerUnit / scale.
    const CPoint origin =
        states.toDevice(dest.getTopLeft().offset(-sourceOffset.x, -sourceOffset.y));
    // When the density platformBitmap reported equals the scale, the rounded origin suffices and
    // nothing is resampled.
    if (pixelsPerUnit == scale) {
        copyPixels(source, pixels->width, pixels->height, device,
                   static_cast<int>(std::round(origin.x)), static_cast<int>(std::round(origin.y)));
        return;
    }
    // A bitmap of 1 pixel per unit at scale 2 gives ratio 0.5, so each bitmap pixel spans two
    // device pixels across.
    resamplePixels(source, pixels->width, pixels->height, device, origin, pixelsPerUnit / scale);
}

void GdiplusDrawContext::drawText(const CFontDesc& font, std::string_view utf8,
                                  const CPoint& baseline, const CColor& color) {
    if (utf8.empty() || states.clipIsEmpty() || color.alpha == 0 || states.top().alpha <= 0.0f)
        return;
    // The font is sized in device pixels so masks and metrics come out at the drawing scale.
    const CFontDesc deviceFont(font.getName(), font.getSize() * scale, font.getStyle());
    const CPoint device = states.toDevice(baseline);
    // Baselines 1e8 pixels or more away, or not finite, are dropped before the int casts below.
    if (!(std::abs(device.x) < 1e8 && std::abs(device.y) < 1e8))
        return;
    // textMask gets the baseline's fraction of a pixel; its left and top are offsets from the
    // whole pixel.
    const double wholeX = std::floor(device.x);
    const double wholeY = std::floor(device.y);
    if (const auto mask = textMask(deviceFont, utf8, device.x - wholeX, device.y - wholeY)) {
        if (mask->coverage.empty())
            return;
        const int left = static_cast<int>(wholeX) + mask->left;
        const int top = static_cast<int>(wholeY) + mask->top;
        const uint32_t source = premultiplied(color);
        const PixelTarget& t = target();
        forEachPiece(CRect(left, top, double(left) + mask->width, double(top) + mask->height),
                     [&](int x0, int y0, int x1, int y1) {
                         for (int y = y0; y < y1; ++y) {
                             uint32_t* row = t.data + ptrdiff_t(y) * t.stride;
                             const uint8_t* coverage = mask->coverage.data() +
                                                       ptrdiff_t(y - top) * mask->width +
                                                       (x0 - left);
                             // Each non-zero coverage byte scales the premultiplied colour before
                             // compositing.
                             for (int x = x0; x < x1; ++x, ++coverage)
                                 if (*coverage)
                                     row[x] = over(scalePixel(source, *coverage), row[x]);
                         }
                     });
        return;
    }
    // Too large for a mask: GDI+ draws it straight into the target.
    const FontMetrics metrics = fontMetrics(deviceFont);
    const double width = textWidth(deviceFont, utf8);
    // These bounds only feed touched: text width plus one font size each side, ascent and descent
    // plus two pixels.
    const CRect bounds(device.x - deviceFont.getSize(), device.y - metrics.ascent - 2,
                       device.x + width + deviceFont.getSize(), device.y + metrics.descent + 2);
    const uint32_t alpha = factorOf((color.alpha / 255.0) * states.top().alpha);
    drawWithGdiplus(bounds, [&](Gdiplus::Graphics& g) {
        const Gdiplus::FontFamily* family = fontFamily(deviceFont);
        if (!family)
            return;
        int style = Gdiplus::FontStyleRegular;
        if (font.getStyle() & kBoldFace)
            style |= Gdiplus::FontStyleBold;
        if (font.getStyle() & kItalicFace)
            style |= Gdiplus::FontStyleItalic;
        const Gdiplus::Font gdiFont(family, static_cast<Gdiplus::REAL>(deviceFont.getSize()), style,
                                    Gdiplus::UnitPixel);
        const Gdiplus::SolidBrush brush(
            Gdiplus::Color(static_cast<BYTE>(alpha), color.red, color.green, color.blue));
        const std::wstring text = widen(utf8);
        // DrawString places the line's top, not its baseline, so the point is raised by the
        // ascent.
        g.DrawString(text.c_str(), static_cast<INT>(text.size()), &gdiFont,
                     Gdiplus::PointF(static_cast<Gdiplus::REAL>(device.x),
                                     static_cast<Gdiplus::REAL>(device.y - metrics.ascent)),
                     Gdiplus::StringFormat::GenericTypographic(), &brush);
    });
}

void GdiplusDrawContext::beginAlphaGroup() {
    const PixelTarget& below = target();
    auto layer = std::make_unique<Layer>();
    // The layer matches the target below in size, starts transparent and has its width as stride,
    // so rectangles carry over unchanged.
    layer->pixels.assign(size_t(std::max(below.width, 0)) * size_t(std::max(below.height, 0)), 0);
    layer->target = {layer->pixels.data(), below.width, below.height, below.width};
    layers.push_back(std::move(layer));
    save();
    states.top().groupMark = true;
}

void GdiplusDrawContext::endAlphaGroup(float alpha) {
    if (layers.empty())
        return;
    // States saved inside the group and left open end with it.
    while (states.depth() > 1 && !states.top().groupMark)
        states.restore();
    // Depth above one keeps the bottom state; the marked state itself is popped here.
    if (states.depth() > 1) {
        states.top().groupMark = false;
        states.restore();
    }
    std::unique_ptr<Layer> layer = std::move(layers.back());
    layers.pop_back();
    const uint32_t factor = factorOf(alpha);
    // Factor 0 or nothing drawn discards the layer; alpha 0.5 gives 128, and 1 gives 255, which
    // skips the scaling.
    if (factor == 0 || layer->drawn.isEmpty())
        return;
    const PixelTarget& t = target();
    const CRect& drawn = layer->drawn;
    const int left = static_cast<int>(drawn.left);
    const int width = static_cast<int>(drawn.right) - left;
    for (int y = static_cast<int>(drawn.top); y < static_cast<int>(drawn.bottom); ++y) {
        // Only the drawn area is scaled, in place since the layer is thrown away, then composited
        // row by row into the target below, which may be another layer.
        uint32_t* from = layer->pixels.data() + ptrdiff_t(y) * layer->target.stride + left;
        if (factor != 255)
            for (int x = 0; x < width; ++x)
                from[x] = scalePixel(from[x], factor);
        overRow(t.data + ptrdiff_t(y) * t.stride + left, from, width);
    }
    // Recording the area lets an enclosing group composite it in turn.
    touched(drawn);
}

} // namespace lumigui
