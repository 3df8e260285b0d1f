#pragma once
// The text message screen: the text a display message carries, on two LCD lines of 16
// characters, the field the user types it in, the message as hex text, and buttons to
// import, export and copy it; a right click on the hex text pastes.

#include <array>

#include "ContDisplayItem.h"
#include "KickButton.h"
#include "MovieBitmap.h"
#include "TextEdit.h"
#include "TextLabel.h"

namespace lumipane {

class MainVSTGUIEditor::MenuView2 : public ContDisplayItem {
  public:
    static constexpr int kTextCells = 32;
    // The right-click paste area, exclusive on every side, in view coordinates.
    static inline const lumigui::CRect kPasteArea{9, 165, 434, 230};

    explicit MenuView2(MainVSTGUIEditor* editor);

    void applySettings(const EngineSnapshot& engine) override;
    lumigui::CMouseEventResult onMouseDown(lumigui::CPoint& where,
                                           const lumigui::CButtonState& buttons) override;

    MainVSTGUIEditor* editor;
    lumigui::CColor fieldColor{219, 113, 35, 255};
    lumigui::CViewContainer* content = nullptr;
    std::array<lumigui::CMovieBitmap*, kTextCells> textCells{};
    lumigui::CTextEdit* textField = nullptr;
    lumigui::CMultiLineTextLabel* hexBox = nullptr;
    lumigui::CKickButton* importButton = nullptr;
    lumigui::CKickButton* exportButton = nullptr;
    lumigui::CKickButton* copyButton = nullptr;
};

} // namespace lumipane
