// The two main views: how a captured frame becomes lit dots (level bars in the eight
// meter types with peak marks, dot pages), the text line's glyphs, and the contrast.

#include <gtest/gtest.h>

#include <set>

#include "EditorHarness.h"
#include "LcdProbes.h"
#include "MainViews.h"
#include "MenuView1.h"
#include "ParameterChanges.h"
#include "SWBG.h"
#include "ViewFactories.h"

namespace lumipane::test {
namespace {

using DotMatrixItem = MainVSTGUIEditor::DotMatrixItem;

// Cells a bar of level L lights in meter type t, counted from the bar's base, as the
// configuration screen's eight types are meant to look.
std::set<int> barCells(int t, int level) {
    // Example: type 4 at level 3 lights cells 1, 2 and 4 to 15, leaving the base and the level
    // cell dark; type 5 at level 3 lights 4 to 15. At level 15 the inverted types' upper span is
    // empty.
    std::set<int> lit;
    const auto span = [&](int from, int to) {
        for (int k = from; k <= to; ++k)
            lit.insert(k);
    };
    // Only bits 0 and 2 choose the pattern; bit 1 changes nothing here and only flips which way
    // rowOf counts rows.
    switch (t & 5) {
    case 0: // solid bar
        span(0, level);
        break;
    case 1: // base and level only
        lit = {0, level};
        break;
    case 4: // inverted
        if (level > 0) {
            span(1, level - 1);
            span(level + 1, 15);
        } else {
            span(1, 15);
        }
        break;
    default: // inverted, body off
        span(level + 1, 15);
        break;
    }
    return lit;
}

// The row of the cell k steps from a bar's base.
int rowOf(int t, int k) {
    // With bit 1 clear the base is the bottom row: for type 0, cell 0 is row 15 and cell 3 row 12;
    // with it set, cell k is row k.
    return (t & 2) ? k : 15 - k;
}

// Contrast is fixed at 12 so these snapshots differ only in the meter settings under test.
EngineSnapshot settings(int meterType, int peakMode, int levelMeterOn = 1) {
    EngineSnapshot s;
    s.levelMeterType = meterType;
    s.peakMode = peakMode;
    s.levelMeterOn = levelMeterOn;
    s.lcdContrast = 12;
    return s;
}

DisplayFrame barFrame(const int32_t (&bars)[16], const int32_t (&peaks)[16]) {
    DisplayFrame f;
    // Frames carrying dot rows elsewhere in these tests use shownPage 0; -1 goes with frames whose
    // bars and peaks are the expectation.
    f.shownPage = -1;
    std::copy(std::begin(bars), std::end(bars), f.bars);
    std::copy(std::begin(peaks), std::end(peaks), f.peaks);
    return f;
}

class MeterTypes : public ::testing::TestWithParam<int> {};

// Levels 0, 3 and 15 (and a few others) side by side, with and without peak marks.
TEST_P(MeterTypes, BarsAndPeakMarksLightTheirCells) {
    const int t = GetParam();
    EditorHarness h;
    // Both main views are checked against the same expectation, so each must draw bars the same
    // way.
    for (DotMatrixItem* item : {static_cast<DotMatrixItem*>(h.display().mainView1),
                                static_cast<DotMatrixItem*>(h.display().mainView2)}) {
        const int32_t bars[16] = {0, 3, 15, 5, 0, 3, 15, 5, 1, 14, 7, 2, 9, 0, 12, 6};
        const int32_t peaks[16] = {0, 9, 15, 9, 2, 3, 15, 12, 4, 15, 7, 2, 11, 0, 13, 8};
        for (int peakMode : {0, 1}) {
            // The same snapshot goes to applySettings and then to drawFrame, so the view holds it
            // before the frame is drawn.
            item->applySettings(settings(t, peakMode));
            item->drawFrame(settings(t, peakMode), barFrame(bars, peaks));
            // Inverted types (bit 2 set) show the peak as a dark cell, the others as a lit one.
            const bool markLit = (t & 4) == 0;
            for (int column = 0; column < 16; ++column) {
                bool expected[16] = {};
                for (int k : barCells(t, bars[column]))
                    expected[k] = true;
                if (peakMode != 0)
                    expected[peaks[column] & 15] = markLit;
                for (int k = 0; k < 16; ++k)
                    EXPECT_EQ(item->isLit(rowOf(t, k), column), expected[k])
                        << "type " << t << " peak mode " << peakMode << " column " << column
                        << " level " << bars[column] << " cell " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllEight, MeterTypes, ::testing::Range(0, 8));

// Level and peak 40 in column 3 must not spill into columns 2 and 4, whose bars are 0. Only rows 0
// to 14 are checked: row 15 is each column's base, lit in type 0 by the level-0 bar and its peak
// mark at 0, but dark in type 4, the reverse of the other rows.
TEST(MainViews, ALevelAboveTheTopRowStaysInItsColumn) {
    EditorHarness h;
    DotMatrixItem& item = *h.display().mainView1;
    for (int t : {0, 4}) {
        item.applySettings(settings(t, 1));
        int32_t bars[16] = {};
        int32_t peaks[16] = {};
        bars[3] = 40;
        peaks[3] = 40;
        item.drawFrame(settings(t, 1), barFrame(bars, peaks));
        for (int column : {2, 4})
            for (int row = 0; row < 15; ++row)
                EXPECT_EQ(item.isLit(row, column), t == 4) << "type " << t << " row " << row;
    }
}

// The first frame lights every column (type 4 at level 15 lights cells 1 to 14); the second
// differs only in levelMeterOn 0, which reaches the view through drawFrame's snapshot rather than
// applySettings, and must darken all 256 cells.
TEST(MainViews, LevelMeterOffDarkensEveryCellWhateverTheBars) {
    EditorHarness h;
    DotMatrixItem& item = *h.display().mainView1;
    int32_t bars[16];
    int32_t peaks[16];
    std::fill(std::begin(bars), std::end(bars), 15);
    std::fill(std::begin(peaks), std::end(peaks), 15);
    item.applySettings(settings(4, 1));
    item.drawFrame(settings(4, 1), barFrame(bars, peaks));
    item.drawFrame(settings(4, 1, 0), barFrame(bars, peaks));
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            EXPECT_FALSE(item.isLit(row, column));
}

// Played through the plug-in: note-ons become level bars in the next timer tick's
// frame, and the painted picture shows lit dots exactly where the cells are visible.
TEST(MainViews, NotesPlayedThroughThePluginShowAsBarsOnTheScreen) {
    EditorHarness h;
    // Channel 0 at full velocity and channel 5 at half, which the expectations below place in
    // columns 0 and 5.
    h.plugin().events().addNoteOn(0, 1.0f, 0);
    h.plugin().events().addNoteOn(5, 0.5f, 10);
    ASSERT_EQ(h.plugin().process(256), Steinberg::kResultOk);
    // The timer tick turns the processed notes into the frame and renderAll paints it, so both
    // cells and pixels can be checked.
    h.tick();
    h.renderAll();
    // Default volume 100 and expression 127: full velocity reaches row 11, half row 5.
    const DotMatrixItem& item = *h.display().mainView1;
    const lumigui::CColor backlight = h.editor().getBacklight()->getColor();
    for (int column = 0; column < 16; ++column) {
        // Silent columns have top 0, so only cell 0, the base of the bar, is expected lit.
        const int top = column == 0 ? 11 : column == 5 ? 5 : 0;
        for (int k = 0; k < 16; ++k) {
            const bool expected = k <= top;
            EXPECT_EQ(item.isLit(15 - k, column), expected) << "column " << column << " k " << k;
            // Example: column 0, k 11 is row 4, whose centre is (30, 99) from layout 1's 28 by 15
            // pixel cells.
            const lumigui::CPoint centre = dotCentre(1, 15 - k, column);
            EXPECT_EQ(looksLit(h.driver().pixel(int(centre.x), int(centre.y)), backlight), expected)
                << "pixel of column " << column << " k " << k;
        }
    }
}

TEST(MainViews, ADotPageRowLightsItsOuterDots) {
    EditorHarness h;
    for (int layout : {1, 2}) {
        // Sub-screen layout - 1 picks layout 1 or 2; the cast of currentItem below relies on that
        // layout being shown.
        h.display().showScreen(kScreenMain, layout - 1);
        uint32_t rows[16] = {};
        // 0x8001 sets bits 15 and 0, the left and right columns, so only row 3's two outer dots
        // should light.
        rows[3] = 0x8001;
        h.plugin().events().addSysex(dotPageMessage(0, rows), 0);
        ASSERT_EQ(h.plugin().process(128), Steinberg::kResultOk);
        h.tick();
        h.renderAll();
        auto& item = static_cast<DotMatrixItem&>(*h.display().currentItem);
        const lumigui::CColor backlight = h.editor().getBacklight()->getColor();
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 16; ++column) {
                const bool expected = row == 3 && (column == 0 || column == 15);
                EXPECT_EQ(item.isLit(row, column), expected)
                    << "layout " << layout << " row " << row << " column " << column;
                const lumigui::CPoint c = dotCentre(layout, row, column);
                EXPECT_EQ(looksLit(h.driver().pixel(int(c.x), int(c.y)), backlight), expected)
                    << "pixel, layout " << layout << " row " << row << " column " << column;
            }
        }
    }
}

TEST(MainViews, TurningTheLevelMeterOffThroughThePluginLeavesTheLcdDark) {
    EditorHarness h;
    // One 0x1005 command with value 1.0 leaves levelMeterOn at 0, as asserted, before
    // full-velocity notes arrive on all 16 channels.
    ASSERT_EQ(h.plugin().sendValueChange(0x1005, 1.0), Steinberg::kResultOk);
    ASSERT_EQ(h.engine().levelMeterOn, 0);
    for (int channel = 0; channel < 16; ++channel)
        h.plugin().events().addNoteOn(channel, 1.0f, 0);
    h.plugin().process(256);
    h.tick();
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            EXPECT_FALSE(h.display().mainView1->isLit(row, column));
}

TEST(MainViews, GlyphsFollowTheLowSevenBitsAndControlCodesShowSpaces) {
    struct Case {
        uint8_t character;
        int glyph;
    };
    // The glyph is (character & 0x7F) - 32, or 0 below 32: 0xC1 masks to 0x41, glyph 33; 0x8D
    // masks to 0x0D, a control code, glyph 0; 0x7F gives 95.
    const Case cases[] = {{0x41, 33}, {0x0D, 0},  {0x00, 0}, {0xC1, 33}, {0x20, 0},
                          {0x7F, 95}, {0x7E, 94}, {0x8D, 0}, {0x30, 16}};
    EditorHarness h;
    MainVSTGUIEditor::MainView2& view = *h.display().mainView2;
    DisplayFrame frame;
    for (size_t i = 0; i < std::size(cases); ++i)
        frame.text[i] = char(cases[i].character);
    // The frame is otherwise default; only the first nine text cells are read back.
    view.drawFrame(settings(0, 0), frame);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(view.textCells[i]->currentImage(), cases[i].glyph)
            << "character 0x" << std::hex << int(cases[i].character);
}

// The text line and a dot page are on the LCD together.
TEST(MainViews, TheSecondLayoutShowsTheInstrumentLineNextToADotPage) {
    EditorHarness h;
    h.display().showScreen(kScreenMain, 1);
    uint32_t rows[16] = {};
    // Row 15 fully lit and row 14 dark show that the page reached the dot area alongside the text.
    rows[15] = 0xFFFF;
    h.plugin().events().addSysex(dotPageMessage(0, rows), 0);
    // Program value 5/127 on channel 0 makes the instrument line begin "006 ", as asserted before
    // the glyphs are compared.
    h.plugin().changes().add(channelParameterId(0, kProgramChangeController), 5.0 / 127.0);
    h.plugin().process(128);
    h.tick();
    MainVSTGUIEditor::MainView2& view = *h.display().mainView2;
    const std::string line(h.engine().instrumentLine, kTextLineLength);
    ASSERT_EQ(line.substr(0, 4), "006 ");
    for (int i = 0; i < 16; ++i) {
        // Same glyph rule as the character table above, applied to the first 16 characters of the
        // line.
        const int code = line[size_t(i)] & 0x7F;
        EXPECT_EQ(view.textCells[i]->currentImage(), code < 32 ? 0 : code - 32) << "cell " << i;
    }
    for (int column = 0; column < 16; ++column) {
        EXPECT_TRUE(view.isLit(15, column));
        EXPECT_FALSE(view.isLit(14, column));
    }
}

TEST(MainViews, ClearingTheSecondLayoutBlanksDotsAndText) {
    EditorHarness h;
    MainVSTGUIEditor::MainView2& view = *h.display().mainView2;
    DisplayFrame frame;
    frame.shownPage = 0;
    // Every dot and text cell is set first so clearDisplay has something to blank.
    std::fill(std::begin(frame.rows), std::end(frame.rows), 0xFFFFu);
    std::fill(std::begin(frame.text), std::end(frame.text), 'X');
    view.drawFrame(settings(0, 0), frame);
    view.clearDisplay();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view.textCells[i]->currentImage(), 0);
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            EXPECT_FALSE(view.isLit(row, column));
}

TEST(MainViews, TheSecondLayoutIsDarkBeforeItIsFirstShown) {
    EditorHarness h;
    // The menu button shows the configuration screen, the main button then the second
    // layout without clearing it.
    h.driver().click(240, 8);
    ASSERT_EQ(h.display().currentItem,
              static_cast<MainVSTGUIEditor::ContDisplayItem*>(h.display().menuView1));
    // x 80 is the main button; arriving from another screen it shows the second layout, which
    // nothing has drawn yet.
    h.driver().click(80, 8);
    ASSERT_EQ(h.display().currentItem,
              static_cast<MainVSTGUIEditor::ContDisplayItem*>(h.display().mainView2));
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            EXPECT_FALSE(h.display().mainView2->isLit(row, column));
}

TEST(MainViews, ContrastSetsTheDotAlpha) {
    EditorHarness h;
    // The record's default contrast is 12; each 0x1002 steps it by one, wrapping at 16.
    struct Case {
        int contrast;
        float alpha;
    };
    // Alpha is contrast / 31 + 0.25: 13 gives about 0.669, 15 the top value of about 0.734, and
    // the wrap to 0 gives 0.25.
    for (const Case& c :
         {Case{13, 13 / 31.0f + 0.25f}, Case{14, 14 / 31.0f + 0.25f}, Case{15, 15 / 31.0f + 0.25f},
          Case{0, 0.25f}, Case{1, 1 / 31.0f + 0.25f}}) {
        ASSERT_EQ(h.plugin().sendValueChange(0x1002, 1.0), Steinberg::kResultOk);
        ASSERT_EQ(h.engine().lcdContrast, c.contrast);
        EXPECT_FLOAT_EQ(h.display().mainView1->getAlphaValue(), c.alpha);
        EXPECT_EQ(h.display().mainView1->appliedContrast, c.contrast);
    }
}

TEST(MainViews, AContrastFromADamagedRecordIsHeldWithinTheTable) {
    EditorHarness h;
    // Out-of-range values, INT32_MAX included, must give an alpha between the table's ends, 0.25
    // and 15/31 + 0.25, with 1e-6 of float slack.
    for (int32_t contrast : {40, -3, 0x7FFFFFFF}) {
        h.engine().lcdContrast = contrast;
        // The field is written straight into the record, so refreshDisplay is what makes the view
        // apply it here.
        h.editor().refreshDisplay();
        const float alpha = h.display().mainView1->getAlphaValue();
        EXPECT_GE(alpha, 0.25f);
        EXPECT_LE(alpha, 15 / 31.0f + 0.25f + 1e-6f);
    }
}

} // namespace
} // namespace lumipane::test
