#pragma once
// The LCD area of the editor: owns the six display items and shows one at a time.

#include "ContDisplayItem.h"

namespace lumipane {

class MainVSTGUIEditor::ContDisplay : public lumigui::CViewContainer {
  public:
    explicit ContDisplay(MainVSTGUIEditor* editor);
    ~ContDisplay() override;

    // Shows the item of a screen code (16, 32, 64, 128) and sub-screen, cleared; any
    // other screen code changes nothing.
    void showScreen(int32_t screen, int32_t subScreen);
    // Makes `item` the current item (removed and added again when it already is),
    // clearing it first when asked.
    void switchTo(ContDisplayItem* item, bool clear);

    DisplayEngine* engine = nullptr; // not owned; set while an engine is attached
    ContDisplayItem* currentItem = nullptr;
    MenuView1* menuView1 = nullptr;
    MenuView2* menuView2 = nullptr;
    MainView1* mainView1 = nullptr;
    MainView2* mainView2 = nullptr;
    EditorView1* editorView1 = nullptr;
    CreditView* creditView = nullptr;
};

} // namespace lumipane
