/*
 * Builds the LCD area's six display items once and swaps which one is a child. showScreen maps a
 * screen code and sub-screen to an item, and switchTo detaches the previous item and adds the new
 * one. Items out of view stay alive through this container's own reference, so their state
 * survives switching.
 */
#include "ContDisplay.h"

#include "CreditView.h"
#include "EditorView1.h"
#include "MainViews.h"
#include "MenuView1.h"
#include "MenuView2.h"

namespace lumipane {

using Editor = MainVSTGUIEditor;

Editor::ContDisplay::ContDisplay(MainVSTGUIEditor* editor)
    : CViewContainer(lumigui::CRect(16, 32, 464, 272)) {
    setTransparency(true);
    menuView1 = new MenuView1(editor);
    menuView2 = new MenuView2(editor);
    mainView1 = new MainView1();
    mainView2 = new MainView2(editor);
    editorView1 = new EditorView1(editor);
    creditView = new CreditView(editor);
    menuView1->partner = menuView2;
    menuView2->partner = menuView1;
    mainView1->partner = mainView2;
    mainView2->partner = mainView1;
    // The first main view is shown at start; the other five are held but are not yet children.
    currentItem = mainView1;
    addView(mainView1);
}

Editor::ContDisplay::~ContDisplay() {
    // The current item belongs to the children; this container holds the others.
    for (ContDisplayItem* item : std::initializer_list<ContDisplayItem*>{
             menuView1, menuView2, mainView1, mainView2, editorView1, creditView}) {
        if (item != currentItem)
            item->forget();
    }
}

void Editor::ContDisplay::showScreen(int32_t screen, int32_t subScreen) {
    ContDisplayItem* item = nullptr;
    switch (screen) {
    case kScreenMain:
        // Sub-screen 1 picks the second item of a group and any other value picks the first, so
        // showScreen(kScreenMenu, 2) shows menuView1.
        item = subScreen == 1 ? static_cast<ContDisplayItem*>(mainView2) : mainView1;
        break;
    case kScreenMenu:
        item = subScreen == 1 ? static_cast<ContDisplayItem*>(menuView2) : menuView1;
        break;
    case kScreenEditor:
        item = editorView1;
        break;
    case kScreenCredit:
        item = creditView;
        break;
    default:
        return;
    }
    switchTo(item, true);
}

void Editor::ContDisplay::switchTo(ContDisplayItem* item, bool clear) {
    if (currentItem)
        removeView(currentItem, false);
    currentItem = item;
    if (clear)
        item->clearDisplay();
    addView(item);
}

} // namespace lumipane
