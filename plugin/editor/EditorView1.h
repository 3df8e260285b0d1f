#pragma once
// The dot editor: the page being edited as 256 dots that toggle under the mouse, page
// operations, the page indicator that steps to the next page, the page's display
// message as hex text, and buttons to import, export and copy it; a right click on the
// hex text pastes.

#include <array>

#include "ContDisplayItem.h"
#include "KickButton.h"
#include "MovieBitmap.h"
#include "TextLabel.h"

namespace lumipane {

class MainVSTGUIEditor::EditorView1 : public ContDisplayItem {
  public:
    static constexpr int kDots = kPageRows * 16;
    static constexpr int kDotWidth = 24;
    static constexpr int kDotHeight = 11;
    // The right-click paste area, exclusive on every side, in view coordinates.
    static inline const lumigui::CRect kPasteArea{0, 179, 447, 239};

    explicit EditorView1(MainVSTGUIEditor* editor);

    void drawFrame(const EngineSnapshot& engine, const DisplayFrame& frame) override;
    void applySettings(const EngineSnapshot& engine) override;
    lumigui::CMouseEventResult onMouseDown(lumigui::CPoint& where,
                                           const lumigui::CButtonState& buttons) override;

    // Shows page `page` (its 16 row words) in the dots and the indicator.
    void showPage(int32_t page, const uint32_t (&rows)[kPageRows]);

    MainVSTGUIEditor* editor;
    lumigui::CViewContainer* controls = nullptr;
    lumigui::CViewContainer* dotsLayer = nullptr;
    std::array<lumigui::CKickButton*, 8> pageButtons{};
    lumigui::CKickButton* importButton = nullptr;
    lumigui::CKickButton* exportButton = nullptr;
    lumigui::CMovieBitmap* pageIndicator = nullptr;
    lumigui::CMultiLineTextLabel* hexBox = nullptr;
    lumigui::CKickButton* copyButton = nullptr;
    // Dot (row, column) at row x 16 + column; visible means lit.
    std::array<lumigui::CView*, kDots> dots{};
};

} // namespace lumipane
