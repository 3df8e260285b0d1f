#pragma once
// The base of the editor's six screens (display items): a 448 x 240 container that the
// editor drives through three operations.

#include "DisplayEngine.h"
#include "EngineSnapshot.h"
#include "MainVSTGUIEditor.h"
#include "ViewContainer.h"

namespace lumipane {

class MainVSTGUIEditor::ContDisplayItem : public lumigui::CViewContainer {
  public:
    static constexpr int kWidth = 448;
    static constexpr int kHeight = 240;

    ContDisplayItem(int32_t screenGroup, int32_t subScreen);

    // Blanks the item's emulated LCD.
    virtual void clearDisplay() {}
    // Shows one captured LCD picture (the current item only).
    virtual void drawFrame(const EngineSnapshot& /*engine*/, const DisplayFrame& /*frame*/) {}
    // Takes the display settings and what the item shows from the engine.
    virtual void applySettings(const EngineSnapshot& /*engine*/) {}

    int32_t appliedContrast = 15;
    const int32_t screenGroup; // 16 main display, 32 configuration, 64 dot editor, 128 credit
    const int32_t subScreen;   // position in its screen group
    ContDisplayItem* partner = nullptr; // the other item of a two-item group

  protected:
    // Mouse-down of an item with a paste area: the right button alone sends the paste
    // command when the point lies strictly inside `area` (item coordinates), and no child
    // ever sees a right click; any other click goes to the children.
    lumigui::CMouseEventResult pasteOnRightClick(lumigui::CPoint& where,
                                                 const lumigui::CButtonState& buttons,
                                                 MainVSTGUIEditor* editor,
                                                 const lumigui::CRect& area, Command command);
};

} // namespace lumipane
