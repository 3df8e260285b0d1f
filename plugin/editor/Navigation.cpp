#include "MainVSTGUIEditor.h"

#include "ContDisplay.h"
#include "CreditView.h"
#include "EditorView1.h"
#include "MainViews.h"
#include "MenuView1.h"
#include "MenuView2.h"

using namespace Steinberg;
using namespace lumigui;

namespace lumipane {

bool MainVSTGUIEditor::applyNavigation(int32_t command, float value) {
    ContDisplay& d = *display;
    // The screen command tells the engine which item is now shown.
    const auto sendScreen = [&](int32_t screenCommand) {
        sendValueChange(screenCommand, float(d.currentItem->subScreen) / 15.0f);
    };
    if (command == 0x5001) {
        if (value >= 0.5f) {
            d.switchTo(d.mainView1, true);
            sendScreen(0x8001);
        }
        return true;
    }
    if ((command & 0xFF00) != 0x8000)
        return false;
    ContDisplayItem* current = d.currentItem;
    switch (command) {
    case 0x8001: // main button: toggles the two main views
        if (value < 0.5f)
            break;
        if (current->screenGroup == kScreenMain)
            d.switchTo(current->partner, true);
        else
            d.switchTo(d.mainView2, false);
        sendScreen(0x8001);
        break;
    case 0x8002: // menu button: toggles configuration and text message views
        if (value < 0.5f)
            break;
        d.switchTo(current->screenGroup == kScreenMenu ? current->partner : d.menuView1, false);
        sendScreen(0x8002);
        break;
    case 0x8003: // edit button
        if (value < 0.5f)
            break;
        if (current->screenGroup != kScreenEditor)
            d.switchTo(d.editorView1, false);
        sendValueChange(0x8003, 0.0f);
        break;
    case 0x8080: { // display-mode menu
        const int32_t index = int32_t(value * 2.0f);
        if (index == 0 || index == 1) {
            d.switchTo(index == 0 ? static_cast<ContDisplayItem*>(d.mainView1) : d.mainView2, true);
            sendScreen(0x8001);
        } else if (index == 2) {
            d.switchTo(d.creditView, true);
            sendScreen(0x8000);
        }
        break;
    }
    case 0x8090: // screen menu
        d.switchTo(int32_t(value) == 1 ? static_cast<ContDisplayItem*>(d.menuView2) : d.menuView1,
                   true);
        sendScreen(0x8002);
        break;
    case 0x80A0: // page menu: the value is the page index / 9
        d.switchTo(d.editorView1, true);
        sendValueChange(0x8004, value);
        break;
    default:
        break;
    }
    return true;
}

} // namespace lumipane
