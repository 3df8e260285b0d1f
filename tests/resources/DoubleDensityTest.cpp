// The double-density set: every bitmap has its "@2x" twin, twice as wide and high, with
// the same picture in the same place, drawn at that density rather than enlarged.

#include "BitmapCatalog.h"
#include "ResourceImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace lumipane::bitmaps {
namespace {

using testing::loadResource;

TEST(DoubleDensity, TheTwinNameTakesTheMarkBeforeTheExtension) {
    EXPECT_EQ(doubleDensityFileName("charset.png"), "charset@2x.png");
    EXPECT_EQ(doubleDensityFileName("edtBtn_01.png"), "edtBtn_01@2x.png");
}

// Mean difference of alpha between each plain pixel and the 2 x 2 block of the twin
// that covers it, in 1/255.
double meanAlphaDifference(const Canvas& plain, const Canvas& twin) {
    double total = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const int block = twin.pixel(2 * x, 2 * y).alpha + twin.pixel(2 * x + 1, 2 * y).alpha +
                              twin.pixel(2 * x, 2 * y + 1).alpha +
                              twin.pixel(2 * x + 1, 2 * y + 1).alpha;
            total += std::abs(block / 4.0 - plain.pixel(x, y).alpha);
        }
    return total / (double(plain.width()) * plain.height());
}

TEST(DoubleDensity, EveryTwinIsTwiceTheSizeAndShowsTheSamePicture) {
    for (const BitmapEntry& entry : bitmapCatalog()) {
        const std::string twinName = doubleDensityFileName(entry.name);
        const Canvas plain = loadResource(std::string(entry.name));
        const Canvas twin = loadResource(twinName);
        ASSERT_TRUE(plain.ok()) << entry.name;
        ASSERT_TRUE(twin.ok()) << twinName;
        EXPECT_EQ(cairo_image_surface_get_format(twin.surface()), CAIRO_FORMAT_ARGB32) << twinName;
        ASSERT_EQ(twin.width(), 2 * entry.width) << twinName;
        ASSERT_EQ(twin.height(), 2 * entry.height) << twinName;
        // Antialiased edges and text differ a little between densities; a shifted or
        // different picture differs a lot.
        EXPECT_LT(meanAlphaDifference(plain, twin), 6.0) << twinName;
    }
}

bool samePixel(Canvas::Pixel p, Canvas::Pixel q) {
    return p.red == q.red && p.green == q.green && p.blue == q.blue && p.alpha == q.alpha;
}

// 2 x 2 blocks of the twin whose four pixels are not all alike: an enlarged image has none.
int unevenBlocks(const Canvas& twin) {
    int count = 0;
    for (int y = 0; y + 1 < twin.height(); y += 2)
        for (int x = 0; x + 1 < twin.width(); x += 2) {
            const Canvas::Pixel a = twin.pixel(x, y);
            if (!samePixel(twin.pixel(x + 1, y), a) || !samePixel(twin.pixel(x, y + 1), a) ||
                !samePixel(twin.pixel(x + 1, y + 1), a))
                ++count;
        }
    return count;
}

TEST(DoubleDensity, CaptionsAndGradientsAreDrawnAtTheFinerPixels) {
    for (const char* name : {"btn_main.png", "menu1label.png", "credit.png", "DisplayTexture.png"})
        EXPECT_GT(unevenBlocks(loadResource(doubleDensityFileName(name))), 100) << name;
}

} // namespace
} // namespace lumipane::bitmaps
