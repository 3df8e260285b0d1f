// Drawing: order, alpha, clipping, bitmaps, invalidation and text, probed on rendered pixels.

#include "Frame.h"
#include "GuiTestSupport.h"
#include "KickButton.h"
#include "MovieBitmap.h"
#include "OffscreenDriver.h"
#include "OffscreenSurface.h"
#include "TextLabel.h"

#include <gtest/gtest.h>
#include <utility>

namespace lumigui {
namespace {

using test::near;
using test::writePng;
using test::writeSolidPng;

constexpr CColor kRed{255, 0, 0, 255};
constexpr CColor kGreen{0, 255, 0, 255};
constexpr CColor kBlue{0, 0, 255, 255};

// Each test gets a fresh 120 x 80 frame drawn by an offscreen driver, with bitmap names resolved
// in a temporary folder where the test writes its PNG files.
class Rendering : public ::testing::Test {
  protected:
    void SetUp() override {
        // Bitmaps are built from bare file names, so the resource folder must point at the
        // temporary folder before any of them is created.
        setResourceDirectory(folder.path);
        frame = new CFrame(CRect(0, 0, 120, 80));
        driver = std::make_unique<OffscreenDriver>(frame);
    }
    void TearDown() override {
        // The driver, built on the frame, goes first; only then does the frame drop its reference.
        driver.reset();
        frame->forget();
        // Cleared so no later test resolves names in this fixture's temporary folder.
        setResourceDirectory("");
    }
    // A new container filled with one opaque colour; callers add it to a parent and never release
    // it themselves.
    CViewContainer* box(const CRect& r, CColor color) {
        auto* c = new CViewContainer(r);
        c->setBackgroundColor(color);
        return c;
    }
    // Bounding box of the pixels in `area` that differ from `ground`.
    CRect inkBounds(const CRect& area, CColor ground) {
        // Starts inverted, so that a min/max union with the first differing pixel gives exactly
        // that pixel's rectangle.
        CRect ink(1e9, 1e9, -1e9, -1e9);
        // Pixels within near()'s tolerance of 40 of the ground count as background, so faint
        // antialiased edges are left out.
        for (int y = int(area.top); y < int(area.bottom); ++y)
            for (int x = int(area.left); x < int(area.right); ++x)
                if (!near(driver->pixel(x, y), ground, 40))
                    ink.unite(CRect(x, y, x + 1, y + 1));
        return ink;
    }

    // Holds the PNG files each test writes; its path is the resource folder while the test runs.
    test::TempFolder folder;
    // Reference counted: TearDown releases it with forget(), never delete.
    CFrame* frame = nullptr;
    std::unique_ptr<OffscreenDriver> driver;
};

TEST_F(Rendering, LaterChildrenDrawOnTopAndChildrenAreClippedToTheirContainer) {
    auto* outer = box(CRect(10, 10, 60, 60), kRed);
    outer->addView(box(CRect(20, 20, 100, 100), kGreen)); // reaches out of `outer`
    frame->addView(outer);
    frame->addView(box(CRect(50, 50, 70, 70), kBlue));
    driver->renderAll();
    // Black, as in every test here, is what the offscreen frame shows where nothing painted.
    EXPECT_EQ(driver->pixel(15, 15), kRed);
    EXPECT_EQ(driver->pixel(35, 35), kGreen);
    EXPECT_EQ(driver->pixel(55, 55), kBlue) << "the later sibling lies on top";
    // (65, 45) lies past outer's right edge at 60, yet inside the green child's rectangle, and
    // above the blue box that starts at y = 50. Black there can only mean clipping.
    EXPECT_EQ(driver->pixel(65, 45), kBlackCColor) << "the child is cut at its container's edge";
}

TEST_F(Rendering, AlphaMultipliesIntoEveryCallOfTheViewAndItsDescendants) {
    auto* outer = box(CRect(0, 0, 100, 80), kRed);
    outer->setAlphaValue(0.5f);
    auto* inner = box(CRect(10, 10, 50, 50), kBlue);
    inner->setAlphaValue(0.5f);
    outer->addView(inner);
    frame->addView(outer);
    driver->renderAll();
    // Red at 0.5 over the black frame: 255 x 0.5 gives about 128.
    EXPECT_TRUE(near(driver->pixel(5, 5), CColor{128, 0, 0, 255}));
    // Per call, not as an isolated group: the red below still shows through the blue.
    EXPECT_TRUE(near(driver->pixel(20, 20), CColor{96, 0, 64, 255})) << driver->pixel(20, 20);
    // Bitmaps take the alpha of every ancestor too: white at 0.5 x 0.5 over (128, 0, 0).
    writeSolidPng(folder.file("white.png"), 10, 10, kWhiteCColor);
    auto* white = new CBitmap("white.png");
    auto* view = new CView(CRect(60, 60, 70, 70));
    view->setBackground(white);
    // The test drops its own reference once the view holds the bitmap; the pixel check below shows
    // it is still drawn.
    white->forget();
    view->setAlphaValue(0.5f);
    outer->addView(view);
    // render() rather than renderAll(): adding the view recorded its area, and repainting only
    // that area must be enough to show it.
    driver->render();
    // White at 0.25 over (128, 0, 0): red is 128 x 0.75 + 255 x 0.25 = 160, and green and blue are
    // about 64.
    EXPECT_TRUE(near(driver->pixel(65, 65), CColor{160, 64, 64, 255})) << driver->pixel(65, 65);
}

TEST_F(Rendering, TransparentContainersDrawNoBackgroundAndBitmapsLieUnderChildren) {
    writeSolidPng(folder.file("ground.png"), 40, 40, kGreen);
    auto* clear = box(CRect(0, 0, 40, 40), kRed);
    clear->setTransparency(true);
    frame->addView(clear);
    auto* withBitmap = box(CRect(50, 0, 90, 40), kRed);
    auto* ground = new CBitmap("ground.png");
    withBitmap->setBackground(ground);
    ground->forget();
    withBitmap->addView(box(CRect(0, 0, 10, 10), kBlue));
    frame->addView(withBitmap);
    driver->renderAll();
    // The transparent container has red set over (5, 5), yet the black frame shows through.
    EXPECT_EQ(driver->pixel(5, 5), kBlackCColor);
    EXPECT_EQ(driver->pixel(75, 25), kGreen);
    // A child's rectangle is relative to its container, so (0, 0, 10, 10) lands at 50..60 in the
    // frame, on top of the bitmap.
    EXPECT_EQ(driver->pixel(55, 5), kBlue);
}

TEST_F(Rendering, BitmapsAreNeverScaledButDrawnFromTheTopLeftAndClipped) {
    // 40 x 40 with a red top-left quadrant and green elsewhere.
    writePng(folder.file("quad.png"), 40, 40,
             [](int x, int y) { return (x < 20 && y < 20) ? kRed : kGreen; });
    writeSolidPng(folder.file("small.png"), 10, 10, kBlue);
    auto* big = new CBitmap("quad.png");
    auto* small = new CBitmap("small.png");
    auto* clipped = new CView(CRect(0, 0, 20, 20));
    clipped->setBackground(big);
    auto* roomy = new CView(CRect(50, 0, 80, 30));
    roomy->setBackground(small);
    big->forget();
    small->forget();
    frame->addView(clipped);
    frame->addView(roomy);
    driver->renderAll();
    // Shrunk to 20 x 20, the view's last pixel would come from the bitmap's green area near (38,
    // 38). Unscaled, it is bitmap pixel (19, 19), the last red one.
    EXPECT_EQ(driver->pixel(19, 19), kRed) << "the bitmap is cut, not shrunk";
    EXPECT_EQ(driver->pixel(25, 25), kBlackCColor);
    EXPECT_EQ(driver->pixel(59, 9), kBlue);
    // (65, 15) is bitmap pixel (15, 15), past the 10 x 10 image, so the view's empty area shows.
    EXPECT_EQ(driver->pixel(65, 15), kBlackCColor) << "the bitmap is not stretched";
}

TEST_F(Rendering, SnapshotsAreSavedAsPngFiles) {
    frame->addView(box(CRect(0, 0, 60, 80), kGreen));
    driver->renderAll();
    const std::string path = folder.file("snapshot.png");
    ASSERT_TRUE(driver->savePng(path));
    auto* snapshot = CBitmap::fromFile(path);
    EXPECT_EQ(snapshot->getWidth(), 120);
    EXPECT_EQ(snapshot->getHeight(), 80);
    auto* view = new CView(CRect(0, 0, 120, 80));
    view->setBackground(snapshot);
    snapshot->forget();
    // The green box is removed, so any green seen next can only come from the loaded snapshot.
    frame->removeAll();
    frame->addView(view);
    driver->renderAll();
    EXPECT_EQ(driver->pixel(30, 40), kGreen);
    EXPECT_EQ(driver->pixel(90, 40), kBlackCColor);
    // Saving into a folder that does not exist reports failure.
    EXPECT_FALSE(driver->savePng(folder.file("no/such/folder/x.png")));
}

TEST_F(Rendering, MissingBitmapLeavesTheViewWithoutBackground) {
    auto* missing = new CBitmap("no-such-file.png");
    // A name that finds no file still yields an object, only unloaded, and it is released like any
    // other.
    EXPECT_FALSE(missing->isLoaded());
    auto* view = new CView(CRect(0, 0, 50, 50));
    view->setBackground(missing);
    missing->forget();
    frame->addView(view);
    driver->renderAll();
    EXPECT_EQ(driver->pixel(10, 10), kBlackCColor);
}

TEST_F(Rendering, KickButtonShowsThePressedImageFromItsHeightDown) {
    // Two 10-row images stacked: rows 0..9 are red for released and rows 10..19 green for pressed.
    // The button is 10 high, so (20, 15) is local row 5, read from row 5 released or row 15
    // pressed.
    writePng(folder.file("button.png"), 30, 20, [](int, int y) { return y < 10 ? kRed : kGreen; });
    auto* image = new CBitmap("button.png");
    test::RecordingListener listener;
    frame->addView(new CKickButton(CRect(10, 10, 40, 20), &listener, 1, image));
    image->forget();
    driver->renderAll();
    EXPECT_EQ(driver->pixel(20, 15), kRed);
    driver->mouseDown(20, 15);
    driver->render();
    EXPECT_EQ(driver->pixel(20, 15), kGreen);
    // Moved with the left button held to (100, 70), outside the button's 10..40 x 10..20.
    driver->mouseMoved(100, 70, kLButton);
    driver->render();
    EXPECT_EQ(driver->pixel(20, 15), kRed) << "dragged off, it shows released";
    // Released away from the button: it stays showing its released image.
    driver->mouseUp(100, 70);
    driver->render();
    EXPECT_EQ(driver->pixel(20, 15), kRed);
}

TEST_F(Rendering, MovieBitmapShowsTheGlyphOfEveryCharacterCode) {
    // 96 images of 2 rows each; image k is painted with red = 2k + 10.
    writePng(folder.file("strip.png"), 4, 96 * 2, [](int, int y) {
        // y / 2 is the image index, so both rows of image k share red 2k + 10; k = 95 gives 200,
        // within a byte.
        return CColor{uint8_t(2 * (y / 2) + 10), 0, 0, 255};
    });
    auto* strip = new CBitmap("strip.png");
    auto* movie = new CMovieBitmap(CRect(0, 0, 4, 2), nullptr, 1, 96, 2, strip);
    strip->forget();
    frame->addView(movie);
    // Codes 32..127 give k = 0..95. The control must map each value to image k exactly before idle
    // draws it.
    for (int code = 32; code < 128; ++code) {
        const int k = code - 32;
        // The editor's glyph rule: (code - 32) x 1/95 as a 32-bit float.
        movie->setValueNormalized(static_cast<float>(k) * 0.010526316f);
        ASSERT_EQ(movie->currentImage(), k) << "code " << code;
        // idle(), not render(): a value set by code is only recorded for redraw at idle, as a
        // later test shows.
        driver->idle();
        ASSERT_EQ(driver->pixel(1, 1).red, 2 * k + 10) << "code " << code;
    }
}

TEST_F(Rendering, RepaintingAnAreaNeverPilesUpTranslucentLayers) {
    writeSolidPng(folder.file("glass.png"), 120, 80, CColor{255, 255, 255, 128});
    auto* glass = new CBitmap("glass.png");
    frame->addView(box(CRect(0, 0, 120, 80), kBlue));
    auto* overlay = new CView(CRect(0, 0, 120, 80));
    overlay->setBackground(glass);
    overlay->setTransparency(true);
    glass->forget();
    frame->addView(overlay);
    driver->renderAll();
    const CColor first = driver->pixel(30, 30);
    // Every repaint must redraw the blue box under the glass. Drawing only the overlay over the
    // old pixels would whiten (30, 30) further each round.
    for (int i = 0; i < 5; ++i) {
        frame->invalidRect(CRect(25, 25, 35, 35));
        driver->render();
    }
    EXPECT_EQ(driver->pixel(30, 30), first);
    // White at alpha 128 over blue: red and green are 255 x 128/255 = 128, and blue stays 255.
    EXPECT_TRUE(near(first, CColor{128, 128, 255, 255})) << first;
}

// A view whose colour changes without recording any area, to see what a redraw touches.
class SilentColourView : public CView {
  public:
    explicit SilentColourView(const CRect& r) : CView(r) {}
    // Fills its whole rectangle; only the recorded areas should receive this fill.
    void draw(CDrawContext* context) override { context->fillRect(size, colour); }
    // Set directly by the test; nothing records an area when it changes.
    CColor colour = kRed;
};

TEST_F(Rendering, ARedrawPaintsOnlyTheRecordedAreas) {
    auto* view = new SilentColourView(CRect(0, 0, 120, 80));
    frame->addView(view);
    driver->renderAll();
    view->colour = kGreen;
    frame->invalidRect(CRect(10, 10, 20, 20));
    frame->invalidRect(CRect(60, 50, 70, 60));
    // render() returns the areas it painted, here the two recorded rectangles kept apart.
    const auto painted = driver->render();
    EXPECT_EQ(painted.size(), 2u);
    EXPECT_EQ(driver->pixel(15, 15), kGreen);
    EXPECT_EQ(driver->pixel(65, 55), kGreen);
    EXPECT_EQ(driver->pixel(40, 35), kRed) << "between the areas nothing is painted";
    // (20, 20) is the first pixel past the right and bottom of CRect(10, 10, 20, 20).
    EXPECT_EQ(driver->pixel(20, 20), kRed) << "right and bottom edges are exclusive";
}

TEST_F(Rendering, AreasAreRecordedInFrameCoordinatesClippedByAncestorsAtTheMomentOfTheCall) {
    auto* outer = new CViewContainer(CRect(10, 10, 60, 60));
    auto* view = new CView(CRect(40, 40, 80, 80)); // sticks out of `outer`
    outer->addView(view);
    frame->addView(outer);
    driver->renderAll();
    view->invalid();
    ASSERT_EQ(frame->pendingAreaList().size(), 1u);
    // The view at (40, 40, 80, 80) inside outer at (10, 10) lies at 50..90 in the frame. Outer
    // ends at 60, leaving (50, 50, 60, 60).
    EXPECT_EQ(frame->pendingAreaList()[0], CRect(50, 50, 60, 60));
    driver->render();

    // Visibility, alpha and text record an area only on a real change.
    view->setVisible(true);
    view->setAlphaValue(1.0f);
    EXPECT_FALSE(frame->hasPendingAreas());
    view->setVisible(false);
    EXPECT_TRUE(frame->hasPendingAreas());
    driver->render();
    view->setVisible(false);
    EXPECT_FALSE(frame->hasPendingAreas());

    auto* label = new CTextLabel(CRect(0, 0, 10, 10), "same");
    frame->addView(label);
    EXPECT_TRUE(frame->hasPendingAreas()) << "adding a child records its area";
    driver->render();
    label->setText("same");
    EXPECT_FALSE(frame->hasPendingAreas());
    label->setText("other");
    EXPECT_TRUE(frame->hasPendingAreas());
    driver->render();
    frame->removeView(label);
    // Removing the label records the area it covered, the only pending one after the previous
    // render.
    EXPECT_EQ(frame->pendingAreaList(), std::vector<CRect>{CRect(0, 0, 10, 10)});
}

TEST_F(Rendering, ControlValueSetByCodeRedrawsAtTheNextIdleOnlyWhenItChanged) {
    auto* movie = new CMovieBitmap(CRect(5, 5, 30, 40), nullptr, 1, 96, 35, nullptr);
    frame->addView(movie);
    driver->renderAll();
    movie->setValueNormalized(0.5f);
    EXPECT_FALSE(frame->hasPendingAreas()) << "nothing is recorded before idle";
    // idle() returns the areas it repainted: the control's whole rectangle, once.
    EXPECT_EQ(driver->idle(), std::vector<CRect>{CRect(5, 5, 30, 40)});
    movie->setValueNormalized(0.5f);
    // The same value again gives idle nothing to repaint.
    EXPECT_TRUE(driver->idle().empty());
    // Changed and changed back before the idle: what is drawn is still right.
    movie->setValueNormalized(0.25f);
    movie->setValueNormalized(0.5f);
    EXPECT_TRUE(driver->idle().empty());
}

TEST_F(Rendering, ArialResolvesToAMetricCompatibleFaceWithPixelSizes) {
    const CFontDesc arial("Arial", 12);
    const std::string family = resolvedFamily(arial);
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family;
    const FontMetrics m14 = fontMetrics(CFontDesc("Arial", 14));
    EXPECT_LE(m14.ascent + m14.descent, 16.0) << "a 14-px font fits a 16-px field";

    // A capital H of "Arial 12" is about 8.6 px high (12 pt at 96 dpi would give 11.5).
    auto* label = new CTextLabel(CRect(0, 0, 120, 40), "H");
    label->setFont(new CFontDesc("Arial", 12));
    // Same hand-over as the bitmaps: the descriptor is created, given to the label, then this
    // reference is dropped.
    label->getFont()->forget();
    label->setFontColor(kWhiteCColor);
    label->setBackColor(kBlackCColor);
    label->setStyle(kNoFrame);
    frame->addView(label);
    driver->renderAll();
    // White on black with no frame, so every pixel away from black is the glyph's ink.
    const CRect ink = inkBounds(CRect(0, 0, 120, 40), kBlackCColor);
    EXPECT_GE(ink.getHeight(), 8);
    EXPECT_LE(ink.getHeight(), 10);
    // Centred vertically in the 40-px box.
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 20.0, 2.5);
}

TEST_F(Rendering, SingleLineTextAlignsWithoutInset) {
    struct Case {
        CHoriTxtAlign align;
        double expectedLeft;
        double expectedRight;
    };
    // A negative edge is not checked. Left alignment checks only the left ink edge at 0, and right
    // alignment only the right edge at 120, each within 2 px.
    for (const Case c : {Case{kLeftText, 0, -1}, Case{kRightText, -1, 120}}) {
        auto* label = new CTextLabel(CRect(0, 0, 120, 20), "IIII");
        label->setHoriAlign(c.align);
        label->setStyle(kNoFrame);
        frame->addView(label);
        driver->renderAll();
        const CRect ink = inkBounds(CRect(0, 0, 120, 20), kBlackCColor);
        if (c.expectedLeft >= 0) {
            EXPECT_NEAR(ink.left, c.expectedLeft, 2.0);
        }
        if (c.expectedRight >= 0) {
            EXPECT_NEAR(ink.right, c.expectedRight, 2.0);
        }
        // Removed before the next case so its ink does not mix with the next label's.
        frame->removeView(label);
    }
    // No horizontal alignment is set; the ink is expected centred on x = 60.
    auto* centred = new CTextLabel(CRect(0, 0, 120, 20), "IIII");
    centred->setStyle(kNoFrame);
    frame->addView(centred);
    driver->renderAll();
    const CRect ink = inkBounds(CRect(0, 0, 120, 20), kBlackCColor);
    EXPECT_NEAR((ink.left + ink.right) / 2, 60.0, 1.5);
}

TEST_F(Rendering, ShadowIsDrawnOnlyWhenTheStyleAsksForIt) {
    auto* label = new CTextLabel(CRect(0, 0, 120, 40), "Shadow");
    label->setStyle(kNoFrame);
    label->setFontColor(kWhiteCColor);
    label->setShadowColor(kRed);
    label->setShadowTextOffset(CPoint(3, 3));
    frame->addView(label);
    // Counts strongly red, weakly green pixels, i.e. the red shadow. The white text and its grey
    // edges have green equal to red and are not counted.
    auto countRed = [&] {
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                const CColor p = driver->pixel(x, y);
                n += p.red > 150 && p.green < 80;
            }
        return n;
    };
    driver->renderAll();
    EXPECT_EQ(countRed(), 0);
    // Only the style changes; render() repaints what that change recorded.
    label->setStyle(kNoFrame | kShadowText);
    driver->render();
    EXPECT_GT(countRed(), 10);
}

TEST_F(Rendering, MultiLineLabelWrapsAtSpacesFromTheTopAndIsClipped) {
    auto* label = new CMultiLineTextLabel(CRect(0, 0, 60, 30));
    label->setLineLayout(CMultiLineTextLabel::LineLayout::wrap);
    label->setHoriAlign(kLeftText);
    label->setStyle(kNoFrame);
    // Tokens separated by single spaces, so joining the wrapped lines with one space must give the
    // text back.
    label->setText("F0 41 10 45 12 10 00 00 F7 F0 41");
    const auto lines = label->layoutLines();
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(textWidth(*label->getFont(), line), 60.0) << line;
        EXPECT_FALSE(line.starts_with(" ") || line.ends_with(" ")) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, label->getText());
    frame->addView(label);
    driver->renderAll();
    const CRect ink = inkBounds(CRect(0, 0, 120, 80), kBlackCColor);
    const FontMetrics m = fontMetrics(*label->getFont());
    // Ink starting above the ascent puts the first line at the box's top, not centred.
    EXPECT_LT(ink.top, m.ascent) << "the first line starts at the top";
    EXPECT_LE(ink.bottom, 30.0) << "lines beyond the box are cut off";
    EXPECT_GT(ink.bottom, 30.0 - m.lineHeight) << "lines fill the box";
}

} // namespace
} // namespace lumigui

namespace lumigui {
namespace {

// The platform's drawing context by itself, on a small surface; pixels are read once
// the context that drew them is closed.
class DrawContextOnSurface : public ::testing::Test {
  protected:
    // Each test starts with an open context. close() drops it so the surface holds the finished
    // pixels, and open() starts a new one on the same surface.
    void SetUp() override { open(); }
    void open() { context = surface->drawingContext(); }
    void close() { context.reset(); }
    // Pixels are 32-bit words with alpha in the top 8 bits; std::as_const selects the const row()
    // overload.
    uint8_t alphaAt(int x, int y) const { return std::as_const(*surface).row(y)[x] >> 24; }
    std::unique_ptr<OffscreenSurface> surface = createOffscreenSurface(40, 20);
    std::unique_ptr<CDrawContext> context;
};

TEST_F(DrawContextOnSurface, AlphaGroupCompositesOverlapsOnce) {
    context->beginAlphaGroup();
    // The two fills overlap at 10..30. The group is composited once at 0.5, so alpha is about 128
    // everywhere covered, overlap included.
    context->fillRect(CRect(0, 0, 30, 20), CColor{255, 0, 0, 255});
    context->fillRect(CRect(10, 0, 40, 20), CColor{255, 0, 0, 255});
    context->endAlphaGroup(0.5f);
    close();
    EXPECT_NEAR(alphaAt(5, 5), 128, 1);
    EXPECT_EQ(alphaAt(20, 5), alphaAt(5, 5)) << "inside a group the overlap adds nothing";
    // Without a group the same calls with alpha 0.5 do pile up.
    open();
    context->multiplyAlpha(0.5f);
    context->fillRect(CRect(0, 0, 30, 20), CColor{0, 0, 255, 255});
    context->fillRect(CRect(10, 0, 40, 20), CColor{0, 0, 255, 255});
    close();
    // Each fill is drawn at 0.5 on its own. (35, 5) gets one layer, about 128; (20, 5) gets two, 1
    // - 0.5 x 0.5 = 0.75, about 191.
    EXPECT_GT(alphaAt(20, 5), alphaAt(35, 5));
}

TEST_F(DrawContextOnSurface, SaveRestoreKeepsTranslationClipAndAlphaTogether) {
    context->save();
    context->translate(10, 0);
    context->clipRect(CRect(0, 0, 5, 20));
    context->multiplyAlpha(0.0f);
    context->restore();
    context->restore(); // an unbalanced restore is ignored
    // Had the state survived, the fill would land at 10..15 after translation and clip, leaving
    // (0, 0) and (39, 19) unpainted; at alpha 0 it would paint nothing at all.
    context->fillRect(CRect(0, 0, 40, 20), CColor{0, 0, 0, 255});
    EXPECT_FLOAT_EQ(context->getAlpha(), 1.0f);
    close();
    EXPECT_EQ(alphaAt(0, 0), 255) << "translation, clip and alpha are all gone";
    EXPECT_EQ(alphaAt(39, 19), 255);
}

} // namespace
} // namespace lumigui
