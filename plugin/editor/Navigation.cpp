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

bool MainVSTGUIEditor::applyNavigation(Command command, float value) {
    ContDisplay& d = *display;
    // The screen command tells the engine which item this view now shows.
    const auto sendScreen = [&](Command screenCommand) {
        sendValueChange(screenCommand, float(d.currentItem->subScreen) / 15.0f);
    };
    ContDisplayItem* current = d.currentItem;
    switch (command) {
    case Command::LeaveCredit:
        if (value >= 0.5f) {
            d.switchTo(d.mainView1, true);
            sendScreen(Command::ShowMain);
        }
        break;
    case Command::ShowMain: // main button: toggles the two main views
        if (value < 0.5f)
            break;
        if (current->screenGroup == kScreenMain)
            d.switchTo(current->partner, true);
        else
            d.switchTo(d.mainView2, false);
        sendScreen(Command::ShowMain);
        break;
    case Command::ShowMenu: // menu button: toggles configuration and text message views
        if (value < 0.5f)
            break;
        d.switchTo(current->screenGroup == kScreenMenu ? current->partner : d.menuView1, false);
        sendScreen(Command::ShowMenu);
        break;
    case Command::ShowEditor: // edit button
        if (value < 0.5f)
            break;
        // In a view already on the dot editor it turns the page; in any other it opens
        // the editor on the page being edited, whatever another view of the instance
        // shows.
        if (current->screenGroup == kScreenEditor)
            sendValueChange(Command::NextPage, 1.0f);
        else
            d.switchTo(d.editorView1, false);
        sendValueChange(Command::ShowEditor, 0.0f);
        break;
    case Command::DisplayModeMenu: {
        const int32_t index = int32_t(value * 2.0f);
        if (index == 0 || index == 1) {
            d.switchTo(index == 0 ? static_cast<ContDisplayItem*>(d.mainView1) : d.mainView2, true);
            sendScreen(Command::ShowMain);
        } else if (index == 2) {
            d.switchTo(d.creditView, true);
            sendScreen(Command::ShowCredit);
        }
        break;
    }
    case Command::ScreenMenu:
        d.switchTo(int32_t(value) == 1 ? static_cast<ContDisplayItem*>(d.menuView2) : d.menuView1,
                   true);
        sendScreen(Command::ShowMenu);
        break;
    case Command::PageMenu: // the value is the page index / 9
        d.switchTo(d.editorView1, true);
        sendValueChange(Command::ShowEditorPage, value);
        break;
    default:
        // The rest of the screen group is navigation too, and does nothing here.
        return groupOf(command) == CommandGroup::Screen;
    }
    return true;
}

} // namespace lumipane
