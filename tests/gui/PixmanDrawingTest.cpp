// Bitmaps and text that the Cairo drawing context copies with pixman (whole pixels,
// cached text masks) must come out exactly as Cairo itself draws them.

#include "Bitmap.h"
#include "CairoDrawContext.h"
#include "CairoResources.h"
#include "FontDesc.h"
#include "GuiTestSupport.h"

#include <cairo.h>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace lumigui {
namespace {

// Every canvas has this size; the ground, the pixel copy and kAreas all rely on it.
constexpr int kWidth = 120;
constexpr int kHeight = 40;

// An uneven opaque ground, so that a wrong blend shows in every channel.
void paintGround(cairo_surface_t* surface) {
    // Flushed first, so no pending Cairo drawing is lost under the bytes written by hand.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Each pixel is opaque with red 7x, green 11y and blue 3(x+y), each taken mod 256; pixel (10,
    // 3) becomes 0xFF462127, a native-endian ARGB32 word as Cairo stores it.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 11) & 0xFF) << 8 |
                uint32_t((x + y) * 3 & 0xFF);
    // Tells Cairo its bytes changed outside it.
    cairo_surface_mark_dirty(surface);
}

// A fresh surface on the same ground; each case draws once through the context and once with plain
// Cairo, then compares the two.
struct Canvas {
    Canvas() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        paintGround(surface);
        cr = cairo_create(surface);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::vector<uint32_t> pixels() const {
        // Pending drawing must reach the bytes before they are read.
        cairo_surface_flush(surface);
        std::vector<uint32_t> result;
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Copied row by row because a row may take more bytes than kWidth pixels; the result is
        // packed, kWidth × kHeight words.
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                data + y * cairo_image_surface_get_stride(surface));
            result.insert(result.end(), row, row + kWidth);
        }
        return result;
    }
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

// Cairo's own clip to the union of `areas`.
void clipTo(cairo_t* cr, const std::vector<CRect>& areas) {
    for (const CRect& r : areas)
        cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_clip(cr);
}

// Both vectors come from Canvas::pixels, so their sizes match.
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

// Two areas that cut through the drawn things, as a redraw's areas do.
const std::vector<CRect> kAreas = {CRect(0, 0, 37, 40), CRect(52, 6, 120, 29)};

// alpha is the context's extra opacity, applied on top of the colour's own alpha.
struct TextCase {
    double x;
    double y;
    CColor color;
    float alpha;
    double size;
    const char* text;
};

TEST(PixmanDrawing, TextFromCachedMasksEqualsCairosOwnText) {
    // Whole, half and odd fractional positions, several sizes and colour alphas, so both glyph
    // placement and blending are compared.
    const std::vector<TextCase> cases = {
        {4, 20, CColor{255, 255, 255, 255}, 1.0f, 12, "Label text"},
        {4.37, 20.5, CColor{250, 250, 180, 255}, 1.0f, 12, "Label text"},
        {10.75, 25.2, CColor{200, 30, 40, 128}, 1.0f, 14, "Wg|Qy 0123"},
        // Starting left of the target on a half pixel, and faint.
        {-3.5, 30.9, CColor{0, 0, 0, 200}, 0.637f, 12, "F0 41 10 45 12"},
        {4.5, 30.9, CColor{0, 0, 0, 127}, 1.0f, 12, "F0 41 10 45 12"},
        {60.1, 15, CColor{10, 200, 90, 255}, 0.5f, 16, "Overlong text that runs off the edge"},
        // Too large for a cached mask.
        {2, 300, CColor{255, 255, 255, 255}, 1.0f, 600, "WWWWWW"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        CFontDesc font("Arial", c.size);
        Canvas drawn;
        {
            CairoDrawContext context(drawn.cr);
            context.clipToAreas(kAreas);
            context.multiplyAlpha(c.alpha);
            context.drawText(font, c.text, CPoint(c.x, c.y), c.color);
        }
        Canvas cairo;
        clipTo(cairo.cr, kAreas);
        applyFont(cairo.cr, font);
        // Both alphas fold into one source alpha; for the faint case 200/255 × 0.637 ≈ 0.4996.
        cairo_set_source_rgba(cairo.cr, c.color.red / 255.0, c.color.green / 255.0,
                              c.color.blue / 255.0, (c.color.alpha / 255.0) * c.alpha);
        cairo_move_to(cairo.cr, c.x, c.y);
        cairo_show_text(cairo.cr, c.text);
        // Exact: not one pixel may differ in any channel.
        EXPECT_EQ(differingPixels(drawn.pixels(), cairo.pixels()), 0);
        // It must also differ from a bare ground, so drawing nothing cannot pass.
        EXPECT_GT(differingPixels(drawn.pixels(), Canvas().pixels()), 0) << "the text shows";
    }
}

TEST(PixmanDrawing, WholePixelBitmapsEqualCairosOwnFill) {
    test::TempFolder folder;
    // A 30 by 24 tile whose alpha is 40 + (x·y mod 200), from 40 to 239, so partly clear pixels
    // are blended too.
    test::writePng(folder.file("tile.png"), 30, 24, [](int x, int y) {
        return CColor{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 10), 90,
                      static_cast<uint8_t>(40 + x * y % 200)};
    });
    SharedPointer<CBitmap> bitmap =
        SharedPointer<CBitmap>::adopt(CBitmap::fromFile(folder.file("tile.png")));
    ASSERT_TRUE(bitmap->isLoaded());
    struct BitmapCase {
        CRect dest;
        CPoint offset;
        float alpha;
    };
    // Each dest comes with an offset into the tile; (0, 12) starts reading at its row 12.
    const std::vector<BitmapCase> cases = {
        {CRect(20, 5, 50, 29), CPoint(0, 0), 1.0f},
        {CRect(30, 10, 60, 22), CPoint(0, 12), 1.0f},
        // Larger than the bitmap: nothing is drawn past its edges.
        {CRect(-5, -3, 70, 40), CPoint(4, 2), 0.637f},
        {CRect(90, 0, 120, 40), CPoint(0, 0), 0.25f},
    };
    for (const BitmapCase& c : cases) {
        SCOPED_TRACE(c.dest.left);
        Canvas drawn;
        {
            CairoDrawContext context(drawn.cr);
            context.clipToAreas(kAreas);
            context.multiplyAlpha(c.alpha);
            context.drawBitmap(*bitmap, c.dest, c.offset);
        }
        // Cairo's way: a copy faded once, filled into the destination under the clip.
        Canvas cairo;
        cairo_surface_t* source = cairoSurfaceOf(*bitmap);
        cairo_surface_t* faded = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 24);
        cairo_t* fade = cairo_create(faded);
        cairo_set_source_surface(fade, source, 0, 0);
        // Faded once into an empty surface, so each pixel's alpha is scaled by c.alpha exactly one
        // time.
        cairo_paint_with_alpha(fade, c.alpha);
        cairo_destroy(fade);
        clipTo(cairo.cr, kAreas);
        // The tile's origin is dest's corner less the offset; in the third case it sits at (−9,
        // −5), so the tile covers x −9..21 and y −5..19 and Cairo's default extend leaves the rest
        // of the rectangle untouched.
        cairo_set_source_surface(cairo.cr, c.alpha < 1.0f ? faded : source,
                                 c.dest.left - c.offset.x, c.dest.top - c.offset.y);
        // Fills dest only, and only where kAreas allows.
        cairo_rectangle(cairo.cr, c.dest.left, c.dest.top, c.dest.getWidth(), c.dest.getHeight());
        cairo_fill(cairo.cr);
        cairo_surface_destroy(faded);
        EXPECT_EQ(differingPixels(drawn.pixels(), cairo.pixels()), 0);
        EXPECT_GT(differingPixels(drawn.pixels(), Canvas().pixels()), 0) << "the bitmap shows";
    }
}

} // namespace
} // namespace lumigui
