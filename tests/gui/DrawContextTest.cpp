// The platform's drawing back end through the toolkit's interfaces: what it decodes,
// and the exact alpha of what it composites.

#include "Bitmap.h"
#include "FontDesc.h"
#include "GuiTestSupport.h"
#include "OffscreenSurface.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <utility>

namespace lumigui {
namespace {

// Pixels hold alpha in the top byte, then red, green and blue. The tests' masks rely on this, and
// 0xFF0000FF is opaque blue.
uint8_t alphaOf(uint32_t pixel) {
    return static_cast<uint8_t>(pixel >> 24);
}

// Draws with `draw` on a transparent 40 x 30 surface and hands back the surface.
template <typename Draw> std::unique_ptr<OffscreenSurface> drawn(Draw draw) {
    // The inner scope ends the context's life before the surface is handed back, so callers read
    // pixels only after the context is gone.
    auto surface = createOffscreenSurface(40, 30);
    {
        auto context = surface->drawingContext();
        draw(*context);
    }
    return surface;
}

uint32_t at(const OffscreenSurface& surface, int x, int y) {
    // Indexes row y and then column x, with no bounds check, so callers stay inside 40 x 30.
    return surface.row(y)[x];
}

// A UTF-8 path as the file system takes it on every platform.
std::filesystem::path pathOf(const std::string& utf8) {
    // Building from char8_t makes std::filesystem read the bytes as UTF-8 instead of in the native
    // narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(pathOf(path), std::ios::binary) << bytes;
}

// Each malformed file, and a missing one, must yield a bitmap that is not loaded and has width 0,
// not an error. Loading the good file last shows the failures do not come from the helper.
TEST(PngDecoding, FilesThatAreNotWholePngImagesGiveEmptyBitmaps) {
    test::TempFolder folder;
    test::writeSolidPng(folder.file("good.png"), 4, 4, CColor{10, 20, 30, 255});
    std::ifstream in(pathOf(folder.file("good.png")), std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Over 40 bytes, so the half-length truncation stays distinct from the 8-byte signature-only
    // case.
    ASSERT_GT(png.size(), 40u);
    // A 1 x 1 BMP, which a decoder for many formats would read happily.
    std::string bmp("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"
                    "\0\0\0\0\x04\0\0\0\x13\x0B\0\0\x13\x0B\0\0\0\0\0\0\0\0\0\0\xFF\0\0\0",
                    58);
    // The cases are zero bytes, the first half of a valid file, only its first 8 bytes, and
    // another format under a .png name.
    const std::pair<const char*, std::string> cases[] = {
        {"empty.png", ""},
        {"truncated.png", png.substr(0, png.size() / 2)},
        {"signature-only.png", png.substr(0, 8)},
        {"picture.png", bmp},
    };
    for (const auto& [name, bytes] : cases) {
        writeBytes(folder.file(name), bytes);
        auto bitmap = SharedPointer<CBitmap>::adopt(CBitmap::fromFile(folder.file(name)));
        EXPECT_FALSE(bitmap->isLoaded()) << name;
        EXPECT_EQ(bitmap->getWidth(), 0) << name;
    }
    auto missing = SharedPointer<CBitmap>::adopt(CBitmap::fromFile(folder.file("missing.png")));
    EXPECT_FALSE(missing->isLoaded());
    auto good = SharedPointer<CBitmap>::adopt(CBitmap::fromFile(folder.file("good.png")));
    EXPECT_TRUE(good->isLoaded()) << "the fixture itself is readable";
}

// The folder name holds non-ASCII UTF-8 bytes. Loading must work through that path, and alpha 128
// must survive decoding and drawing exactly.
TEST(PngDecoding, ATranslucentImageInAFolderWithANonAsciiNameIsDrawnWithItsExactAlpha) {
    test::TempFolder base;
    const std::string folder = base.file("Grüße \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
    ASSERT_TRUE(std::filesystem::create_directory(pathOf(folder)));
    const std::string path = folder + "/half.png";
    test::writePng(path, 8, 6, [](int x, int) {
        return x < 4 ? CColor{200, 100, 50, 128} : CColor{0, 0, 255, 255};
    });
    auto bitmap = SharedPointer<CBitmap>::adopt(CBitmap::fromFile(path));
    ASSERT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 8);
    EXPECT_EQ(bitmap->getHeight(), 6);
    const auto surface =
        drawn([&](CDrawContext& c) { c.drawBitmap(*bitmap, CRect(10, 10, 18, 16)); });
    const uint32_t translucent = at(*surface, 11, 12);
    EXPECT_EQ(alphaOf(translucent), 128);
    // Premultiplied channels are scaled by 128/255: 200 gives about 100, 100 about 50 and 50 about
    // 25. The tolerance of 1 allows for rounding.
    EXPECT_NEAR((translucent >> 16) & 0xFF, 100, 1) << "premultiplied red";
    EXPECT_NEAR((translucent >> 8) & 0xFF, 50, 1) << "premultiplied green";
    EXPECT_NEAR(translucent & 0xFF, 25, 1) << "premultiplied blue";
    EXPECT_EQ(at(*surface, 16, 12), 0xFF0000FFu);
    // Columns 9 and 18 lie just outside the destination, whose right edge at 18 is exclusive.
    EXPECT_EQ(at(*surface, 9, 12), 0u) << "nothing outside the destination";
    EXPECT_EQ(at(*surface, 18, 12), 0u);
}

// If the four sides overlapped at the corners, a translucent frame would composite the corners
// twice and they would come out more opaque than 128.
TEST(DrawContextAlpha, ATranslucentFrameCoversItsCornersOnce) {
    const auto surface = drawn([](CDrawContext& c) {
        c.frameRect(CRect(5, 5, 25, 20), CColor{255, 255, 255, 128});
    });
    // The four corners plus one point each on the top and left sides. Columns 24 and rows 19 are
    // the last pixels before the edges at 25 and 20.
    const std::pair<int, int> onTheLine[] = {{5, 5}, {24, 5}, {5, 19}, {24, 19}, {15, 5}, {5, 12}};
    for (const auto& [x, y] : onTheLine)
        EXPECT_EQ(alphaOf(at(*surface, x, y)), 128) << x << ", " << y;
    EXPECT_EQ(at(*surface, 6, 6), 0u) << "the inside stays empty";
    // Column 25 stays empty, which shows the one-pixel line is drawn inside the rectangle and not
    // centred on its edge.
    EXPECT_EQ(at(*surface, 25, 12), 0u) << "the line lies inside the rectangle";
    EXPECT_EQ(at(*surface, 4, 12), 0u);
}

// The two clip squares overlap from 10 to 20. One fill through both must give alpha 100 there too,
// not a doubled composite.
TEST(DrawContextAlpha, OverlappingAreasAreFilledOnce) {
    const auto surface = drawn([](CDrawContext& c) {
        c.clipToAreas({CRect(0, 0, 20, 20), CRect(10, 10, 30, 30)});
        c.fillRect(CRect(0, 0, 40, 30), CColor{0, 0, 0, 100});
    });
    EXPECT_EQ(alphaOf(at(*surface, 5, 5)), 100);
    EXPECT_EQ(alphaOf(at(*surface, 15, 15)), 100) << "where the areas overlap";
    EXPECT_EQ(alphaOf(at(*surface, 25, 25)), 100);
    EXPECT_EQ(at(*surface, 25, 5), 0u) << "outside both areas";
    EXPECT_EQ(at(*surface, 35, 15), 0u);
}

// Every inked pixel must be pure blue with blue equal to its alpha, and lie inside the box given
// by the baseline, the measured width, ascent and descent, with one pixel of slack.
TEST(DrawContextText, IsAntialiasedInItsColourAndLiesWithinItsMetrics) {
    const CFontDesc font("Arial", 16);
    const double width = textWidth(font, "Wave");
    const FontMetrics metrics = fontMetrics(font);
    ASSERT_GT(width, 20);
    ASSERT_GT(metrics.ascent, 8);
    const CPoint baseline(4, 20);
    const auto surface = drawn([&](CDrawContext& c) {
        c.drawText(font, "Wave", baseline, CColor{0, 0, 255, 255});
    });
    int partial = 0;
    int solid = 0;
    for (int y = 0; y < surface->height(); ++y)
        for (int x = 0; x < surface->width(); ++x) {
            const uint32_t p = at(*surface, x, y);
            const uint8_t a = alphaOf(p);
            if (!a)
                continue;
            EXPECT_EQ(p & 0x00FFFF00u, 0u) << "only blue ink, at " << x << ", " << y;
            EXPECT_EQ(p & 0xFF, a) << "premultiplied blue equals the coverage";
            EXPECT_GE(x, baseline.x - 1);
            EXPECT_LE(x, baseline.x + width + 1);
            EXPECT_GE(y, baseline.y - metrics.ascent - 1);
            EXPECT_LE(y, baseline.y + metrics.descent + 1);
            (a == 255 ? solid : partial) += 1;
        }
    EXPECT_GT(solid, 10) << "the strokes are drawn";
    EXPECT_GT(partial, 10) << "their edges are anti-aliased";
}

// With the context alpha at 0.5, fully opaque white text must peak near 128 (255 x 0.5) and never
// reach 255.
TEST(DrawContextText, TheContextAlphaMultipliesIntoTheInk) {
    const CFontDesc font("Arial", 16);
    const auto surface = drawn([&](CDrawContext& c) {
        c.multiplyAlpha(0.5f);
        c.drawText(font, "Wave", CPoint(4, 20), CColor{255, 255, 255, 255});
    });
    int strongest = 0;
    for (int y = 0; y < surface->height(); ++y)
        for (int x = 0; x < surface->width(); ++x)
            strongest = std::max<int>(strongest, alphaOf(at(*surface, x, y)));
    EXPECT_NEAR(strongest, 128, 1);
}

// A project opened on a system without the editor's face (or without the platform's
// generic one) still shows its texts, in some face the system has.
TEST(DrawContextText, AFaceTheSystemLacksIsDrawnInAnotherFace) {
    // No installed face has this name, so measuring and drawing must fall back to some real face.
    // A non-zero width and ascent, and over 20 inked pixels, show one was used.
    const CFontDesc font("No Such Face 4711", 16);
    EXPECT_GT(textWidth(font, "Wave"), 10);
    EXPECT_GT(fontMetrics(font).ascent, 8);
    const auto surface = drawn([&](CDrawContext& c) {
        c.drawText(font, "Wave", CPoint(4, 20), CColor{255, 255, 255, 255});
    });
    int inked = 0;
    for (int y = 0; y < surface->height(); ++y)
        for (int x = 0; x < surface->width(); ++x)
            inked += alphaOf(at(*surface, x, y)) != 0;
    EXPECT_GT(inked, 20);
}

} // namespace
} // namespace lumigui
