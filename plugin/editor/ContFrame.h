#pragma once
// The navigation strip across the top of the editor: three buttons (main display,
// configuration, dot editor) and a pop-up menu for each on a right click.

#include "MainVSTGUIEditor.h"
#include "OptionMenu.h"
#include "ViewContainer.h"

namespace lumipane {

class MainVSTGUIEditor::ContFrame : public lumigui::CViewContainer {
  public:
    explicit ContFrame(MainVSTGUIEditor* editor);
    ~ContFrame() override;

    // Enables the pages the message format has and selects the edit page.
    void updatePageMenu(const EngineSnapshot& engine);

    lumigui::COptionMenu* displayModeMenu = nullptr;
    lumigui::COptionMenu* screenMenu = nullptr;
    lumigui::COptionMenu* pageMenu = nullptr;
};

} // namespace lumipane
