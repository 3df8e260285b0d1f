// The credit screen: its version label and the invisible button that returns to the
// first main view.

#include <gtest/gtest.h>

#include "CreditView.h"
#include "EditorHarness.h"
#include "LcdProbes.h"
#include "MainViews.h"
#include "SWBG.h"

namespace lumipane::test {
namespace {

using Item = MainVSTGUIEditor::ContDisplayItem;

// Holds its own EditorHarness instead of using AuthoringTest, so the fixture's environment
// settings are not applied here.
class Credits : public ::testing::Test {
  protected:
    void SetUp() override {
        // A right press at window (80, 8) opens a modal menu. The click goes 30 px in and at top +
        // 1 + 2 * 20 + 10, the middle of the third 20 px entry.
        h.driver().mouseDown(80, 8, lumigui::kRButton);
        ASSERT_NE(h.editor().getFrame()->getModalView(), nullptr);
        const lumigui::CRect menu = h.editor().getFrame()->getModalView()->getViewSize();
        h.driver().click(menu.left + 30, menu.top + 1 + 2 * 20 + 10); // "Lumipane"
        ASSERT_EQ(h.display().currentItem, static_cast<Item*>(h.display().creditView));
        ASSERT_EQ(h.engine().uiScreen, kScreenCredit);
        h.renderAll();
    }

    // Pixels of the editor's picture inside `r` that are much darker than the backlight.
    int darkPixels(const lumigui::CRect& r) {
        // Scans the half-open rectangle from left to right and top to bottom, with each pixel
        // judged by looksLit against the backlight colour.
        const lumigui::CColor backlight = h.editor().getBacklight()->getColor();
        int count = 0;
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.right); ++x)
                count += looksLit(h.driver().pixel(x, y), backlight) ? 1 : 0;
        return count;
    }

    EditorHarness h;
};

TEST_F(Credits, AClickAnywhereOnTheViewReturnsToTheFirstMainView) {
    // The first point is the item's (0, 0) at kItemLeft and kItemTop; the next three are the other
    // corners, and the last is the middle.
    const lumigui::CPoint corners[] = {{16, 32}, {463, 32}, {16, 271}, {463, 271}, {240, 150}};
    for (const lumigui::CPoint& p : corners) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        h.display().showScreen(kScreenCredit, 0);
        // Each round first goes back to the credit screen, so every point is tried from the same
        // state.
        h.plugin().sendValueChange(0x8000, 0.0);
        ASSERT_EQ(h.engine().uiScreen, kScreenCredit);
        h.driver().click(p.x, p.y);
        EXPECT_EQ(h.display().currentItem, static_cast<Item*>(h.display().mainView1));
        EXPECT_EQ(h.engine().uiScreen, kScreenMain);
        EXPECT_EQ(h.engine().uiSubScreen, 0);
    }
}

// The release at (470, 280) lies past the (463, 271) corner used above, so it is outside the view.
TEST_F(Credits, APressReleasedOutsideTheViewDoesNothing) {
    h.driver().mouseDown(200, 150);
    h.driver().mouseMoved(470, 280, lumigui::kLButton);
    h.driver().mouseUp(470, 280);
    EXPECT_EQ(h.display().currentItem, static_cast<Item*>(h.display().creditView));
    EXPECT_EQ(h.engine().uiScreen, kScreenCredit);
}

TEST_F(Credits, TheVersionShowsRightAlignedWithoutAShadow) {
    const MainVSTGUIEditor::CreditView& view = *h.display().creditView;
    ASSERT_NE(view.versionLabel, nullptr);
    EXPECT_EQ(view.versionLabel->getText(), "23.8.4");
    EXPECT_EQ(view.versionLabel->getHoriAlign(), lumigui::kRightText);
    EXPECT_EQ(view.versionLabel->getStyle() & lumigui::kShadowText, 0);
    // The shadow colour keeps an alpha of 170 even though the shadow style bit is off.
    EXPECT_EQ(view.versionLabel->getShadowColor().alpha, 170);
    // The label lies at (328, 162)-(428, 178) of the display: its text hugs the right edge.
    const double left = kDisplayLeft + 328, top = kDisplayTop + 162;
    // The label spans 100 px; dark pixels in its rightmost 30 px and none in its leftmost 40 px
    // show the right alignment.
    EXPECT_GT(darkPixels(lumigui::CRect(left + 70, top, left + 100, top + 16)), 0);
    EXPECT_EQ(darkPixels(lumigui::CRect(left, top, left + 40, top + 16)), 0);
    // The button above it takes every click.
    EXPECT_EQ(view.getView(view.getNbViews() - 1), view.returnButton);
}

// Two contrast presses leave the credit view's alpha at 1.0 and the pixel at (200, 150) unchanged.
TEST_F(Credits, TheContrastLeavesThePictureAlone) {
    const lumigui::CColor before = h.driver().pixel(200, 150);
    ASSERT_EQ(h.plugin().sendValueChange(0x1002, 1.0), Steinberg::kResultOk);
    ASSERT_EQ(h.plugin().sendValueChange(0x1002, 1.0), Steinberg::kResultOk);
    h.renderAll();
    EXPECT_FLOAT_EQ(h.display().creditView->getAlphaValue(), 1.0f);
    EXPECT_EQ(h.driver().pixel(200, 150), before);
}

} // namespace
} // namespace lumipane::test
