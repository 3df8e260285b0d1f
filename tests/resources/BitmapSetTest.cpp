// The bundle holds every bitmap the editor asks for, at its size, with alpha,
// and the images whose look is prescribed (glass, transparent faces, button
// states) have it.

#include <gtest/gtest.h>

#include "ResourceImages.h"

#include <algorithm>
#include <string>

namespace lumipane::bitmaps::testing {
namespace {

// One expected image: the file name passed to loadResource and the width and height it must decode
// to.
struct ExpectedBitmap {
    const char* name;
    int width;
    int height;
};

// Names and sizes as the editor's views load and slice them.
constexpr ExpectedBitmap kEditorBitmaps[] = {
    {"DisplayTexture.png", 480, 288}, {"charset.png", 25, 3360},    {"main1.png", 448, 240},
    {"main1Dot.png", 28, 15},         {"main2.png", 448, 240},      {"main2Dot.png", 28, 12},
    {"btn_main.png", 160, 32},        {"btn_menu.png", 160, 32},    {"btn_edit.png", 160, 32},
    {"menu1.png", 448, 240},          {"menu1label.png", 448, 240}, {"menu2.png", 448, 240},
    {"menu2label.png", 448, 240},     {"edtBtn_10.png", 30, 60},    {"edtBtn_11.png", 30, 60},
    {"txtBtn02.png", 429, 130},       {"edit1.png", 448, 240},      {"editDot.png", 24, 11},
    {"edtBtn_01.png", 62, 170},       {"edtBtn_02.png", 30, 60},    {"edtBtn_03.png", 30, 60},
    {"edtBtn_04.png", 30, 60},        {"edtBtn_05.png", 30, 60},    {"edtBtn_06.png", 30, 60},
    {"edtBtn_07.png", 30, 60},        {"edtBtn_08.png", 30, 60},    {"edtBtn_09.png", 30, 60},
    {"edtBtn_13.png", 30, 60},        {"edtBtn_14.png", 30, 60},    {"txtBtn01.png", 447, 120},
    {"credit.png", 448, 240},         {"nFace.png", 4, 28},
};

// ARGB32 is the check that the image carries alpha. ASSERT_TRUE inside the loop ends the whole
// test at the first image that fails to load, so later entries go unchecked; SCOPED_TRACE names
// that image.
TEST(BitmapSet, EveryEditorBitmapExistsWithItsSizeAndAlpha) {
    for (const ExpectedBitmap& expected : kEditorBitmaps) {
        SCOPED_TRACE(expected.name);
        Canvas image = loadResource(expected.name);
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(cairo_image_surface_get_format(image.surface()), CAIRO_FORMAT_ARGB32);
        EXPECT_EQ(image.width(), expected.width);
        EXPECT_EQ(image.height(), expected.height);
    }
}

// The rectangle 0, 0, 4, 28 is the full size listed for nFace.png in kEditorBitmaps, so every
// pixel must have zero alpha.
TEST(BitmapSet, InvisibleButtonFaceIsFullyTransparent) {
    Canvas face = loadResource("nFace.png");
    ASSERT_TRUE(face.ok());
    EXPECT_TRUE(fullyTransparent(face, 0, 0, 4, 28));
}

// Each pixel's alpha is summed for the average and also tracked for the largest single value.
TEST(BitmapSet, GlassTextureAveragesAboutSevenPercentOpacity) {
    Canvas glass = loadResource("DisplayTexture.png");
    ASSERT_TRUE(glass.ok());
    double sum = 0;
    int maxAlpha = 0;
    for (int y = 0; y < glass.height(); ++y) {
        for (int x = 0; x < glass.width(); ++x) {
            sum += alphaAt(glass, x, y);
            maxAlpha = std::max(maxAlpha, alphaAt(glass, x, y));
        }
    }
    // Mean opacity is the alpha sum over 255 times the pixel count; a uniform alpha of 18 gives 18
    // / 255 ≈ 0.071, inside the 0.05 to 0.10 band, while the 115 ceiling keeps any one pixel below
    // about 45 % opacity.
    double average = sum / (255.0 * glass.width() * glass.height());
    EXPECT_GE(average, 0.05);
    EXPECT_LE(average, 0.10);
    // Low everywhere: no spot may hide the display underneath.
    EXPECT_LE(maxAlpha, 115);
}

// stateHeight is the height of one state slice stacked vertically in the image, and it is half the
// listed height for each entry below. For example, btn_main.png is 32 high with slices of 16, and
// txtBtn02.png is 130 high with slices of 65.
struct TwoStateButton {
    const char* name;
    int stateHeight;
};

TEST(BitmapSet, TwoStateButtonsHaveDistinctReleasedAndPressedImages) {
    constexpr TwoStateButton kButtons[] = {
        {"btn_main.png", 16},  {"btn_menu.png", 16},  {"btn_edit.png", 16},  {"edtBtn_02.png", 30},
        {"edtBtn_03.png", 30}, {"edtBtn_04.png", 30}, {"edtBtn_05.png", 30}, {"edtBtn_06.png", 30},
        {"edtBtn_07.png", 30}, {"edtBtn_08.png", 30}, {"edtBtn_09.png", 30}, {"edtBtn_10.png", 30},
        {"edtBtn_11.png", 30}, {"edtBtn_13.png", 30}, {"edtBtn_14.png", 30}, {"txtBtn01.png", 60},
        {"txtBtn02.png", 65},
    };
    for (const TwoStateButton& button : kButtons) {
        SCOPED_TRACE(button.name);
        Canvas image = loadResource(button.name);
        ASSERT_TRUE(image.ok());
        // Slice 0 is the released image and slice 1 the pressed one below it; the test expects
        // sameSlices to report them as different.
        EXPECT_FALSE(sameSlices(image, button.stateHeight, 0, 1));
    }
}

TEST(BitmapSet, KeysOfOneScreenAreAllDifferent) {
    // A copy-paste slip would give two operations the same icon.
    const char* keys[] = {"edtBtn_02.png", "edtBtn_03.png", "edtBtn_04.png", "edtBtn_05.png",
                          "edtBtn_06.png", "edtBtn_07.png", "edtBtn_08.png", "edtBtn_09.png",
                          "edtBtn_13.png", "edtBtn_14.png"};
    // Ten keys give 45 unordered pairs. Only alpha is compared over the 30 by 60 area, so two
    // icons that differ only in colour would still count as the same.
    for (size_t a = 0; a < std::size(keys); ++a) {
        for (size_t b = a + 1; b < std::size(keys); ++b) {
            SCOPED_TRACE(std::string(keys[a]) + " vs " + keys[b]);
            Canvas first = loadResource(keys[a]);
            Canvas second = loadResource(keys[b]);
            bool same = true;
            // The `&& same` in both loop conditions stops scanning at the first pixel whose alpha
            // differs.
            for (int y = 0; y < 60 && same; ++y)
                for (int x = 0; x < 30 && same; ++x)
                    same = first.pixel(x, y).alpha == second.pixel(x, y).alpha;
            EXPECT_FALSE(same);
        }
    }
}

// The released slice must be fully transparent and every pixel of the pressed slice pure black at
// alpha 153, which is 153 / 255 = 60 %.
TEST(BitmapSet, MessageAreaButtonsAreClearWhenUpAndDarkenWhenPressed) {
    constexpr TwoStateButton kShades[] = {{"txtBtn01.png", 60}, {"txtBtn02.png", 65}};
    for (const TwoStateButton& shade : kShades) {
        SCOPED_TRACE(shade.name);
        Canvas image = loadResource(shade.name);
        ASSERT_TRUE(image.ok());
        EXPECT_TRUE(fullyTransparent(image, 0, 0, image.width(), shade.stateHeight));
        for (int y = shade.stateHeight; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                Canvas::Pixel p = image.pixel(x, y);
                // ASSERT_EQ stops at the first wrong pixel rather than reporting each of the
                // 26,820 pixels in txtBtn01.png's pressed slice, which is 447 by 60.
                ASSERT_EQ(p.alpha, 153) << "black at 60 % at " << x << ", " << y;
                ASSERT_EQ(p.red + p.green + p.blue, 0);
            }
        }
    }
}

} // namespace
} // namespace lumipane::bitmaps::testing
