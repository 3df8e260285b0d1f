#pragma once
// The navigation strip across the top of the editor: three buttons (main display,
// configuration, dot editor) and a pop-up menu for each on a right click.

#include "KickButton.h"
#include "MainVSTGUIEditor.h"
#include "OptionMenu.h"
#include "ViewContainer.h"

namespace lumipane {

class MainVSTGUIEditor::ContFrame : public lumigui::CViewContainer {
  public:
    static constexpr int kButtonWidth = 160;
    static constexpr int kHeight = 16;

    explicit ContFrame(MainVSTGUIEditor* editor);
    ~ContFrame() override;

    // A right click alone (whatever the modifier keys) pops up the menu of the button
    // under it; everything else goes to the buttons.
    lumigui::CMouseEventResult onMouseDown(lumigui::CPoint& where,
                                           const lumigui::CButtonState& buttons) override;

    // Enables the pages the message format has and selects the edit page.
    void updatePageMenu(const EngineSnapshot& engine);

    // Where each menu opens, in frame coordinates: just below its button.
    const lumigui::CPoint menuAnchors[3] = {{0, 16}, {160, 16}, {320, 16}};
    lumigui::CKickButton* mainButton = nullptr;
    lumigui::CKickButton* menuButton = nullptr;
    lumigui::CKickButton* editButton = nullptr;
    // Owned, never children: they are only popped up.
    lumigui::COptionMenu* displayModeMenu = nullptr;
    lumigui::COptionMenu* screenMenu = nullptr;
    lumigui::COptionMenu* pageMenu = nullptr;
};

} // namespace lumipane
