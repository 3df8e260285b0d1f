// The editor at the host's content scale, off-screen: the picture grows by the factor,
// the dots are lit where the scaled cell centres lie, and a click at a scaled position
// reaches the control under it.

#include <gtest/gtest.h>

#include <cmath>

#include "EditorHarness.h"
#include "LcdProbes.h"
#include "MainViews.h"
#include "MenuView1.h"
#include "SWBG.h"

namespace lumipane::test {
namespace {

using Item = MainVSTGUIEditor::ContDisplayItem;

class EditorScale : public ::testing::TestWithParam<double> {
  protected:
    void SetUp() override {
        ASSERT_EQ(h.editor().setContentScaleFactor(float(scale())), Steinberg::kResultTrue);
        h.renderAll();
    }
    double scale() const { return GetParam(); }
    lumigui::CColor pixelAt(const lumigui::CPoint& unitPoint) {
        return h.driver().pixel(int(unitPoint.x * scale()), int(unitPoint.y * scale()));
    }

    EditorHarness h;
};

TEST_P(EditorScale, ThePictureIsTheEditorsSizeTimesTheFactor) {
    EXPECT_EQ(h.driver().imageWidth(), std::lround(480 * scale()));
    EXPECT_EQ(h.driver().imageHeight(), std::lround(288 * scale()));
    Steinberg::ViewRect size;
    ASSERT_EQ(h.editor().getSize(&size), Steinberg::kResultTrue);
    EXPECT_EQ(size.getWidth(), h.driver().imageWidth());
    EXPECT_EQ(size.getHeight(), h.driver().imageHeight());
    // The views keep the editor's own units.
    EXPECT_EQ(h.editor().getFrame()->getViewSize(), lumigui::CRect(0, 0, 480, 288));
}

TEST_P(EditorScale, ADotPageLightsTheDotsAtTheScaledCellCentres) {
    for (int layout : {1, 2}) {
        h.display().showScreen(kScreenMain, layout - 1);
        uint32_t rows[16] = {};
        rows[0] = 0xC003;
        rows[7] = 0x0180;
        rows[15] = 0x8421;
        h.plugin().events().addSysex(dotPageMessage(0, rows), 0);
        ASSERT_EQ(h.plugin().process(128), Steinberg::kResultOk);
        h.tick();
        h.renderAll();
        const lumigui::CColor backlight = h.editor().getBacklight()->getColor();
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                const bool expected = ((rows[row] >> (15 - column)) & 1u) != 0;
                EXPECT_EQ(looksLit(pixelAt(dotCentre(layout, row, column)), backlight), expected)
                    << "layout " << layout << " row " << row << " column " << column;
            }
    }
}

TEST_P(EditorScale, AClickAtTheScaledPositionOfTheMenuButtonShowsTheConfiguration) {
    // The strip's middle button, 240 x 8 in the editor's units.
    h.driver().click(240 * scale(), 8 * scale());
    EXPECT_EQ(h.display().currentItem, static_cast<Item*>(h.display().menuView1));
    EXPECT_EQ(h.engine().uiScreen, kScreenMenu);
}

INSTANTIATE_TEST_SUITE_P(Factors, EditorScale, ::testing::Values(1.0, 1.5, 2.0));

} // namespace
} // namespace lumipane::test
