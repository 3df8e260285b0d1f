// A frame at a content scale factor: the picture is that many times larger, edges stay
// on whole pixels, bitmaps come from their double-density twins, text is laid out at the
// scaled size, and the mouse in image pixels reaches the views in their own units.

#include "FontDesc.h"
#include "Frame.h"
#include "GuiTestSupport.h"
#include "KickButton.h"
#include "OffscreenDriver.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace lumigui {
namespace {

constexpr CColor kGround{10, 20, 30, 255};
constexpr CColor kFill{200, 150, 100, 255};
constexpr CColor kRed{255, 0, 0, 255};
constexpr CColor kGreen{0, 255, 0, 255};
constexpr CColor kBlue{0, 0, 255, 255};

CFrame* makeFrame() {
    auto* frame = new CFrame(CRect(0, 0, 100, 60));
    frame->setBackgroundColor(kGround);
    return frame;
}

class ScaleFactor : public ::testing::TestWithParam<double> {};

TEST_P(ScaleFactor, FillsCoverTheScaledRectangleWithSharpEdges) {
    const double scale = GetParam();
    CFrame* frame = makeFrame();
    // The box spans 10..31 by 10..21 in frame units, so its edges fall between pixels at some
    // factors. At 1.25 the right edge is at 38.75, and at 1.5 it is at 46.5. The row check below
    // would then catch any blended edge pixel.
    auto* box = new CViewContainer(CRect(10, 10, 31, 21));
    box->setBackgroundColor(kFill);
    frame->addView(box);
    // Each of the five instantiated factors must be accepted here. A refused factor returns false
    // and leaves the frame at 1.0, as RefusesFactorsOutsideItsRange shows.
    ASSERT_TRUE(frame->setScaleFactor(scale));
    OffscreenDriver driver(frame);
    driver.renderAll();
    // The image size is the frame size times the factor, rounded to the nearest pixel. At 1.25
    // this gives 125 by 75.
    EXPECT_EQ(driver.imageWidth(), std::lround(100 * scale));
    EXPECT_EQ(driver.imageHeight(), std::lround(60 * scale));
    // Every pixel of a row through the box is either the box or the ground: no blends.
    const int left = int(std::floor(10 * scale + 0.5));
    const int right = int(std::floor(31 * scale + 0.5));
    // This row lies inside the box's vertical span at every factor. At 3.0 it is row 45, between
    // 30 and 63.
    const int y = int(15 * scale);
    // The whole row is scanned, so a stray fill pixel outside the box fails the test as well.
    for (int x = 0; x < driver.imageWidth(); ++x)
        EXPECT_EQ(driver.pixel(x, y), (x >= left && x < right) ? kFill : kGround) << "x " << x;
    frame->forget();
}

TEST_P(ScaleFactor, AClickAtTheScaledPositionReachesTheControl) {
    const double scale = GetParam();
    test::RecordingListener listener;
    CFrame* frame = makeFrame();
    // The button covers 40..60 by 30..50 in frame units. Its tag 7 is what a hit must report.
    frame->addView(new CKickButton(CRect(40, 30, 60, 50), &listener, 7, nullptr));
    ASSERT_TRUE(frame->setScaleFactor(scale));
    OffscreenDriver driver(frame);
    // Just outside the button's right edge, in image pixels.
    driver.click(61 * scale, 40 * scale);
    EXPECT_TRUE(listener.reports.empty());
    // (59, 31) is one unit inside the right and top edges. A hit there shows that the scaled point
    // is mapped back into the button's own units, not cut off at a rounded edge.
    driver.click(59 * scale, 31 * scale);
    ASSERT_FALSE(listener.reports.empty());
    EXPECT_EQ(listener.reports.front().tag, 7);
    frame->forget();
}

// 1.25 and 1.5 put edges between pixels, 2.0 is an exact double density, and 3.0 goes beyond the
// twin bitmaps' density.
INSTANTIATE_TEST_SUITE_P(Factors, ScaleFactor, ::testing::Values(1.0, 1.25, 1.5, 2.0, 3.0));

// Each test writes its own PNGs into a temporary folder and makes that folder the resource
// directory, so that CBitmap(name) loads from it. A name with "@2x" is the twin at twice the pixel
// size.
class DoubleDensityBitmap : public ::testing::Test {
  protected:
    void SetUp() override {
        // The plain image is blue; its twin a checkerboard of single pixels.
        test::writeSolidPng(folder.file("tile.png"), 20, 10, kBlue);
        // The twin is exactly twice the plain size. Its single-pixel checkerboard makes any shift
        // or resampling visible.
        test::writePng(folder.file("tile@2x.png"), 40, 20,
                       [](int x, int y) { return (x + y) % 2 ? kRed : kGreen; });
        // plain.png has no "@2x" file beside it, for the fallback test.
        test::writeSolidPng(folder.file("plain.png"), 20, 10, kBlue);
        setResourceDirectory(folder.path);
    }
    void TearDown() override { setResourceDirectory({}); }

    // Renders the named bitmap at (10, 10) of a frame at `scale`.
    void render(const char* name, double scale,
                const std::function<void(OffscreenDriver&)>& check) {
        CFrame* frame = makeFrame();
        auto* view = new CView(CRect(10, 10, 30, 20));
        auto* bitmap = new CBitmap(name);
        view->setBackground(bitmap);
        // The view keeps the bitmap alive while it is drawn, so the local reference is dropped at
        // once.
        bitmap->forget();
        frame->addView(view);
        ASSERT_TRUE(frame->setScaleFactor(scale));
        OffscreenDriver driver(frame);
        driver.renderAll();
        // The check runs before the frame is released, while the driver's image is still valid.
        check(driver);
        frame->forget();
    }

    test::TempFolder folder;
};

TEST_F(DoubleDensityBitmap, AtFactorOneThePlainImageIsDrawn) {
    render("tile.png", 1.0, [](OffscreenDriver& driver) {
        // At factor 1 the bitmap covers pixels 10..29 by 10..19. Column 30 is the first ground
        // pixel.
        EXPECT_EQ(driver.pixel(10, 10), kBlue);
        EXPECT_EQ(driver.pixel(29, 19), kBlue);
        EXPECT_EQ(driver.pixel(30, 19), kGround);
    });
}

TEST_F(DoubleDensityBitmap, AtFactorTwoTheTwinIsCopiedPixelForPixel) {
    // At 2.0 the view covers 20..59 by 20..39 in image pixels, exactly the twin's 40 by 20. The
    // expected pattern is the twin's own (x + y) % 2, shifted by the view's origin of 20.
    render("tile.png", 2.0, [](OffscreenDriver& driver) {
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 60; ++x)
                ASSERT_EQ(driver.pixel(x, y), (x - 20 + y - 20) % 2 ? kRed : kGreen)
                    << x << ", " << y;
        // Column 60 and row 40 are one past the right and bottom edges.
        EXPECT_EQ(driver.pixel(60, 30), kGround);
        EXPECT_EQ(driver.pixel(30, 40), kGround);
    });
}

TEST_F(DoubleDensityBitmap, BetweenDensitiesTheTwinIsResampled) {
    // At 1.5 the 40 by 20 twin must shrink to 30 by 15, so it is filtered. Blends of kRed and
    // kGreen keep blue at 0 and sum to about 255 in red plus green. The plain blue image or the
    // ground (10 + 20) would fail these checks.
    render("tile.png", 1.5, [](OffscreenDriver& driver) {
        // 30 x 15 pixels from (15, 15), made from red and green only.
        for (int y = 15; y < 30; ++y)
            for (int x = 15; x < 45; ++x) {
                const CColor c = driver.pixel(x, y);
                ASSERT_EQ(c.blue, 0) << x << ", " << y;
                ASSERT_GT(c.red + c.green, 200) << x << ", " << y;
            }
        // 45 = 30 * 1.5 is the first column after the view.
        EXPECT_EQ(driver.pixel(45, 20), kGround);
    });
}

TEST_F(DoubleDensityBitmap, WithoutATwinThePlainImageFillsTheScaledView) {
    // With no twin, the 20 by 10 image is stretched over 40 by 20 pixels. Pixel (59, 39) is its
    // last, and column 60 is ground.
    render("plain.png", 2.0, [](OffscreenDriver& driver) {
        EXPECT_EQ(driver.pixel(20, 20), kBlue);
        EXPECT_EQ(driver.pixel(59, 39), kBlue);
        EXPECT_EQ(driver.pixel(60, 39), kGround);
    });
}

// 30 by 20 is not twice 20 by 10, so the red twin must be ignored and the blue plain image drawn
// even at factor 2.
TEST_F(DoubleDensityBitmap, ATwinOfTheWrongSizeIsNotUsed) {
    test::writeSolidPng(folder.file("odd.png"), 20, 10, kBlue);
    test::writeSolidPng(folder.file("odd@2x.png"), 30, 20, kRed);
    render("odd.png", 2.0, [](OffscreenDriver& driver) {
        EXPECT_EQ(driver.pixel(20, 20), kBlue);
        EXPECT_EQ(driver.pixel(59, 39), kBlue);
    });
}

// Draws one text in black on white.
class TextView : public CView {
  public:
    TextView() : CView(CRect(0, 0, 100, 60)) {}
    void draw(CDrawContext* context) override {
        // The view covers the whole 100 by 60 frame in white, so kGround (red 10) never shows.
        // Only glyph ink passes the red < 128 test in inkBounds.
        context->fillRect(getViewSize(), kWhiteCColor);
        // The string mixes a capital, a short letter and one that reaches below the others, so the
        // ink box has height on both sides of the draw point.
        context->drawText(font, "Hxg", CPoint(10, 40), kBlackCColor);
        setDirty(false);
    }
    CFontDesc font{"Arial", 20};
};

// The rows and columns with dark ink.
CRect inkBounds(const OffscreenDriver& driver) {
    CRect ink(1e9, 1e9, -1, -1);
    for (int y = 0; y < driver.imageHeight(); ++y)
        for (int x = 0; x < driver.imageWidth(); ++x)
            if (driver.pixel(x, y).red < 128)
                ink.unite(CRect(x, y, x + 1, y + 1));
    return ink;
}

TEST(ScaledText, IsLaidOutAtTheScaledSize) {
    // Index 0 holds the bounds at factor 1, index 1 at factor 2, because the factor is i + 1.
    CRect inkAt[2];
    for (int i = 0; i < 2; ++i) {
        CFrame* frame = makeFrame();
        frame->addView(new TextView);
        ASSERT_TRUE(frame->setScaleFactor(i + 1));
        OffscreenDriver driver(frame);
        driver.renderAll();
        inkAt[i] = inkBounds(driver);
        frame->forget();
    }
    // This guard makes sure text was actually drawn before sizes are compared.
    ASSERT_GT(inkAt[0].getHeight(), 10);
    // Twice as large, from twice the origin, within the rounding of glyph outlines.
    EXPECT_NEAR(inkAt[1].getHeight(), 2 * inkAt[0].getHeight(), 2);
    EXPECT_NEAR(inkAt[1].getWidth(), 2 * inkAt[0].getWidth(), 3);
    // Left and bottom are measured from the image origin, so doubling them checks that the draw
    // position was scaled too, not only the glyph size.
    EXPECT_NEAR(inkAt[1].left, 2 * inkAt[0].left, 2);
    EXPECT_NEAR(inkAt[1].bottom, 2 * inkAt[0].bottom, 2);
}

TEST(FrameScaleFactor, ChangingItRepaintsTheWholeFrameAtTheNewSize) {
    CFrame* frame = makeFrame();
    OffscreenDriver driver(frame);
    driver.renderAll();
    ASSERT_FALSE(frame->hasPendingAreas());
    ASSERT_TRUE(frame->setScaleFactor(2));
    // 100 by 60 at factor 2 gives 200 by 120 pixels.
    EXPECT_EQ(frame->getPixelSize(), CRect(0, 0, 200, 120));
    // The driver's image follows the new size without the driver being rebuilt.
    EXPECT_EQ(driver.imageWidth(), 200);
    ASSERT_TRUE(frame->hasPendingAreas());
    driver.render();
    // (199, 119) lies outside the old 100 by 60 image, so it holds ground only if the repaint
    // covered the new size.
    EXPECT_EQ(driver.pixel(199, 119), kGround);
    frame->forget();
}

TEST(FrameScaleFactor, RefusesFactorsOutsideItsRange) {
    CFrame* frame = makeFrame();
    // NaN compares false against any bound, so it is listed beside the plain out-of-range values
    // and infinity.
    for (double bad : {0.0, -1.0, 0.25, 5.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(frame->setScaleFactor(bad)) << bad;
    // Refused calls leave the factor at the 1.0 the frame started with.
    EXPECT_EQ(frame->getScaleFactor(), 1.0);
    frame->forget();
}

} // namespace
} // namespace lumigui
