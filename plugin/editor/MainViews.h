#pragma once
// The two screens that show the module display: "Dot Matrix" (16 x 16 large dots) and
// "Dot Matrix + Text" (a 16-character text line above 16 x 16 smaller dots).

#include "ContDisplayItem.h"
#include "MovieBitmap.h"

namespace lumipane {

// What both main views share: 256 dot cells that show a dot page or the level bars
// with their peak marks. A dot is lit while its cell is visible.
class MainVSTGUIEditor::DotMatrixItem : public ContDisplayItem {
  public:
    static constexpr int kSide = 16;
    static constexpr int kCellCount = kSide * kSide;
    static constexpr double kCellWidth = 28;
    // Above this many changed cells one frame's picture is redrawn as one area.
    static constexpr int kManyChangedCells = 32;

    // Cells of `cellHeight`, the first dot row `gridTop` pixels from the top, showing
    // `dotBitmap`; all hidden.
    DotMatrixItem(int32_t subScreen, const char* background, const char* dotBitmap,
                  double cellHeight, double gridTop);

    void clearDisplay() override;
    void drawFrame(const EngineSnapshot& engine, const DisplayFrame& frame) override;
    void applySettings(const EngineSnapshot& engine) override;

    bool isLit(int row, int column) const { return cells[row * kSide + column]->isVisible(); }

    int32_t appliedMeterType = 15;
    int32_t appliedPeakMode = 0;
    // What a bar gives to cells below its level, to its level, base and peak cells, and
    // to cells above its level.
    bool litBelow = true;
    bool litAtLevel = true;
    bool litAbove = false;
    lumigui::CViewContainer* dotGrid = nullptr;
    // Row-major: index = row x 16 + column, row 0 at the top.
    lumigui::CView* cells[kCellCount] = {};
    // Index column x 16 + k: the cell k rows up from the bottom of that column.
    lumigui::CView* bottomUpColumns[kCellCount] = {};
    // Index column x 16 + k: the cell k rows down from the top of that column.
    lumigui::CView* topDownColumns[kCellCount] = {};
    // Which of the two the bars grow along.
    lumigui::CView* const* barColumns = bottomUpColumns;

  protected:
    void hideAllCells();
    // The cells a frame lights, row-major.
    void litCells(const EngineSnapshot& engine, const DisplayFrame& frame,
                  bool (&lit)[kCellCount]) const;
};

class MainVSTGUIEditor::MainView1 : public DotMatrixItem {
  public:
    MainView1();
};

class MainVSTGUIEditor::MainView2 : public DotMatrixItem {
  public:
    static constexpr int kTextCells = 16;

    explicit MainView2(MainVSTGUIEditor* editor);

    void clearDisplay() override;
    void drawFrame(const EngineSnapshot& engine, const DisplayFrame& frame) override;

    // The text line, one LCD character each; tag TextLineCell + i.
    lumigui::CMovieBitmap* textCells[kTextCells] = {};
};

} // namespace lumipane
