#include "MainViews.h"

#include <algorithm>

#include "Bitmap.h"
#include "ViewFactories.h"

namespace lumipane {

using Editor = MainVSTGUIEditor;

namespace {

constexpr int32_t kTextCellTag = controlTag(Command::TextLineCell);
constexpr double kTextCellWidth = 28;

} // namespace

Editor::DotMatrixItem::DotMatrixItem(int32_t sub, const char* backgroundName, const char* dotBitmap,
                                     double cellHeight, double gridTop)
    : ContDisplayItem(kScreenMain, sub) {
    auto bitmap =
        lumigui::SharedPointer<lumigui::CBitmap>::adopt(new lumigui::CBitmap(backgroundName));
    setBackground(bitmap.get());
    dotGrid = makeContainer(this, 0, 0, kWidth, kHeight);
    dotGrid->setTransparency(true);
    for (int i = 0; i < kCellCount; ++i) {
        const int row = i / kSide;
        const int column = i % kSide;
        cells[i] = makeBitmapView(dotGrid, column * kCellWidth, gridTop + row * cellHeight,
                                  kCellWidth, cellHeight, dotBitmap);
        // Hidden from the start, so a view shown for the first time never flashes all lit.
        cells[i]->setVisible(false);
    }
    for (int column = 0; column < kSide; ++column) {
        for (int k = 0; k < kSide; ++k) {
            bottomUpColumns[column * kSide + k] = cells[(kSide - 1 - k) * kSide + column];
            topDownColumns[column * kSide + k] = cells[k * kSide + column];
        }
    }
}

void Editor::DotMatrixItem::hideAllCells() {
    for (lumigui::CView* cell : cells)
        cell->setVisible(false);
}

void Editor::DotMatrixItem::clearDisplay() {
    hideAllCells();
}

void Editor::DotMatrixItem::applySettings(const EngineSnapshot& engine) {
    appliedContrast = engine.lcdContrast;
    setAlphaValue(contrastAlpha(engine.lcdContrast));
    const int32_t t = engine.levelMeterType;
    appliedMeterType = t;
    litBelow = (t & 1) == 0;
    litAtLevel = (t & 4) == 0;
    litAbove = (t & 4) != 0;
    barColumns = (t & 2) != 0 ? topDownColumns : bottomUpColumns;
    appliedPeakMode = engine.peakMode;
}

void Editor::DotMatrixItem::litCells(const EngineSnapshot& engine, const DisplayFrame& frame,
                                     bool (&lit)[kCellCount]) const {
    std::fill(std::begin(lit), std::end(lit), false);
    if (frame.shownPage >= 0) {
        // Dot pages are never flipped: bit 15 is the leftmost column, row 0 the top.
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                lit[r * kSide + c] = ((frame.rows[r] >> (15 - c)) & 1u) != 0;
        return;
    }
    if (engine.levelMeterOn == 0)
        return;
    // The bars run along `barColumns`; the result is kept by cell, so each cell is
    // changed once, and only when its state differs.
    const bool fromTop = barColumns == topDownColumns;
    const auto set = [&](int column, int k, bool state) {
        lit[(fromTop ? k : kSide - 1 - k) * kSide + column] = state;
    };
    for (int x = 0; x < kSide; ++x) {
        // A level above the top row stays in its own column.
        const int32_t level = std::min(frame.bars[x], int32_t(kSide - 1));
        for (int k = 0; k < level; ++k)
            set(x, k, litBelow);
        const int32_t j = level > 0 ? level : 0;
        set(x, j, litAtLevel);
        for (int k = j + 1; k < kSide; ++k)
            set(x, k, litAbove);
        if (level > 0)
            set(x, 0, litAtLevel);
    }
    if (appliedPeakMode != 0)
        for (int x = 0; x < kSide; ++x)
            set(x, frame.peaks[x] & 15, litAtLevel);
}

void Editor::DotMatrixItem::drawFrame(const EngineSnapshot& engine, const DisplayFrame& frame) {
    bool lit[kCellCount];
    litCells(engine, frame, lit);
    // A cell redraws only when its visibility really changes. When a new picture changes
    // many cells, the area around them is recorded once first, so that each cell's own
    // record is found inside it instead of adding one more area to the frame's list.
    int changed = 0;
    lumigui::CRect around;
    for (int i = 0; i < kCellCount; ++i) {
        if (cells[i]->isVisible() == lit[i])
            continue;
        around = changed++ == 0 ? cells[i]->getViewSize() : around.unite(cells[i]->getViewSize());
    }
    if (changed > kManyChangedCells)
        dotGrid->invalidRect(around);
    for (int i = 0; i < kCellCount; ++i)
        cells[i]->setVisible(lit[i]);
}

Editor::MainView1::MainView1() : DotMatrixItem(0, "main1.png", "main1Dot.png", 15, 0) {}

Editor::MainView2::MainView2(MainVSTGUIEditor* editor)
    : DotMatrixItem(1, "main2.png", "main2Dot.png", 12, 48) {
    for (int i = 0; i < kTextCells; ++i)
        // Groups of four characters sit one pixel further apart.
        textCells[i] =
            makeCharCell(editor, dotGrid, kTextCellTag + i, kTextCellWidth * i + i / 4, 0);
}

void Editor::MainView2::clearDisplay() {
    hideAllCells();
    for (lumigui::CMovieBitmap* cell : textCells)
        cell->setValueNormalized(0.0f);
}

void Editor::MainView2::drawFrame(const EngineSnapshot& engine, const DisplayFrame& frame) {
    DotMatrixItem::drawFrame(engine, frame);
    // The text line shows in every case, next to a dot page as well.
    for (int i = 0; i < kTextCells; ++i)
        showCharacter(textCells[i], frame.text[i]);
}

} // namespace lumipane
